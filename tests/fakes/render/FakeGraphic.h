/*
 * Takes the place of a real KGraphic: calls become text lines, and a little state is kept so that
 * later queries give consistent answers. Loading, creating and freeing change the width and height
 * that all the size queries return, and the setters for filtering, blend mode and colour remember
 * their last values. Drawing methods only log. Public fields let a test choose the outcome of
 * loads beforehand and inspect the results afterwards. Size and state queries leave no line in the
 * log, and neither do construction and destruction.
 */
#pragma once
// A recording KGraphic for tests. Loads succeed (unless `loadResult` is false) and give the picture the
// size set in `loadedWidth`/`loadedHeight`; arrays give their own size. Every call is logged in `log`
// (and in `sharedLog` when set). `liveCount()` counts fakes alive, to catch leaks and double deletes.

#include "engine/KGraphic.h"
#include "fakes/render/FakeCallLog.h"

#include <atomic>

namespace fakes {

// Only the count of live objects is atomic. The logs and the other fields have no lock, so a fake,
// and any log it shares, must not be used from two threads at once.
class FakeGraphic : public KGraphic {
public:
    FakeCallLog log;
    // Not owned, and it must stay alive for as long as calls are made on this fake.
    FakeCallLog* sharedLog = nullptr;

    // Consulted by the four loadPicture methods only; makePictureFromArray and makeRenderTarget
    // succeed regardless.
    bool loadResult = true;
    bool preparesAhead = false;  // prepareRenderTarget's answer
    // Set these before the load; changing them later does not resize a picture that is already
    // loaded.
    float loadedWidth = 16.0f, loadedHeight = 16.0f;
    // The current size, zero until a load or a make call succeeds and zero again after
    // freePicture.
    float width = 0.0f, height = 0.0f;
    bool filtering = false;
    int32_t blendMode = 1;
    // Red, green, blue and alpha as last given to setModulationColor; opaque white at first.
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Keeps the exact byte count, whereas the log prints numbers with six significant digits:
    // 1234567 appears there as 1.23457e+06.
    uint32_t lastDataSize = 0;
    // The caller's array itself, not a copy. It can be compared at any time, but read only while
    // the caller keeps the array alive.
    const uint32_t* lastPixels = nullptr;

    FakeGraphic() { ++liveCounter(); }
    ~FakeGraphic() override { --liveCounter(); }
    // Pictures are made and let go on loading threads too (a decode-ahead makes its pictures while the
    // one it replaces lets its own go), so the count is atomic.
    static std::atomic<int>& liveCounter()
    {
        // A static inside an inline member function is one object for the whole program, so every
        // source file that includes this header shares the count.
        static std::atomic<int> count{0};
        return count;
    }
    // A snapshot that covers all fakes in the process. Comparing it before and after an operation
    // shows what that operation left alive.
    static int liveCount() { return liveCounter().load(); }

