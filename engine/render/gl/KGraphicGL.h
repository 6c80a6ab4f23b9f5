#pragma once
// A picture drawn with OpenGL 1.x: 2D textures, or rectangle textures (addressed in texels) when the
// driver has them and a texture's power-of-two sides differ; client-side vertex arrays; the mask draw on
// two texture units; render targets as framebuffer objects whose colour attachment is the picture's
// texture. Screen y runs down, OpenGL's up: a point (x, y) is drawn at (x, H - y) with H the height base
// (the requested height on the back buffer, 0 inside a render target). The module state is shared with
// the OpenGL batches.

#include <cstdint>
#include <mutex>
#include <vector>

#include <GL/gl.h>

#include "engine/KList.h"
#include "engine/render/KGraphicCommon.h"

class KWindowGL;
class KBatchGL;

class KGraphicGL : public KGraphicCommon {
public:
    KGraphicGL();
    ~KGraphicGL() override;

    void setMipmapping(bool enable) override;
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
    bool isTargetContentLost() override { return false; }
    bool captureBackBuffer(KPixelCallback pixelCallback, bool split, const KPictureTile* tiles) override;
    float getTextureWidth() override { return mTextures[0].width; }
    float getTextureHeight() override { return mTextures[0].height; }
    void setFiltering(bool bilinear) override;
    void setWrapMode(int32_t mode) override;
    void setModulationColor(float red, float green, float blue, float alpha) override;
    void drawMappedQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                        float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4,
                        float dy4) override;
    void drawStretchedRotated(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2, float dy2,
                              float alpha, float angle, bool flipX, bool flipY, float pivotX, float pivotY) override;
    void drawRegionWithMask(float x1, float y1, float x2, float y2, KGraphic* maskPicture, float maskX1, float maskY1,
                            float maskX2, float maskY2, float dx1, float dy1, float dx2, float dy2, bool flipX,
                            bool flipY) override;
    float getCoordWidth() override;
    float getCoordHeight() override;

    // For the batches and tests.
    GLenum textureTarget(int32_t index) const { return mTextures[index].target; }
    GLint textureInternalFormat(int32_t index) const { return mTextures[index].internalFormat; }
    GLint currentFilter() const;
    bool isModulating() const { return mModulate; }
    // Binds texture 0 with filter, wrap, blending and colour for a batch (alpha factor 1). An exact batch
    // (unscaled blits at whole pixels only) samples its bilinear texture with nearest sampling, which
    // gives the same pixels.
    void bindForBatch(bool exact = false);

    // Module operations, called by the OpenGL window.
    static KList<KGraphicGL>& registry();
    static std::recursive_mutex& registryLock();
    static void bindGraphicsToWindow(KWindowGL* window);
    static void unbindWindow();
    static void finishFrameTargets();
    static void freeAllPictures();
    static void fillScreenRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha);
    // Module state shared with the batches.
    static KWindowGL* window();
    static float heightBase();
    static void setHeightBase(float height);
    static KBatchGL* arrayOwner();
    static void setArrayOwner(KBatchGL* batch);
    static void noteColourChanged();
    static void clearTextureCache();

protected:
    bool readyForUpload(const char*) override { return window() != nullptr; }
    bool uploadPixels(const uint32_t* pixels, const uint32_t* mask, int32_t width, int32_t height, bool highQuality,
                      bool hasAlpha, bool split, const KPictureTile* tiles, uint32_t compressedFormat) override;
    bool prepareUploadStorage(int32_t width, int32_t height, bool hasAlpha, bool split, const KPictureTile* tiles,
                              uint32_t compressedFormat) override;
    void dropStorageMadeAhead() override;
    bool readTexture(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) override;
    const char* logPrefix() const override { return "OpenGL: "; }
    void drawQuadUntiled(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY,
                         bool blended) override;
    void drawTransformedUntiled(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                                float alpha, bool flipX, bool flipY, float pivotX, float pivotY, bool blended) override;
    bool beginTiles(float x, float y, float angle, float scale, float alpha, float ox, float oy, bool blended) override;
    void drawTilePiece(const KPictureTile& piece, float left, float top, float right, float bottom, bool flipX,
                       bool flipY, bool blended, float alpha) override;
    void endTiles() override;
    bool canDrawMappedPiece(const KPictureTile& piece) override;
    void bindMappedTexture(int32_t texture) override;
    void drawMappedTriangle(const KMappedCorner corners[3]) override;
    void drawUntextured(UntexturedShape shape, const float* points, int32_t count, float red, float green, float blue,
                        float alpha) override;

private:
    struct Texture {
        GLint name = -1;
        GLint internalFormat = -1;
        float width = 1.0f;
        float height = 1.0f;
        GLenum target = GL_TEXTURE_2D;
        bool filterDirty = false;
        bool nearestForExact = false;  // set to nearest sampling by an exact batch
        bool wrapDirty = false;
    };

    void releaseTexture(int32_t index);
    bool fillTexture(int32_t index, GLenum target, GLint internalFormat, int32_t width, int32_t height,
                     const uint32_t* texels, int32_t levels);
    void bindTexture(int32_t index, bool blended, float alpha, bool takeArrays = true);
    // Pushes the model-view matrix of a turned and scaled draw: about the origin, then to (x, y) plus the
    // centre offset; the caller pops it.
    void pushTurnedMatrix(float x, float y, float angle, float scale, float ox, float oy);
    void drawQuad(float left, float top, float right, float bottom, float u1, float v1, float u2, float v2, bool flipX,
                  bool flipY);
    static void resetClientState();
    static void takeSharedArrays();

    Texture mTextures[K_MAX_TILES];
    bool mModulate = false;
    bool mClearPending = false;
    bool mIsRenderTarget = false;
    GLuint mFramebuffer = 0;
    GLuint mDepthBuffer = 0;
};
