/*
 * Keeps the cursor's display count, confinement and last known position in one shared state and
 * passes changes on to SDL. Positions arrive through notePosition; position() answers from them
 * for the same window and asks SDL for any other.
 */
#include "platform/window/Cursor.h"

#include <SDL2/SDL.h>

#include "platform/window/PlatformWindow.h"
#include "platform/window/SdlVideo.h"

namespace plat {

namespace {

struct CursorState {
    int count = 0;
    bool clipped = false;
    Rect clip;
    WindowHandle clipWindow = nullptr;
    // Only compared with the caller's handle, never dereferenced.
    WindowHandle lastWindow = nullptr;
    int x = 0;
    int y = 0;
};

CursorState& state()
{
    static CursorState s;
    return s;
}

}  // namespace

int Cursor::show(bool show)
{
    CursorState& s = state();
    s.count += show ? 1 : -1;
    // The count alone changes while SDL is not running. Two hides give -2, so two shows are needed
    // before the cursor is visible again.
    if (SdlVideo::running()) SDL_ShowCursor(s.count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return s.count;
}

int Cursor::displayCount()
{
    return state().count;
}

void Cursor::clip(WindowHandle window, const Rect* clientRect)
{
    CursorState& s = state();
    SDL_Window* sdl = PlatformWindow::isWindow(window) ? window->sdlWindow() : nullptr;
    if (!clientRect) {
        // The confined window may be gone by now, so it is checked before its SDL window is used.
        if (s.clipped && PlatformWindow::isWindow(s.clipWindow))
            SDL_SetWindowMouseRect(s.clipWindow->sdlWindow(), nullptr);
        s.clipped = false;
        s.clipWindow = nullptr;
        return;
    }
    s.clipped = true;
    s.clip = *clientRect;
    s.clipWindow = window;
    if (sdl) {
        // SDL wants a size instead of right and bottom: (10, 20, 110, 70) becomes 100 by 50 at
        // (10, 20).
        SDL_Rect rect{clientRect->left, clientRect->top, clientRect->right - clientRect->left,
                      clientRect->bottom - clientRect->top};
        SDL_SetWindowMouseRect(sdl, &rect);
    }
}

bool Cursor::clipRect(Rect* out)
{
    if (!state().clipped) return false;
    *out = state().clip;
    return true;
}

void Cursor::position(WindowHandle window, int* x, int* y)
{
    CursorState& s = state();
    if (s.lastWindow == window) {
        *x = s.x;
        *y = s.y;
        return;
    }
    *x = 0;
    *y = 0;
    if (!PlatformWindow::isWindow(window) || !SdlVideo::running()) return;
    // Not seen over this window yet: ask for the global position and make it client-relative.
    int globalX = 0;
    int globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    int originX = 0;
    int originY = 0;
    window->clientOrigin(&originX, &originY);
    *x = globalX - originX;
    *y = globalY - originY;
}

void Cursor::setPosition(WindowHandle window, int x, int y)
{
    if (PlatformWindow::isWindow(window)) SDL_WarpMouseInWindow(window->sdlWindow(), x, y);
    // Noted at once, so position() gives the new place without waiting for a mouse message.
    notePosition(window, x, y);
}

void Cursor::notePosition(WindowHandle window, int x, int y)
{
    CursorState& s = state();
    s.lastWindow = window;
    s.x = x;
    s.y = y;
}

}  // namespace plat
