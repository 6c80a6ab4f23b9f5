#pragma once
// Paul Hsieh's SuperFastHash, in its published reference form. The program turns names into 32-bit
// identifiers with it (the name's bytes and its length, no terminator), so the values must never change:
// saved games and lookup tables depend on them.

#include <cstdint>

namespace Sexy {

// 0 for null data or a length of zero or less.
uint32_t SuperFastHash(const void* data, int32_t length);

}  // namespace Sexy
