#pragma once
// What the Direct3D 9 and OpenGL windows share: the state every back end keeps, the window procedure
// that turns messages into input events, the message pump, cursor confinement in full screen, frame
// pacing, and the simple getters and setters of KWindow. The back ends add their device.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/KWindow.h"
#include "engine/render/KFramePacer.h"
#include "platform/window/AcceleratorTable.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/Win32Shapes.h"

class KImage;

class KWindowCommon : public KWindow {
public:
    ~KWindowCommon() override;

    // The window procedure of every game window; the object is the platform window's user data.
    static plat::LResult windowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                         plat::LParam lParam);

    void setAspectCorrection(bool enable) override { mAspectCorrection = enable; }
    void setRequirements(int32_t minTextureSize, uint32_t minVideoMemoryBytes, int32_t flags) override;
    int32_t getDesktopWidth() override;
    int32_t getDesktopHeight() override;
    int32_t getDisplayFrequency() override;
    bool fitsDesktop(int32_t width, int32_t height) override;
    void setTitleW(const char16_t* title) override;
    void setTitle(const char* title) override;
    void setBrightness(float brightness) override { mBrightness = brightness; }
    void reservedOption1(int32_t) override {}
    void reservedOption2(int32_t) override {}
    bool isQuitRequested() override { return mQuitRequested; }
    void setQuitRequested(bool quit) override { mQuitRequested = quit; }
    void terminate() override;
    bool hasFocus() override;
    KWindowHandle getWindowHandle() override { return mWindow; }
    bool isWidescreen() override { return mWidescreen; }
    void minimize() override;
    void restore() override;
    int32_t getWidth() override { return mRequestedWidth; }
    int32_t getHeight() override { return mRequestedHeight; }
    int32_t getActualWidth() override { return mActualWidth; }
    int32_t getActualHeight() override { return mActualHeight; }
    int32_t getDepth() override { return mColorDepth; }
    void getAdapterName(char* buffer, int32_t length) override;
    void reservedOption3(int32_t) override {}
    void resetFrameTiming() override { mPacer.reset(); }
    double getFrameTime() override { return mPacer.frameTime(); }
    void resetWorldView() override { setWorldView(0.0f, 0.0f, 0.0f, 1.0f, false); }
    int32_t processEvents() override;
    bool isClosePending() override;
    void setMessageHook(KWindowMessageHook hook) override { mMessageHook = hook; }
    void setEventHandler(KWindowEventHandler handler) override { mEventHandler = handler; }
    void setFocusCallback(KWindowFocusCallback callback) override { mFocusCallback = callback; }
    void setLetterboxCallback(KWindowLetterboxCallback callback) override { mLetterboxCallback = callback; }
    void setDrawPointer(bool draw) override { mDrawPointer = draw; }
    bool shouldDrawPointer() override { return !mSystemCursorShown && hasFocus(); }
    bool enumerateDisplayModes(KDisplayModeCallback callback) override;
    bool isPointerInjection() override { return mPointerInjection; }
    void setPointerInjection(bool enable) override;
    void leaveFullScreenTemporarily() override;
    float getScaleFactor() override { return 1.0f; }
    bool saveBackBuffer(const char* path, int32_t imageFormat, int32_t width, int32_t height) override;

    // The game area of the back buffer as a picture of width x height (0: the requested size).
    virtual bool getBackBufferAsImage(int32_t width, int32_t height, KImage* image) = 0;

    // Read and written by the picture back ends while they render into targets.
    int32_t offsetX() const { return mOffsetX; }
    int32_t offsetY() const { return mOffsetY; }
    bool isLetterboxed() const { return mLetterboxed; }
    float scale() const { return mScale; }
    bool isFullScreen() const { return mFullScreen; }
    bool hasDepthBuffer() const { return mDepthBuffer != 0; }
    int32_t renderWidth() const { return mRenderWidth; }
    int32_t renderHeight() const { return mRenderHeight; }
    void setRenderSize(int32_t width, int32_t height)
    {
        mRenderWidth = width;
        mRenderHeight = height;
    }
    void setSavedRenderSize(int32_t width, int32_t height)
    {
        mSavedRenderWidth = width;
        mSavedRenderHeight = height;
    }
    void setRenderingToTarget(bool rendering) { mRenderToTarget = rendering; }
    bool isRenderingToTarget() const { return mRenderToTarget; }
    // The world view neither turns, zooms nor moves by fractions, and game pixels are screen pixels:
    // whole-pixel positions land on whole pixels.
    bool drawsPixelExact() const
    {
        return mPlainView && (mRenderToTarget || (mRenderWidth == mActualWidth && mRenderHeight == mActualHeight));
    }
    void notePlainView(bool plain) { mPlainView = plain; }
    plat::WindowHandle platformWindow() const { return mWindow; }
    const char* logPrefix() const { return mLogPrefix; }

