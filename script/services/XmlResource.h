#pragma once
// Reading the game's XML files through the resource layer (archives first, then the data folder), and
// the value forms those files use for numbers and flags.

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

// Loads the file through KResource and parses it with pugixml's default options. False when the file
// is missing or is not well-formed XML; the document is then empty.
bool LoadXmlResource(const char* path, pugi::xml_document& doc);
// The same with pugixml parse options of the caller's choice; on failure `description` (when given)
// receives pugixml's description of what went wrong ("File was not found" for a missing file).
bool LoadXmlResource(const char* path, pugi::xml_document& doc, unsigned int options, std::string* description);

// An integer attribute text: leading blanks and a sign, then decimal digits, hexadecimal after "0x" or
// octal after a leading "0"; reading stops at the first unfit character; no digits give 0. Values
// beyond 32 bits saturate.
int32_t ParseXmlInteger(const char* text);

// A strict decimal number: an optional '-', digits, optionally '.' and digits, nothing else (no blanks,
// no '+', no exponent). Anything else, or an empty text, gives false and 0.
bool ParseStrictDecimal(const char* text, double& out);
// A "Float" value: ParseStrictDecimal narrowed to a float; 0 for a text it refuses.
float ParseXmlFloat(const char* text);

// A flag: true when the first character is '1', 't', 'T', 'y' or 'Y'.
bool ParseXmlFlag(const char* text);

}  // namespace Sexy
