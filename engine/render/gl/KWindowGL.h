#pragma once
// The OpenGL game window (renderer type 1, chosen by "-opengl"): an OpenGL context on the platform
// window, full screen by switching the display mode through the platform layer, the capability probe
// the picture, batch and shader back ends rely on, and SwapBuffers presentation. A second use is the
// acceleration test: a hidden window made only to learn whether the driver renders in hardware.

#include <cstdint>

#include "engine/render/KWindowCommon.h"
#include "engine/render/gl/KGLCapabilities.h"

class KImage;

namespace plat {
class GlContext;
}

class KWindowGL : public KWindowCommon {
public:
    // testMode: the window only answers the acceleration test; it logs nothing and is never shown.
    explicit KWindowGL(int32_t depthBuffer, bool testMode = false);
    ~KWindowGL() override;

    bool createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title,
                          int32_t reserved) override;
    bool toggleFullScreen(bool fullScreen) override;
    bool isAccelerated() override;
    int32_t getVideoMemoryKb() override { return -1; }
    int32_t getFreeTextureMemoryKb() override { return 0; }
    bool getMaxTextureSize(int32_t& width, int32_t& height) override;
    bool supportsNonSquareTextures() override { return mCaps.textureRectangles; }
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

    // For the picture, batch and shader back ends and tests.
    const KGLCapabilities& capabilities() const { return mCaps; }
    bool supportsRenderTargets() const { return mCaps.renderTargets; }
    bool supportsMultitexture() const { return mCaps.multitexture; }
    bool supportsVertexBufferObjects() const { return mCaps.vertexBufferObjects; }
    bool supportsPixelShaders() const { return mCaps.pixelShaders; }
    void clearColor(float out[4]) const;
    bool getBackBufferAsImage(int32_t width, int32_t height, KImage* image) override;

protected:
    bool handlesActivateApp() const override { return false; }
    bool postsQuitMessage() const override { return true; }
    plat::WindowHandle messageFilter() const override { return mWindow; }

private:
    bool fail(const char* line);
    // The steps of createGameWindow, in order; each one that can fail has called fail() when it
    // returns false.
    bool openPlatformWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title);
    // Switches the display mode; when it cannot, the game goes on in a window of the requested size.
    void enterFullScreenOrStayWindowed(int32_t width, int32_t height, int32_t modeWidth, int32_t modeHeight);
    // Default states, the game viewport and two black frames.
    void setUpFirstFrames();
    // Reads and logs the driver's capabilities; returns the driver's extension list.
    const char* probeCapabilities();
    void connectModules();
    bool checkRequirements(const char* extensions);
    void cleanUpWindow();
    void setGameViewport();
    void drawLetterboxAndBrightness();
    void applySwapInterval();
    void log(const char* format, const char* text);

    bool mTestMode;
    plat::GlContext* mContext = nullptr;
    int32_t mBackBufferWidth = 0;
    int32_t mBackBufferHeight = 0;
    float mClearColor[4] = {0, 0, 0, 0};
    bool mAcceleratedTested = false;
    bool mAccelerated = false;
    KGLCapabilities mCaps;
    float mProjection[16];
    float mView[16];
};
