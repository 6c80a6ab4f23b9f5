/*
 * Answers polls for the pointer, the buttons and the keys, and turns client pixels into game
 * coordinates. The free functions share one InputState, reached through input(), which holds the
 * bound window, the source of system states, the transform, the injected pointer and the pointer
 * picture. A position read goes from the system source or the injected values through pointerAxis
 * and toGame, and inputMovePointer runs the same formula backwards. Positions read as 0 until
 * inputInit has bound a window, while buttons and keys are polled without one.
 */
#include "engine/KInput.h"

#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/KSystemInput.h"
#include "engine/KWindow.h"

namespace {

// Windows virtual-key code of each engine key index; 100 is none.
constexpr uint8_t kKeyTable[101] = {
    0x25, 0x26, 0x28, 0x27, 0x20, 0x10, 0x10, 0x0D, 0x11, 0x11,              // arrows, space, shift, return, control
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,  // F1..F12
    0x08, 0x09, 0x1B,                                                        // backspace, tab, escape
    'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O', 'P',
    'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',  'Y',  'Z',  '0',  '1',  '2',  '3',  '4', '5',
    '6',  '7',  '8',  '9',  0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,  // keypad 0..9
    0x6A, 0x6B, 0x6D, 0x6E, 0x6F,                                                        // keypad * + - . /
    0x0C, 0x12, 0x5B, 0x5C, 0x90, 0x91,        // clear, alt, windows keys, locks
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0,  // OEM 1, plus, comma, minus, period, 2, 3
    0xDB, 0xDC, 0xDD, 0xDE,                    // OEM 4..7
    0x23, 0x24, 0x2E, 0x2D, 0x2C, 0x21, 0x22,  // end, home, delete, insert, print, page up/down
    0x00,
};

// The built-in pointer picture: a 16 x 23 arrow, PNG with alpha.
const unsigned char kPointerPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x17, 0x08, 0x06, 0x00, 0x00, 0x00, 0x02, 0xF6, 0xCF, 0xD9, 0x00, 0x00, 0x00,
    0x62, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0xCD, 0xD4, 0x4B, 0x0A, 0xC0, 0x20, 0x0C, 0x00, 0xD1, 0xDC, 0xFF,
    0xD2, 0x23, 0x5D, 0x08, 0x22, 0xF9, 0xA7, 0x85, 0x0E, 0x74, 0xA7, 0xAF, 0x85, 0x58, 0x45, 0x44, 0x90, 0x61,
    0x4C, 0x11, 0x9E, 0x26, 0x08, 0xBB, 0x2E, 0xC2, 0x59, 0x07, 0xE1, 0xAE, 0x8A, 0xA0, 0x55, 0x41, 0xB0, 0xCA,
    0x22, 0x78, 0x65, 0x10, 0xA2, 0x22, 0x84, 0x4C, 0x1E, 0x42, 0x36, 0x0B, 0x89, 0x36, 0x68, 0x8F, 0x7F, 0x90,
    0xDA, 0x53, 0xD8, 0x6F, 0x68, 0x01, 0xD7, 0xE2, 0xDA, 0x18, 0x95, 0x45, 0x65, 0xE0, 0xDB, 0xBF, 0xF4, 0x1F,
    0x77, 0xC5, 0xE8, 0x2B, 0xDE, 0xB8, 0x78, 0xCD, 0x16, 0x37, 0x4F, 0x82, 0x8C, 0x8B, 0xDE, 0x1C, 0x9E, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

// Used while no window layer has installed the real one: nothing pressed, pointer at (0, 0).
class NoSystemInput : public KSystemInput {
public:
    bool getPointerPosition(KWindowHandle, int& x, int& y) override
    {
        x = y = 0;
        return false;
    }
    void setPointerPosition(KWindowHandle, int, int) override {}
    bool isMouseButtonDown(int) override { return false; }
    bool isKeyDown(int) override { return false; }
    // The counter has to move as a real one does, because inputShowPointer and inputHidePointer
    // loop until it crosses zero. With a constant result one of them would run through all of
    // kMaxCounterSteps.
    int showCursor(bool show) override { return mCounter += show ? 1 : -1; }

private:
    int mCounter = 0;
};

struct InputState {
    KWindow* window = nullptr;
    KSystemInput* system = nullptr;
    NoSystemInput none;
    bool pointerHidden = false;
    bool injected = false;
    int32_t injectedX = 0, injectedY = 0;
    bool injectedButton = false;
    int32_t offsetX = 0, offsetY = 0;
    float scale = 1.0f;
    int16_t wheelDelta = 0;
    // Inverse of kKeyTable, indexed by virtual-key code. It has no initializer, so the constructor
    // must fill it before the first lookup.
    uint8_t reverse[256];
    KGraphic* pointer = nullptr;