protected:
    KWindowCommon(int32_t depthBuffer, const char* logPrefix);

    // Back-end differences of the window procedure and the pump.
    virtual bool handlesActivateApp() const = 0;
    virtual bool postsQuitMessage() const = 0;
    // Messages of this window only (OpenGL), or of every window of the thread (null, Direct3D 9).
    virtual plat::WindowHandle messageFilter() const = 0;

    plat::LResult handleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
    // Runs the desktop classification for the current mode and stores its result; returns the display
    // mode full screen needs.
    void classifyDesktop(bool windowed, int32_t* modeWidth, int32_t* modeHeight);
    // Confines the cursor in full screen and maps the pointer to the (letterboxed) game area; the pointer
    // keeps its game position when the mapping changes.
    void clipCursorForFullScreen();
    // Starts a new game window of the requested size: the geometry is reset and classified against the
    // desktop; returns the display mode full screen needs.
    void startGeometry(int32_t width, int32_t height, bool windowed, int32_t* modeWidth, int32_t* modeHeight);
    // The platform window of the current geometry and the title: popup in full screen, centred on the
    // desktop, with the game area as its client size.
    plat::WindowDesc describeGameWindow(const char* title);
    // Turns a full-screen window back into a centred window of the requested size in front of the others.
    void returnToCentredWindow(uint32_t style);
    // Whether the window really has the size a full-screen switch gave it, once the window system has
    // answered; when not, a log line names both sizes (the game then stays in its window).
    bool windowTookSize(int32_t width, int32_t height);
    // Where a window of this outer rectangle stands centred on the desktop.
    void centredPosition(const plat::Rect& outer, int32_t* x, int32_t* y) const;
    // The system cursor shown over the frame is hidden again after a mode change when the game hides it.
    void hideSystemCursorAgain();
    // The black edges and bars around a letterboxed or centred game area, and the darkening of a
    // brightness below 1, through the picture back end's screen fill.
    using ScreenFill = void (*)(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                float alpha);
    void drawLetterboxEdges(ScreenFill fill) const;
    // In back-buffer pixels; true for bars beside the game area, false for bars above and below it.
    bool drawCentringBars(ScreenFill fill) const;
    void drawBrightness(ScreenFill fill) const;
    // Copies the title with its terminator forced, as setTitle does.
    void storeTitle(const char* title);
    // Frame pacing at the end of a flip (with the delayed pointer release).
    void paceFrame();
    // One blocking wait for a message (with a time limit), dispatched unless an accelerator takes it.
    bool waitAndDispatchOneMessage(int32_t timeoutMs);
    // Dispatches messages while the window is behind another one, at most kInactiveWaitLimitMs in all.
    void waitWhileBehind();
    void dispatchPumped(const plat::Message& message);
    void destroyPlatformWindow();

    // Longest time one inactive wait of flipBackBuffer blocks before the game loop runs again.
    static constexpr int32_t kInactiveWaitLimitMs = 250;

    int32_t mDepthBuffer = 0;
    bool mAspectCorrection = false;
    int32_t mMinTextureSize = 512;
    uint32_t mMinVideoMemory = 4194304;
    int32_t mRequirementFlags = 0;
    plat::WindowHandle mWindow = nullptr;
    std::unique_ptr<plat::AcceleratorTable> mAccelerators;
    int32_t mRequestedWidth = 0;
    int32_t mRequestedHeight = 0;
    int32_t mActualWidth = 0;
    int32_t mActualHeight = 0;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mRenderWidth = 0;
    int32_t mRenderHeight = 0;
    int32_t mSavedRenderWidth = 0;
    int32_t mSavedRenderHeight = 0;
    int32_t mColorDepth = 32;
    int32_t mDisplayFrequency = 60;
    bool mWidescreen = false;
    bool mLetterboxed = false;
    float mScale = 1.0f;
    bool mFullScreen = false;
    bool mReturnToFullScreen = false;
    bool mFocusLostInWindow = false;
    int32_t mMaxFrameRate = 0;
    KFramePacer mPacer;
    bool mRenderToTarget = false;
    bool mPlainView = false;
    bool mQuitRequested = false;
    float mBrightness = 1.0f;
    bool mClipActive = false;
    float mClip[4] = {0, 0, 0, 0};
    KWindowMessageHook mMessageHook = nullptr;
    KWindowEventHandler mEventHandler = nullptr;
    KWindowFocusCallback mFocusCallback = nullptr;
    KWindowLetterboxCallback mLetterboxCallback = nullptr;
    char16_t mTitle[256] = {};
    char mAdapterName[256] = {};
    bool mDrawPointer = false;
    bool mSystemCursorShown = false;
    KPixelShader* mPixelShader = nullptr;
    bool mPointerInjection = false;
    const char* mLogPrefix;
};
