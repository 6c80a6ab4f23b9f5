#pragma once
// Conversions between the program's narrow text (UTF-8) and wide text (UTF-16 code units), and the case
// mappings of wide text. A narrow text that is not valid UTF-8, or a wide text holding an unpaired
// surrogate, converts to the empty string, so a bad text never turns into a different valid one.

#include <cstdint>
#include <string>

namespace Sexy {

std::u16string StringToWString(const std::string& text);
std::string WStringToString(const std::u16string& text);
inline std::u16string ToWideString(const std::string& text)
{
    return StringToWString(text);
}
inline std::string ToNarrowString(const std::u16string& text)
{
    return WStringToString(text);
}

// Every code unit mapped by the C library's wide case mapping of the character-type locale; surrogates
// stay as they are.
std::u16string WStringToLower(const std::u16string& text);
std::u16string WStringToUpper(const std::u16string& text);

// Appends one code point as UTF-8 (one to four bytes; a lone surrogate value in the three-byte form).
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace Sexy
