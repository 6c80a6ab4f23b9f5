// The map's drawing surfaces: the fog layer and the fog drawn through it; the background with its
// ripple mesh and render targets; the sun rays.

#include "engine/KGraphic.h"
#include "framework/widgets/Color.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "game/items/ILevelBoard.h"
#include "game/map/MapTargetSpares.h"
#include "game/map/PassMap.h"
#include "ui/DistortionMesh.h"
#include "ui/XmlEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Sexy {

namespace {

const Color kOpaqueWhite(255, 255, 255, 255);
constexpr int32_t kSoftEdgeAlpha = 48;
constexpr float kBorderStampDx = 22.0f;  // a cell's width
constexpr float kBorderStampDy = 14.0f;  // two rows
constexpr int32_t kMainTargetSize = MapTargetSpares::kMainTargetSize;
constexpr int32_t kAlphaTargetSize = MapTargetSpares::kAlphaTargetSize;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kSlowWaves = 0.00156f;
constexpr float kWaves = 0.00312f;

// The stamp's alpha that takes the layer at a cell from the shade it holds down to the new one. The
// erasing stamps multiply the layer's alpha by (1 - stamp alpha), so a cell stamped before needs only
// the ratio of the two shades; a first stamp (held 255) gives 255 - shade.
uint32_t StampAlpha(int32_t shade, int32_t held)
{
    if (held <= 0) return 255u;
    const int32_t kept = (shade * 255 + held / 2) / held;
    return static_cast<uint32_t>(255 - std::min(kept, 255));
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
    for (MapCell* cell : cells) {
        cell->fogStamped = false;
        cell->fogLayerShade = 255;
    }
    RedrawFog();
}

void PassMap::AddFogStamp(float x, float y, uint32_t color)
{
    const float halfWidth = unfogImage ? static_cast<float>(unfogImage->GetWidth()) / 2.0f : 0.0f;
    const float halfHeight = unfogImage ? static_cast<float>(unfogImage->GetHeight()) / 2.0f : 0.0f;
    const float hw = halfWidth * fogTransform.GetScaleX();
    const float hh = halfHeight * fogTransform.GetScaleY();
    const SexyTriVertex topLeft = SexyTriVertex{x - hw, y - hh, 0.0f, 0.0f, color};
    const SexyTriVertex topRight = SexyTriVertex{x + hw, y - hh, 1.0f, 0.0f, color};
    const SexyTriVertex bottomRight = SexyTriVertex{x + hw, y + hh, 1.0f, 1.0f, color};
    const SexyTriVertex bottomLeft = SexyTriVertex{x - hw, y + hh, 0.0f, 1.0f, color};
    for (const SexyTriVertex& vertex : {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft})
        fogVertices.push_back(vertex);
    if (fogVertices.size() >= fogRunStamps * 6) DrawFogStamps();
}

void PassMap::DrawFogStamps()
{
    if (fogVertices.empty()) return;
    const auto* triangles = reinterpret_cast<const SexyTriVertex(*)[3]>(fogVertices.data());
    fogGraphics->DrawTrianglesTex(unfogImage, triangles, static_cast<int32_t>(fogVertices.size() / 3));
    fogVertices.clear();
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
            // Fog left at a cell keeps the layer alive, however thin it is.
            if (shade != 0) fogCleared = false;
            // A cell is stamped when it first clears far enough, again whenever its fog thins below
            // what the layer holds, and always while it is fully clear.
            const int32_t held = cell->fogStamped ? cell->fogLayerShade : 255;
            if (shade > 249 || (cell->fogStamped && shade != 0 && shade >= held)) continue;
            const uint32_t color = (StampAlpha(shade, held) << 24) | 0x00FFFFFFu;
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
            cell->fogLayerShade = shade;
        }
    }
    DrawFogStamps();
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

// ---- background and surfaces ----

void PassMap::LoadBackground()
{
    underlevel = GetSetting("level_type") == "underlevel";
    const std::string id = GetSetting("bgimage_id");
    backgroundImage = LookUpImage(id);
    backgroundMesh.reset();
    if (backgroundImage) {
        // Integer divisions: a picture under 400 x 200 asks for fewer than the two columns and rows the
        // mesh keeps at least, and then has no inner vertex to move.
        const uint32_t meshColumns = static_cast<uint32_t>(backgroundImage->GetWidth() / 200);
        const uint32_t meshRows = static_cast<uint32_t>(backgroundImage->GetHeight() / 100);
        backgroundMesh.reset(new DistortionMesh(meshColumns, meshRows));
        backgroundMesh->SetImage(backgroundImage);
    }
    backgroundAlphaImage = LookUpImage(id + "_ALPHA");
}

void PassMap::PrepareSurfacesAhead(const AvHashDict<std::string, std::string>& locationSettings)
{
    // The pictures LoadFogImages will pick.
    std::string fogId = "IMG_I_GLOBAL_FOG";
    locationSettings.TryGet("fog_image_id", &fogId);
    SexyImage* fog = LookUpImage(fogId);
    for (SexyImage* picture : {fog, LookUpImage("IMG_I_UNFOG")})
        if (picture) picture->GetPicture();
    // The background targets need none: they take the storage of the location left (ReleaseRenderTargets).
    if (fog) PrepareRenderTargetStorage(fog->GetWidth(), fog->GetHeight(), true);
    // The background picture, decoded with the level and uploaded by the location's first frame, has its
    // texture storage made now, off the drawing thread (the storage made for it during the open was given
    // back at the open's end).
    if (SexyImage* background = LocationBackground(locationSettings))
        if (KGraphic* picture = background->PeekPicture()) picture->prepareUploadSoon();
}

