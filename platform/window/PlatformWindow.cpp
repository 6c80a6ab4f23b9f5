#include "platform/window/PlatformWindow.h"

#include <algorithm>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/window/Display.h"
#include "platform/window/SdlVideo.h"
#include "platform/window/Utf8Text.h"

namespace plat {

namespace {

std::vector<PlatformWindow*>& registry() {
    static std::vector<PlatformWindow*> windows;
    return windows;
}

std::string& errorText() {
    static std::string text;
    return text;
}

// Frame thickness of a captioned window: left, top (with the caption), right, bottom.
constexpr Rect kFrame{3, 26, 3, 3};

void setGlAttributes(int colorBits, int depthBits) {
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

} // namespace

const std::string& PlatformWindow::lastError() { return errorText(); }

PlatformWindow* PlatformWindow::create(const WindowDesc& desc, WindowProc proc) {
    if (!SdlVideo::ensure()) {
        errorText() = "no video driver";
        return nullptr;
    }
    setGlAttributes(desc.glColorBits, desc.glDepthBits);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (desc.style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    const std::string title = Utf8Text::fromUtf16(desc.title.c_str());
    const Rect outer = adjustWindowRect(Rect{0, 0, desc.clientWidth, desc.clientHeight}, desc.style);
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), desc.x - outer.left, desc.y - outer.top, desc.clientWidth,
                                       desc.clientHeight, flags);
    if (!sdl) {
        errorText() = SDL_GetError();
        return nullptr;
    }
    SdlVideo::pinLoadedLibraries();
    auto* window = new PlatformWindow();
    window->sdl_ = sdl;
    window->proc_ = proc;
    window->style_ = desc.style;
    window->doubleClicks_ = desc.doubleClicks;
    window->windowedWidth_ = desc.clientWidth;
    window->windowedHeight_ = desc.clientHeight;
    window->glDepthBits_ = desc.glDepthBits;
    window->glColorBits_ = desc.glColorBits;
    registry().push_back(window);
    return window;
}

PlatformWindow::~PlatformWindow() {
    destroy();
    auto& windows = registry();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

PlatformWindow* PlatformWindow::fromSdlId(std::uint32_t id) {
    for (PlatformWindow* window : registry()) {
        if (window->sdl_ && SDL_GetWindowID(window->sdl_) == id) return window;
    }
    return nullptr;
}

PlatformWindow* PlatformWindow::first() {
    for (PlatformWindow* window : registry()) {
        if (window->sdl_) return window;
    }
    return nullptr;
}

bool PlatformWindow::isWindow(PlatformWindow* window) {
    if (!window) return false;
    const auto& windows = registry();
    return std::find(windows.begin(), windows.end(), window) != windows.end() && window->sdl_;
}

void PlatformWindow::destroy() {
    if (!sdl_) return;
    if (proc_) proc_(this, WM_DESTROY, 0, 0);
    if (fullScreen_) SDL_SetWindowFullscreen(sdl_, 0);
    SDL_DestroyWindow(sdl_);
    sdl_ = nullptr;
    visible_ = false;
    focused_ = false;
}

void PlatformWindow::setTitle(const char16_t* title) {
    if (sdl_) SDL_SetWindowTitle(sdl_, Utf8Text::fromUtf16(title).c_str());
}

void PlatformWindow::setIcon(const std::uint32_t* pixels, int width, int height) {
    if (!sdl_ || !pixels || width <= 0 || height <= 0) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl_, surface);
    SDL_FreeSurface(surface);
}

void PlatformWindow::setStyle(std::uint32_t style) {
    style_ = style;
    if (!sdl_) return;
    SDL_SetWindowBordered(sdl_, (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    if (style & WS_VISIBLE) show();
}

void PlatformWindow::setPosition(int x, int y) {
    if (!sdl_) return;
    const Rect frame = adjustWindowRect(Rect{0, 0, 0, 0}, style_);
    SDL_SetWindowPosition(sdl_, x - frame.left, y - frame.top);
}

void PlatformWindow::setClientSize(int width, int height) {
    if (!sdl_) return;
    SDL_SetWindowSize(sdl_, width, height);
    if (!fullScreen_) {
        windowedWidth_ = width;
        windowedHeight_ = height;
    }
}

void PlatformWindow::clientSize(int* width, int* height) const {
    *width = 0;
    *height = 0;
    if (sdl_) SDL_GetWindowSize(sdl_, width, height);
}

void PlatformWindow::clientOrigin(int* x, int* y) const {
    *x = 0;
    *y = 0;
    if (sdl_) SDL_GetWindowPosition(sdl_, x, y);
}

void PlatformWindow::show() {
    if (!sdl_) return;
    SDL_ShowWindow(sdl_);
    if (minimized_) SDL_RestoreWindow(sdl_);
    visible_ = true;
    minimized_ = false;
    // Without a window system nothing else can take the focus.
    if (SdlVideo::headless()) focused_ = true;
}

void PlatformWindow::hide() {
    if (!sdl_) return;
    SDL_HideWindow(sdl_);
    visible_ = false;
    if (SdlVideo::headless()) focused_ = false;
}

void PlatformWindow::minimize() {
    if (!sdl_) return;
    SDL_MinimizeWindow(sdl_);
    minimized_ = true;
    if (SdlVideo::headless()) focused_ = false;
}

void PlatformWindow::restore() {
    if (!sdl_) return;
    SDL_RestoreWindow(sdl_);
    show();
}

void PlatformWindow::setForeground() {
    if (!sdl_) return;
    SDL_RaiseWindow(sdl_);
    if (SdlVideo::headless() && visible_) focused_ = true;
}

bool PlatformWindow::setFullScreen(bool fullScreen, int width, int height) {
    if (!sdl_) return false;
    if (!fullScreen) {
        if (fullScreen_) SDL_SetWindowFullscreen(sdl_, 0);
        fullScreen_ = false;
        SDL_SetWindowSize(sdl_, width, height);
        windowedWidth_ = width;
        windowedHeight_ = height;
        return true;
    }
    // A stand-in desktop (tests) or a display without modes: the window simply takes the mode's size.
    if (Display::hasDesktopOverride() || SdlVideo::headless()) {
        SDL_SetWindowBordered(sdl_, SDL_FALSE);
        SDL_SetWindowSize(sdl_, width, height);
        SDL_SetWindowPosition(sdl_, 0, 0);
        fullScreen_ = true;
        return true;
    }
    const DisplayMode desk = Display::desktop();
    int result = 0;
    if (width == desk.width && height == desk.height) {
        result = SDL_SetWindowFullscreen(sdl_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        SDL_DisplayMode closest{};
        if (!SDL_GetClosestDisplayMode(0, &wanted, &closest) || closest.w != width || closest.h != height) return false;
        result = SDL_SetWindowDisplayMode(sdl_, &closest);
        if (result == 0) result = SDL_SetWindowFullscreen(sdl_, SDL_WINDOW_FULLSCREEN);
    }
    if (result != 0) return false;
    fullScreen_ = true;
    return true;
}

Rect PlatformWindow::adjustWindowRect(const Rect& client, std::uint32_t style) {
    if (style & WS_POPUP) return client;
    return Rect{client.left - kFrame.left, client.top - kFrame.top, client.right + kFrame.right,
                client.bottom + kFrame.bottom};
}

} // namespace plat
