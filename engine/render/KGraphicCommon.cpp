/*
 * Holds the part of a picture that does not depend on the graphics interface: loading, blend
 * settings, saving and the choice of drawing path. Loading decodes into mImage and mMaskImage and
 * then hands the pixels to uploadPixels; mode 0 does both steps, mode 1 stops after decoding and
 * mode 2 uploads what an earlier mode 1 call left. Between those two calls mWaiting, guarded by
 * mWaitingLock, describes the coming upload so that its storage can be prepared early. Drawing
 * calls end in hooks such as drawUntextured, drawQuadUntiled and drawTilePiece, with tiled
 * pictures cut into pieces first.
 */
#include "engine/render/KGraphicCommon.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/render/KImageFile.h"
#include "engine/resource/KResource.h"

KGraphicCommon::KGraphicCommon() = default;

// An enabled key also makes the picture count as having transparency in alphaForUpload, so it has
// to be set before the picture is decoded or uploaded.
void KGraphicCommon::setColorKey(bool enable, uint8_t c1, uint8_t c2, uint8_t c3)
{
    mColorKey = enable;
    // c1 lands on the pixel's blue byte and c3 on its red byte.
    mColorKeyValue = enable ? (static_cast<uint32_t>(c1) << 16) | (static_cast<uint32_t>(c2) << 8) | c3 : 0;
}

void KGraphicCommon::blendModeFactors(int32_t mode, int32_t* source, int32_t* destination)
{
    static const int32_t kModes[6][2] = {{4, 1}, {4, 5}, {1, 5}, {0, 5}, {4, 1}, {0, 9}};
    // Both outputs become -1 together, which is why setBlendMode tests only the source. Mode 1,
    // for example, gives the pair 4 and 5.
    if (mode < 0 || mode > 5) {
        *source = *destination = -1;
        return;
    }
    *source = kModes[mode][0];
    *destination = kModes[mode][1];
}

void KGraphicCommon::setBlendMode(int32_t mode)
{
    int32_t source = 0;
    int32_t destination = 0;
    blendModeFactors(mode, &source, &destination);
    // An unknown mode leaves the previous factors in force.
    if (source < 0) return;
    mBlendSource = source;
    mBlendDestination = destination;
}

void KGraphicCommon::setBlendFactors(int32_t source, int32_t destination)
{
    // Each factor is checked on its own, and one outside 0 to 10 falls back to its half of mode
    // 0's pair, 4 and 1.
    mBlendSource = (source >= 0 && source <= 10) ? source : 4;
    mBlendDestination = (destination >= 0 && destination <= 10) ? destination : 1;
}

void KGraphicCommon::setModulationColor(float red, float green, float blue, float alpha)
{
    const float values[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) mModulation[i] = std::clamp(values[i], 0.0f, 1.0f);
}

void KGraphicCommon::emptyImages()
{
    {
        // The lock covers the waiting record, not the images. Resetting the record first means the
        // prepare calls no longer find an upload whose pixels are about to go.
        std::lock_guard<std::mutex> hold(mWaitingLock);
        mWaiting = WaitingUpload{};
    }
    mImage.freePixels();
    mMaskImage.freePixels();
}

bool KGraphicCommon::decodeImage(KImage* image, const char* path, const unsigned char* data, uint32_t size)
{
    // Missing or empty data fails before the image is touched.
    if (!data || size == 0) return false;
    // The format is chosen from the path and not from the data, so callers loading from memory
    // still need to pass a meaningful path.
    const int format = KImage::detectFormat(path ? path : "");
    return image->decode(format, data, size);
}

bool KGraphicCommon::loadPicture(const char* path, bool highQuality, bool hasAlpha, bool split, int32_t mode,
                                 const KPictureTile* tiles)
{
    // Mode 2 reads no file. The quality and alpha arguments have no effect in it either, because
    // adoptDecoded stored them when the picture was decoded.
    if (mode == 2) return loadPictureFromPtr(path, nullptr, 0, highQuality, hasAlpha, split, mode, tiles);
    if (mode != 0 && mode != 1) return false;
    unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!KResource::loadFile(path, data, size)) return false;
    // The source is remembered once the file has been read, so it stays set even if decoding then
    // fails.
    rememberSource(path, nullptr);
    const bool loaded = loadPictureFromPtr(path, data, size, highQuality, hasAlpha, split, mode, tiles);
    // The file buffer belongs to this method and is released whether or not loading succeeded.
    delete[] data;
    return loaded;
}