void PassMap::AskFogLayerStorage() const
{
    if (globalFogImage && !fogCleared && fogWidth > 0 && fogHeight > 0)
        PrepareRenderTargetStorage(fogWidth, fogHeight, true);
}

void PassMap::ReleaseRenderTargets()
{
    ReleaseTarget(&mainTarget, &mainTargetGraphics);
    ReleaseTarget(&alphaTarget, &alphaTargetGraphics);
}

void PassMap::RestoreRenderTargets()
{
    if (surfacesReady && (!mainTarget.IsValid() || !alphaTarget.IsValid())) CreateRenderTargets();
}

void PassMap::CreateRenderTargets()
{
    // Targets made ahead while the level loaded are taken as they are: made the same way as a new one.
    ReleaseTarget(&mainTarget, &mainTargetGraphics);
    MapTargetSpares::TakeOrMake(kMainTargetSize, &mainTarget, &mainTargetGraphics);
    mainTargetGraphics->ClearRect(0, 0, kMainTargetSize, kMainTargetSize);
    EndCurrentRenderTarget();
    // The alpha target is cleared to transparent black when first drawn into.
    ReleaseTarget(&alphaTarget, &alphaTargetGraphics);
    MapTargetSpares::TakeOrMake(kAlphaTargetSize, &alphaTarget, &alphaTargetGraphics);
}

void PassMap::SetupSunRays(const std::string& name)
{
    sunRaysName = name;
    for (int32_t i = 1; i <= 2; ++i) {
        char animation[256];
        if (name.empty())
            std::snprintf(animation, sizeof(animation), "sun_ray%d", i);
        else
            std::snprintf(animation, sizeof(animation), "%s%d", name.c_str(), i);
        XmlEffect* ray = sunRays[i - 1].get();
        ray->Load(animation);
        ray->SetPos(512.0f, 384.0f);
        ray->Start();
    }
}

void PassMap::UpdateBackgroundWaves(int32_t dt)
{
    const bool slowWaves = board && board->GetEpisodeIndex() == 2 && board->GetLevelIndex() != 6;
    const float k = slowWaves ? kSlowWaves : kWaves;
    const float half = kPi / k;
    const float period = kTwoPi / k;
    wavePhase += static_cast<float>(dt);
    // One remainder first, so that a step of any size takes no more than one turn of the loops below.
    if (std::fabs(wavePhase) > half) wavePhase = std::fmod(wavePhase, period);
    while (wavePhase < -half) wavePhase += period;
    while (wavePhase > half) wavePhase -= period;
    if (!backgroundMesh) return;
    const float a = k * wavePhase;
    const uint32_t meshRows = backgroundMesh->GetRows();
    const uint32_t meshColumns = backgroundMesh->GetColumns();
    for (uint32_t i = 1; i + 1 < meshRows; ++i) {
        for (uint32_t j = 1; j + 1 < meshColumns; ++j) {
            const float s = static_cast<float>(j) + a + static_cast<float>(i);
            backgroundMesh->SetVertex(j, i, slowWaves ? 0.0f : std::sin(s), 2.0f * std::cos(s), 0);
        }
    }
}

void PassMap::RenderBackgroundTargets()
{
    if ((mainTarget.IsValid() && mainTarget->IsContentLost()) ||
        (alphaTarget.IsValid() && alphaTarget->IsContentLost()))
        CreateRenderTargets();
    if (!backgroundImage || !mainTargetGraphics || !alphaTargetGraphics) return;
    const TPoint<float> position = camera.IsValid() ? camera->GetPosition() : TPoint<float>();
    mainTargetGraphics->DrawImageF(backgroundImage, -position.x, -position.y);
    EndCurrentRenderTarget();
    if (!backgroundAlphaImage) return;
    alphaTargetGraphics->SetDrawMode(kDrawModeErase);
    alphaTargetGraphics->SetColorizeImages(true);
    alphaTargetGraphics->SetColor(kOpaqueWhite);
    alphaTargetGraphics->DrawImage(backgroundImage, 0, 0);
    alphaTargetGraphics->SetColorizeImages(false);
    alphaTargetGraphics->SetDrawMode(kDrawModeNormal);
    // The alpha picture scrolls at half the speed of the map.
    alphaTargetGraphics->DrawImageF(backgroundAlphaImage, -position.x / 2.0f, -position.y / 2.0f);
    EndCurrentRenderTarget();
}

void PassMap::DrawBackground(Transform& transform, const TPoint<float>& viewPosition, Graphics* graphics,
                             bool useTargets)
{
    if (!backgroundImage) return;
    if (useTargets && backgroundAlphaImage) {
        const bool effects = board && board->AreEffectsEnabled();
        if (effects && backgroundMesh) backgroundMesh->Draw(*graphics, -viewPosition.x, -viewPosition.y, false);
        RenderBackgroundTargets();
        if (!mainTarget.IsValid()) return;
        if (effects)
            graphics->DrawImageMasked(mainTarget.get(), alphaTarget.get(), 0, 0);
        else
            graphics->DrawImage(mainTarget.get(), 0, 0);
        return;
    }
    const float x = transform.GetScaleX() * (static_cast<float>(backgroundImage->GetWidth()) / 2.0f - viewPosition.x);
    const float y = transform.GetScaleY() * (static_cast<float>(backgroundImage->GetHeight()) / 2.0f - viewPosition.y);
    graphics->DrawImageTransform(backgroundImage, transform, x, y);
}

}  // namespace Sexy
