#pragma once
// The system clipboard's text.

namespace plat {

class Clipboard {
public:
    // Puts UTF-16 text on the clipboard; false when no clipboard is available.
    static bool setText(const char16_t* text);
};

}  // namespace plat
