#pragma once
// A round progress indicator drawn by its owner: up to two framed images centred on a point and a pie
// sector of a third image whose angle follows a value from 0 to 1, growing clockwise from twelve
// o'clock. A building owns one and draws it over itself while one of its timed actions runs.
//
// The owner fills the members in directly. The value is held to 0..1 when drawn (a value that is not a
// number counts as 0), so the sector never needs more than its 64 triangles.

#include <cstdint>

namespace Sexy {

class Graphics;
class SexyImage;

class RoundBar {
public:
    static constexpr int32_t kFullTurnTriangles = 64;

    RoundBar() = default;
    virtual ~RoundBar();

    // By style: 1 image B; 2 image A; 3 image A and the sector; 4 image B and the sector; 5 image A and
    // the sector image whole; any other style nothing. Images are centred on (x, y); null ones are
    // skipped.
    void Draw(Graphics* graphics, int32_t x, int32_t y);

    SexyImage* mSectorImage = nullptr;  // not owned, nor the two below
    SexyImage* mImageA = nullptr;
    SexyImage* mImageB = nullptr;
    int32_t mCelA = 0;
    int32_t mCelB = 0;
    float mValue = 0.0f;
    int32_t mStyle = 0;

private:
    static void DrawCentred(Graphics* graphics, SexyImage* image, int32_t cel, int32_t x, int32_t y);
    void DrawSector(Graphics* graphics, int32_t x, int32_t y) const;
};

}  // namespace Sexy
