// The map's drawing surfaces: the fog layer and the fog drawn through it.

#include "framework/widgets/Color.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "game/map/PassMap.h"

namespace Sexy {

namespace {

const Color kOpaqueWhite(255, 255, 255, 255);
constexpr int32_t kSoftEdgeAlpha = 48;
constexpr float kBorderStampDx = 22.0f;  // a cell's width
constexpr float kBorderStampDy = 14.0f;  // two rows

SexyTriVertex StampVertex(float x, float y, float u, float v, uint32_t color)
{
    SexyTriVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.u = u;
    vertex.v = v;
    vertex.color = color;
    return vertex;
}

}  // namespace

yasper::ptr<SexyImage> PassMap::NewTargetImage(int32_t width, int32_t height)
{
    yasper::ptr<SexyImage> image(new SexyImage());
    image->Create(width, height);
    return image;
}

void PassMap::ReleaseTarget(yasper::ptr<SexyImage>* image, std::unique_ptr<Graphics>* graphics)
{
    graphics->reset();
    if (image->IsValid() && GetCurrentRenderTarget() == image->get()) EndCurrentRenderTarget();
    *image = yasper::ptr<SexyImage>();
}

void PassMap::StartFogLayer()
{
    fogGraphics.reset(new Graphics(fogLayer.get(), true, true));
    fogGraphics->DrawImage(globalFogImage, 0, 0);
    EndCurrentRenderTarget();
}

void PassMap::CreateFogLayer()
{
    if (fogCleared) return;
    ReleaseTarget(&fogLayer, &fogGraphics);
    if (!globalFogImage) return;
    fogLayer = NewTargetImage(fogWidth, fogHeight);
    if (!surfacesReady) return;
    StartFogLayer();
    for (MapCell* cell : cells) cell->fogStamped = false;
    RedrawFog();
}

void PassMap::AddFogStamp(float x, float y, uint32_t color)
{
    const float halfWidth = unfogImage ? static_cast<float>(unfogImage->GetWidth()) / 2.0f : 0.0f;
    const float halfHeight = unfogImage ? static_cast<float>(unfogImage->GetHeight()) / 2.0f : 0.0f;
    const float hw = halfWidth * fogTransform.GetScaleX();
    const float hh = halfHeight * fogTransform.GetScaleY();
    const SexyTriVertex topLeft = StampVertex(x - hw, y - hh, 0.0f, 0.0f, color);
    const SexyTriVertex topRight = StampVertex(x + hw, y - hh, 1.0f, 0.0f, color);
    const SexyTriVertex bottomRight = StampVertex(x + hw, y + hh, 1.0f, 1.0f, color);
    const SexyTriVertex bottomLeft = StampVertex(x - hw, y + hh, 0.0f, 1.0f, color);
    for (const SexyTriVertex& vertex : {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft})
        fogVertices.push_back(vertex);
}

void PassMap::RedrawFog()
{
    if (!surfacesReady || fogCleared || !fogGraphics) return;
    fogGraphics->PushState();
    fogGraphics->SetColor(kOpaqueWhite);
    fogGraphics->SetColorizeImages(true);
    fogGraphics->SetDrawMode(kDrawModeErase);
    fogVertices.clear();
    fogCleared = true;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t col = 0; col < columns; ++col) {
            MapCell* cell = cells[static_cast<size_t>(row * columns + col)];
            const int32_t shade = cell->fogShade;
            if (shade > 249 || (cell->fogStamped && shade != 0)) {
                fogCleared = false;
                continue;
            }
            const uint32_t color = (static_cast<uint32_t>(255 - shade) << 24) | 0x00FFFFFFu;
            float x = cell->x * fogScaleX;
            const float y = cell->y * fogScaleY;
            AddFogStamp(x, y, color);
            // The grid's outer cells stamp once more beyond the edge, so no fog rim stays at the
            // picture's border.
            if (col == columns - 1) {
                x += kBorderStampDx * fogScaleX;
                AddFogStamp(x, y, color);
            } else if (col == 0) {
                x -= kBorderStampDx * fogScaleX;
                AddFogStamp(x, y, color);
            }
            if (row <= 1) AddFogStamp(x, y - kBorderStampDy * fogScaleY, color);
            if (row >= rows - 2) AddFogStamp(x, y + kBorderStampDy * fogScaleY, color);
            cell->fogStamped = true;
        }
    }
    if (!fogVertices.empty()) {
        const auto* triangles = reinterpret_cast<const SexyTriVertex(*)[3]>(fogVertices.data());
        fogGraphics->DrawTrianglesTex(unfogImage, triangles, static_cast<int32_t>(fogVertices.size() / 3));
    }
    fogVertices.clear();
    fogGraphics->PopState();
    EndCurrentRenderTarget();
}

void PassMap::DrawFog(Graphics* graphics)
{
    if (!surfacesReady || fogCleared) return;
    if ((fogLayer.IsValid() && fogLayer->IsContentLost()) || !fogGraphics) {
        CreateFogLayer();
        if (fogCleared) return;
    }
    if (!fogLayer.IsValid()) return;
    graphics->PushState();
    if (camera.IsValid()) {
        viewPos = camera->GetPosition();
        viewZoom = camera->GetZoom();
    }
    const float sx = viewZoom / fogScaleX;
    const float sy = viewZoom / fogScaleY;
    const float x = -viewPos.x * viewZoom;
    const float y = -viewPos.y * viewZoom;
    const float width = static_cast<float>(fogWidth) * sx;
    const float height = static_cast<float>(fogHeight) * sy;
    graphics->SetColor(kOpaqueWhite);
    graphics->SetColorizeImages(true);
    graphics->DrawImageMaskedF(globalFogImage, fogLayer.get(), x, y, width, height);
    // Three faint copies a few pixels aside soften the edges of the holes.
    graphics->SetAlpha(kSoftEdgeAlpha);
    graphics->DrawImageMaskedF(globalFogImage, fogLayer.get(), x + 4.0f, y, width, height);
    graphics->DrawImageMaskedF(globalFogImage, fogLayer.get(), x + 4.0f, y + 4.0f, width, height);
    graphics->DrawImageMaskedF(globalFogImage, fogLayer.get(), x, y + 4.0f, width, height);
    graphics->PopState();
}

}  // namespace Sexy
