/*
 * Answers the engine's input polling by forwarding to the platform layer, without state of its
 * own.
 */
#include "engine/render/KPlatformInput.h"

#include "platform/window/Cursor.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/VirtualKeys.h"

KPlatformInput& KPlatformInput::instance()
{
    static KPlatformInput input;
    return input;
}

bool KPlatformInput::getPointerPosition(KWindowHandle window, int& x, int& y)
{
    auto* handle = static_cast<plat::WindowHandle>(window);
    // For a handle that is not a window, x and y stay untouched.
    if (!plat::PlatformWindow::isWindow(handle)) return false;
    plat::Cursor::position(handle, &x, &y);
    return true;
}

void KPlatformInput::setPointerPosition(KWindowHandle window, int x, int y)
{
    plat::Cursor::setPosition(static_cast<plat::WindowHandle>(window), x, y);
}

bool KPlatformInput::isMouseButtonDown(int button)
{
    // Button 0 is the left one; any other number reads the right one.
    return plat::VirtualKeys::isDown(button == 0 ? plat::VK_LBUTTON : plat::VK_RBUTTON);
}

bool KPlatformInput::isKeyDown(int virtualKey)
{
    // Negative keys are refused before the cast could turn them into large unsigned codes.
    return virtualKey >= 0 && plat::VirtualKeys::isDown(static_cast<uint32_t>(virtualKey));
}

int KPlatformInput::showCursor(bool show)
{
    return plat::Cursor::show(show);
}
