#pragma once
// Strict decoding of one UTF-8 character into a 16-bit character.

#include <cstdint>

namespace Sexy {

// Decodes the character at `cursor` with `available` bytes left. On success stores it in `out`, moves
// the cursor past it and returns the bytes used; on an error (truncated, malformed or overlong
// sequence, surrogate, U+FFFE/U+FFFF) returns 0 and touches neither. Characters above U+FFFF do not fit
// one 16-bit unit and are stored as U+FFFD.
int DecodeUtf8Char(const unsigned char*& cursor, int available, char16_t& out);
int DecodeUtf8Char(const char*& cursor, int available, char16_t& out);

}  // namespace Sexy
