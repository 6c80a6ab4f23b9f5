#pragma once
// What the Direct3D 9 and OpenGL pictures share: the per-picture state, loading and decoding (files,
// memory, colour plus mask), the choice between untiled and tiled drawing, and the assembly of a saved
// picture from its textures. The back ends add textures, targets and drawing.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/KGraphic.h"
#include "engine/image/KImage.h"
#include "engine/render/KPictureTiling.h"

// A corner of a mapped-quad triangle: destination in screen pixels, source in texels of its texture.
struct KMappedCorner {
    float x, y, u, v;
};

class KGraphicCommon : public KGraphic {
public:
    void setColorKey(bool enable, uint8_t c1, uint8_t c2, uint8_t c3) override;
    void setOneBitAlpha(bool prefer) override { mOneBitAlpha = prefer; }
    bool loadPicture(const char* path, bool highQuality, bool hasAlpha, bool split, int32_t mode,
                     const KPictureTile* tiles) override;
    bool loadPictureFromPtr(const char* path, const unsigned char* data, uint32_t size, bool highQuality, bool hasAlpha,
                            bool split, int32_t mode, const KPictureTile* tiles) override;
    bool loadPictureWithMask(const char* path, const char* maskPath, bool highQuality, bool split, int32_t mode,
                             const KPictureTile* tiles) override;
    bool loadPictureWithMaskFromPtr(const char* path, const unsigned char* data, uint32_t size, const char* maskPath,
                                    const unsigned char* maskData, uint32_t maskSize, bool highQuality, bool split,
                                    int32_t mode, const KPictureTile* tiles) override;
    float getPictureWidth() override { return mWidth; }
    float getPictureHeight() override { return mHeight; }
    void setBlendMode(int32_t mode) override;
    void setBlendFactors(int32_t source, int32_t destination) override;
    void setModulationColor(float red, float green, float blue, float alpha) override;
    bool isTiled() override { return mTileCount != 0; }
    bool hasSeveralTiles() override { return mTileCount > 1; }
    bool drawsAsOneTexture() override;
    bool savePicture(const char* path, int32_t imageFormat) override;
    void setUploadStorageAhead(bool on) override;
    bool prepareDecodedUpload() override;
    bool prepareUploadSoon() override;

    // Untextured shapes: the corners in screen pixels go to the back end's untextured draw.
    void drawPoint(float x, float y, float red, float green, float blue, float alpha) override;
    void drawLineSegment(float x1, float y1, float x2, float y2, float red, float green, float blue,
                         float alpha) override;
    void fillRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                       float alpha) override;
    void fillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float red,
                  float green, float blue, float alpha) override;

    // Region drawing: tiled pictures go through the tile walk, untiled ones draw texture 0.
    void drawRegion(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool flipX, bool flipY) override;
    void drawRegionTransformed(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle, float scale,
                               bool flipX, bool flipY, float pivotX, float pivotY) override;
    void drawRegionBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool flipX,
                           bool flipY) override;
    void drawRegionTransformedBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                      float scale, float alpha, bool flipX, bool flipY, float pivotX,
                                      float pivotY) override;
    void drawRegionAt(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY) override;
    void drawRegionTransformedAt(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                                 bool flipX, bool flipY, float pivotX, float pivotY) override;
    void drawRegionBlendedAt(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY) override;
    void drawRegionTransformedBlendedAt(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                        float scale, float alpha, bool flipX, bool flipY, float pivotX,
                                        float pivotY) override;
    void drawTilesTransformedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle, float scale,
                                 bool flipX, bool flipY, float pivotX, float pivotY) override;
    void drawTilesTransformedBlendedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                        float scale, float alpha, bool flipX, bool flipY, float pivotX,
                                        float pivotY) override;
    void drawTilesTransformed(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                              bool flipX, bool flipY, float pivotX, float pivotY) override;
    void drawTilesTransformedBlended(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                                     float alpha, bool flipX, bool flipY, float pivotX, float pivotY) override;

    // Read by the batches.
    float modulationRed() const { return mModulation[0]; }
    float modulationGreen() const { return mModulation[1]; }
    float modulationBlue() const { return mModulation[2]; }
    float modulationAlpha() const { return mModulation[3]; }
    int32_t tileCount() const { return mTileCount; }
    const KPictureTile* tiles() const { return mTiles; }
    int32_t textureCount() const { return mTextureCount; }

    // Blend factor code of a blend mode's source and destination, -1 when the mode is unknown.
    static void blendModeFactors(int32_t mode, int32_t* source, int32_t* destination);

