#include "ui/XmlEntryStore.h"

#include <algorithm>

namespace Sexy {

XmlEntry* XmlEntryStore::Take(std::size_t count)
{
    if (count == 0) return mFree;
    if (count > mFreeCount) {
        // The rest of the current block is left unused; a list longer than a block gets a block of its own.
        const std::size_t size = std::max(count, kBlockEntries);
        mBlocks.emplace_back(new XmlEntry[size]);
        mFree = mBlocks.back().get();
        mFreeCount = size;
    }
    XmlEntry* taken = mFree;
    mFree += count;
    mFreeCount -= count;
    return taken;
}

}  // namespace Sexy
