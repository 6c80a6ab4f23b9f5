#pragma once
// The system clipboard's text.

#include <string>

namespace plat {

class Clipboard {
public:
    // Puts UTF-16 text on the clipboard; false when no clipboard is available.
    static bool setText(const char16_t* text);
    // The clipboard's text as UTF-16; empty when there is none or no clipboard is available.
    static std::u16string getText();
};

}  // namespace plat