    void setColorKey(bool enable, uint8_t c1, uint8_t c2, uint8_t c3) override
    {
        note("setColorKey", enable, c1, c2, c3);
    }
    void setOneBitAlpha(bool prefer) override { note("setOneBitAlpha", prefer); }
    void setMipmapping(bool enable) override { note("setMipmapping", enable); }
    bool loadPicture(const char* path, bool hq, bool alpha, bool split, int32_t mode,
                     const KPictureTile* tiles) override
    {
        // Logged before the outcome is decided, so failed loads appear as well. The path prints in
        // quotes, and tiles as "ptr" or "null".
        note("loadPicture", path, hq, alpha, split, mode, tiles);
        return loaded();
    }
    bool loadPictureFromPtr(const char* path, const unsigned char* data, uint32_t size, bool hq, bool alpha, bool split,
                            int32_t mode, const KPictureTile* tiles) override
    {
        note("loadPictureFromPtr", path, data, size, hq, alpha, split, mode, tiles);
        // Recorded even if the load is then made to fail. The data itself is never read, so any
        // bytes will do.
        lastDataSize = size;
        return loaded();
    }
    bool loadPictureWithMask(const char* path, const char* maskPath, bool hq, bool split, int32_t mode,
                             const KPictureTile* tiles) override
    {
        note("loadPictureWithMask", path, maskPath, hq, split, mode, tiles);
        return loaded();
    }
    bool loadPictureWithMaskFromPtr(const char* path, const unsigned char* data, uint32_t size, const char* maskPath,
                                    const unsigned char* maskData, uint32_t maskSize, bool hq, bool split, int32_t mode,
                                    const KPictureTile* tiles) override
    {
        // Both data pointers print as "ptr" or "null"; only the paths and the sizes tell one load
        // from another. The mask size goes to the log alone, not to lastDataSize.
        note("loadPictureWithMaskFromPtr", path, data, size, maskPath, maskData, maskSize, hq, split, mode, tiles);
        return loaded();
    }
    bool makePictureFromArray(const uint32_t* pixels, int32_t w, int32_t h, bool hq, bool alpha, bool split,
                              const KPictureTile* tiles) override
    {
        note("makePictureFromArray", pixels, w, h, hq, alpha, split, tiles);
        // Replaced by each call and left alone by freePicture, so it can still name the array of a
        // picture that has been freed.
        lastPixels = pixels;
        width = static_cast<float>(w);
        height = static_cast<float>(h);
        return true;
    }
    // Only logged: the pixels are not read again and the size stays the same.
    void refreshFromArray() override { note("refreshFromArray"); }
    void freePicture() override
    {
        note("freePicture");
        // Filtering, blend mode and colour survive, so a picture loaded again into the same fake
        // starts with the old settings.
        width = height = 0.0f;
    }
    bool makeRenderTarget(int32_t w, int32_t h, bool hq, bool alpha, bool depth) override
    {
        note("makeRenderTarget", w, h, hq, alpha, depth);
        // Takes the requested size exactly, with no rounding up: a 100 by 50 target reports 100 by
        // 50.
        width = static_cast<float>(w);
        height = static_cast<float>(h);
        return true;
    }
    bool prepareRenderTarget(int32_t w, int32_t h, bool hq, bool alpha) override
    {
        note("prepareRenderTarget", w, h, hq, alpha);
        // Gives the answer the test has chosen but leaves width and height alone; only
        // makeRenderTarget sets the size of a target.
        return preparesAhead;
    }
    void setUploadStorageAhead(bool on) override { note("setUploadStorageAhead", on); }
    void readyStorageAhead() override { note("readyStorageAhead"); }
    bool prepareDecodedUpload() override
    {
        note("prepareDecodedUpload");
        // Always declines, as prepareUploadSoon does, so callers see the answer for nothing
        // prepared.
        return false;
    }
    bool prepareUploadSoon() override
    {
        note("prepareUploadSoon");
        return false;
    }
    void requestTargetClear() override { note("requestTargetClear"); }
    void beginRenderToTarget() override { note("beginRenderToTarget"); }
    void endRenderToTarget() override { note("endRenderToTarget"); }
    // Fixed answer without a log line; a test cannot simulate a lost target through this class.
    bool isTargetContentLost() override { return false; }
    bool captureBackBuffer(KPixelCallback callback, bool split, const KPictureTile* tiles) override
    {
        // The callback is logged but never called, so no pixels reach the caller although the
        // method reports success.
        note("captureBackBuffer", callback, split, tiles);
        return true;
    }
    float getPictureWidth() override { return width; }
    float getPictureHeight() override { return height; }
    // Texture and picture size are the same here, so code that divides one by the other gets 1
    // once a size is set. Before that both are zero.
    float getTextureWidth() override { return width; }
    float getTextureHeight() override { return height; }
    void setFiltering(bool bilinear) override
    {
        note("setFiltering", bilinear);
        filtering = bilinear;
    }
    void setBlendMode(int32_t mode) override
    {
        note("setBlendMode", mode);
        blendMode = mode;
    }
    // Leaves blendMode untouched; the factors can be found only in the log.
    void setBlendFactors(int32_t s, int32_t d) override { note("setBlendFactors", s, d); }
    void setWrapMode(int32_t mode) override { note("setWrapMode", mode); }
    void setModulationColor(float r, float g, float b, float a) override
    {
        note("setModulationColor", r, g, b, a);
        // Stored as given, without clamping, so a test sees exactly the values it caused.
        color[0] = r;
        color[1] = g;
        color[2] = b;
        color[3] = a;
    }
    void drawPoint(float x, float y, float r, float g, float b, float a) override
    {
        note("drawPoint", x, y, r, g, b, a);
    }
    void drawLineSegment(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override
    {
        note("drawLineSegment", x1, y1, x2, y2, r, g, b, a);
    }
    void fillRectangle(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override
    {
        note("fillRectangle", x1, y1, x2, y2, r, g, b, a);
    }
    void fillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float r, float g,
                  float b, float a) override
    {
        note("fillQuad", x1, y1, x2, y2, x3, y3, x4, y4, r, g, b, a);
    }
    void drawRegion(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool fx, bool fy) override
    {
        // The target position is whole pixels in this method: a caller's 10.7 has already become
        // 10 when it is logged. drawRegionAt takes floats and would log 10.7.
        note("drawRegion", x1, y1, x2, y2, x, y, fx, fy);
    }
    void drawRegionTransformed(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle, float scale,
                               bool fx, bool fy, float px, float py) override
    {
        note("drawRegionTransformed", x1, y1, x2, y2, x, y, angle, scale, fx, fy, px, py);
    }
    void drawRegionBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y, bool fx, bool fy) override
    {
        note("drawRegionBlended", x1, y1, x2, y2, x, y, fx, fy);
    }
    void drawRegionTransformedBlended(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                      float scale, float alpha, bool fx, bool fy, float px, float py) override
    {
        // Alpha sits between scale and the flip flags, which moves the later values one place
        // along compared with drawRegionTransformed. Expected lines must allow for that.
        note("drawRegionTransformedBlended", x1, y1, x2, y2, x, y, angle, scale, alpha, fx, fy, px, py);
    }
    void drawMappedQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                        float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4, float dy4) override
    {
        // Source corners first, then target corners, each as x, y pairs.
        note("drawMappedQuad", sx1, sy1, sx2, sy2, sx3, sy3, sx4, sy4, dx1, dy1, dx2, dy2, dx3, dy3, dx4, dy4);
    }
    void drawStretchedRotated(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2, float dy2,
                              float alpha, float angle, bool fx, bool fy, float px, float py) override
    {
        // Here alpha comes before angle, unlike in the transformed and blended methods.
        note("drawStretchedRotated", x1, y1, x2, y2, dx1, dy1, dx2, dy2, alpha, angle, fx, fy, px, py);
    }
    void drawRegionAt(float x1, float y1, float x2, float y2, float x, float y, bool fx, bool fy) override
    {
        note("drawRegionAt", x1, y1, x2, y2, x, y, fx, fy);
    }
    void drawRegionTransformedAt(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                                 bool fx, bool fy, float px, float py) override
    {
        note("drawRegionTransformedAt", x1, y1, x2, y2, x, y, angle, scale, fx, fy, px, py);
    }
    void drawRegionBlendedAt(float x1, float y1, float x2, float y2, float x, float y, bool fx, bool fy) override
    {
        note("drawRegionBlendedAt", x1, y1, x2, y2, x, y, fx, fy);
    }
    void drawRegionTransformedBlendedAt(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                        float scale, float alpha, bool fx, bool fy, float px, float py) override
    {
        note("drawRegionTransformedBlendedAt", x1, y1, x2, y2, x, y, angle, scale, alpha, fx, fy, px, py);
    }
    void drawRegionWithMask(float x1, float y1, float x2, float y2, KGraphic* mask, float mx1, float my1, float mx2,
                            float my2, float dx1, float dy1, float dx2, float dy2, bool fx, bool fy) override
    {
        // The mask prints only as "ptr" or "null", so its identity cannot be checked from the
        // line.
        note("drawRegionWithMask", x1, y1, x2, y2, mask, mx1, my1, mx2, my2, dx1, dy1, dx2, dy2, fx, fy);
    }
    bool savePicture(const char* path, int32_t format) override
    {
        note("savePicture", path, format);
        // Reports success without writing a file.
        return true;
    }
    float getCoordWidth() override { return width; }
    float getCoordHeight() override { return height; }
    // Together these three answers describe a picture held in one texture, whatever tiles were
    // passed when it was loaded.
    bool isTiled() override { return false; }
    bool hasSeveralTiles() override { return false; }
    bool drawsAsOneTexture() override { return true; }
    void drawTilesTransformedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle, float scale,
                                 bool fx, bool fy, float px, float py) override
    {
        // Logged under its own name even though isTiled says false, so a test can tell that the
        // caller took the tile route.
        note("drawTilesTransformedInt", x1, y1, x2, y2, x, y, angle, scale, fx, fy, px, py);
    }
    void drawTilesTransformedBlendedInt(float x1, float y1, float x2, float y2, int32_t x, int32_t y, float angle,
                                        float scale, float alpha, bool fx, bool fy, float px, float py) override
    {
        note("drawTilesTransformedBlendedInt", x1, y1, x2, y2, x, y, angle, scale, alpha, fx, fy, px, py);
    }
    void drawTilesTransformed(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                              bool fx, bool fy, float px, float py) override
    {
        note("drawTilesTransformed", x1, y1, x2, y2, x, y, angle, scale, fx, fy, px, py);
    }
    void drawTilesTransformedBlended(float x1, float y1, float x2, float y2, float x, float y, float angle, float scale,
                                     float alpha, bool fx, bool fy, float px, float py) override
    {
        note("drawTilesTransformedBlended", x1, y1, x2, y2, x, y, angle, scale, alpha, fx, fy, px, py);
    }

private:
    // Common ending of the four loadPicture methods. On failure the earlier size is kept, so a
    // fake that held a 16 by 16 picture still reports 16 by 16 after a failed reload.
    bool loaded()
    {
        if (!loadResult) return false;
        width = loadedWidth;
        height = loadedHeight;
        return true;
    }
    // Each log builds its own copy of the line, so clearing one does not affect the other.
    template <class... Args>
    void note(const char* name, const Args&... args)
    {
        log.record(name, args...);
        if (sharedLog) sharedLog->record(name, args...);
    }
};

}  // namespace fakes
