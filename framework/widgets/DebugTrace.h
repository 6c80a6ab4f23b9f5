#pragma once
// Developer output and the clipboard.

#include <string>

namespace Sexy {

// Formats the wide text (as FormatWString) and writes it, as UTF-8, to standard error.
void DebugTrace(const char16_t* format, ...);

// Puts the text on the system clipboard; nothing happens when the clipboard cannot be used. The window
// argument is kept for the callers' shape: the platform clipboard is process-wide.
void SetClipboardText(const std::u16string& text, void* window);
// The clipboard's text; empty when the clipboard cannot be read or holds no text.
std::u16string GetClipboardTextW();

}  // namespace Sexy
