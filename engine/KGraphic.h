#pragma once
// A picture in video memory: a loaded image, a pixel array made by the program, a copy of the back buffer,
// or a render target. Callers get one from createGraphic() and talk only to this interface.
//
// Coordinates: picture pixels and screen pixels of the game area, origin top left, y down. A region is a
// picture rectangle (x1, y1, x2, y2), x2 and y2 exclusive. Angles are degrees, counter-clockwise on screen.
// Integer positions count only their low 16 bits (signed). Engine pixels are 32-bit values with red in
// bits 0-7, green 8-15, blue 16-23, alpha 24-31; alpha 0 is transparent.

#include <cstdint>

#include "engine/KObjectListable.h"

// Where one rectangle of a picture lies in which of its textures. A caller's list ends at the first
// record whose x2 is not greater than its x1 (an all-zero record), or after 32 records.
struct KPictureTile {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;      // exclusive
    float y2 = 0.0f;      // exclusive
    int32_t texture = 0;  // 0..31
    float u = 0.0f;       // texel column where x1 lies
    float v = 0.0f;       // texel row where y1 lies
};

// Gets the red, green and blue bytes of each captured back-buffer pixel and may change them.
using KPixelCallback = void (*)(int32_t x, int32_t y, uint8_t* red, uint8_t* green, uint8_t* blue);

class KGraphic : public KObjectListable {
public:
    // Frees the textures and leaves the back end's registry.
    ~KGraphic() override = default;

    // The key c1*65536 + c2*256 + c3 is compared with each pixel's low 24 bits at the next upload.
    virtual void setColorKey(bool enable, uint8_t c1, uint8_t c2, uint8_t c3) = 0;
    virtual void setOneBitAlpha(bool prefer) = 0;
    virtual void setMipmapping(bool enable) = 0;
    // mode 0 decode and upload, 1 decode only, 2 upload what mode 1 decoded. tiles may be null.
    virtual bool loadPicture(const char* path, bool highQuality, bool hasAlpha, bool split, int32_t mode,
                             const KPictureTile* tiles) = 0;
    // The path's extension chooses the image format.
    virtual bool loadPictureFromPtr(const char* path, const unsigned char* data, uint32_t size, bool highQuality,
                                    bool hasAlpha, bool split, int32_t mode, const KPictureTile* tiles) = 0;
    // The mask's green channel becomes the picture's alpha.
    virtual bool loadPictureWithMask(const char* path, const char* maskPath, bool highQuality, bool split, int32_t mode,
                                     const KPictureTile* tiles) = 0;
    virtual bool loadPictureWithMaskFromPtr(const char* path, const unsigned char* data, uint32_t size,
                                            const char* maskPath, const unsigned char* maskData, uint32_t maskSize,
                                            bool highQuality, bool split, int32_t mode, const KPictureTile* tiles) = 0;
    // Uploads width*height engine pixels; the array is remembered for refreshFromArray.
    virtual bool makePictureFromArray(const uint32_t* pixels, int32_t width, int32_t height, bool highQuality,
                                      bool hasAlpha, bool split, const KPictureTile* tiles) = 0;
    virtual void refreshFromArray() = 0;
    virtual void freePicture() = 0;
    virtual bool makeRenderTarget(int32_t width, int32_t height, bool highQuality, bool hasAlpha, bool withDepth) = 0;
    // Asks the back end to make, off the drawing thread, the storage a makeRenderTarget with these arguments
    // (no depth) will take soon, so that it only takes it. Answers whether the back end makes any ahead.
    virtual bool prepareRenderTarget(int32_t width, int32_t height, bool highQuality, bool hasAlpha) = 0;
    // For every picture of the back end. On (a level's open): pictures decoded for a later upload (mode 1)
    // have the back end make their storage ahead, off the drawing thread. Off (the default; the start-up's
    // pictures, many of them drawn much later or never): none is made ahead, and what was made ahead and
    // not taken by a picture or render target (asked for with prepareRenderTarget too) is given back.
    // Turned off on the drawing thread.
    virtual void setUploadStorageAhead(bool on) = 0;
    // For every picture of the back end, on the drawing thread, before a level's open is likely (the level
    // choice opens): the back end readies what makes storage ahead for the open (Direct3D 9: its storage
    // thread and that thread's context), so that the open does not make it, nor the start-up carry it.
    virtual void readyStorageAhead() = 0;
    // A picture decoded for a later upload before storage ahead was on (a start-up picture the open now
    // wants): has the back end make its storage ahead as a decode would now. Answers whether it asked; once
    // for a decode.
    virtual bool prepareDecodedUpload() = 0;
    // A picture decoded and still waiting for its upload that a coming frame draws (a location's background
    // at the end of a fade): has the back end make its storage ahead now, storage ahead on or off, so that the
    // drawing thread's upload only writes it. Answers whether it asked.
    virtual bool prepareUploadSoon() = 0;
    virtual void requestTargetClear() = 0;
    virtual void beginRenderToTarget() = 0;
    virtual void endRenderToTarget() = 0;
    // True from the loss of the target's contents (a device reset rebuilt it empty) until it is next begun,
    // however often it is asked; false for a picture that is not a render target.
    virtual bool isTargetContentLost() = 0;
    virtual bool captureBackBuffer(KPixelCallback pixelCallback, bool split, const KPictureTile* tiles) = 0;
    virtual float getPictureWidth() = 0;
    virtual float getPictureHeight() = 0;
    virtual float getTextureWidth() = 0;
    virtual float getTextureHeight() = 0;
    virtual void setFiltering(bool bilinear) = 0;
    // 0 additive, 1 alpha (default), 2 premultiplied, 3 erase by alpha, 4 additive, 5 multiply.
    virtual void setBlendMode(int32_t mode) = 0;
    // Factor codes 0..10: zero, one, dst colour, 1-dst colour, src alpha, 1-src alpha, dst alpha,
    // 1-dst alpha, src alpha saturate, src colour, 1-src colour.
    virtual void setBlendFactors(int32_t source, int32_t destination) = 0;
    // 0 clamp to edge, 1 repeat, 2 mirrored repeat.
    virtual void setWrapMode(int32_t mode) = 0;
    // Each component is clamped to 0..1; textured drawing is multiplied by it.
    virtual void setModulationColor(float red, float green, float blue, float alpha) = 0;

