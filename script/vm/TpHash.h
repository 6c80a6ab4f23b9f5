#pragma once
// The byte-string hash behind script dict keys. Scripts see its effect in the order a for-loop visits a
// dict's keys, so it must stay exactly this function. The framework's own byte hash is the same function.

#include <cstdint>

namespace tinypy {

// Signed 32-bit hash of n bytes: the first four bytes (little-endian) plus n, then at most about 32 bytes
// spread evenly from the end folded in with shifts. n = 0 gives 0.
inline int32_t HashBytes(const void* data, int32_t n)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Unsigned arithmetic wraps in 32 bits; the right shift is the arithmetic one of the signed value.
    uint32_t h = 0;
    if (n >= 4) h = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    h += static_cast<uint32_t>(n);
    const int32_t step = (n >> 5) + 1;
    for (int32_t i = n; i >= step; i -= step) {
        const uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(h) >> 2);
        h ^= (h << 5) + shifted + bytes[i - 1];
    }
    return static_cast<int32_t>(h);
}

}  // namespace tinypy