bool KGraphicCommon::decodePicture(const char* path, const unsigned char* data, uint32_t size)
{
    // The old picture is released before decoding, so a failed decode leaves no picture rather
    // than the previous one.
    freePicture();
    if (decodeImage(&mImage, path, data, size)) return true;
    EngineLog("%sfailed to decode picture '%s'", logPrefix(), path ? path : "");
    return false;
}

void KGraphicCommon::adoptDecoded(bool highQuality, bool hasAlpha)
{
    // The requested alpha is stored as given here; alphaForUpload later lowers it when nothing in
    // the picture can be transparent.
    mHighQuality = highQuality;
    mHasAlpha = hasAlpha;
    mWidth = static_cast<float>(mImage.getWidth());
    mHeight = static_cast<float>(mImage.getHeight());
}

bool KGraphicCommon::alphaForUpload() const
{
    const bool withMask = mMaskImage.GetPixels() != nullptr;
    // Transparency needs a source: an alpha channel, a mask or a colour key. Without one the
    // answer is false whatever the caller asked for; with one the caller's wish decides.
    // decodedForLaterUpload and uploadDecoded both ask here, so storage made ahead is requested
    // with the same alpha setting as the upload.
    if (!mImage.hasAlpha() && !(withMask && mMaskImage.hasAlpha()) && !mColorKey && !withMask) return false;
    return mHasAlpha;
}

bool KGraphicCommon::uploadDecoded(const char* operation, bool split, const KPictureTile* tiles)
{
    const bool withMask = mMaskImage.GetPixels() != nullptr;
    // A mode 2 call with nothing decoded ends here.
    if (!mImage.GetPixels()) return false;
    mHasAlpha = alphaForUpload();
    // The decoded images are kept on this path, so a later mode 2 call can try the upload again.
    if (!readyForUpload(operation)) return false;
    const bool uploaded =
        uploadPixels(mImage.GetPixels(), withMask ? mMaskImage.GetPixels() : nullptr, mImage.getWidth(),
                     mImage.getHeight(), mHighQuality, mHasAlpha, split, tiles, mImage.getCompressedFormat());
    // The pixels are freed after uploadPixels has used them, and also when it failed; another
    // attempt then needs a fresh decode.
    emptyImages();
    return uploaded;
}

namespace {

// Whether pictures decoded for a later upload have their storage made ahead (setUploadStorageAhead).
std::atomic<bool> gUploadStorageAhead{false};

}  // namespace

void KGraphicCommon::setUploadStorageAhead(bool on)
{
    // The flag is cleared before the storage is dropped, so calls that read it afterwards do not
    // make new storage.
    gUploadStorageAhead.store(on);
    if (!on) dropStorageMadeAhead();
}

void KGraphicCommon::decodedForLaterUpload(bool split, const KPictureTile* tiles, uint32_t compressedFormat)
{
    std::lock_guard<std::mutex> hold(mWaitingLock);
    // The tile list itself is not kept, just whether one was given. The later prepare calls pass
    // nullptr for it, so a picture with its own tiles can have storage asked for only here, while
    // the list is at hand.
    mWaiting = WaitingUpload{
        mImage.getWidth(), mImage.getHeight(), alphaForUpload(), split, compressedFormat, tiles == nullptr, false};
    if (gUploadStorageAhead.load())
        mWaiting.asked =
            prepareUploadStorage(mWaiting.width, mWaiting.height, mWaiting.hasAlpha, split, tiles, compressedFormat);
}

bool KGraphicCommon::prepareDecodedUpload()
{
    if (!gUploadStorageAhead.load()) return false;
    std::lock_guard<std::mutex> hold(mWaitingLock);
    // Once a request has succeeded it is not repeated. A failed one leaves asked false, so the
    // next call tries again.
    if (!mWaiting.waiting || mWaiting.asked) return false;
    mWaiting.asked = prepareUploadStorage(mWaiting.width, mWaiting.height, mWaiting.hasAlpha, mWaiting.split, nullptr,
                                          mWaiting.compressedFormat);
    return mWaiting.asked;
}

