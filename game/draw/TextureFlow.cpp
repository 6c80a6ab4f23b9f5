/*
 * Covers the screen with a grid of textured tiles and makes it drift by moving the translation,
 * not the vertices. BuildVertices must run once the image and tile size are set, and again when
 * the size changes, because GetShift reduces by the current size while the grid keeps the one it
 * was built with. Draw undoes its translation afterwards and leaves the draw mode at 1.
 */
#include "game/draw/TextureFlow.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"

#include <cmath>

namespace Sexy {

namespace {

SexyTriVertex Vertex(float x, float y, float u, float v, uint32_t color)
{
    SexyTriVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.u = u;
    vertex.v = v;
    vertex.color = color;
    return vertex;
}

// v reduced into [0, size).
float Reduce(float v, float size)
{
    if (!std::isfinite(v)) return 0.0f;
    float r = std::fmod(v, size);
    // fmod keeps the sign of v: -30 with a size of 256 becomes 226.
    if (r < 0.0f) r += size;
    // Adding size to a tiny negative remainder can round to size itself, which counts as 0.
    return r < size ? r : 0.0f;
}

}  // namespace

void TextureFlow::BuildVertices()
{
    mVertices.clear();
    if (!HasTile() || !std::isfinite(mTileWidth) || !std::isfinite(mTileHeight)) return;
    IWidgetsHost* host = GetWidgetsHost();
    const float w = mTileWidth, h = mTileHeight;
    // On a screen 800 wide with tiles of 256 the last column runs from 1024 to 1280, so a shift of
    // almost 256 still leaves the right edge covered.
    const float xEnd = float(host->GetAppWidth()) + w - 1.0f;
    const float yEnd = float(host->GetAppHeight()) + h - 1.0f;
    for (float y = -h; y <= yEnd; y += h) {
        for (float x = -w; x <= xEnd; x += w) {
            mVertices.push_back(Vertex(x, y, 0, 0, kTopColor));
            mVertices.push_back(Vertex(x + w, y, 1, 0, kTopColor));
            mVertices.push_back(Vertex(x + w, y + h, 1, 1, kCornerColor));
            mVertices.push_back(Vertex(x, y, 0, 0, kTopColor));
            mVertices.push_back(Vertex(x + w, y + h, 1, 1, kCornerColor));
            mVertices.push_back(Vertex(x, y + h, 0, 1, kTopColor));
        }
    }
}

void TextureFlow::GetShift(float x, float y, float& dx, float& dy) const
{
    dx = HasTile() ? Reduce(x - mOffset, mTileWidth) : 0.0f;
    dy = HasTile() ? Reduce(y, mTileHeight) : 0.0f;
}

void TextureFlow::Draw(Graphics* g, float x, float y)
{
    if (!HasTile() || mVertices.empty()) return;
    float dx, dy;
    GetShift(x, y, dx, dy);
    g->TranslateF(-dx, -dy);
    g->SetDrawMode(3);
    g->DrawTrianglesTex(mImage, reinterpret_cast<const SexyTriVertex(*)[3]>(mVertices.data()),
                        int32_t(mVertices.size() / 3));
    g->SetDrawMode(1);
    g->TranslateF(dx, dy);
}

}  // namespace Sexy
