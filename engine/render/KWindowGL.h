#pragma once
// The OpenGL game window (renderer type 1, chosen by "-opengl"): an OpenGL context on the platform
// window, full screen by switching the display mode through the platform layer, the capability probe
// the picture, batch and shader back ends rely on, and SwapBuffers presentation. A second use is the
// acceleration test: a hidden window made only to learn whether the driver renders in hardware.

#include <cstdint>

#include "engine/render/KGLCapabilities.h"
#include "engine/render/KWindowCommon.h"

class KImage;

namespace plat {
class GlContext;
}

class KWindowGL : public KWindowCommon {
public:
    // testMode: the window only answers the acceleration test; it logs nothing and is never shown.
    explicit KWindowGL(std::int32_t depthBuffer, bool testMode = false);
    ~KWindowGL() override;

    bool createGameWindow(std::int32_t width, std::int32_t height, std::int32_t depth, bool windowed,
                          const char* title, std::int32_t reserved) override;
    bool toggleFullScreen(bool fullScreen) override;
    bool isAccelerated() override;
    std::int32_t getVideoMemoryKb() override { return -1; }
    std::int32_t getFreeTextureMemoryKb() override { return 0; }
    bool getMaxTextureSize(std::int32_t& width, std::int32_t& height) override;
    bool supportsNonSquareTextures() override { return caps_.textureRectangles; }
    void setMaxFrameRate(std::int32_t rate) override;
    void setClearColor(float red, float green, float blue, float alpha) override;
    void setWorldView(float x, float y, float angleDegrees, float zoom, bool clear) override;
    void setWorldMatrix(const float matrix[16]) override;
    void setClipRect(bool enable, float x1, float y1, float x2, float y2) override;
    void begin3D(bool clearDepth, bool depthWrite, std::int32_t cullMode) override;
    std::int32_t set3DTransform(std::int32_t kind, const float matrix[16]) override;
    void setAmbientLight(float red, float green, float blue, float alpha) override;
    void setLight(std::int32_t index, const KLight* light) override;
    void setMaterialColor(float red, float green, float blue, float alpha) override;
    void end3D() override;
    void flipBackBuffer(bool waitWhileInactive) override;
    void setPixelShader(KPixelShader* shader) override;
    void setPixelShaderConstant(std::int32_t registerIndex, const float values[4]) override;

    // For the picture, batch and shader back ends and tests.
    const KGLCapabilities& capabilities() const { return caps_; }
    bool supportsRenderTargets() const { return caps_.renderTargets; }
    bool supportsMultitexture() const { return caps_.multitexture; }
    bool supportsVertexBufferObjects() const { return caps_.vertexBufferObjects; }
    bool supportsPixelShaders() const { return caps_.pixelShaders; }
    void clearColor(float out[4]) const;
    bool getBackBufferAsImage(std::int32_t width, std::int32_t height, KImage* image) override;

protected:
    bool handlesActivateApp() const override { return false; }
    bool postsQuitMessage() const override { return true; }
    plat::WindowHandle messageFilter() const override { return window_; }

private:
    bool fail(const char* line);
    void cleanUpWindow();
    void setGameViewport();
    void drawLetterboxAndBrightness();
    void applySwapInterval();
    void waitWhileBehind();
    void log(const char* format, const char* text);

    bool testMode_;
    plat::GlContext* context_ = nullptr;
    std::int32_t backBufferWidth_ = 0;
    std::int32_t backBufferHeight_ = 0;
    float clearColor_[4] = {0, 0, 0, 0};
    bool acceleratedTested_ = false;
    bool accelerated_ = false;
    KGLCapabilities caps_;
    float projection_[16];
    float view_[16];
};