bool KGraphicCommon::prepareUploadSoon()
{
    // Asked again even when the open asked once: what the open made and no picture took was given back at
    // its end.
    std::lock_guard<std::mutex> hold(mWaitingLock);
    // Unlike prepareDecodedUpload, this does not look at the setUploadStorageAhead switch; a
    // waiting picture is enough.
    if (!mWaiting.waiting) return false;
    mWaiting.asked = prepareUploadStorage(mWaiting.width, mWaiting.height, mWaiting.hasAlpha, mWaiting.split, nullptr,
                                          mWaiting.compressedFormat);
    return mWaiting.asked;
}

bool KGraphicCommon::loadPictureFromPtr(const char* path, const unsigned char* data, uint32_t size, bool highQuality,
                                        bool hasAlpha, bool split, int32_t mode, const KPictureTile* tiles)
{
    if (mode < 0 || mode > 2) return false;
    // Mode 2 skips decoding, mode 1 returns once the upload has been noted, and mode 0 falls
    // through to uploadDecoded at once.
    if (mode != 2) {
        if (!decodePicture(path, data, size)) return false;
        adoptDecoded(highQuality, hasAlpha);
        if (mode == 1) {
            decodedForLaterUpload(split, tiles, mImage.getCompressedFormat());
            return true;
        }
    }
    return uploadDecoded("loadPictureFromPtr", split, tiles);
}

bool KGraphicCommon::loadPictureWithMask(const char* path, const char* maskPath, bool highQuality, bool split,
                                         int32_t mode, const KPictureTile* tiles)
{
    if (mode == 2)
        return loadPictureWithMaskFromPtr(path, nullptr, 0, maskPath, nullptr, 0, highQuality, split, mode, tiles);
    if (mode != 0 && mode != 1) return false;
    unsigned char* data = nullptr;
    uint32_t size = 0;
    if (!KResource::loadFile(path, data, size)) return false;
    unsigned char* maskData = nullptr;
    uint32_t maskSize = 0;
    // Both files are read before anything is decoded, so a missing mask leaves the current picture
    // untouched. The colour data already read must be released on this way out.
    if (!KResource::loadFile(maskPath, maskData, maskSize)) {
        delete[] data;
        return false;
    }
    rememberSource(path, maskPath);
    const bool loaded =
        loadPictureWithMaskFromPtr(path, data, size, maskPath, maskData, maskSize, highQuality, split, mode, tiles);
    delete[] data;
    delete[] maskData;
    return loaded;
}

bool KGraphicCommon::loadPictureWithMaskFromPtr(const char* path, const unsigned char* data, uint32_t size,
                                                const char* maskPath, const unsigned char* maskData, uint32_t maskSize,
                                                bool highQuality, bool split, int32_t mode, const KPictureTile* tiles)
{
    if (mode < 0 || mode > 2) return false;
    if (mode != 2) {
        if (!decodePicture(path, data, size)) return false;
        if (!decodeImage(&mMaskImage, maskPath, maskData, maskSize)) {
            EngineLog("%sfailed to decode mask '%s'", logPrefix(), maskPath ? maskPath : "");
            // The old picture went in decodePicture, so dropping the colour image too keeps a
            // later mode 2 call from uploading the picture without its mask.
            mImage.freePixels();
            return false;
        }
        // The mask is read pixel for pixel beside the colour image: a mask of another size (or a
        // compressed one) would be read out of bounds.
        if (mMaskImage.getWidth() != mImage.getWidth() || mMaskImage.getHeight() != mImage.getHeight() ||
            mMaskImage.getCompressedFormat() || mImage.getCompressedFormat()) {
            EngineLog("%smask '%s' does not match picture '%s', ERROR", logPrefix(), maskPath ? maskPath : "",
                      path ? path : "");
            emptyImages();
            return false;
        }
        // A mask implies transparency, and alphaForUpload confirms it because the mask image has
        // pixels by now.
        adoptDecoded(highQuality, true);
        if (mode == 1) {
            // The format is 0 because compressed images were refused above.
            decodedForLaterUpload(split, tiles, 0);
            return true;
        }
    }
    return uploadDecoded("loadPictureWithMaskFromPtr", split, tiles);
}

