#pragma once
// UTF-16 text of the engine as the UTF-8 that SDL takes (window titles, the clipboard).

#include <string>

namespace plat {

class Utf8Text {
public:
    // Converts zero-terminated UTF-16 text; a surrogate pair becomes one character, a lone surrogate is
    // encoded as it stands. Null gives an empty text.
    static std::string fromUtf16(const char16_t* text);
    // Converts zero-terminated UTF-8 text; an invalid byte becomes U+FFFD, a character above U+FFFF a
    // surrogate pair. Null gives an empty text.
    static std::u16string toUtf16(const char* text);
};

}  // namespace plat
