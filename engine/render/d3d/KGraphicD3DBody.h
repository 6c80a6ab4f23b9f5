#pragma once
// A picture on a Direct3D device of either shape (the traits type Shape names the device and the calls
// and rules that differ between Direct3D 8 and Direct3D 9): managed-pool textures (several for a tiled
// picture), render targets in the default pool with an optional depth surface, drawing as small
// user-pointer primitives, and survival of device loss (loads wait for the device, targets are rebuilt
// after a reset, pictures loaded from files are flushed and reloaded when video memory runs out for a
// target). The module functions are called by the shape's window; the shape's batches share the
// module's state. Each shape has its own registry and module state. Textures and surfaces are the same
// objects in both shapes.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/KList.h"
#include "engine/render/KGraphicCommon.h"
#include "engine/render/KRenderTargetStack.h"
#include "platform/d3d9/D3D9Types.h"

class IDirect3DTexture9;
class IDirect3DSurface9;

template <class Shape>
class KGraphicD3DBody : public KGraphicCommon {
public:
    using Window = typename Shape::Window;
    using Device = typename Shape::Device;

    KGraphicD3DBody();
    ~KGraphicD3DBody() override;

    void setMipmapping(bool enable) override { mMipmapping = enable; }
    bool makePictureFromArray(const uint32_t* pixels, int32_t width, int32_t height, bool highQuality, bool hasAlpha,
                              bool split, const KPictureTile* tiles) override;
    void refreshFromArray() override;
    void freePicture() override;
    bool makeRenderTarget(int32_t width, int32_t height, bool highQuality, bool hasAlpha, bool withDepth) override;
    bool prepareRenderTarget(int32_t width, int32_t height, bool highQuality, bool hasAlpha) override;
    void readyStorageAhead() override;
    void requestTargetClear() override { mClearPending = true; }
    void beginRenderToTarget() override;
    void endRenderToTarget() override;
    bool isTargetContentLost() override;
    bool captureBackBuffer(KPixelCallback pixelCallback, bool split, const KPictureTile* tiles) override;
    float getTextureWidth() override { return mTextures[0].width; }
    float getTextureHeight() override { return mTextures[0].height; }
    void setFiltering(bool bilinear) override { mLinearFilter = bilinear; }
    void setWrapMode(int32_t mode) override;
    void drawMappedQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                        float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4,
                        float dy4) override;
    void drawStretchedRotated(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2, float dy2,
                              float alpha, float angle, bool flipX, bool flipY, float pivotX, float pivotY) override;
    void drawRegionWithMask(float x1, float y1, float x2, float y2, KGraphic* maskPicture, float maskX1, float maskY1,
                            float maskX2, float maskY2, float dx1, float dy1, float dx2, float dy2, bool flipX,
                            bool flipY) override;
    float getCoordWidth() override { return mTextures[0].width; }
    float getCoordHeight() override { return mTextures[0].height; }

    // Rebuilds a render target, or reloads the picture from its own pixels or its file.
    void restorePicture();
    bool isRenderTarget() const { return mIsRenderTarget; }
    bool hasSourcePath() const { return !mSourcePath.empty(); }
    D3DFORMAT textureFormat(int32_t index) const { return mTextures[index].format; }
    IDirect3DTexture9* texture(int32_t index) const { return mTextures[index].texture; }
    // The blended bind of texture 0 that the batches use (texture, filter, address, blending on, factors).
    // An exact batch (unscaled blits at whole pixels only) samples with point filtering, which gives the
    // same pixels as bilinear filtering there. A batch whose vertices are all opaque, on a picture whose
    // texture has no alpha, in the normal draw mode, covers what lies beneath: it is drawn without
    // blending (the same pixels, without reading the target's).
    void bindForBatch(bool exact = false, bool opaqueVertices = false);

    // Module operations, called by the window.
    static KList<KGraphicD3DBody>& registry();
    static std::recursive_mutex& registryLock();
    static void bindPicturesToDevice(Window* window);
    static void unbindDevice();
    static void finishFrameTargets();
    static void releasePicturesForReset(bool freeAll);
    static void restoreRenderTargets();
    static void fillScreenRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha);

    // Module state the batches read.
    static Window* window();
    static Device* device();
    static bool screenCorrectionEnabled();
    static float screenCorrectionScale();
    static float screenCorrectionOffsetX();
    static float screenCorrectionOffsetY();
    // A transformed draw left a non-identity world matrix: the next plain draw resets it.
    static void resetWorldIfChanged();
    // Every draw first checks that the device can draw; a lost device sets the window's resetting flag.
    static bool deviceCanDraw();

protected:
    bool readyForUpload(const char* operation) override;
    void rememberSource(const char* path, const char* maskPath) override;
    bool uploadPixels(const uint32_t* pixels, const uint32_t* mask, int32_t width, int32_t height, bool highQuality,
                      bool hasAlpha, bool split, const KPictureTile* tiles, uint32_t compressedFormat) override;
    bool prepareUploadStorage(int32_t width, int32_t height, bool hasAlpha, bool split, const KPictureTile* tiles,
                              uint32_t compressedFormat) override;
    void dropStorageMadeAhead() override;
    bool readTexture(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) override;
    const char* logPrefix() const override { return Shape::kLog; }
    void drawQuadUntiled(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY,
                         bool blended) override;
    void drawTransformedUntiled(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                                float alpha, bool flipX, bool flipY, float pivotX, float pivotY, bool blended) override;
    bool beginTiles(float x, float y, float angle, float scale, float alpha, float ox, float oy, bool blended) override;
    void drawTilePiece(const KPictureTile& piece, float left, float top, float right, float bottom, bool flipX,
                       bool flipY, bool blended, float alpha) override;
    void endTiles() override {}
    bool canDrawMappedPiece(const KPictureTile& piece) override;
    void bindMappedTexture(int32_t texture) override;
    void drawMappedTriangle(const KMappedCorner corners[3]) override;
    void drawUntextured(UntexturedShape shape, const float* points, int32_t count, float red, float green, float blue,
                        float alpha) override;

