/*
 * Creates, shares, presents and deletes OpenGL contexts through SDL. A context from create
 * remembers what was current before it, and its destructor puts that back; one from createShared
 * draws into a hidden window it owns and remembers nothing. Window handles are checked with
 * PlatformWindow::isWindow before use, because a window may be destroyed while its context lives
 * on.
 */
#include "platform/window/GlContext.h"

#include <SDL2/SDL.h>

#include "platform/window/Display.h"
#include "platform/window/GlApi.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/SdlVideo.h"

namespace plat {

namespace {
std::string& errorText()
{
    static std::string text;
    return text;
}

}  // namespace

// One string serves all contexts, and a success does not clear it, so read it only after a null
// result.
const std::string& GlContext::lastError()
{
    return errorText();
}

GlContext* GlContext::create(WindowHandle window)
{
    if (!PlatformWindow::isWindow(window)) {
        errorText() = "no window";
        return nullptr;
    }
    // Read before SDL_GL_CreateContext, which itself makes the new context current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->sdlWindow());
    if (!context) {
        errorText() = SDL_GetError();
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window->sdlWindow(), context) != 0) {
        errorText() = SDL_GetError();
        SDL_GL_DeleteContext(context);
        if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
        return nullptr;
    }
    // Looking up the driver's functions needs a current context, so this comes after
    // SDL_GL_MakeCurrent.
    if (!gl().loaded && !loadCurrentGlApi()) {
        errorText() = "the OpenGL driver lacks a core function";
        SDL_GL_MakeCurrent(previousWindow, previousContext);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    SdlVideo::pinLoadedLibraries();
    auto* result = new GlContext();
    result->mWindow = window;
    result->mContext = context;
    result->mPreviousContext = previousContext;
    result->mPreviousWindow = previousWindow;
    return result;
}

GlContext* GlContext::createShared()
{
    if (!PlatformWindow::isWindow(mWindow) || !makeCurrent()) return nullptr;
    SDL_Window* hidden = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hidden) {
        errorText() = SDL_GetError();
        return nullptr;
    }
    int sharing = 0;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &sharing);
    // The share attribute is global to SDL and refers to the context current at creation, hence
    // makeCurrent above. The old value goes back at once, so contexts made later do not share
    // unasked.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(hidden);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, sharing);
    // Taken before makeCurrent, whose SDL calls could replace the error.
    if (!context) errorText() = SDL_GetError();
    makeCurrent();
    if (!context) {
        SDL_DestroyWindow(hidden);
        return nullptr;
    }
    auto* result = new GlContext();
    result->mWindow = mWindow;
    result->mOwnWindow = hidden;
    result->mContext = context;
    return result;
}

void GlContext::releaseThread()
{
    // SDL keeps the thread's current context in its thread storage, so the context is left before
    // that storage is freed.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_TLSCleanup();
}

GlContext::~GlContext()
{
    if (!mContext) return;
    // Asked before detaching, as the answer would be false afterwards. The earlier context returns
    // only if this one was current on the calling thread.
    const bool current = isCurrent();
    if (current) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
    if (mOwnWindow) SDL_DestroyWindow(static_cast<SDL_Window*>(mOwnWindow));
    if (current && mPreviousContext) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(mPreviousWindow), static_cast<SDL_GLContext>(mPreviousContext));
    }
}

bool GlContext::makeCurrent()
{
    // A shared context does not need mWindow to be alive here, since it has its own surface.
    if (mOwnWindow) return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(mOwnWindow), mContext) == 0;
    if (!PlatformWindow::isWindow(mWindow)) return false;
    return SDL_GL_MakeCurrent(mWindow->sdlWindow(), static_cast<SDL_GLContext>(mContext)) == 0;
}

bool GlContext::isCurrent() const
{
    return SDL_GL_GetCurrentContext() == mContext;
}

void GlContext::swapBuffers()
{
    if (!PlatformWindow::isWindow(mWindow)) return;
    SDL_GL_SwapWindow(mWindow->sdlWindow());
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(mWindow->sdlWindow());
    // Looked up on each swap, so a window moved to another display is paced by that display's
    // rate; 0 stands for an unknown rate.
    const int refresh = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    mPacer.afterSwap(Display::refreshRateOr(refresh));
}

bool GlContext::setSwapInterval(int interval)
{
    // SDL applies the interval to the current context, so make this one current first. The pacer
    // learns of it only after SDL accepts, which keeps the two in step.
    if (SDL_GL_SetSwapInterval(interval) != 0) return false;
    mPacer.setInterval(interval);
    return true;
}

// Gives 0 by 0 once the window is gone; both pointers must be valid.
void GlContext::drawableSize(int* width, int* height) const
{
    *width = 0;
    *height = 0;
    if (PlatformWindow::isWindow(mWindow)) SDL_GL_GetDrawableSize(mWindow->sdlWindow(), width, height);
}

}  // namespace plat
