#pragma once
// The value forms of the dialog description file beyond the plain integer and the flag (which are
// ParseXmlInteger and ParseXmlFlag): unsigned numbers, colours, hexadecimal numbers, the strict number
// of offsets and cels, and image identifiers with a cel. Every reader takes any text (null included)
// and gives a defined value; nothing reads past the text or overflows.

#include <cstdint>
#include <string>

#include "framework/widgets/Color.h"

namespace Sexy {

// An unsigned 32-bit number in the integer syntax (blanks, sign, "0x" hexadecimal, leading-zero octal,
// decimal). A leading minus negates the value modulo 2^32; a magnitude beyond 32 bits holds at
// 0xFFFFFFFF, whatever the sign.
uint32_t ParseXmlUnsigned(const char* text);

// A colour 0xAARRGGBB read as an unsigned number; an alpha byte of 0 gives an opaque colour.
Color ParseXmlColor(const char* text);
// The same with the alpha byte taken as written (0x00RRGGBB is fully transparent).
Color ParseXmlColorWithAlpha(const char* text);

// Hexadecimal digits with an optional "0x" into a signed 32-bit number, held at its limits.
int32_t ParseXmlHexInteger(const char* text);

// The strict number of rectangle offsets and cel numbers: an optional '-' and decimal digits, or "0x"
// (or "0X") and hexadecimal digits, and nothing else; any other text, the empty one included, gives 0.
// Values beyond the signed 32-bit range hold at its limits.
int32_t ParseXmlCelNumber(const char* text);

// An image identifier, optionally followed by a comma and a cel number. A comma in the first place does
// not count; the cel is the text between the first counted comma and the next comma (or the end), read
// by ParseXmlCelNumber. Without a comma the whole text is the identifier and the cel is 0.
void SplitImageWithCel(const std::string& text, std::string& id, int32_t& cel);

}  // namespace Sexy