    InputState() { buildReverseTable(); }

    // Picks the source anew on each call, so it can be replaced at any time and callers need no
    // null check.
    KSystemInput& systemInput() { return system ? *system : none; }

    // Later indexes win, so shift maps to 6 and control to 9.
    void buildReverseTable()
    {
        for (auto& entry : reverse) entry = K_KEY_NONE;
        // The loop stops before the table's last entry, the "none" slot. Example: 'A' stands at
        // index 25, so reverse['A'] becomes 25.
        for (int index = 0; index < K_KEY_NONE; ++index) reverse[kKeyTable[index]] = static_cast<uint8_t>(index);
        reverse[0] = K_KEY_NONE;
    }

    void clientPointer(int& x, int& y)
    {
        // Zeroed first, so that without a window the result is a defined (0, 0).
        x = y = 0;
        if (window) systemInput().getPointerPosition(window->getWindowHandle(), x, y);
    }
};

InputState& input()
{
    static InputState state;
    return state;
}

// The cursor counter is driven to its threshold; the bound only guards against a broken counter.
constexpr int kMaxCounterSteps = 1000;

// Subtracts the letterbox offset, then scales. With offset 20 and scale 0.5, client 100 gives (100
// - 20) * 0.5 = 40. The cast truncates toward zero, so client 19 gives -0.5 and also reads as 0.
int32_t toGame(float client, int32_t offset, float scale)
{
    return static_cast<int32_t>((client - static_cast<float>(offset)) * scale);
}

// The pointer along one axis in game coordinates (0 without a window). The game's reading is the injected
// position while one is set, else the window's pointer; the system's reading is always the window's
// pointer, taken at its pixel's centre.
int32_t pointerAxis(bool vertical, bool system)
{
    InputState& s = input();
    if (!s.window) return 0;
    int x = s.injectedX, y = s.injectedY;
    // Overwrites both injected values when the real pointer is wanted. Injected positions take the
    // same transform below, so they are client pixels and not game coordinates.
    if (system || !s.injected) s.clientPointer(x, y);
    // The half pixel can change the result: at offset 0 and scale 2, client 3 reads as 7 for the
    // system pointer but as 6 for the game.
    const float centre = system ? 0.5f : 0.0f;
    if (vertical) return toGame(static_cast<float>(y) + centre, s.offsetY, s.scale);
    return toGame(static_cast<float>(x) + centre, s.offsetX, s.scale);
}

}  // namespace

// Can be called again to bind another window: the earlier picture is deleted before a new one is
// made. The system source, the injection state and the hidden flag are kept.
void inputInit(KWindow* window)
{
    InputState& s = input();
    s.window = window;
    s.buildReverseTable();
    s.offsetX = s.offsetY = 0;
    s.scale = 1.0f;
    s.wheelDelta = 0;
    delete s.pointer;
    s.pointer = createGraphic();
    // A failed creation leaves the pointer null, and inputDrawPointer then draws nothing.
    if (s.pointer) {
        s.pointer->setFiltering(true);
        s.pointer->loadPictureFromPtr(".png", kPointerPng, sizeof kPointerPng, true, true, false, 0, nullptr);
    }
}

void inputShutdown()
{
    InputState& s = input();
    delete s.pointer;
    // Cleared so that a second shutdown or a later inputInit does not delete the same picture
    // twice.
    s.pointer = nullptr;
    s.window = nullptr;
}

void inputSetSystemInput(KSystemInput* system)
{
    // Only the pointer is stored and nothing here deletes it, so the object must outlive its use
    // or be replaced by null first.
    input().system = system;
}