bool KGraphicCommon::drawsAsOneTexture()
{
    if (mTileCount <= 1) return true;
    // The packer gives a picture that fits one page a main tile at (0, 0) and edge tiles that repeat its
    // last row and column from the same texels: tile 0 alone already shows every texel.
    const KPictureTile& main = mTiles[0];
    // The first tile must start at the picture's origin and texture 0's origin and reach the far
    // edges. For a 300x200 picture a tile ending at 300x200 passes, while one ending at x 256
    // fails because the rest lies elsewhere.
    if (main.texture != 0 || main.x1 != 0.0f || main.y1 != 0.0f || main.u != 0.0f || main.v != 0.0f ||
        main.x2 < mWidth || main.y2 < mHeight)
        return false;
    for (int32_t i = 1; i < mTileCount; ++i)
        if (mTiles[i].texture != 0) return false;
    return true;
}

bool KGraphicCommon::savePicture(const char* path, int32_t imageFormat)
{
    const int32_t width = static_cast<int32_t>(mWidth);
    const int32_t height = static_cast<int32_t>(mHeight);
    if (width <= 0 || height <= 0 || mTextureCount == 0) return false;
    // The buffer starts zeroed, so parts that no tile covers, or whose texture cannot be read,
    // stay 0 in the saved image.
    auto* pixels = new uint32_t[static_cast<std::size_t>(width) * height]();
    std::vector<std::vector<uint32_t>> textures(static_cast<std::size_t>(mTextureCount));
    std::vector<int32_t> widths(textures.size());
    std::vector<int32_t> heights(textures.size());
    for (int32_t i = 0; i < mTextureCount; ++i) {
        // An unreadable texture is left empty, and copyRect skips it instead of failing the whole
        // save.
        if (!readTexture(i, &textures[i], &widths[i], &heights[i])) textures[i].clear();
    }
    // Copies a texture area to the picture, clipped on both sides. Texel positions are counted
    // from the unclipped corner, so clipping does not shift the content: with x1 -2 and u 0, the
    // pixel at x 0 reads texel 2.
    auto copyRect = [&](int32_t texture, int32_t u, int32_t v, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (texture < 0 || texture >= mTextureCount || textures[texture].empty()) return;
        x2 = std::min(x2, width);
        y2 = std::min(y2, height);
        for (int32_t y = std::max(y1, 0); y < y2; ++y) {
            const int32_t ty = v + (y - y1);
            if (ty < 0 || ty >= heights[texture]) continue;
            for (int32_t x = std::max(x1, 0); x < x2; ++x) {
                const int32_t tx = u + (x - x1);
                if (tx < 0 || tx >= widths[texture]) continue;
                pixels[static_cast<std::size_t>(y) * width + x] =
                    textures[texture][static_cast<std::size_t>(ty) * widths[texture] + tx];
            }
        }
    };
    if (mTileCount == 0) {
        // Without tiles the picture lies at the top left of texture 0. The texture may be larger
        // or smaller than the picture, so the smaller size limits the copy.
        copyRect(0, 0, 0, 0, 0, std::min(width, widths.empty() ? 0 : widths[0]),
                 std::min(height, heights.empty() ? 0 : heights[0]));
    } else {
        for (int32_t i = 0; i < mTileCount; ++i) {
            const KPictureTile& t = mTiles[i];
            copyRect(t.texture, static_cast<int32_t>(t.u), static_cast<int32_t>(t.v), static_cast<int32_t>(t.x1),
                     static_cast<int32_t>(t.y1), static_cast<int32_t>(t.x2), static_cast<int32_t>(t.y2));
        }
    }
    KImage image;
    image.setPixels(width, height, true, pixels);
    return KImageFile::save(&image, imageFormat, path, logPrefix(), "savePicture");
}

void KGraphicCommon::drawPoint(float x, float y, float red, float green, float blue, float alpha)
{
    const float points[2] = {x, y};
    drawUntextured(UntexturedShape::Points, points, 1, red, green, blue, alpha);
}

void KGraphicCommon::drawLineSegment(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                     float alpha)
{
    const float points[4] = {x1, y1, x2, y2};
    drawUntextured(UntexturedShape::Lines, points, 2, red, green, blue, alpha);
}

