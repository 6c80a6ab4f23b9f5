#pragma once
// A picture being drawn: straight-alpha RGBA in floats, with shapes that are supersampled 4 x 4 per pixel
// so edges come out smooth, paints that may vary across the picture (gradients, noise), and "over"
// compositing. Everything is deterministic: the same calls give the same pixels.

#include <cstdint>
#include <functional>
#include <vector>

namespace mkassets {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

// "#RRGGBB" or "#RRGGBBAA"; false on anything else.
bool ParseColor(const char* text, Color* out);
Color Mix(const Color& a, const Color& b, float t);
Color Brighten(const Color& c, float factor);  // factor > 1 lightens towards white, < 1 darkens
Color WithAlpha(const Color& c, float a);

struct Point {
    float x = 0, y = 0;
};

// The colour of the shape at a pixel position (in canvas pixels).
using Paint = std::function<Color(float x, float y)>;
Paint Solid(const Color& c);
Paint LinearGradient(Point p0, const Color& c0, Point p1, const Color& c1);
Paint RadialGradient(Point centre, float radius, const Color& inner, const Color& outer);

class Canvas {
public:
    Canvas() = default;
    Canvas(int32_t width, int32_t height);

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }

    Color Get(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y, const Color& c);
    // Composites `c` with the extra coverage `coverage` (0..1) over the pixel.
    void Blend(int32_t x, int32_t y, const Color& c, float coverage = 1.0f);
    void Fill(const Color& c);

    // Shapes, filled with the non-zero rule and 16 samples per pixel.
    void FillPolygon(const std::vector<Point>& points, const Paint& paint);
    void FillEllipse(float cx, float cy, float rx, float ry, const Paint& paint);
    void FillRoundRect(float x, float y, float w, float h, float radius, const Paint& paint);
    void FillRect(float x, float y, float w, float h, const Paint& paint);
    // A thick line with round ends.
    void StrokeLine(Point a, Point b, float width, const Paint& paint);
    void StrokePolyline(const std::vector<Point>& points, float width, const Paint& paint, bool closed = false);
    // Any shape given by a coverage test at sample positions, inside the rectangle (x0, y0)-(x1, y1).
    void FillShape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside,
                   const Paint& paint);

    // Paints every pixel through `shader`, which gets the pixel's centre and the colour it has now.
    void Shade(const std::function<Color(float x, float y, const Color& current)>& shader);

    // Composites `src` over this canvas with its top-left corner at (x, y).
    void Draw(const Canvas& src, int32_t x, int32_t y, float opacity = 1.0f);
    // A copy of the rectangle (x, y, w, h).
    Canvas Crop(int32_t x, int32_t y, int32_t w, int32_t h) const;
    // A soft dark copy of the alpha channel, for drop shadows.
    Canvas ShadowOf(float opacity, int32_t blurRadius) const;

    // 8-bit RGBA rows, top to bottom.
    std::vector<uint8_t> ToRgba8() const;

private:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::vector<Color> mPixels;
};

}  // namespace mkassets