    // Untextured drawing with the picture's blend factors.
    virtual void drawPoint(float x, float y, float red, float green, float blue, float alpha) = 0;
    virtual void drawLineSegment(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                 float alpha) = 0;
    virtual void fillRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                               float alpha) = 0;
    virtual void fillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float red,
                          float green, float blue, float alpha) = 0;

    // Region drawing at integer positions.
    virtual void drawRegion(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool flipX, bool flipY) = 0;
    virtual void drawRegionTransformed(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                       float scale, bool flipX, bool flipY, float pivotX, float pivotY) = 0;
    virtual void drawRegionBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool flipX,
                                   bool flipY) = 0;
    virtual void drawRegionTransformedBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                              float scale, float alpha, bool flipX, bool flipY, float pivotX,
                                              float pivotY) = 0;
    // Maps the picture quadrilateral s1..s4 onto the screen quadrilateral d1..d4, blended.
    virtual void drawMappedQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                                float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4,
                                float dy4) = 0;
    virtual void drawStretchedRotated(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2,
                                      float dy2, float alpha, float angle, bool flipX, bool flipY, float pivotX,
                                      float pivotY) = 0;

    // Region drawing at float positions.
    virtual void drawRegionAt(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY) = 0;
    virtual void drawRegionTransformedAt(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                         float scale, bool flipX, bool flipY, float pivotX, float pivotY) = 0;
    virtual void drawRegionBlendedAt(float x1, float y1, float x2, float y2, float x, float y, bool flipX,
                                     bool flipY) = 0;
    virtual void drawRegionTransformedBlendedAt(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                                float scale, float alpha, bool flipX, bool flipY, float pivotX,
                                                float pivotY) = 0;
    // The region's colour with the mask picture's mask region as alpha, stretched onto (dx1, dy1)-(dx2, dy2).
    virtual void drawRegionWithMask(float x1, float y1, float x2, float y2, KGraphic* maskPicture, float maskX1,
                                    float maskY1, float maskX2, float maskY2, float dx1, float dy1, float dx2,
                                    float dy2, bool flipX, bool flipY) = 0;

    virtual bool savePicture(const char* path, int32_t imageFormat) = 0;
    // Divisors that turn texel positions of texture 0 into texture coordinates.
    virtual float getCoordWidth() = 0;
    virtual float getCoordHeight() = 0;
    virtual bool isTiled() = 0;
    virtual bool hasSeveralTiles() = 0;
    // True when every texel of the picture lies in texture 0 at the picture's own coordinates (an untiled
    // picture, or tile 0 covering the picture from (0, 0) of texture 0 with every other tile in that
    // texture), so a batch can draw any part of it from texture 0 as the tile walk would.
    virtual bool drawsAsOneTexture() = 0;

    // Tiled forms of the transformed region drawing.
    virtual void drawTilesTransformedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                         float scale, bool flipX, bool flipY, float pivotX, float pivotY) = 0;
    virtual void drawTilesTransformedBlendedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y,
                                                float angle, float scale, float alpha, bool flipX, bool flipY,
                                                float pivotX, float pivotY) = 0;
    virtual void drawTilesTransformed(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                      float scale, bool flipX, bool flipY, float pivotX, float pivotY) = 0;
    virtual void drawTilesTransformedBlended(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                             float scale, float alpha, bool flipX, bool flipY, float pivotX,
                                             float pivotY) = 0;
};