void KGraphicCommon::fillRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                   float alpha)
{
    // A strip needs the corners in zigzag order: top left, top right, bottom left, bottom right.
    // Its two triangles then share the diagonal and fill the rectangle.
    const float points[8] = {x1, y1, x2, y1, x1, y2, x2, y2};
    drawUntextured(UntexturedShape::TriangleStrip, points, 4, red, green, blue, alpha);
}

void KGraphicCommon::fillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float red,
                              float green, float blue, float alpha)
{
    // Corners in drawing order run round the quad; the strip takes them as 1, 2, 4, 3.
    const float points[8] = {x1, y1, x2, y2, x4, y4, x3, y3};
    drawUntextured(UntexturedShape::TriangleStrip, points, 4, red, green, blue, alpha);
}

// Draws a tiled picture through an arbitrary mapping of four source points to four destination
// points. Each source triangle is clipped against each tile piece, and the resulting triangles are
// carried over to the destination, so one bound texture is enough for each draw.
void KGraphicCommon::drawMappedTiles(const float source[4][2], const float destination[4][2], int triangleCount)
{
    // The quad is split along the diagonal from corner 0 to corner 2. A triangleCount of 1 draws
    // just the first half, and values above 2 are treated as 2.
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    KPictureTile pieces[256];
    const int32_t pieceCount = coverPictureWithTiles(mTileCount, mTiles, static_cast<int32_t>(mWidth),
                                                     static_cast<int32_t>(mHeight), pieces, 256);
    for (int32_t p = 0; p < pieceCount; ++p) {
        const KPictureTile& piece = pieces[p];
        // Pieces one pixel wide or high, or smaller, are skipped.
        if (piece.x2 - piece.x1 <= 1 || piece.y2 - piece.y1 <= 1) continue;
        if (!canDrawMappedPiece(piece)) continue;
        for (int t = 0; t < triangleCount && t < 2; ++t) {
            const int* triangle = triangles[t];
            const float* p0 = source[triangle[0]];
            const float* p1 = source[triangle[1]];
            const float* p2 = source[triangle[2]];
            const float determinant = triangleDeterminant(p0, p1, p2);
            // A source triangle without area maps nowhere: it is skipped instead of dividing by zero.
            if (determinant == 0.0f) continue;
            // Six floats make one triangle of three x, y points. Cutting a triangle with a
            // rectangle leaves at most seven corners, which a fan covers with five triangles, so
            // 16 leave room to spare.
            float clipped[16 * 6];
            const int32_t count = clipTexturedPolygon(p0[0], p0[1], p1[0], p1[1], p2[0], p2[1], piece.x1, piece.y1,
                                                      piece.x2, piece.y2, clipped);
            bindMappedTexture(piece.texture);
            for (int32_t c = 0; c < count; ++c) {
                KMappedCorner corners[3];
                for (int corner = 0; corner < 3; ++corner) {
                    const float* point = &clipped[c * 6 + corner * 2];
                    KMappedCorner& out = corners[corner];
                    // Clipped points use the mapping of the whole source triangle, not one of
                    // their own, so neighbouring pieces meet without a gap along the cut.
                    mapPointBetweenTriangles(1.0f / determinant, p0, p1, p2, point, destination[triangle[0]],
                                             destination[triangle[1]], destination[triangle[2]], &out.x, &out.y);
                    // Turns a picture position into a texel of the piece's texture: with the piece
                    // starting at x 64 and u 2, a point at 70 gives texel 8.
                    out.u = point[0] - piece.x1 + piece.u;
                    out.v = point[1] - piece.y1 + piece.v;
                }
                drawMappedTriangle(corners);
            }
        }
    }
}

void KGraphicCommon::drawRegion(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool flipX, bool flipY)
{
    // Integer positions are cut to 16 bits with their sign, so 40000 arrives as -25536. Callers
    // with larger or fractional positions need the At variants.
    drawRegionAt(x1, y1, x2, y2, static_cast<float>(static_cast<int16_t>(x)),
                 static_cast<float>(static_cast<int16_t>(y)), flipX, flipY);
}

