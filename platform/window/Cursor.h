#pragma once
// The system mouse cursor, shaped like the Win32 cursor calls: a display counter (ShowCursor: shown
// while the count is 0 or more), confinement to a rectangle (ClipCursor), and its position in client
// coordinates of a window (GetCursorPos with ScreenToClient, SetCursorPos).

#include "platform/window/Win32Shapes.h"

namespace plat {

class Cursor {
public:
    // Adds 1 (show) or takes 1 (hide) from the display count and returns the new count.
    static int show(bool show);
    static int displayCount();

    // Keeps the cursor inside the client rectangle of the window; null frees it.
    static void clip(WindowHandle window, const Rect* clientRect);
    // The current confinement; false when the cursor is free.
    static bool clipRect(Rect* out);

    // Cursor position in the window's client coordinates, as last reported by the window system.
    static void position(WindowHandle window, int* x, int* y);
    // Moves the cursor to client coordinates of the window.
    static void setPosition(WindowHandle window, int x, int y);

    // Called by the message queue with each mouse message's client position.
    static void notePosition(WindowHandle window, int x, int y);
};

}  // namespace plat