bool inputSetPointerTransform(int32_t offsetX, int32_t offsetY, float scale)
{
    InputState& s = input();
    bool changed = offsetX != s.offsetX || offsetY != s.offsetY || scale != s.scale;
    s.offsetX = offsetX;
    s.offsetY = offsetY;
    s.scale = scale;
    return changed;
}

int32_t inputGetPointerX()
{
    return pointerAxis(false, false);
}

int32_t inputGetPointerY()
{
    return pointerAxis(true, false);
}

int32_t inputGetSystemPointerX()
{
    return pointerAxis(false, true);
}

int32_t inputGetSystemPointerY()
{
    return pointerAxis(true, true);
}

void inputMovePointer(int32_t x, int32_t y)
{
    InputState& s = input();
    // A zero scale has no inverse, and the division below needs one.
    if (!s.window || s.scale == 0.0f) return;
    // Inverse of toGame: with offset 20 and scale 0.5, game 40 becomes 40 / 0.5 + 20 = client 100.
    // The system pointer moves even while injection is on; the injected position does not.
    int clientX = static_cast<int>(static_cast<float>(x) / s.scale + static_cast<float>(s.offsetX));
    int clientY = static_cast<int>(static_cast<float>(y) / s.scale + static_cast<float>(s.offsetY));
    s.systemInput().setPointerPosition(s.window->getWindowHandle(), clientX, clientY);
}

bool inputIsLeftButtonDown()
{
    InputState& s = input();
    // Injection replaces the real button completely, so a physical press does not show through.
    return s.injected ? s.injectedButton : s.systemInput().isMouseButtonDown(0);
}

bool inputIsRightButtonDown()
{
    InputState& s = input();
    return !s.injected && s.systemInput().isMouseButtonDown(1);
}

void inputShowPointer()
{
    InputState& s = input();
    s.pointerHidden = false;
    // Steps at least once, even if the cursor is already shown: the built-in counter goes from 0
    // to 1. A following hide then needs two steps, 1 to 0 to -1.
    for (int step = 0; step < kMaxCounterSteps && s.systemInput().showCursor(true) < 0; ++step) {}
}

void inputHidePointer()
{
    InputState& s = input();
    s.pointerHidden = true;
    for (int step = 0; step < kMaxCounterSteps && s.systemInput().showCursor(false) >= 0; ++step) {}
}

bool inputIsPointerHidden()
{
    return input().pointerHidden;
}

bool inputIsKeyDown(int32_t keyIndex)
{
    // Keeps the table access in range. Index 100 is refused too, although the table has an entry
    // for it.
    if (keyIndex < 0 || keyIndex >= K_KEY_NONE) return false;
    return input().systemInput().isKeyDown(kKeyTable[keyIndex]);
}

int32_t inputGetKeyIndex(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255) return K_KEY_NONE;
    return input().reverse[virtualKey];
}

void inputSetWheelDelta(int16_t delta)
{
    input().wheelDelta = delta;
}

int16_t inputGetWheelDelta()
{
    // Reading does not clear the delta; it stays until the next inputSetWheelDelta or inputInit.
    return input().wheelDelta;
}

void inputSetPointerInjected(bool on)
{
    // The injected position and button survive switching off, so switching on again resumes with
    // the last values set.
    input().injected = on;
}

void inputSetInjectedPointer(int32_t x, int32_t y, int32_t state)
{
    InputState& s = input();
    s.injectedX = x;
    s.injectedY = y;
    // A state such as 1 only moves the pointer, so a button pressed earlier stays down during a
    // drag.
    if (state == 0)
        s.injectedButton = true;
    else if (state == 2)
        s.injectedButton = false;
}

void inputDrawPointer()
{
    InputState& s = input();
    if (!s.pointer) return;
    if (s.window) s.window->setWorldView(0.0f, 0.0f, 0.0f, 1.0f, false);
    // Follows the system pointer even while injection is on, so the picture can be elsewhere than
    // the position the game reads.
    s.pointer->drawRegionBlended(0.0f, 0.0f, s.pointer->getPictureWidth(), s.pointer->getPictureHeight(),
                                 inputGetSystemPointerX() - 1, inputGetSystemPointerY() - 1, false, false);
}
