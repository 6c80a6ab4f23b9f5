#pragma once
// What the Direct3D 9 and OpenGL windows share: the state every back end keeps, the window procedure
// that turns messages into input events, the message pump, cursor confinement in full screen, frame
// pacing, and the simple getters and setters of KWindow. The back ends add their device.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/KFramePacer.h"
#include "engine/render/KWindow.h"
#include "platform/window/AcceleratorTable.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/Win32Shapes.h"

class KImage;

class KWindowCommon : public KWindow {
public:
    ~KWindowCommon() override;

    // The window procedure of every game window; the object is the platform window's user data.
    static plat::LResult windowProcedure(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                                         plat::LParam lParam);

    void setAspectCorrection(bool enable) override { aspectCorrection_ = enable; }
    void setRequirements(std::int32_t minTextureSize, std::uint32_t minVideoMemoryBytes,
                         std::int32_t flags) override;
    std::int32_t getDesktopWidth() override;
    std::int32_t getDesktopHeight() override;
    std::int32_t getDisplayFrequency() override;
    bool fitsDesktop(std::int32_t width, std::int32_t height) override;
    void setTitleW(const char16_t* title) override;
    void setTitle(const char* title) override;
    void setBrightness(float brightness) override { brightness_ = brightness; }
    void reservedOption1(std::int32_t) override {}
    void reservedOption2(std::int32_t) override {}
    bool isQuitRequested() override { return quitRequested_; }
    void setQuitRequested(bool quit) override { quitRequested_ = quit; }
    void terminate() override;
    bool hasFocus() override;
    KWindowHandle getWindowHandle() override { return window_; }
    bool isWidescreen() override { return widescreen_; }
    void minimize() override;
    void restore() override;
    std::int32_t getWidth() override { return requestedWidth_; }
    std::int32_t getHeight() override { return requestedHeight_; }
    std::int32_t getActualWidth() override { return actualWidth_; }
    std::int32_t getActualHeight() override { return actualHeight_; }
    std::int32_t getDepth() override { return colorDepth_; }
    void getAdapterName(char* buffer, std::int32_t length) override;
    void reservedOption3(std::int32_t) override {}
    void resetFrameTiming() override { pacer_.reset(); }
    double getFrameTime() override { return pacer_.frameTime(); }
    void resetWorldView() override { setWorldView(0.0f, 0.0f, 0.0f, 1.0f, false); }
    std::int32_t processEvents() override;
    void setMessageHook(KWindowMessageHook hook) override { messageHook_ = hook; }
    void setEventHandler(KWindowEventHandler handler) override { eventHandler_ = handler; }
    void setFocusCallback(KWindowFocusCallback callback) override { focusCallback_ = callback; }
    void setLetterboxCallback(KWindowLetterboxCallback callback) override { letterboxCallback_ = callback; }
    void setDrawPointer(bool draw) override { drawPointer_ = draw; }
    bool shouldDrawPointer() override { return !systemCursorShown_ && hasFocus(); }
    bool enumerateDisplayModes(KDisplayModeCallback callback) override;
    bool isPointerInjection() override { return pointerInjection_; }
    void setPointerInjection(bool enable) override;
    void leaveFullScreenTemporarily() override;
    float getScaleFactor() override { return 1.0f; }
    bool saveBackBuffer(const char* path, std::int32_t imageFormat, std::int32_t width, std::int32_t height) override;

    // The game area of the back buffer as a picture of width x height (0: the requested size).
    virtual bool getBackBufferAsImage(std::int32_t width, std::int32_t height, KImage* image) = 0;

    // Read and written by the picture back ends while they render into targets.
    std::int32_t offsetX() const { return offsetX_; }
    std::int32_t offsetY() const { return offsetY_; }
    bool isLetterboxed() const { return letterboxed_; }
    float scale() const { return scale_; }
    bool isFullScreen() const { return fullScreen_; }
    bool hasDepthBuffer() const { return depthBuffer_ != 0; }
    std::int32_t renderWidth() const { return renderWidth_; }
    std::int32_t renderHeight() const { return renderHeight_; }
    void setRenderSize(std::int32_t width, std::int32_t height) {
        renderWidth_ = width;
        renderHeight_ = height;
    }
    void setSavedRenderSize(std::int32_t width, std::int32_t height) {
        savedRenderWidth_ = width;
        savedRenderHeight_ = height;
    }
    void setRenderingToTarget(bool rendering) { renderToTarget_ = rendering; }
    bool isRenderingToTarget() const { return renderToTarget_; }
    plat::WindowHandle platformWindow() const { return window_; }
    const char* logPrefix() const { return logPrefix_; }

protected:
    KWindowCommon(std::int32_t depthBuffer, const char* logPrefix);

