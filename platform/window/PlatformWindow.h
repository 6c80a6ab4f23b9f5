#pragma once
// One top-level window over SDL, shaped like a Win32 window: it has a window procedure that receives
// Win32-shaped messages (see MessageQueue), one pointer of user data, a framed or borderless style,
// show/minimise/restore, foreground and focus, and a full-screen mode. Every window is made for OpenGL,
// which both rendering back ends draw with.

#include <cstdint>
#include <string>

#include "platform/window/Win32Shapes.h"

struct SDL_Window;

namespace plat {

struct WindowDesc {
    std::u16string title;
    uint32_t style = WS_WINDOWED_GAME;  // WS_POPUP for a borderless window
    int x = 0;                          // outer top-left corner on the desktop
    int y = 0;
    int clientWidth = 640;
    int clientHeight = 480;
    bool doubleClicks = true;  // repeated clicks arrive as double-click messages (CS_DBLCLKS)
    int glColorBits = 32;      // requested colour bits of the OpenGL surface
    int glDepthBits = 0;       // depth-buffer bits; 0 for none
};

class PlatformWindow {
public:
    // Creates a hidden window; null (with lastError) when SDL cannot make it.
    static PlatformWindow* create(const WindowDesc& desc, WindowProc proc);
    static const std::string& lastError();

    // Destroys the window (WM_DESTROY is sent first, as DestroyWindow does).
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Window lookup for message routing.
    static PlatformWindow* fromSdlId(uint32_t id);
    static PlatformWindow* first();
    // True while the window was not destroyed.
    static bool isWindow(PlatformWindow* window);

    // Destroys the system window now; the object stays and answers as a destroyed window. Idempotent.
    void destroy();
    bool exists() const { return mSdl != nullptr; }

    WindowProc proc() const { return mProc; }
    void setUserData(void* data) { mUserData = data; }
    void* userData() const { return mUserData; }
    bool wantsDoubleClicks() const { return mDoubleClicks; }

    void setTitle(const char16_t* title);
    // The window's icon from engine pixels (bytes red, green, blue, alpha; rows top to bottom).
    void setIcon(const uint32_t* pixels, int width, int height);
    void setStyle(uint32_t style);
    uint32_t style() const { return mStyle; }
    // Moves the window's outer corner to (x, y), as far as the client area stays wholly on the desktop.
    void setPosition(int x, int y);
    // Where the client area of a window of the style goes for an outer corner asked for: inside the frame,
    // moved onto the desktop as far as needed for all of it to show (at the desktop's corner when it is
    // as large as the desktop or larger).
    static void clientOnDesktop(int outerX, int outerY, int clientWidth, int clientHeight, uint32_t style, int* clientX,
                                int* clientY);
    void setClientSize(int width, int height);
    void clientSize(int* width, int* height) const;
    // The client size the window system itself gives the window. SDL takes a size it asked for as the
    // window's at once, while a display without a window manager may keep the window as it was: under X11
    // the X server is asked.
    void systemClientSize(int* width, int* height) const;
    // Waits up to the time given for the window system to give the window that client size; false when
    // it still has another.
    bool waitForClientSize(int width, int height, uint32_t timeoutMs);
    // For tests: the display keeps every window at the size it has, as one may that has no window manager.
    static void setSizesFixed(bool fixed);
    void clientOrigin(int* x, int* y) const;

    void show();
    void hide();
    void minimize();
    void restore();
    // Stops the taskbar entry flashing for attention (a window behind others may have been asked to).
    void stopFlashing();
    bool isVisible() const { return mVisible; }
    bool isMinimized() const { return mMinimized; }

    // The window holds the keyboard focus (is the foreground window). Drivers without a window
    // system give a shown window the focus, as a desktop without other windows would.
    bool isForeground() const { return mFocused; }
    void setForeground();
    void setFocus() { setForeground(); }

    // Full screen at width x height (switches the display mode when it differs from the desktop);
    // false when the mode cannot be set. Leaving restores the desktop mode.
    bool setFullScreen(bool fullScreen, int width, int height);
    bool isFullScreen() const { return mFullScreen; }

    // Size of the framed outer rectangle around a client area, as AdjustWindowRect.
    static Rect adjustWindowRect(const Rect& client, uint32_t style);

    // Kept up to date by the message queue from the events it translates.
    void noteFocus(bool focused) { mFocused = focused; }
    void noteMinimized(bool minimized) { mMinimized = minimized; }

    SDL_Window* sdlWindow() const { return mSdl; }
    int glDepthBits() const { return mGlDepthBits; }
    int glColorBits() const { return mGlColorBits; }

private:
    PlatformWindow() = default;
    void resize(int width, int height);

    SDL_Window* mSdl = nullptr;
    WindowProc mProc = nullptr;
    void* mUserData = nullptr;
    uint32_t mStyle = 0;
    bool mDoubleClicks = true;
    bool mVisible = false;
    bool mMinimized = false;
    bool mFocused = false;
    bool mFullScreen = false;
    int mWindowedWidth = 0;
    int mWindowedHeight = 0;
    int mGlDepthBits = 0;
    int mGlColorBits = 32;
};

}  // namespace plat
