/*
 * Rounds a requested bucket count up to a listed size by binary search.
 */
#include "core/AvHash.h"

#include <algorithm>
#include <iterator>

namespace Sexy {

namespace {

// Must stay in ascending order, or the binary search below breaks.
const uint32_t kBucketCounts[] = {
    7u,         23u,        53u,        97u,         193u,        389u,        769u,      1543u,
    3079u,      6151u,      12289u,     24593u,      49157u,      98317u,      196613u,   393241u,
    786433u,    1572869u,   3145739u,   6291469u,    12582917u,   25165843u,   50331653u, 100663319u,
    201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u,
};

}  // namespace

uint32_t AvHashNextBucketCount(uint64_t n)
{
    const uint32_t* end = std::end(kBucketCounts);
    // Comparing in 64 bits keeps an n above the 32-bit range from wrapping to a small count.
    const uint32_t* at = std::lower_bound(std::begin(kBucketCounts), end, n,
                                          [](uint32_t prime, uint64_t value) { return prime < value; });
    return at == end ? *(end - 1) : *at;
}

}  // namespace Sexy