void KGraphicCommon::drawRegionTransformed(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                           float scale, bool flipX, bool flipY, float pivotX, float pivotY)
{
    // Tiled pictures go piece by piece, others as one quad. The 1.0f and the closing false of the
    // untiled call stand for full alpha and no blending.
    if (mTileCount) {
        drawTilesTransformed(x1, y1, x2, y2, static_cast<float>(static_cast<int16_t>(x)),
                             static_cast<float>(static_cast<int16_t>(y)), angle, scale, flipX, flipY, pivotX, pivotY);
        return;
    }
    drawTransformedUntiled(x1, y1, x2, y2, static_cast<float>(static_cast<int16_t>(x)),
                           static_cast<float>(static_cast<int16_t>(y)), angle, scale, 1.0f, flipX, flipY, pivotX,
                           pivotY, false);
}

void KGraphicCommon::drawRegionBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool flipX,
                                       bool flipY)
{
    drawRegionBlendedAt(x1, y1, x2, y2, static_cast<float>(static_cast<int16_t>(x)),
                        static_cast<float>(static_cast<int16_t>(y)), flipX, flipY);
}

void KGraphicCommon::drawRegionTransformedBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y,
                                                  float angle, float scale, float alpha, bool flipX, bool flipY,
                                                  float pivotX, float pivotY)
{
    drawRegionTransformedBlendedAt(x1, y1, x2, y2, static_cast<float>(static_cast<int16_t>(x)),
                                   static_cast<float>(static_cast<int16_t>(y)), angle, scale, alpha, flipX, flipY,
                                   pivotX, pivotY);
}

void KGraphicCommon::drawRegionAt(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY)
{
    if (mTileCount) {
        // Angle 0, scale 1 and pivot 0 turn the transforming tile path into a plain copy, so tiled
        // pictures need no separate code for it.
        drawTilesTransformed(x1, y1, x2, y2, x, y, 0.0f, 1.0f, flipX, flipY, 0.0f, 0.0f);
        return;
    }
    drawQuadUntiled(x1, y1, x2, y2, x, y, flipX, flipY, false);
}

void KGraphicCommon::drawRegionTransformedAt(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                             float scale, bool flipX, bool flipY, float pivotX, float pivotY)
{
    // A scale of zero or less draws nothing, for tiled and untiled pictures alike.
    if (scale <= 0.0f) return;
    if (mTileCount) {
        drawTilesTransformed(x1, y1, x2, y2, x, y, angle, scale, flipX, flipY, pivotX, pivotY);
        return;
    }
    drawTransformedUntiled(x1, y1, x2, y2, x, y, angle, scale, 1.0f, flipX, flipY, pivotX, pivotY, false);
}

void KGraphicCommon::drawRegionBlendedAt(float x1, float y1, float x2, float y2, float x, float y, bool flipX,
                                         bool flipY)
{
    if (mTileCount) {
        // The same plain copy as in drawRegionAt, with alpha 1 because this call takes none.
        drawTilesTransformedBlended(x1, y1, x2, y2, x, y, 0.0f, 1.0f, 1.0f, flipX, flipY, 0.0f, 0.0f);
        return;
    }
    drawQuadUntiled(x1, y1, x2, y2, x, y, flipX, flipY, true);
}

void KGraphicCommon::drawRegionTransformedBlendedAt(float x1, float y1, float x2, float y2, float x, float y,
                                                    float angle, float scale, float alpha, bool flipX, bool flipY,
                                                    float pivotX, float pivotY)
{
    // Fully transparent or vanishing regions return before any drawing state is touched.
    if (scale <= 0.0f || alpha <= 0.0f) return;
    if (mTileCount) {
        drawTilesTransformedBlended(x1, y1, x2, y2, x, y, angle, scale, alpha, flipX, flipY, pivotX, pivotY);
        return;
    }
    drawTransformedUntiled(x1, y1, x2, y2, x, y, angle, scale, alpha, flipX, flipY, pivotX, pivotY, true);
}

void KGraphicCommon::drawTilesTransformedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                             float scale, bool flipX, bool flipY, float pivotX, float pivotY)
{
    // Positions are cut to 16 bits exactly as in drawRegion; the rest is left to the float
    // version.
    drawTilesTransformed(x1, y1, x2, y2, static_cast<float>(static_cast<int16_t>(x)),
                         static_cast<float>(static_cast<int16_t>(y)), angle, scale, flipX, flipY, pivotX, pivotY);
}

