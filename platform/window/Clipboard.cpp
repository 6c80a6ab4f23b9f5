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

}  // namespace plat
