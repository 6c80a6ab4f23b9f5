/*
 * Creates SDL windows for OpenGL and wraps them in objects that behave like Win32 windows. A
 * registry lists the objects from creation to deletion, and the lookups search it. Destroying a
 * window clears its SDL handle but leaves the object listed, so the handle, not the object's
 * existence, tells whether there is a window. Visibility, minimised state and focus are kept as
 * flags beside SDL's own state; without a window system the methods here also set the focus flag
 * themselves. Positions come in as outer corners of a Win32 frame and are turned into client
 * positions before SDL gets them.
 */
#include "platform/window/PlatformWindow.h"

#include <algorithm>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "platform/window/Display.h"
#include "platform/window/SdlVideo.h"
#include "platform/window/Utf8Text.h"

namespace plat {

namespace {

// Entries are in creation order and are not owned: create adds them and the destructor takes them
// out. Destroyed windows stay in the list with a null mSdl, so code that walks it has to test mSdl
// before using the SDL window.
std::vector<PlatformWindow*>& registry()
{
    static std::vector<PlatformWindow*> windows;
    return windows;
}

// Written when create fails and not cleared when it succeeds, so the text describes the last
// failure, not the last call.
std::string& errorText()
{
    static std::string text;
    return text;
}

// Set by tests: the display keeps every window at its size.
bool gSizesFixed = false;

// Frame thickness of a captioned window: left, top (with the caption), right, bottom.
constexpr Rect kFrame{3, 26, 3, 3};

// SDL reads these attributes when it makes the window and its context, so they must be set before
// SDL_CreateWindow. 16 bits or fewer ask for 5, 6 and 5 bits; more ask for 8 per channel, so 32
// means 24 colour bits and no alpha.
void setGlAttributes(int colorBits, int depthBits)
{
    const int channel = colorBits <= 16 ? 5 : 8;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colorBits <= 16 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

}  // namespace

const std::string& PlatformWindow::lastError()
{
    return errorText();
}

// The new object belongs to the caller, since the registry does not delete it. Both failures
// return before the object is allocated and leave their reason in errorText. WS_VISIBLE has no
// effect here: the window stays hidden until show is called.
PlatformWindow* PlatformWindow::create(const WindowDesc& desc, WindowProc proc)
{
    if (!SdlVideo::ensure()) {
        errorText() = "no video driver";
        return nullptr;
    }
    setGlAttributes(desc.glColorBits, desc.glDepthBits);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (desc.style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    const std::string title = Utf8Text::fromUtf16(desc.title.c_str());
    int clientX = 0;
    int clientY = 0;
    clientOnDesktop(desc.x, desc.y, desc.clientWidth, desc.clientHeight, desc.style, &clientX, &clientY);
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), clientX, clientY, desc.clientWidth, desc.clientHeight, flags);
    if (!sdl) {
        errorText() = SDL_GetError();
        return nullptr;
    }
    SdlVideo::pinLoadedLibraries();
    auto* window = new PlatformWindow();
    window->mSdl = sdl;
    window->mProc = proc;
    window->mStyle = desc.style;
    window->mDoubleClicks = desc.doubleClicks;
    window->mWindowedWidth = desc.clientWidth;
    window->mWindowedHeight = desc.clientHeight;
    window->mGlDepthBits = desc.glDepthBits;
    window->mGlColorBits = desc.glColorBits;
    registry().push_back(window);
    return window;
}

PlatformWindow::~PlatformWindow()
{
    // The window is destroyed while still registered, so a lookup made during WM_DESTROY finds it.
    destroy();
    auto& windows = registry();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

PlatformWindow* PlatformWindow::fromSdlId(uint32_t id)
{
    for (PlatformWindow* window : registry()) {
        if (window->mSdl && SDL_GetWindowID(window->mSdl) == id) return window;
    }
    return nullptr;
}

PlatformWindow* PlatformWindow::first()
{
    for (PlatformWindow* window : registry()) {
        if (window->mSdl) return window;
    }
    return nullptr;
}

// The pointer is compared with the registry before mSdl is read. That order lets a caller ask
// about a window that was already deleted, as a pointer not in the list is not dereferenced.
bool PlatformWindow::isWindow(PlatformWindow* window)
{
    if (!window) return false;
    const auto& windows = registry();
    return std::find(windows.begin(), windows.end(), window) != windows.end() && window->mSdl;
}

void PlatformWindow::destroy()
{
    if (!mSdl) return;
    // The procedure runs while the SDL window still exists, so it can still query it.
    if (mProc) mProc(this, WM_DESTROY, 0, 0);
    if (mFullScreen) SDL_SetWindowFullscreen(mSdl, 0);
    SDL_DestroyWindow(mSdl);
    mSdl = nullptr;
    mVisible = false;
    mFocused = false;
}

void PlatformWindow::setTitle(const char16_t* title)
{
    if (mSdl) SDL_SetWindowTitle(mSdl, Utf8Text::fromUtf16(title).c_str());
}

void PlatformWindow::setIcon(const uint32_t* pixels, int width, int height)
{
    if (!mSdl || !pixels || width <= 0 || height <= 0) return;
    // The surface borrows the caller's pixels, and SDL_SetWindowIcon makes its own copy, so the
    // surface can be freed at once. ABGR8888 names the packed value from the high byte down, which
    // on a little-endian machine is red, green, blue, alpha in memory.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return;
    SDL_SetWindowIcon(mSdl, surface);
    SDL_FreeSurface(surface);
}

void PlatformWindow::setStyle(uint32_t style)
{
    mStyle = style;
    if (!mSdl) return;
    SDL_SetWindowBordered(mSdl, (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    // A style without WS_VISIBLE does not hide the window; hide does that.
    if (style & WS_VISIBLE) show();
}

void PlatformWindow::setPosition(int x, int y)
{
    if (!mSdl) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(mSdl, &width, &height);
    int clientX = 0;
    int clientY = 0;
    clientOnDesktop(x, y, width, height, mStyle, &clientX, &clientY);
    SDL_SetWindowPosition(mSdl, clientX, clientY);
}

void PlatformWindow::clientOnDesktop(int outerX, int outerY, int clientWidth, int clientHeight, uint32_t style,
                                     int* clientX, int* clientY)
{
    // Adjusting an empty rectangle yields the frame's offsets: left -3 and top -26 with a caption,
    // zeros for WS_POPUP. Outer corner (200, 100) thus asks for client corner (203, 126); a
    // 640x480 client on an 800x600 desktop is then held to (160, 120).
    const Rect frame = adjustWindowRect(Rect{0, 0, 0, 0}, style);
    // A window centred by its frame on a desktop no larger than it puts its frame, and with it part of the
    // client area, past the desktop's edges; a display without a window manager draws no frame at all, so
    // that part of the game was simply cut off. The client area is what the player needs to see whole.
    const auto onDesktop = [](int at, int size, int desktopSize) {
        // std::clamp needs an upper bound not below the lower one, so a window larger than the
        // desktop gets 0 as its bound.
        return std::clamp(at, 0, std::max(0, desktopSize - size));
    };
    *clientX = onDesktop(outerX - frame.left, clientWidth, Display::desktopWidth());
    *clientY = onDesktop(outerY - frame.top, clientHeight, Display::desktopHeight());
}

void PlatformWindow::setClientSize(int width, int height)
{
    if (!mSdl) return;
    resize(width, height);
    if (!mFullScreen) {
        mWindowedWidth = width;
        mWindowedHeight = height;
    }
}

// The size changes in this class go through here, so gSizesFixed stops them all. Callers have
// checked mSdl.
void PlatformWindow::resize(int width, int height)
{
    if (!gSizesFixed) SDL_SetWindowSize(mSdl, width, height);
}

void PlatformWindow::setSizesFixed(bool fixed)
{
    gSizesFixed = fixed;
}

void PlatformWindow::systemClientSize(int* width, int* height) const
{
    // SDL's own size is the answer unless the X server gives a better one below.
    clientSize(width, height);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo requires the version to be filled in beforehand.
    SDL_VERSION(&info.version);
    if (!mSdl || !SDL_GetWindowWMInfo(mSdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return;
    *width = attributes.width;
    *height = attributes.height;
}

bool PlatformWindow::waitForClientSize(int width, int height, uint32_t timeoutMs)
{
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        // The window system answers a resize with an event: the window's size is known once it is read.
        SDL_PumpEvents();
        int w = 0;
        int h = 0;
        systemClientSize(&w, &h);
        if (w == width && h == height) return true;
        // The size is tested before the time, so a limit of 0 still gets one check. Unsigned
        // subtraction stays right when the tick counter wraps: 0x10 - 0xFFFFFFF0 is 32.
        if (SDL_GetTicks() - start >= timeoutMs) return false;
        SDL_Delay(5);
    }
}

void PlatformWindow::clientSize(int* width, int* height) const
{
    *width = 0;
    *height = 0;
    if (mSdl) SDL_GetWindowSize(mSdl, width, height);
}

void PlatformWindow::clientOrigin(int* x, int* y) const
{
    *x = 0;
    *y = 0;
    if (mSdl) SDL_GetWindowPosition(mSdl, x, y);
}

void PlatformWindow::show()
{
    if (!mSdl) return;
    SDL_ShowWindow(mSdl);
    if (mMinimized) SDL_RestoreWindow(mSdl);
    mVisible = true;
    mMinimized = false;
    // Without a window system nothing else can take the focus.
    if (SdlVideo::headless()) mFocused = true;
}

void PlatformWindow::hide()
{
    if (!mSdl) return;
    SDL_HideWindow(mSdl);
    mVisible = false;
    // With a window system the flag is left alone here and follows the focus events through
    // noteFocus.
    if (SdlVideo::headless()) mFocused = false;
}

void PlatformWindow::minimize()
{
    if (!mSdl) return;
    SDL_MinimizeWindow(mSdl);
    // mVisible stays set: as in Win32, a minimised window still counts as visible.
    mMinimized = true;
    if (SdlVideo::headless()) mFocused = false;
}

void PlatformWindow::stopFlashing()
{
    if (mSdl) SDL_FlashWindow(mSdl, SDL_FLASH_CANCEL);
}

void PlatformWindow::restore()
{
    if (!mSdl) return;
    SDL_RestoreWindow(mSdl);
    // show clears the minimised flag and also brings up a window that was hidden.
    show();
}

void PlatformWindow::setForeground()
{
    if (!mSdl) return;
    SDL_RaiseWindow(mSdl);
    if (SdlVideo::headless() && mVisible) mFocused = true;
}

// mFullScreen is set after a switch has succeeded, so a refused mode leaves the flag as it was.
// Leaving takes the client size to go back to from the arguments.
bool PlatformWindow::setFullScreen(bool fullScreen, int width, int height)
{
    if (!mSdl) return false;
    if (!fullScreen) {
        if (mFullScreen) SDL_SetWindowFullscreen(mSdl, 0);
        mFullScreen = false;
        resize(width, height);
        mWindowedWidth = width;
        mWindowedHeight = height;
        return true;
    }
    // A stand-in desktop (tests) or a display without modes: the window simply takes the mode's size.
    if (Display::hasDesktopOverride() || SdlVideo::headless()) {
        SDL_SetWindowBordered(mSdl, SDL_FALSE);
        resize(width, height);
        SDL_SetWindowPosition(mSdl, 0, 0);
        mFullScreen = true;
        return true;
    }
    const DisplayMode desk = Display::desktop();
    int result = 0;
    // A size equal to the desktop's needs no mode switch, so the window just covers the desktop.
    if (width == desk.width && height == desk.height) {
        result = SDL_SetWindowFullscreen(mSdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        SDL_DisplayMode closest{};
        // SDL may offer a larger mode than the one asked for, such as 800x600 for 640x480, so
        // anything but an exact match is refused.
        if (!SDL_GetClosestDisplayMode(0, &wanted, &closest) || closest.w != width || closest.h != height) return false;
        result = SDL_SetWindowDisplayMode(mSdl, &closest);
        // SDL_WINDOW_FULLSCREEN switches to the mode stored in the window, so that mode has to be
        // set first.
        if (result == 0) result = SDL_SetWindowFullscreen(mSdl, SDL_WINDOW_FULLSCREEN);
    }
    if (result != 0) return false;
    mFullScreen = true;
    return true;
}

// The frame has fixed measures and is not asked of the system: a captioned client of (0, 0, 640,
// 480) becomes (-3, -26, 643, 483), which is 646x509 outside.
Rect PlatformWindow::adjustWindowRect(const Rect& client, uint32_t style)
{
    if (style & WS_POPUP) return client;
    return Rect{client.left - kFrame.left, client.top - kFrame.top, client.right + kFrame.right,
                client.bottom + kFrame.bottom};
}

}  // namespace plat