void KGraphicCommon::drawTilesTransformedBlendedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y,
                                                    float angle, float scale, float alpha, bool flipX, bool flipY,
                                                    float pivotX, float pivotY)
{
    drawTilesTransformedBlended(x1, y1, x2, y2, static_cast<float>(static_cast<int16_t>(x)),
                                static_cast<float>(static_cast<int16_t>(y)), angle, scale, alpha, flipX, flipY, pivotX,
                                pivotY);
}

namespace {

// Walks the region's pieces; each is placed at its offset in the region, mirrored by the flips, relative
// to the pivot (ox, oy) of the transform.
template <class Draw>
void walkRegion(int32_t tileCount, const KPictureTile* tiles, float x1, float y1, float x2, float y2, float ox,
                float oy, bool flipX, bool flipY, Draw draw)
{
    // A region starting left of or above the picture is clamped; the pieces keep their places.
    const float shiftX = x1 < 0 ? -x1 : 0.0f;
    const float shiftY = y1 < 0 ? -y1 : 0.0f;
    const float regionWidth = x2 - x1;
    const float regionHeight = y2 - y1;
    walkTilesOverRegion(tileCount, tiles, x1 + shiftX, y1 + shiftY, x2, y2, [&](const KPictureTile& piece) {
        // Offsets are measured from the unclamped x1 and y1. For a region from -10 to 50, the
        // piece at picture x 0 gets left 10, so the empty strip outside the picture keeps its
        // width.
        float left = piece.x1 - x1;
        float top = piece.y1 - y1;
        const float w = piece.x2 - piece.x1;
        const float h = piece.y2 - piece.y1;
        // Mirroring must move the pieces as well as their texels. In a region 100 wide, a piece at
        // 0 with width 64 moves to 36 and its neighbour at 64 with width 36 moves to 0;
        // drawTilePiece receives the flips for the content.
        if (flipX) left = regionWidth - left - w;
        if (flipY) top = regionHeight - top - h;
        // Positions are relative to the pivot with y pointing up. For a 100x60 region and pivot 0,
        // the top left corner is at -50, 30, and the callers subtract the height to reach the
        // bottom edge.
        return draw(piece, -ox + left, oy - top, w, h);
    });
}

}  // namespace

void KGraphicCommon::drawTilesTransformed(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                          float scale, bool flipX, bool flipY, float pivotX, float pivotY)
{
    if (!mTileCount || scale <= 0.0f) return;
    // The pivot is given as an offset from the region's centre, while ox and oy count from its top
    // left corner.
    const float ox = (x2 - x1) / 2 + pivotX;
    const float oy = (y2 - y1) / 2 + pivotY;
    // When beginTiles refuses, endTiles must not run. The checks above come first for the same
    // reason: past this point there is no early return.
    if (!beginTiles(x, y, angle, scale, 1.0f, ox, oy, false)) return;
    walkRegion(mTileCount, mTiles, x1, y1, x2, y2, ox, oy, flipX, flipY,
               [&](const KPictureTile& piece, float left, float top, float w, float h) {
                   drawTilePiece(piece, left, top, left + w, top - h, flipX, flipY, false, 1.0f);
                   return true;
               });
    endTiles();
}

void KGraphicCommon::drawTilesTransformedBlended(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                                 float scale, float alpha, bool flipX, bool flipY, float pivotX,
                                                 float pivotY)
{
    // Takes the same path as drawTilesTransformed, with the blended flag set and alpha given both
    // to beginTiles and to each piece.
    if (!mTileCount || scale <= 0.0f || alpha <= 0.0f) return;
    const float ox = (x2 - x1) / 2 + pivotX;
    const float oy = (y2 - y1) / 2 + pivotY;
    if (!beginTiles(x, y, angle, scale, alpha, ox, oy, true)) return;
    walkRegion(mTileCount, mTiles, x1, y1, x2, y2, ox, oy, flipX, flipY,
               [&](const KPictureTile& piece, float left, float top, float w, float h) {
                   drawTilePiece(piece, left, top, left + w, top - h, flipX, flipY, true, alpha);
                   return true;
               });
    // Closes what beginTiles opened, even when the region touched no tile and nothing was drawn.
    endTiles();
}