private:
    // What a picture's texture formats and sizes depend on, copied from the window when the device is bound.
    struct Capabilities {
        // The formats chooseFormat picks from, if the device takes them (the last resorts it takes always).
        static constexpr D3DFORMAT kFormats[5] = {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8,
                                                  D3DFMT_A1R5G5B5};
        bool nonSquare = false;
        bool texture[5] = {};
        bool target[5] = {};
        static Capabilities of(Window* window);
        bool supported(D3DFORMAT format, bool renderTarget) const;
    };

    // State shared by every picture of the shape and its batches.
    struct Module {
        Window* window = nullptr;
        Device* device = nullptr;
        Capabilities capabilities;
        IDirect3DSurface9* backBuffer = nullptr;
        IDirect3DSurface9* mainDepth = nullptr;
        KRenderTargetStack<KGraphicD3DBody> targets;
        IDirect3DTexture9* boundTexture = nullptr;
        float boundWidth = 1.0f;
        float boundHeight = 1.0f;
        int32_t filter = -1;
        int32_t address = -1;
        int32_t sourceBlend = -1;
        int32_t destinationBlend = -1;
        bool blending = false;
        bool worldChanged = false;
        bool correction = false;
        float correctionScale = 1.0f;
        float correctionX = 0.0f;
        float correctionY = 0.0f;
    };

    static Module& module();
    // What a loading thread reads to ask the device for storage ahead (prepareUploadStorage,
    // prepareRenderTarget): set and cleared under its lock with the device's binding on the drawing thread,
    // and held while a request is made, so the device cannot go meanwhile. The window's capabilities are a
    // copy: the window itself may be going away on the drawing thread until it unbinds the device.
    struct Preparation {
        std::mutex lock;
        Device* device = nullptr;   // guarded by lock
        Capabilities capabilities;  // guarded by lock
    };
    static Preparation& preparation();
    static void resetCache();
    static void unbindStage0();
    static void setBlending(bool on);
    static void sendBlendFactors(int32_t source, int32_t destination);
    static void setWorld(const float* matrix);
    static void endSceneIfOpen();
    static void beginSceneIfOpen();

    struct Texture {
        IDirect3DTexture9* texture = nullptr;
        D3DFORMAT format = static_cast<D3DFORMAT>(-1);
        float width = 0.0f;
        float height = 0.0f;
    };

    bool waitForDevice(const char* operation);
    D3DFORMAT chooseFormat(bool renderTarget) const { return chooseFormat(renderTarget, mHasAlpha); }
    D3DFORMAT chooseFormat(bool renderTarget, bool hasAlpha) const
    {
        return chooseFormat(renderTarget, hasAlpha, mHighQuality);
    }
    D3DFORMAT chooseFormat(bool renderTarget, bool hasAlpha, bool highQuality) const
    {
        return chooseFormat(module().capabilities, renderTarget, hasAlpha, highQuality);
    }
    D3DFORMAT chooseFormat(const Capabilities& capabilities, bool renderTarget, bool hasAlpha, bool highQuality) const;
    bool createTextureSlot(int32_t index, int32_t width, int32_t height, bool renderTarget, int32_t levels,
                           D3DFORMAT explicitFormat);
    HRESULT createTargetFlushingOthers(int32_t width, int32_t height, D3DFORMAT format, IDirect3DTexture9** texture);
    bool makeTarget();
    void releaseTexture(int32_t index);
    bool preparePixels(const uint32_t* pixels, const uint32_t* mask, int32_t width, int32_t height,
                       IDirect3DTexture9* texture, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t u, int32_t v,
                       int32_t level);
    void bindTexture(int32_t index, bool blended, bool exact = false);
    // Whether texture index has no alpha and the draw mode is the normal one: drawn in an opaque colour,
    // blending would give the source's pixels.
    bool coversWhenOpaque(int32_t index) const;
    // World transform of a turned and scaled draw: about the origin, then to (x, y) plus the centre offset.
    void setTurnedWorld(float x, float y, float angle, float scale, float ox, float oy);
    void drawTexturedQuad(float left, float top, float right, float bottom, float u1, float v1, float u2, float v2,
                          bool flipX, bool flipY, float alpha);

    Texture mTextures[K_MAX_TILES];
    std::vector<uint32_t> mOwnCopy;
    bool mIsRenderTarget = false;
    bool mClearPending = false;
    IDirect3DSurface9* mTargetSurface = nullptr;
    IDirect3DSurface9* mDepthSurface = nullptr;
    bool mDepthWanted = false;
    // Set when the target surface goes (freed, or released for a device reset); cleared when the target is
    // begun again.
    bool mContentsLost = false;
    std::string mSourcePath;
    std::string mMaskPath;
    int32_t mTargetWidth = 0;
    int32_t mTargetHeight = 0;
};
