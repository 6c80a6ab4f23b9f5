#pragma once
// The Direct3D game window over either device shape (the traits type Shape names the device and every
// call and rule in which the Direct3D 8 window differs from the Direct3D 9 one): a device on the
// platform window. It keeps a scene open between frames, presents with or without vertical sync,
// survives device loss by resetting the device and rebuilding the device objects of pictures, batches
// and shaders, switches between full screen and a window by resetting the device, and reads the game
// area of the back buffer back.

#include <atomic>
#include <cstdint>

#include "engine/render/KWindowCommon.h"
#include "platform/d3d9/D3D9Types.h"

class KImage;
template <class Shape>
class KGraphicD3DBody;
template <class Shape>
class KBatchD3DBody;
template <class Shape>
class KPixelShaderD3DBody;

template <class Shape>
class KWindowD3DBody : public KWindowCommon {
public:
    using Direct3D = typename Shape::Direct3D;
    using Device = typename Shape::Device;
    using Picture = KGraphicD3DBody<Shape>;
    using Batch = KBatchD3DBody<Shape>;
    using Shader = KPixelShaderD3DBody<Shape>;

    explicit KWindowD3DBody(int32_t depthBuffer);
    ~KWindowD3DBody() override;

    bool createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title,
                          int32_t reserved) override;
    bool toggleFullScreen(bool fullScreen) override;
    bool hasFocus() override;
    bool isAccelerated() override { return true; }
    int32_t getVideoMemoryKb() override;
    int32_t getFreeTextureMemoryKb() override;
    bool getMaxTextureSize(int32_t& width, int32_t& height) override;
    bool supportsNonSquareTextures() override { return mNonSquareTextures; }
    void setMaxFrameRate(int32_t rate) override;
    void setClearColor(float red, float green, float blue, float alpha) override;
    void setWorldView(float x, float y, float angleDegrees, float zoom, bool clear) override;
    void setWorldMatrix(const float matrix[16]) override;
    void setClipRect(bool enable, float x1, float y1, float x2, float y2) override;
    void begin3D(bool clearDepth, bool depthWrite, int32_t cullMode) override;
    int32_t set3DTransform(int32_t kind, const float matrix[16]) override;
    void setAmbientLight(float red, float green, float blue, float alpha) override;
    void setLight(int32_t index, const KLight* light) override;
    void setMaterialColor(float red, float green, float blue, float alpha) override;
    void end3D() override;
    void flipBackBuffer(bool waitWhileInactive) override;
    void setPixelShader(KPixelShader* shader) override;
    void setPixelShaderConstant(int32_t registerIndex, const float values[4]) override;

    // For the picture, batch and shader modules bound to this window.
    Device* device() const { return mDevice; }
    bool isResetting() const { return mResetting.load(); }
    void setResetting(bool resetting) { mResetting.store(resetting); }
    bool inScene() const { return mInScene; }
    void setInScene(bool inScene) { mInScene = inScene; }
    D3DCOLOR clearColor() const { return mClearColor; }
    void setClearColorValue(D3DCOLOR color) { mClearColor = color; }
    // Which of the shape's probed formats the device offers for textures and for render targets.
    bool textureFormatSupported(D3DFORMAT format) const;
    bool renderTargetFormatSupported(D3DFORMAT format) const;
    bool getBackBufferAsImage(int32_t width, int32_t height, KImage* image) override;

protected:
    bool handlesActivateApp() const override { return Shape::kHandlesActivateApp; }
    bool postsQuitMessage() const override { return Shape::kPostsQuitMessage; }
    plat::WindowHandle messageFilter() const override { return Shape::kReadsOnlyOwnMessages ? mWindow : nullptr; }

private:
    static int formatSlot(D3DFORMAT format);
    bool fail(const char* line);
    // The steps of createGameWindow, in order; each one that can fail has called fail() when it
    // returns false.
    bool createInterfaceAndWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title,
                                  int32_t& modeWidth, int32_t& modeHeight);
    void describePresentation(int32_t modeWidth, int32_t modeHeight, bool windowed);
    void identifyAdapter();
    bool chooseFormats();
    bool createDevice();
    bool readDeviceCapabilities();
    // The video memory the requirements are judged by (the driver's figure, else the device's).
    uint32_t measureVideoMemory(uint32_t directDrawMemory);
    void probeFormats();
    bool prepareWindowForDrawing();
    bool checkRequirements(uint32_t videoMemory);
    void cleanUpWindow();
    void setDefaultRenderStates();
    void chooseBackBufferFormat();
    bool chooseDepthFormat();
    void drawBlackFrames();
    void setGameViewport();
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    // After a successful device reset: default states, two black frames, the game viewport and view,
    // and the device objects of the modules rebuilt.
    void resumeAfterReset();
    void releaseForModeChange();
    void releaseForDeviceLoss();
    void restoreAndBindModules(bool afterReset);
    void bindModules();
    void drawLetterboxAndBrightness();
    void waitForGpu();
    void waitWhileMinimised();
    void leaveFullScreenWhenBehind();
    void applyCurrentViewWithCentring();
    void sendMaterial(float red, float green, float blue, float alpha);
    bool waitForDevice(const char* step);
    void returnToPreviousMode(const typename Shape::PresentParameters& previousPresent, int32_t previousFrequency,
                              bool previousFullScreen);

    Direct3D* mDirect3d = nullptr;
    Device* mDevice = nullptr;
    // Read by the pictures that the resource-loading threads upload (they wait while a reset is due)
    // and written by the main thread's flips and mode changes.
    std::atomic<bool> mResetting{false};
    bool mInScene = false;
    D3DCOLOR mClearColor = 0;
    uint32_t mVideoMemoryAtCreation = 0;
    int32_t mMaxTextureWidth = 0;
    int32_t mMaxTextureHeight = 0;
    bool mNonSquareTextures = false;
    bool mTextureFormats[Shape::kFormatCount] = {};
    bool mRenderTargetFormats[Shape::kFormatCount] = {};
    // Direct3D 9: set while the flip waits for a minimised or hidden window (hasFocus answers false).
    // Written by the main thread every frame, and read through hasFocus by the loading threads too.
    std::atomic<bool> mWaiting{false};

    static typename Shape::PresentParameters sPresent;
    static D3DFORMAT sDesktopFormat;
    static float sCurrentView[16];
};
