#pragma once
// An OpenGL rendering context on a platform window (the part of WGL the back ends use): creation with
// the window's pixel format, making it current, presenting (SwapBuffers) and the swap interval.

#include <string>

#include "platform/window/SwapPacer.h"
#include "platform/window/Win32Shapes.h"

namespace plat {

class GlContext {
public:
    // Makes a context on the window and makes it current (the GL table is loaded on first use);
    // null with lastError when the driver cannot.
    static GlContext* create(WindowHandle window);
    static const std::string& lastError();
    // A context that shares this one's objects (textures), for another thread to make current: it draws
    // into a hidden window of its own, since a window's surface may be current on one thread only. Made on
    // the thread that uses this context, which is current again afterwards; null when the driver refuses.
    GlContext* createShared();
    // A thread that made a context current and now ends: it leaves the context, and what the window layer
    // kept for the thread (its current window and context) is freed, as no thread-exit hook frees it.
    static void releaseThread();

    // Deletes the context; whatever was current before it was made becomes current again.
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool makeCurrent();
    bool isCurrent() const;
    // Presents; with a swap interval of 1, never faster than the display's refresh rate.
    void swapBuffers();
    // 1 waits for the vertical blank, 0 does not; false when the driver refuses.
    bool setSwapInterval(int interval);
    // Size in pixels of the window's drawable.
    void drawableSize(int* width, int* height) const;
    WindowHandle window() const { return mWindow; }

private:
    GlContext() = default;

    WindowHandle mWindow = nullptr;
    void* mOwnWindow = nullptr;  // a shared context's hidden window, destroyed with it
    void* mContext = nullptr;
    void* mPreviousContext = nullptr;
    void* mPreviousWindow = nullptr;
    SwapPacer mPacer = SwapPacer::system();
};

}  // namespace plat
