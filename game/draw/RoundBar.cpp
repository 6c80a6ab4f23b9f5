/*
 * Draws a progress indicator as images centred on one point, with a pie sector over them where the
 * style asks for it. Draw picks the pictures by style and puts the framed one down first, so the
 * sector lands on top. The sector is a fan of textured triangles worked out afresh from the
 * current value, so nothing is kept between draws.
 */
#include "game/draw/RoundBar.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SexyTriVertex.h"

#include <cmath>

namespace Sexy {

namespace {

constexpr float kStepAngle = 0.09817477f;  // pi / 32
constexpr float kStartAngle = 1.5707964f;  // pi / 2
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

}  // namespace

RoundBar::~RoundBar() = default;

void RoundBar::Draw(Graphics* graphics, int32_t x, int32_t y)
{
    switch (mStyle) {
    case 1: DrawCentred(graphics, mImageB, mCelB, x, y); break;
    case 2: DrawCentred(graphics, mImageA, mCelA, x, y); break;
    case 3:
        DrawCentred(graphics, mImageA, mCelA, x, y);
        DrawSector(graphics, x, y);
        break;
    case 4:
        DrawCentred(graphics, mImageB, mCelB, x, y);
        DrawSector(graphics, x, y);
        break;
    case 5:
        DrawCentred(graphics, mImageA, mCelA, x, y);
        DrawCentred(graphics, mSectorImage, 0, x, y);
        break;
    default: break;
    }
}

void RoundBar::DrawCentred(Graphics* graphics, SexyImage* image, int32_t cel, int32_t x, int32_t y)
{
    if (!image) return;
    // The halves are whole-number divisions: a cel 25 wide starts 12 to the left of x and reaches
    // 13 to the right.
    graphics->DrawImageCel(image, x - image->GetCelWidth() / 2, y - image->GetCelHeight() / 2, cel, 0);
}

void RoundBar::DrawSector(Graphics* graphics, int32_t x, int32_t y) const
{
    if (!mSectorImage) return;
    const float value = std::isnan(mValue) ? 0.0f : std::fmin(std::fmax(mValue, 0.0f), 1.0f);
    // The fraction is dropped, so 0.5 gives 32 triangles, half a turn, and a value below 1/64
    // draws none.
    const int32_t n = static_cast<int32_t>(value * static_cast<float>(kFullTurnTriangles));
    const float width = static_cast<float>(mSectorImage->GetWidth());
    const float height = static_cast<float>(mSectorImage->GetHeight());
    const float cx = static_cast<float>(x) - 0.5f;
    const float cy = static_cast<float>(y) - 0.5f;
    SexyTriVertex triangles[kFullTurnTriangles][3];
    float previousX = 0.0f;
    // The rim point for l = 0, straight up, where the first triangle begins.
    float previousY = -0.5f;
    for (int32_t l = 1; l <= n; ++l) {
        // At l = 16 the angle is pi, so px is 0.5 and py about 0: three o'clock, a quarter turn
        // clockwise.
        const float angle = static_cast<float>(l) * kStepAngle + kStartAngle;
        const float px = -0.5f * std::cos(angle);
        const float py = -0.5f * std::sin(angle);
        SexyTriVertex* triangle = triangles[l - 1];
        triangle[0] = SexyTriVertex{cx, cy, 0.5f, 0.5f, kOpaqueWhite};
        triangle[1] = SexyTriVertex{cx + previousX * width, cy + previousY * height, previousX + 0.5f, previousY + 0.5f,
                                    kOpaqueWhite};
        triangle[2] = SexyTriVertex{cx + px * width, cy + py * height, px + 0.5f, py + 0.5f, kOpaqueWhite};
        previousX = px;
        previousY = py;
    }
    graphics->DrawTrianglesTex(mSectorImage, triangles, n);
}

}  // namespace Sexy
