/*
 * Turns one window message and its two parameters into an input event record, keeping no state
 * between calls. A single switch sets the kind and then only the fields that kind needs. A message
 * with no case, or one whose condition fails, leaves the record at its defaults, which the caller
 * reads as no event.
 */
#include "engine/render/KWindowMessageTranslator.h"

#include "engine/KInput.h"
#include "platform/window/Win32Shapes.h"

KTranslatedMessage KWindowMessageTranslator::translate(uint32_t message, KWParam wParam, KLParam lParam,
                                                       bool activateApp, bool fullScreen)
{
    KTranslatedMessage result;
    KWindowEvent& e = result.event;
    switch (message) {
    case plat::WM_MOUSEMOVE: e.kind = K_EVENT_MOUSE_MOVE; break;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_MBUTTONDOWN:
        e.kind = K_EVENT_MOUSE_DOWN;
        // The standard codes for the three buttons lie three apart, so left gives 1, right 2 and
        // middle 3: for middle, (0x207 - 0x201) / 3 + 1 = 3.
        e.button = static_cast<int32_t>((message - plat::WM_LBUTTONDOWN) / 3 + 1);
        break;
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP:
    case plat::WM_MBUTTONUP:
        e.kind = K_EVENT_MOUSE_UP;
        e.button = static_cast<int32_t>((message - plat::WM_LBUTTONUP) / 3 + 1);
        break;
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONDBLCLK:
    case plat::WM_MBUTTONDBLCLK:
        e.kind = K_EVENT_MOUSE_DOUBLECLICK;
        e.button = static_cast<int32_t>((message - plat::WM_LBUTTONDBLCLK) / 3 + 1);
        break;
    case plat::WM_MOUSEWHEEL:
        e.kind = K_EVENT_MOUSE_WHEEL;
        // The high word is signed: 0xFF88 must become -120, not 65416, or the wheel's direction is
        // lost.
        e.wheelDelta = static_cast<int16_t>(plat::HiWord(wParam));
        break;
    case plat::WM_KEYDOWN:
        e.kind = K_EVENT_KEY_DOWN;
        e.virtualKey = static_cast<int32_t>(wParam);
        e.keyIndex = inputGetKeyIndex(static_cast<int32_t>(wParam));
        // Bits 16 to 23 of lParam hold the scan code; key up fills the same field from the virtual
        // key instead.
        e.keyByte = static_cast<uint8_t>((lParam >> 16) & 0xFF);
        break;
    case plat::WM_KEYUP:
        e.kind = K_EVENT_KEY_UP;
        e.virtualKey = static_cast<int32_t>(wParam);
        e.keyIndex = inputGetKeyIndex(static_cast<int32_t>(wParam));
        e.keyByte = static_cast<uint8_t>(wParam & 0xFF);
        break;
    case plat::WM_CHAR:
        if (wParam < 256) {
            result.hasCharPre = true;
            // Copied before e gets its kind, so only the kind and keyByte differ from the
            // defaults.
            result.charPre = e;
            result.charPre.kind = K_EVENT_CHAR_PRE;
            result.charPre.keyByte = static_cast<uint8_t>(wParam);
        }
        e.kind = K_EVENT_CHAR;
        e.character = static_cast<int32_t>(wParam);
        break;
    case plat::WM_CONTEXTMENU: e.kind = K_EVENT_CONTEXT_MENU; break;
    case plat::WM_ACTIVATE: {
        const uint16_t state = plat::LoWord(wParam);
        if (state == plat::WA_ACTIVE || state == plat::WA_CLICKACTIVE)
            e.kind = K_EVENT_FOCUS_GAINED;
        else if (state == plat::WA_INACTIVE)
            e.kind = K_EVENT_FOCUS_LOST;
        break;
    }
    case plat::WM_ACTIVATEAPP:
        // A wParam of 0 means the application is being deactivated; its activation makes no event
        // here.
        if (activateApp && wParam == 0 && fullScreen) e.kind = K_EVENT_FOCUS_LOST;
        break;
    default: break;
    }
    return result;
}
