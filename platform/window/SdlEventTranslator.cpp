/*
 * Turns one SDL event into zero or more Win32-shaped messages, appended to the caller's list. The
 * window directory maps SDL window numbers to handles, and a message without a window is dropped.
 * Button and key events first update the shared key state, from which the modifier flags and the
 * choice between plain and system key messages are then read. The last pointer position is kept
 * between events, because wheel and leave messages need it. Events must therefore be translated in
 * the order they arrived.
 */
#include "platform/window/SdlEventTranslator.h"

#include "platform/window/VirtualKeys.h"

namespace plat {

namespace {

constexpr WParam kHitCaption = 2;  // HTCAPTION: the pointer is over the window frame

// Key messages carry the generic modifier codes; the key state keeps left and right apart.
uint32_t messageKeyCode(uint32_t virtualKey)
{
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return virtualKey;
    }
}

// Decodes UTF-8 text into UTF-16 code units; malformed bytes become U+FFFD.
std::vector<char16_t> utf8ToUtf16(const char* text)
{
    std::vector<char16_t> units;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // A byte that cannot start a character, such as a stray 0x80, keeps this value and is
        // skipped by itself.
        uint32_t code = 0xFFFD;
        int extra = 0;
        if (*p < 0x80) {
            code = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07;
            extra = 3;
        }
        ++p;
        for (int i = 0; i < extra; ++i) {
            // The terminating zero fails this test too, so a cut-off sequence does not read past
            // the end. The offending byte is not consumed: it is decoded next as the start of a
            // character.
            if ((*p & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            // For the bytes C3 A9 the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
            code = (code << 6) | (*p & 0x3F);
            ++p;
        }
        // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
        // 0xD83D and 0xDE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else if (code < 0x10000) {
            units.push_back(static_cast<char16_t>(code));
        } else {
            // Four bytes can encode values up to 0x1FFFFF, beyond the Unicode limit of 0x10FFFF.
            units.push_back(u'\uFFFD');
        }
    }
    return units;
}

}  // namespace

void SdlEventTranslator::translate(const SDL_Event& event, std::vector<Message>& out)
{
    switch (event.type) {
    case SDL_MOUSEMOTION: translateMotion(event.motion, out); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: translateButton(event.button, out); break;
    case SDL_MOUSEWHEEL: translateWheel(event.wheel, out); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: translateKey(event.key, out); break;
    case SDL_TEXTINPUT: translateText(event.text, out); break;
    case SDL_WINDOWEVENT: translateWindow(event.window, out); break;
    case SDL_QUIT:
        // SDL_QUIT names no window, so the main window is asked to close and its procedure
        // decides; without a main window the event is dropped.
        if (WindowHandle window = mDirectory.mainWindow()) push(out, window, WM_CLOSE, 0, 0, event.quit.timestamp);
        break;
    default: break;
    }
}

