#include "platform/window/Clipboard.h"

#include <SDL2/SDL.h>

#include "platform/window/SdlVideo.h"
#include "platform/window/Utf8Text.h"

namespace plat {

bool Clipboard::setText(const char16_t* text)
{
    if (!text || !SdlVideo::ensure()) return false;
    return SDL_SetClipboardText(Utf8Text::fromUtf16(text).c_str()) == 0;
}

std::u16string Clipboard::getText()
{
    if (!SdlVideo::ensure() || !SDL_HasClipboardText()) return std::u16string();
    char* text = SDL_GetClipboardText();
    if (!text) return std::u16string();
    std::u16string converted = Utf8Text::toUtf16(text);
    SDL_free(text);
    return converted;
}

}  // namespace plat
