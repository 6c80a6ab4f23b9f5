#pragma once
// The byte-string hash behind script dict keys. Scripts see its effect in the order a for-loop visits a
// dict's keys, so it must stay exactly this function. The framework's own byte hash is the same function.

#include <cstdint>

namespace tinypy {

// Signed 32-bit hash of n bytes: the first four bytes (little-endian) plus n, then at most about 32 bytes
// spread evenly from the end folded in with shifts. n = 0 gives 0.
int32_t HashBytes(const void* data, int32_t n);

} // namespace tinypy