    // Back-end differences of the window procedure and the pump.
    virtual bool handlesActivateApp() const = 0;
    virtual bool postsQuitMessage() const = 0;
    // Messages of this window only (OpenGL), or of every window of the thread (null, Direct3D 9).
    virtual plat::WindowHandle messageFilter() const = 0;

    plat::LResult handleMessage(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                                plat::LParam lParam);
    // Runs the desktop classification for the current mode and stores its result; returns the display
    // mode full screen needs.
    void classifyDesktop(bool windowed, std::int32_t* modeWidth, std::int32_t* modeHeight);
    // Confines the cursor in full screen and maps the pointer to the (letterboxed) game area; the pointer
    // keeps its game position when the mapping changes.
    void clipCursorForFullScreen();
    // Starts a new game window of the requested size: the geometry is reset and classified against the
    // desktop; returns the display mode full screen needs.
    void startGeometry(std::int32_t width, std::int32_t height, bool windowed, std::int32_t* modeWidth,
                       std::int32_t* modeHeight);
    // The platform window of the current geometry and the title: popup in full screen, centred on the
    // desktop, with the game area as its client size.
    plat::WindowDesc describeGameWindow(const char* title);
    // Turns a full-screen window back into a centred window of the requested size in front of the others.
    void returnToCentredWindow(std::uint32_t style);
    // Where a window of this outer rectangle stands centred on the desktop.
    void centredPosition(const plat::Rect& outer, std::int32_t* x, std::int32_t* y) const;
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
    bool waitAndDispatchOneMessage(std::int32_t timeoutMs);
    void dispatchPumped(const plat::Message& message);
    void destroyPlatformWindow();

    // Longest time one inactive wait of flipBackBuffer blocks before the game loop runs again.
    static constexpr std::int32_t kInactiveWaitLimitMs = 250;

    std::int32_t depthBuffer_ = 0;
    bool aspectCorrection_ = false;
    std::int32_t minTextureSize_ = 512;
    std::uint32_t minVideoMemory_ = 4194304;
    std::int32_t requirementFlags_ = 0;
    plat::WindowHandle window_ = nullptr;
    std::unique_ptr<plat::AcceleratorTable> accelerators_;
    std::int32_t requestedWidth_ = 0;
    std::int32_t requestedHeight_ = 0;
    std::int32_t actualWidth_ = 0;
    std::int32_t actualHeight_ = 0;
    std::int32_t offsetX_ = 0;
    std::int32_t offsetY_ = 0;
    std::int32_t renderWidth_ = 0;
    std::int32_t renderHeight_ = 0;
    std::int32_t savedRenderWidth_ = 0;
    std::int32_t savedRenderHeight_ = 0;
    std::int32_t colorDepth_ = 32;
    std::int32_t displayFrequency_ = 60;
    bool widescreen_ = false;
    bool letterboxed_ = false;
    float scale_ = 1.0f;
    bool fullScreen_ = false;
    bool returnToFullScreen_ = false;
    bool focusLostInWindow_ = false;
    std::int32_t maxFrameRate_ = 0;
    KFramePacer pacer_;
    bool renderToTarget_ = false;
    bool quitRequested_ = false;
    float brightness_ = 1.0f;
    bool clipActive_ = false;
    float clip_[4] = {0, 0, 0, 0};
    KWindowMessageHook messageHook_ = nullptr;
    KWindowEventHandler eventHandler_ = nullptr;
    KWindowFocusCallback focusCallback_ = nullptr;
    KWindowLetterboxCallback letterboxCallback_ = nullptr;
    char16_t title_[256] = {};
    char adapterName_[256] = {};
    bool drawPointer_ = false;
    bool systemCursorShown_ = false;
    KPixelShader* pixelShader_ = nullptr;
    bool pointerInjection_ = false;
    const char* logPrefix_;
};
