/*
 * Works out how many textures a picture needs and how large they must be. make first settles the
 * tile list, from the caller or from the splitter; with no tiles it plans one texture for the
 * whole picture, otherwise it sizes each texture by the furthest edge its tiles reach.
 */
#include "engine/render/KUploadPlan.h"

#include <algorithm>

int32_t nextPowerOfTwo(int32_t value)
{
    // 100 gives 128 and 0 gives 1. Doubling stops at 2^30, because the next shift would overflow,
    // so larger values also get 2^30.
    int32_t result = 1;
    while (result < value && result < (1 << 30)) result <<= 1;
    return result;
}

void renderTargetTextureSize(int32_t width, int32_t height, bool nonSquareTextures, int32_t* outWidth,
                             int32_t* outHeight)
{
    if (nonSquareTextures) {
        *outWidth = std::max(nextPowerOfTwo(width), 64);
        *outHeight = std::max(nextPowerOfTwo(height), 64);
    } else {
        *outWidth = *outHeight = nextPowerOfTwo(std::max({width, height, 64}));
    }
}

int32_t KUploadPlan::copyTileList(const KPictureTile* tiles, KPictureTile* out)
{
    int32_t count = 0;
    // The bound is tested before the record is read, so a full list needs no end record.
    while (count < K_MAX_TILES && tiles[count].x2 > tiles[count].x1) {
        out[count] = tiles[count];
        ++count;
    }
    return count;
}

KUploadPlan KUploadPlan::make(int32_t width, int32_t height, bool split, const KPictureTile* callerTiles,
                              bool nonSquareTextures, bool mipmapping)
{
    KUploadPlan plan;
    if (split) {
        if (callerTiles) {
            plan.tileCount = copyTileList(callerTiles, plan.tiles);
        } else {
            plan.tileCount = splitPictureIntoTiles(width, height, plan.tiles);
            // An 800x600 picture that came out as one tile is treated as untiled; a 1200x600 one
            // keeps its tile.
            if (plan.tileCount <= 1 && width <= 1024 && height <= 768) plan.tileCount = 0;
        }
    }
    if (plan.tileCount == 0) {
        plan.textureCount = 1;
        // A 300x200 picture becomes 512x512 here, and 512x256 in the other branch.
        if (!nonSquareTextures || mipmapping) {
            plan.textureWidth[0] = plan.textureHeight[0] = nextPowerOfTwo(std::max(width, height));
        } else {
            plan.textureWidth[0] = nextPowerOfTwo(width);
            plan.textureHeight[0] = nextPowerOfTwo(height);
        }
        return plan;
    }
    int32_t needWidth[K_MAX_TILES] = {};
    int32_t needHeight[K_MAX_TILES] = {};
    for (int32_t i = 0; i < plan.tileCount; ++i) {
        const KPictureTile& t = plan.tiles[i];
        // Clamping keeps a caller's texture number inside the need and size arrays.
        const int32_t texture = std::clamp(t.texture, 0, K_MAX_TILES - 1);
        plan.tiles[i].texture = texture;
        plan.textureCount = std::max(plan.textureCount, texture + 1);
        // A tile 200 wide placed at u 100 needs 300 texels, which later rounds up to 512.
        needWidth[texture] = std::max(needWidth[texture], static_cast<int32_t>(t.x2 - t.x1 + t.u));
        needHeight[texture] = std::max(needHeight[texture], static_cast<int32_t>(t.y2 - t.y1 + t.v));
    }
    for (int32_t i = 0; i < plan.textureCount; ++i) {
        if (nonSquareTextures) {
            plan.textureWidth[i] = std::max(nextPowerOfTwo(needWidth[i]), 64);
            plan.textureHeight[i] = std::max(nextPowerOfTwo(needHeight[i]), 64);
        } else {
            plan.textureWidth[i] = plan.textureHeight[i] =
                std::max(nextPowerOfTwo(std::max(needWidth[i], needHeight[i])), 64);
        }
    }
    return plan;
}
