#include "ui/NImage.h"

#include <algorithm>
#include <cmath>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "ui/DistortionMesh.h"
#include "ui/XmlStyle.h"
#include "ui/XmlValues.h"

namespace Sexy {

namespace {

// The ripple's phase runs over one period of its sine, kept near zero so the float keeps its precision.
constexpr float kWaveScale = 320.51282f;
constexpr float kWaveHalfPeriod = 1006.9207f;
constexpr float kWavePeriod = 6.2831855f * kWaveScale;
constexpr float kWaveSpeed = 0.00312f;

// The mesh of a rippling picture: one column per 50 pixels of width and one row per 25 of height.
constexpr int32_t kWaveCellWidth = 50;
constexpr int32_t kWaveCellHeight = 25;

// Where a cel of the given size starts inside a span: left (top), centred or right (bottom).
int32_t Align(int32_t alignment, int32_t span, int32_t celSize)
{
    if (alignment < 0) return 0;
    if (alignment == 0) return (span - celSize) / 2;
    return span - celSize;
}

}  // namespace

NImage::NImage(const yasper::ptr<XmlControl>& description, IDialog* parent) : NControl(description, parent)
{
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NImage::NImage(const std::string& id, const yasper::ptr<XmlStyle>& style)
{
    ApplyStyle(id, *style);
}

NImage::~NImage() = default;

void NImage::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    mHitTestable = false;
    mName = id;
    animTime = 0;
    const yasper::ptr<XmlAttribute> mirrorFlag = style.GetAttribute("mirror");
    mirror = mirrorFlag && mirrorFlag->GetBool();
    const yasper::ptr<XmlAttribute> animatedFlag = style.GetAttribute("animated");
    animated = animatedFlag && animatedFlag->GetBool();
    const yasper::ptr<XmlAttribute> horizontal = style.GetAttribute("halign");
    halign = horizontal ? horizontal->GetInt() : 0;
    const yasper::ptr<XmlAttribute> vertical = style.GetAttribute("valign");
    valign = vertical ? vertical->GetInt() : 0;
    if (const yasper::ptr<XmlAttribute> clip = style.GetAttribute("clip")) mClips = clip->GetBool();
    const yasper::ptr<XmlAttribute> hidden = style.GetAttribute("hidden");
    SetShowable(!(hidden && hidden->GetBool()));

    const std::string picture = style.GetImage("image");
    if (!picture.empty()) {
        std::string imageId;
        SplitImageWithCel(picture, imageId, cel);
        image = GetGlobalImage(imageId, true);
    }
    ApplyRect(this, style, image);

    const yasper::ptr<XmlAttribute> waves = style.GetAttribute("waves");
    if (waves && waves->GetBool()) {
        // A rectangle of no or negative size asks for no cells; the mesh makes the least it can draw.
        mesh = std::make_unique<DistortionMesh>(uint32_t(std::max(0, mWidth / kWaveCellWidth)),
                                                uint32_t(std::max(0, mHeight / kWaveCellHeight)));
        mesh->SetImage(image);
    }
}

void NImage::Update()
{
    if (animated) animTime += 10;
    if (mesh) StepWaves(10);
}

void NImage::StepWaves(int32_t dt)
{
    wavePhase += float(dt);
    while (wavePhase < -kWaveHalfPeriod) wavePhase += kWavePeriod;
    while (wavePhase > kWaveHalfPeriod) wavePhase -= kWavePeriod;
    const float s = wavePhase * kWaveSpeed;
    // The border points stay at rest, so the picture's outline holds still while its inside ripples.
    for (uint32_t row = 1; row + 1 < mesh->GetRows(); row++) {
        for (uint32_t column = 1; column + 1 < mesh->GetColumns(); column++) {
            const float u = float(column) + s + float(row);
            DistortionMesh::Point& point = mesh->GetPoint(column, row);
            point.x = float(column) * mesh->GetCellWidth() + std::sin(u);
            point.y = float(row) * mesh->GetCellHeight() + 0.5f * std::cos(u);
        }
    }
}

void NImage::Draw(Graphics* g)
{
    if (mesh) {
        mesh->Draw(*g, 0.0f, 0.0f, false);
        return;
    }
    if (!image) return;
    const int32_t x = Align(halign, mWidth, image->GetCelWidth());
    const int32_t y = Align(valign, mHeight, image->GetCelHeight());
    image->SetSequence(0);
    const int32_t frame = animated ? image->FrameFromTime(animTime) : cel;
    g->DrawImageFrameMirror(image, x, y, frame, mirror);
}

}  // namespace Sexy
