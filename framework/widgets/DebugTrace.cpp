/*
 * Formats developer text for standard error and hands clipboard text to and from the platform.
 */
#include "framework/widgets/DebugTrace.h"

#include <cstdarg>
#include <cstdio>

#include "framework/widgets/TextConversion.h"
#include "framework/widgets/TextFormat.h"
#include "platform/window/Clipboard.h"

namespace Sexy {

void DebugTrace(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::u16string text = VFormatWString(format, args);
    va_end(args);
    const std::string narrow = WStringToString(text);
    // Written by its length, not as a format or C string, so percent signs and embedded zeros pass
    // unchanged.
    std::fwrite(narrow.data(), 1, narrow.size(), stderr);
}

void SetClipboardText(const std::u16string& text, void*)
{
    plat::Clipboard::setText(text.c_str());
}

std::u16string GetClipboardTextW()
{
    return plat::Clipboard::getText();
}

}  // namespace Sexy
