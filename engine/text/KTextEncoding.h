#pragma once
// Conversion between encoded text and Unicode code points, one character at a time. Text faces decode
// every string they measure or draw with these; edit boxes encode typed characters with them.
//
// Encodings (the numbers callers pass):
//   0 single byte (each byte is the code point 0..255)   index counts bytes
//   1 UTF-8                                             index counts bytes
//   2 UTF-16 in the machine's byte order (little-endian) index counts 16-bit units
//   3 UTF-16 little-endian (same as 2)                   index counts 16-bit units
//   4 UTF-16 with every unit byte-swapped (big-endian)   index counts 16-bit units
//   5 UTF-32 in the machine's byte order                 index counts 32-bit units
// A string ends with a zero unit.

#include <cstdint>

enum KTextEncodingId {
    K_ENCODING_SINGLEBYTE = 0,
    K_ENCODING_UTF8 = 1,
    K_ENCODING_UTF16 = 2,
    K_ENCODING_UTF16LE = 3,
    K_ENCODING_UTF16BE = 4,
    K_ENCODING_UTF32 = 5,
};

// Reads one character. Forward: the character at index, index moves past it; 0 at the terminator
// (index then stays on it). Backward: index moves to the start of the character that ends just
// before it and that character is returned; 0 (index unchanged) at the start of the text.
// Unknown encodings and a null text give 0 with index unchanged.
uint32_t textDecodeChar(int encoding, const void* text, int32_t& index, bool forward);

// Writes one code point at index and advances index by the units written. The buffer needs room for
// 4 bytes (encodings 0, 1), 2 units (2, 3, 4) or 1 unit (5). Characters an encoding cannot hold
// become '?'. No terminator is written; unknown encodings write nothing.
void textEncodeChar(int encoding, void* buffer, int32_t& index, uint32_t codePoint);

// Number of bytes in one unit of the encoding (1, 2 or 4; 0 for unknown encodings).
int textEncodingUnitSize(int encoding);
