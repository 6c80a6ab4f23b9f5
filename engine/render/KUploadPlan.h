#pragma once
// How a picture of a given size goes into textures: untiled (one texture, power-of-two sides, square
// when the device needs it or mipmaps are made) or tiled (the caller's tile list or one made by
// splitPictureIntoTiles, textures sized to hold their tiles, at least 64 texels a side).

#include <cstdint>

#include "engine/render/KPictureTiling.h"

struct KUploadPlan {
    int32_t tileCount = 0;  // 0: untiled
    KPictureTile tiles[K_MAX_TILES] = {};
    int32_t textureCount = 0;
    int32_t textureWidth[K_MAX_TILES] = {};
    int32_t textureHeight[K_MAX_TILES] = {};

    static KUploadPlan make(int32_t width, int32_t height, bool split, const KPictureTile* callerTiles,
                            bool nonSquareTextures, bool mipmapping);
    // Copies a caller's tile list up to its end record (x2 not greater than x1), at most 32 records.
    static int32_t copyTileList(const KPictureTile* tiles, KPictureTile* out);
};

// The smallest power of two at or above value (1 for values below 1).
int32_t nextPowerOfTwo(int32_t value);

// Texture size of a render target: powers of two at or above each side (a square of the larger one when
// the device has no non-square textures), at least 64.
void renderTargetTextureSize(int32_t width, int32_t height, bool nonSquareTextures, int32_t* outWidth,
                             int32_t* outHeight);
