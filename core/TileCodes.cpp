#include "core/TileCodes.h"

namespace Sexy {

namespace {

// Characters below 'A' count from '0', the others from 'A' = 10; the result is one unsigned byte, so
// other characters give other values without error (lower-case letters give 42 to 67).
unsigned Digit(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 'A' ? static_cast<unsigned char>(byte - '0') : static_cast<unsigned char>(byte - 55);
}

}  // namespace

void DecodeRleTiles(int32_t start, AvArray<int>& tiles, const AvString& code)
{
    int64_t index = start;
    const int64_t size = static_cast<int64_t>(tiles.size());
    for (std::size_t pos = 0; pos < code.size(); pos += 2) {
        const int value = int(Digit(code[pos]));
        const unsigned count = pos + 1 < code.size() ? Digit(code[pos + 1]) + 1 : 1;
        for (unsigned n = 0; n < count; ++n, ++index) {
            if (index >= size) return;
            if (index >= 0) tiles[std::size_t(index)] = value;
        }
    }
}

}  // namespace Sexy
