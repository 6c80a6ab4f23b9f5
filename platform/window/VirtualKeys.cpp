/*
 * Maps SDL keys to Windows virtual-key codes and PC scan codes, and keeps one process-wide table
 * of which virtual keys are down. Letters and digits are computed from ranges, while the other
 * keys come from a table searched by SDL scancode. The lookups do not touch the key-down table: a
 * key shows as down only after a caller passes its virtual-key code to setDown. That code must be
 * the left or right one for Shift, Control and Alt, because the generic codes are worked out from
 * those on reading.
 */
#include "platform/window/VirtualKeys.h"

#include <array>

#include "platform/window/Win32Shapes.h"

namespace plat {

namespace {

// One key by its position. The scan code alone does not identify it: keypad 7 and Home share 0x47,
// and only the extended flag tells them apart.
struct KeyRow {
    SDL_Scancode scancode;
    uint32_t virtualKey;
    uint8_t scan;
    bool extended;
};

// Keys whose virtual-key code does not depend on the layout, with their PC scan codes.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_CLEAR, VK_CLEAR, 0x4C, false},
};

// Scan codes of the letter and digit keys by position (US layout rows).
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Linear search of the table. Letters and the digits of the top row have no row, so they give null
// just as unknown keys do; callers handle those ranges first or take null as the answer.
const KeyRow* findRow(SDL_Scancode scancode)
{
    for (const KeyRow& row : kKeys) {
        if (row.scancode == scancode) return &row;
    }
    return nullptr;
}

// One slot per virtual-key code, all up at first. Being a local static, the table is set up on
// first use and is the same one for every caller.
std::array<bool, 256>& keyState()
{
    static std::array<bool, 256> state{};
    return state;
}

}  // namespace

// The order of the tests decides between layout and position. On a French layout the key at the US
// Q position has keycode 'a' and gives 'A', because the keycode is asked before the scancode.
uint32_t VirtualKeys::fromSdl(SDL_Scancode scancode, SDL_Keycode keycode)
{
    // SDL's letter keycodes are lower case, while the Windows codes are the upper-case ASCII
    // letters.
    if (keycode >= 'a' && keycode <= 'z') return static_cast<uint32_t>(keycode - 'a' + 'A');
    if (keycode >= '0' && keycode <= '9') return static_cast<uint32_t>(keycode);
    // Reached when the layout puts no Latin letter or digit on the key, as with Cyrillic; the
    // position then decides, so that such a key still has a code.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<uint32_t>('A' + (scancode - SDL_SCANCODE_A));
    // Also serves layouts whose digit row gives signs when unshifted: the French '&' key sits at
    // the position of 1 and gives '1'.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint32_t>('1' + (scancode - SDL_SCANCODE_1));
    // SDL numbers the digit row 1 to 9 and then 0, so 0 cannot be part of the range above.
    if (scancode == SDL_SCANCODE_0) return '0';
    const KeyRow* row = findRow(scancode);
    return row ? row->virtualKey : 0;
}

// Goes by position alone, whatever the layout: the key at the US Q position gives 0x10 even where
// fromSdl calls it 'A'. D is index 3 and gives 0x20; 5 gives 0x02 + 4 = 0x06.
uint8_t VirtualKeys::scanCode(SDL_Scancode scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return kLetterScan[scancode - SDL_SCANCODE_A];
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0) return 0x0B;
    const KeyRow* row = findRow(scancode);
    return row ? row->scan : 0;
}

// Letters and digits have no row and so are not extended, and neither is an unknown key.
bool VirtualKeys::isExtended(SDL_Scancode scancode)
{
    const KeyRow* row = findRow(scancode);
    return row && row->extended;
}

bool VirtualKeys::isDown(uint32_t virtualKey)
{
    const auto& state = keyState();
    // The generic codes are derived from both sides, so releasing one Shift while the other is
    // held still reports VK_SHIFT as down. A value stored under a generic code itself would not be
    // seen here.
    switch (virtualKey) {
    case VK_SHIFT: return state[VK_LSHIFT] || state[VK_RSHIFT];
    case VK_CONTROL: return state[VK_LCONTROL] || state[VK_RCONTROL];
    case VK_MENU: return state[VK_LMENU] || state[VK_RMENU];
    default: return virtualKey < 256 && state[virtualKey];
    }
}

// Codes of 256 and above are ignored. Code 0, which fromSdl gives for a key without a counterpart,
// is in range and has a slot of its own.
void VirtualKeys::setDown(uint32_t virtualKey, bool down)
{
    if (virtualKey < 256) keyState()[virtualKey] = down;
}

// Clears the whole table, so mouse buttons recorded under their virtual-key codes are released
// along with the keys.
void VirtualKeys::releaseAll()
{
    keyState().fill(false);
}

}  // namespace plat