WParam SdlEventTranslator::mouseKeyFlags() const
{
    WParam flags = 0;
    if (VirtualKeys::isDown(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (VirtualKeys::isDown(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (VirtualKeys::isDown(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (VirtualKeys::isDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (VirtualKeys::isDown(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

void SdlEventTranslator::push(std::vector<Message>& out, WindowHandle window, uint32_t message, WParam wParam,
                              LParam lParam, uint32_t time) const
{
    // Callers may pass the result of a directory lookup straight in, since a null window ends
    // here.
    if (!window) return;
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    out.push_back(m);
}

void SdlEventTranslator::translateMotion(const SDL_MouseMotionEvent& motion, std::vector<Message>& out)
{
    // The position is kept in client coordinates, even when the window turns out to be unknown.
    mLastX = motion.x;
    mLastY = motion.y;
    push(out, mDirectory.find(motion.windowID), WM_MOUSEMOVE, mouseKeyFlags(), MakeLParam(motion.x, motion.y),
         motion.timestamp);
}

void SdlEventTranslator::translateButton(const SDL_MouseButtonEvent& button, std::vector<Message>& out)
{
    uint32_t virtualKey = 0;
    uint32_t downMessage = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        virtualKey = VK_LBUTTON;
        downMessage = WM_LBUTTONDOWN;
        break;
    case SDL_BUTTON_RIGHT:
        virtualKey = VK_RBUTTON;
        downMessage = WM_RBUTTONDOWN;
        break;
    case SDL_BUTTON_MIDDLE:
        virtualKey = VK_MBUTTON;
        downMessage = WM_MBUTTONDOWN;
        break;
    // Other buttons leave the key state and the remembered position untouched.
    default: return;
    }
    mLastX = button.x;
    mLastY = button.y;
    WindowHandle window = mDirectory.find(button.windowID);
    const bool down = button.state == SDL_PRESSED;
    // The state changes before mouseKeyFlags is read, so a left press carries MK_LBUTTON and its
    // release does not.
    VirtualKeys::setDown(virtualKey, down);
    uint32_t message = downMessage + 1;  // the button-up message follows the down message
    // A double-click message replaces the down message. Four quick clicks give down, double, down,
    // double, each followed by its button-up.
    if (down) {
        // Windows answers every second click of a series with a double-click message.
        const bool doubleClick =
            button.clicks >= 2 && button.clicks % 2 == 0 && window && mDirectory.wantsDoubleClicks(window);
        message = doubleClick ? downMessage + 2 : downMessage;
    }
    push(out, window, message, mouseKeyFlags(), MakeLParam(button.x, button.y), button.timestamp);
}

void SdlEventTranslator::translateWheel(const SDL_MouseWheelEvent& wheel, std::vector<Message>& out)
{
    int steps = wheel.y;
    // A flipped wheel reports its steps with the opposite sign.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    // A purely horizontal scroll has no vertical steps and makes no message.
    if (steps == 0) return;
    WindowHandle window = mDirectory.find(wheel.windowID);
    if (!window) return;
    int originX = 0;
    int originY = 0;
    mDirectory.clientOrigin(window, &originX, &originY);
    // The signed distance travels in the upper 16 bits of wParam. With the Win32 WHEEL_DELTA of
    // 120, one step down is -120, stored as 0xFF88, and the receiver has to read it back as
    // signed.
    const auto delta = static_cast<uint16_t>(static_cast<int16_t>(steps * WHEEL_DELTA));
    // The wheel message carries screen coordinates, unlike the other mouse messages.
    push(out, window, WM_MOUSEWHEEL, MakeWParam(static_cast<uint16_t>(mouseKeyFlags()), delta),
         MakeLParam(mLastX + originX, mLastY + originY), wheel.timestamp);
}

void SdlEventTranslator::translateKey(const SDL_KeyboardEvent& key, std::vector<Message>& out)
{
    const uint32_t sideKey = VirtualKeys::fromSdl(key.keysym.scancode, key.keysym.sym);
    // A key without a virtual code changes no state and sends nothing.
    if (sideKey == 0) return;
    const bool down = key.state == SDL_PRESSED;
    // The state is updated before Alt and Control are read, so both already reflect this event.
    // That is why the release of Alt needs its own test below: Alt may no longer count as held by
    // then.
    VirtualKeys::setDown(sideKey, down);
    const uint32_t virtualKey = messageKeyCode(sideKey);

    const bool alt = VirtualKeys::isDown(VK_MENU);
    const bool control = VirtualKeys::isDown(VK_CONTROL);
    // Alt combinations (without Control, which makes AltGr) and F10 are system keys; so is the
    // release of Alt itself.
    const bool system = (alt && !control) || virtualKey == VK_F10 || (!down && virtualKey == VK_MENU);

    // The low bits hold a repeat count of 1, as an automatic repeat arrives as an event of its
    // own. For scan code 0x1C a first press gives 0x001C0001 and the release 0xC01C0001, with the
    // Win32 previous-state and transition bits 30 and 31.
    uint32_t lParam = 1;
    lParam |= static_cast<uint32_t>(VirtualKeys::scanCode(key.keysym.scancode)) << 16;
    if (VirtualKeys::isExtended(key.keysym.scancode)) lParam |= 1u << 24;
    if (alt && !control) lParam |= KEY_ALT_CONTEXT_BIT;
    // Both a release and a repeat mean that the key was already down before this event.
    if (!down || key.repeat) lParam |= KEY_PREVIOUS_STATE_BIT;
    if (!down) lParam |= KEY_TRANSITION_BIT;

    uint32_t message = down ? WM_KEYDOWN : WM_KEYUP;
    if (system) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    // Going through int32_t keeps the sign when LParam is wider than 32 bits, so a release is
    // negative as in Win32.
    push(out, mDirectory.find(key.windowID), message, virtualKey, static_cast<LParam>(static_cast<int32_t>(lParam)),
         key.timestamp);
}

void SdlEventTranslator::translateText(const SDL_TextInputEvent& text, std::vector<Message>& out)
{
    // Control combinations produce their control characters from the key message instead (see
    // MessageQueue::translate); AltGr (Control with Alt) still types.
    if (VirtualKeys::isDown(VK_CONTROL) && !VirtualKeys::isDown(VK_MENU)) return;
    WindowHandle window = mDirectory.find(text.windowID);
    // A character above 0xFFFF arrives as two WM_CHAR messages, high surrogate first, and the
    // receiver has to join them.
    for (char16_t unit : utf8ToUtf16(text.text)) push(out, window, WM_CHAR, unit, 1, text.timestamp);
}

// This makes messages and leaves the window's own focus and minimised flags alone.
void SdlEventTranslator::translateWindow(const SDL_WindowEvent& event, std::vector<Message>& out)
{
    WindowHandle window = mDirectory.find(event.windowID);
    if (!window) return;
    const uint32_t time = event.timestamp;
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        push(out, window, WM_ACTIVATEAPP, 1, 0, time);
        push(out, window, WM_ACTIVATE, WA_ACTIVE, 0, time);
        push(out, window, WM_SETFOCUS, 0, 0, time);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Key releases are not seen by a window without focus: start clean when it comes back.
        VirtualKeys::releaseAll();
        push(out, window, WM_ACTIVATE, WA_INACTIVE, 0, time);
        push(out, window, WM_ACTIVATEAPP, 0, 0, time);
        push(out, window, WM_KILLFOCUS, 0, 0, time);
        break;
    case SDL_WINDOWEVENT_CLOSE: push(out, window, WM_CLOSE, 0, 0, time); break;
    case SDL_WINDOWEVENT_LEAVE: {
        int originX = 0;
        int originY = 0;
        mDirectory.clientOrigin(window, &originX, &originY);
        // SDL gives no position with the leave event, so the last known one is used, moved from
        // client to screen coordinates. The message tells the procedure that the pointer is no
        // longer over the client area.
        push(out, window, WM_NCMOUSEMOVE, kHitCaption, MakeLParam(mLastX + originX, mLastY + originY), time);
        break;
    }
    // The size in lParam is 0 in these messages, so a handler must ask the window for its size.
    case SDL_WINDOWEVENT_MINIMIZED: push(out, window, WM_SIZE, SIZE_MINIMIZED, 0, time); break;
    case SDL_WINDOWEVENT_RESTORED:
    // A maximised window is reported as SIZE_RESTORED, so handlers see just two states, minimised
    // or not.
    case SDL_WINDOWEVENT_MAXIMIZED: push(out, window, WM_SIZE, SIZE_RESTORED, 0, time); break;
    default: break;
    }
}

}  // namespace plat