protected:
    KGraphicCommon();

    // Waits until the device can take uploads (Direct3D 9 after a device loss); false gives up.
    virtual bool readyForUpload(const char* operation) = 0;
    // The path last loaded from a file (Direct3D 9 keeps it to rebuild the picture).
    virtual void rememberSource(const char* path, const char* maskPath) { (void)path, (void)maskPath; }
    // Uploads pixels (and optional mask pixels) as the picture's textures and tiles.
    virtual bool uploadPixels(const uint32_t* pixels, const uint32_t* mask, int32_t width, int32_t height,
                              bool highQuality, bool hasAlpha, bool split, const KPictureTile* tiles,
                              uint32_t compressedFormat) = 0;
    // A picture decoded now and uploaded later (mode 1, on whichever thread decodes): the back end may have
    // the storage of its textures made meanwhile, for the upload to only write it. Answers whether it asked.
    virtual bool prepareUploadStorage(int32_t width, int32_t height, bool hasAlpha, bool split,
                                      const KPictureTile* tiles, uint32_t compressedFormat) = 0;
    // Gives back the storage made ahead that nothing took (setUploadStorageAhead(false)), on the drawing thread.
    virtual void dropStorageMadeAhead() = 0;
    // Texture index as engine pixels with its allocated size; false when it cannot be read.
    virtual bool readTexture(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) = 0;
    virtual const char* logPrefix() const = 0;

    // How drawUntextured joins its points.
    enum class UntexturedShape { Points, Lines, TriangleStrip };
    // Draws points (x, y pairs in screen pixels) in one colour with the picture's blend factors.
    virtual void drawUntextured(UntexturedShape shape, const float* points, int32_t count, float red, float green,
                                float blue, float alpha) = 0;

    // Direct drawing of an untiled picture's texture 0.
    virtual void drawQuadUntiled(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY,
                                 bool blended) = 0;
    virtual void drawTransformedUntiled(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                        float scale, float alpha, bool flipX, bool flipY, float pivotX, float pivotY,
                                        bool blended) = 0;
    // Tiled drawing: the transform is set once, each piece drawn at its place in the region, then the
    // transform is undone.
    virtual bool beginTiles(float x, float y, float angle, float scale, float alpha, float ox, float oy,
                            bool blended) = 0;
    virtual void drawTilePiece(const KPictureTile& piece, float left, float top, float right, float bottom, bool flipX,
                               bool flipY, bool blended, float alpha) = 0;
    virtual void endTiles() = 0;

    // Mapped quads on a tiled picture: each tile piece under the quad's source is cut into triangles,
    // which are mapped to the destination and drawn with the piece's texture. The quad is the triangles
    // (1, 2, 3) and (1, 3, 4); triangleCount 1 draws the first only.
    void drawMappedTiles(const float source[4][2], const float destination[4][2], int triangleCount);
    // Whether a tile piece can be drawn now (its texture exists, the device is there).
    virtual bool canDrawMappedPiece(const KPictureTile& piece) = 0;
    virtual void bindMappedTexture(int32_t texture) = 0;
    virtual void drawMappedTriangle(const KMappedCorner corners[3]) = 0;

    // Decodes one file image; false (with a log line) on failure.
    static bool decodeImage(KImage* image, const char* path, const unsigned char* data, uint32_t size);
    void emptyImages();
    // A decode for a later upload (mode 1): notes what its storage will be, and asks for it when storage
    // ahead is on.
    void decodedForLaterUpload(bool split, const KPictureTile* tiles, uint32_t compressedFormat);
    // Whether the decoded picture is uploaded with alpha: not when neither it nor its mask has any and no
    // colour key makes some.
    bool alphaForUpload() const;

    bool mColorKey = false;
    uint32_t mColorKeyValue = 0;
    bool mOneBitAlpha = false;
    bool mMipmapping = false;
    KImage mImage;
    KImage mMaskImage;
    // What the upload of the picture decoded for later will ask for, from the decode until the pixels are
    // uploaded or let go: prepareDecodedUpload may run on a loading thread beside the drawing thread's upload.
    struct WaitingUpload {
        int32_t width = 0;
        int32_t height = 0;
        bool hasAlpha = false;
        bool split = false;
        uint32_t compressedFormat = 0;
        bool waiting = false;  // decoded, not uploaded, and tiled by the plan alone (no caller's tiles)
        bool asked = false;    // its storage was asked for
    };
    std::mutex mWaitingLock;
    WaitingUpload mWaiting;  // guarded by mWaitingLock
    const uint32_t* mCallerPixels = nullptr;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    bool mHighQuality = false;
    bool mHasAlpha = false;
    bool mLinearFilter = false;
    int32_t mBlendSource = 4;       // factor codes: source alpha
    int32_t mBlendDestination = 5;  // one minus source alpha
    int32_t mWrapMode = 0;
    float mModulation[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t mTextureCount = 0;
    int32_t mTileCount = 0;
    KPictureTile mTiles[K_MAX_TILES] = {};

private:
    // Frees the picture and decodes a file image into it; false (with a log line) on failure.
    bool decodePicture(const char* path, const unsigned char* data, uint32_t size);
    // Takes the decoded image's size and the load's quality and alpha choice.
    void adoptDecoded(bool highQuality, bool hasAlpha);
    bool uploadDecoded(const char* operation, bool split, const KPictureTile* tiles);
};
