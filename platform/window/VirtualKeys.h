#pragma once
// Keyboard translation between SDL and the Windows key model: virtual-key codes, the PC scan codes that
// key messages carry in bits 16 to 23 of lParam, and the key-down state that GetKeyState would report.
// The state is kept from the messages this layer produces, so tests that inject events see it too.

#include <cstdint>

#include <SDL2/SDL_keyboard.h>

namespace plat {

class VirtualKeys {
public:
    // Virtual-key code for an SDL key; letters and digits follow the keyboard layout (keycode), the
    // rest the key position. 0 when the key has no Windows counterpart.
    static uint32_t fromSdl(SDL_Scancode scancode, SDL_Keycode keycode);

    // PC set-1 scan code of a key (0 when unknown) and whether Windows marks it as an extended key.
    static uint8_t scanCode(SDL_Scancode scancode);
    static bool isExtended(SDL_Scancode scancode);

    // Key-down state per virtual key, as the last translated messages left it. The generic VK_SHIFT,
    // VK_CONTROL and VK_MENU follow their left and right keys; VK_LBUTTON, VK_RBUTTON and VK_MBUTTON
    // the mouse buttons.
    static bool isDown(uint32_t virtualKey);
    static void setDown(uint32_t virtualKey, bool down);
    static void releaseAll();
};

}  // namespace plat
