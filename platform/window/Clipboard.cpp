/*
 * Carries text between the caller's UTF-16 and SDL's UTF-8 clipboard, making sure first that SDL
 * video is available.
 */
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
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return std::u16string();
    std::u16string text = Utf8Text::toUtf16(utf8);
    // SDL allocated this string; it is released once the converted copy exists.
    SDL_free(utf8);
    return text;
}

}  // namespace plat
