#pragma once
// A tiled texture over the whole screen that drifts sideways (the level's cloud shadows). The tiles are
// built once as textured triangles covering the screen with a margin of one tile on every side; a draw
// only shifts the translation by the scroll offset reduced into one tile, which shows the same picture
// because the grid repeats every tile.

#include "framework/widgets/SexyTriVertex.h"

#include <vector>

namespace Sexy {

class Graphics;
class SexyImage;

class TextureFlow {
public:
    static constexpr uint32_t kTopColor = 0xC0FFFFFFu;
    static constexpr uint32_t kCornerColor = 0x00FFFFFFu;

    TextureFlow() = default;
    virtual ~TextureFlow() = default;

    // Rebuilds the triangles for the tile size and the application's screen size; nothing without an
    // image or with an empty tile.
    void BuildVertices();
    // Draws the texture for the view position (x, y), darkening what lies under it. Nothing without an
    // image or with an empty tile.
    void Draw(Graphics* g, float x, float y);
    // The translation a draw for view position (x, y) uses: the offset reduced into one tile.
    void GetShift(float x, float y, float& dx, float& dy) const;

    void SetImage(SexyImage* image) { mImage = image; }
    SexyImage* GetImage() const { return mImage; }
    void SetTileSize(float width, float height)
    {
        mTileWidth = width;
        mTileHeight = height;
    }
    void SetSpeed(float speed) { mSpeed = speed; }
    float GetSpeed() const { return mSpeed; }
    void SetOffset(float offset) { mOffset = offset; }
    float GetOffset() const { return mOffset; }
    // Advances the offset by speed x dt / 1000.
    void Advance(int dt) { mOffset += mSpeed * float(dt) * 0.001f; }
    const std::vector<SexyTriVertex>& GetVertices() const { return mVertices; }

private:
    bool HasTile() const { return mImage != nullptr && mTileWidth > 0.0f && mTileHeight > 0.0f; }

    std::vector<SexyTriVertex> mVertices;
    float mTileWidth = 0.0f;
    float mTileHeight = 0.0f;
    float mOffset = 0.0f;
    float mSpeed = 50.0f;
    SexyImage* mImage = nullptr;
};

}  // namespace Sexy
