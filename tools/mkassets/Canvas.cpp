/*
 * Draws antialiased shapes into a grid of float pixels and converts the result to bytes. Polygons,
 * ellipses, rectangles and strokes each supply a bounding box and an inside test to FillShape,
 * which counts sample hits, asks the paint for a colour and passes both to Blend. Set, Fill and
 * Shade replace pixels outright, whereas Blend, and Draw through it, composite. Colour channels
 * are not limited while drawing; ToRgba8 clamps them at the end.
 */
#include "tools/mkassets/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mkassets {

namespace {

// Sixteen samples per pixel, so coverage moves in steps of 1/16.
constexpr int32_t kSamples = 4;  // per axis

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The smallest box holding the points (at least one): left, top, right, bottom.
void Bounds(const std::vector<Point>& points, float& x0, float& y0, float& x1, float& y1)
{
    // Reads the first point unchecked; FillPolygon and StrokePolyline turn away shorter lists
    // before calling.
    x0 = x1 = points[0].x;
    y0 = y1 = points[0].y;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
}

// One box-blur pass of a width x height plane, along its rows (across) or its columns; samples beyond
// the edge count as zero.
void BoxBlur(const std::vector<float>& from, std::vector<float>& to, int32_t width, int32_t height, int32_t radius,
             bool across)
{
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            float sum = 0;
            for (int32_t k = -radius; k <= radius; k++) {
                const int32_t xx = across ? x + k : x, yy = across ? y : y + k;
                if (xx >= 0 && xx < width && yy >= 0 && yy < height)
                    sum += from[size_t(yy) * size_t(width) + size_t(xx)];
            }
            // Divides by the full window even at the border, so values fade there: with radius 1,
            // a row of ones gives 2/3 at its ends. The two planes must be different vectors, since
            // the inputs are still needed after a result is stored.
            to[size_t(y) * size_t(width) + size_t(x)] = sum / float(2 * radius + 1);
        }
    }
}

}  // namespace

bool ParseColor(const char* text, Color* out)
{
    if (!text || text[0] != '#') return false;
    const size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Alpha stays 1 when only six digits are given. Channels are gathered here first, so a bad
    // digit leaves the caller's colour unchanged.
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < n / 2; i++) {
        const int hi = HexDigit(text[1 + 2 * i]);
        const int lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        // "80" gives 8 * 16 + 0 = 128, about 0.502.
        v[i] = float(hi * 16 + lo) / 255.0f;
    }
    *out = {v[0], v[1], v[2], v[3]};
    return true;
}

Color Mix(const Color& a, const Color& b, float t)
{
    // The factor is not limited here: values outside 0..1 extrapolate, so the gradients clamp
    // theirs first.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Brighten(const Color& c, float factor)
{
    // The excess over 1 is the share of the way to white: 1.5 takes a channel of 0.5 to 0.75, and
    // 2 or more gives white. Negative factors end at black. Alpha is kept.
    if (factor >= 1) {
        const float t = Clamp01(factor - 1);
        return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
    }
    const float f = std::max(0.0f, factor);
    return {c.r * f, c.g * f, c.b * f, c.a};
}

Color WithAlpha(const Color& c, float a)
{
    return {c.r, c.g, c.b, a};
}

Paint Solid(const Color& c)
{
    // The colour is captured by value, so the paint may outlive the argument.
    return [c](float, float) { return c; };
}

Paint LinearGradient(Point p0, const Color& c0, Point p1, const Color& c1)
{
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    // The floor avoids a division by zero when both points coincide; the projection is then 0 and
    // the whole shape gets the first colour.
    const float len2 = std::max(1e-6f, dx * dx + dy * dy);
    return [=](float x, float y) {
        // Projects the position on the line from p0 to p1. From (0, 0) to (10, 0), x = 2.5 gives
        // 25 / 100 = 0.25 whatever y is; positions before or past the ends keep the end colours.
        const float t = Clamp01(((x - p0.x) * dx + (y - p0.y) * dy) / len2);
        return Mix(c0, c1, t);
    };
}

Paint RadialGradient(Point centre, float radius, const Color& inner, const Color& outer)
{
    return [=](float x, float y) {
        const float d = std::sqrt((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y));
        return Mix(inner, outer, Clamp01(d / std::max(1e-6f, radius)));
    };
}

// Starts fully transparent. Neither side may be negative, as the conversion to size_t would ask
// for an enormous vector.
Canvas::Canvas(int32_t width, int32_t height)
    : mWidth(width), mHeight(height), mPixels(size_t(width) * size_t(height), Color{0, 0, 0, 0})
{}

Color Canvas::Get(int32_t x, int32_t y) const
{
    // Reading outside gives transparent black, which Crop relies on for rectangles that overhang
    // the picture.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return {0, 0, 0, 0};
    return mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
}

void Canvas::Set(int32_t x, int32_t y, const Color& c)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[size_t(y) * size_t(mWidth) + size_t(x)] = c;
}

void Canvas::Blend(int32_t x, int32_t y, const Color& c, float coverage)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    Color& d = mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
    const float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    // "Over" for straight alpha: each colour is weighted by the alpha it contributes, then divided
    // by the total. Half-opaque white on opaque black gives 0.5 grey with alpha 1. On an empty
    // pixel k is 0, so the new colour is kept unchanged and the hidden black does not darken soft
    // edges.
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    const float k = d.a * (1 - a);
    d.r = (c.r * a + d.r * k) / outA;
    d.g = (c.g * a + d.g * k) / outA;
    d.b = (c.b * a + d.b * k) / outA;
    d.a = outA;
}

void Canvas::Fill(const Color& c)
{
    std::fill(mPixels.begin(), mPixels.end(), c);
}

void Canvas::FillShape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside,
                       const Paint& paint)
{
    // Clips to the canvas, so shapes may lie partly or wholly outside. Anything the inside test
    // would accept beyond this box is never sampled, so callers must pass a box that encloses the
    // shape.
    const int32_t ix0 = std::max(0, int32_t(std::floor(x0)));
    const int32_t iy0 = std::max(0, int32_t(std::floor(y0)));
    const int32_t ix1 = std::min(mWidth - 1, int32_t(std::ceil(x1)));
    const int32_t iy1 = std::min(mHeight - 1, int32_t(std::ceil(y1)));
    for (int32_t y = iy0; y <= iy1; y++) {
        for (int32_t x = ix0; x <= ix1; x++) {
            int32_t hits = 0;
            for (int32_t sy = 0; sy < kSamples; sy++) {
                for (int32_t sx = 0; sx < kSamples; sx++) {
                    // Samples sit at the centres of a 4 x 4 grid: 0.125, 0.375, 0.625 and 0.875
                    // along each axis.
                    if (inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples)) hits++;
                }
            }
            if (hits == 0) continue;
            // The paint is asked once, at the pixel centre; only coverage depends on the samples.
            // Four hits of 16 blend at 0.25.
            Blend(x, y, paint(x + 0.5f, y + 0.5f), float(hits) / float(kSamples * kSamples));
        }
    }
}

void Canvas::FillPolygon(const std::vector<Point>& points, const Paint& paint)
{
    if (points.size() < 3) return;
    float x0, y0, x1, y1;
    Bounds(points, x0, y0, x1, y1);
    const size_t n = points.size();
    FillShape(
        x0, y0, x1, y1,
        [&](float x, float y) {
            // Counts the edges that cross the sample's row to its right, plus one for rising y and
            // minus one for falling y. Each edge includes its upper end but not its lower, so a
            // corner shared by two edges is not counted twice and horizontal edges do not count.
            // The modulo closes the outline from the last point to the first.
            int32_t winding = 0;
            for (size_t i = 0; i < n; i++) {
                const Point& a = points[i];
                const Point& b = points[(i + 1) % n];
                if (a.y <= y) {
                    if (b.y > y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) > 0) winding++;
                } else if (b.y <= y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) < 0) {
                    winding--;
                }
            }
            return winding != 0;
        },
        paint);
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, const Paint& paint)
{
    // Also guards the divisions by the radii below.
    if (rx <= 0 || ry <= 0) return;
    FillShape(
        cx - rx, cy - ry, cx + rx, cy + ry,
        [&](float x, float y) {
            const float dx = (x - cx) / rx;
            const float dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1.0f;
        },
        paint);
}

void Canvas::FillRoundRect(float x, float y, float w, float h, float radius, const Paint& paint)
{
    // Half the shorter side is the limit, so opposite corners cannot overlap; a negative radius
    // becomes square corners.
    const float r = std::max(0.0f, std::min(radius, std::min(w, h) / 2));
    FillShape(
        x, y, x + w, y + h,
        [&](float px, float py) {
            if (px < x || py < y || px > x + w || py > y + h) return false;
            // Distance past the inner rectangle that is inset by r, zero between its sides. Only
            // near a corner are both parts positive, which makes the test a circle. With r = 3, a
            // sample 1 pixel in from both sides gives 4 + 4 <= 9 and is inside; at 0.5 pixel, 6.25
            // + 6.25 is outside.
            const float qx = std::max(std::max(x + r - px, px - (x + w - r)), 0.0f);
            const float qy = std::max(std::max(y + r - py, py - (y + h - r)), 0.0f);
            return qx * qx + qy * qy <= r * r;
        },
        paint);
}

void Canvas::FillRect(float x, float y, float w, float h, const Paint& paint)
{
    FillRoundRect(x, y, w, h, 0, paint);
}

void Canvas::StrokeLine(Point a, Point b, float width, const Paint& paint)
{
    const float r = width / 2;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = std::max(1e-6f, dx * dx + dy * dy);
    FillShape(
        std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
        [&](float x, float y) {
            // Finds the nearest point of the segment. Clamping to its ends is what makes them
            // round, and a segment of no length becomes a dot of the line's width.
            const float t = Clamp01(((x - a.x) * dx + (y - a.y) * dy) / len2);
            const float px = a.x + t * dx - x;
            const float py = a.y + t * dy - y;
            return px * px + py * py <= r * r;
        },
        paint);
}

void Canvas::StrokePolyline(const std::vector<Point>& points, float width, const Paint& paint, bool closed)
{
    if (points.size() < 2) return;
    // One coverage pass for the whole line, so joints are not blended twice.
    float x0, y0, x1, y1;
    Bounds(points, x0, y0, x1, y1);
    const float r = width / 2;
    // A closed line has one more segment, from the last point back to the first, reached through
    // the modulo below.
    const size_t segments = closed ? points.size() : points.size() - 1;
    FillShape(
        x0 - r, y0 - r, x1 + r, y1 + r,
        [&](float x, float y) {
            for (size_t i = 0; i < segments; i++) {
                const Point& a = points[i];
                const Point& b = points[(i + 1) % points.size()];
                const float dx = b.x - a.x;
                const float dy = b.y - a.y;
                const float len2 = std::max(1e-6f, dx * dx + dy * dy);
                const float t = Clamp01(((x - a.x) * dx + (y - a.y) * dy) / len2);
                const float px = a.x + t * dx - x;
                const float py = a.y + t * dy - y;
                if (px * px + py * py <= r * r) return true;
            }
            return false;
        },
        paint);
}

void Canvas::Shade(const std::function<Color(float x, float y, const Color& current)>& shader)
{
    for (int32_t y = 0; y < mHeight; y++) {
        for (int32_t x = 0; x < mWidth; x++) {
            Color& c = mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
            // The result replaces the pixel, alpha included; a shader that wants to keep
            // transparency must return the alpha it was given.
            c = shader(x + 0.5f, y + 0.5f, c);
        }
    }
}

void Canvas::Draw(const Canvas& src, int32_t x, int32_t y, float opacity)
{
    for (int32_t sy = 0; sy < src.mHeight; sy++) {
        for (int32_t sx = 0; sx < src.mWidth; sx++) {
            // Blend drops what falls outside, so the offset may be negative or run past the edges.
            Blend(x + sx, y + sy, src.mPixels[size_t(sy) * size_t(src.mWidth) + size_t(sx)], opacity);
        }
    }
}

Canvas Canvas::Crop(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    // The result has the requested size even when the rectangle overhangs; the missing part stays
    // transparent.
    Canvas out(w, h);
    for (int32_t sy = 0; sy < h; sy++) {
        for (int32_t sx = 0; sx < w; sx++) out.Set(sx, sy, Get(x + sx, y + sy));
    }
    return out;
}

Canvas Canvas::ShadowOf(float opacity, int32_t blurRadius) const
{
    // Two box-blur passes over the alpha channel.
    std::vector<float> alpha(mPixels.size());
    for (size_t i = 0; i < mPixels.size(); i++) alpha[i] = mPixels[i].a;
    std::vector<float> tmp(alpha.size());
    // Each pass blurs rows into tmp and then columns back into alpha, so the result ends up in
    // alpha. Two passes spread it up to twice the radius, cut off at the canvas edge. A radius of
    // 0 leaves a sharp copy.
    for (int32_t pass = 0; pass < 2 && blurRadius > 0; pass++) {
        BoxBlur(alpha, tmp, mWidth, mHeight, blurRadius, true);
        BoxBlur(tmp, alpha, mWidth, mHeight, blurRadius, false);
    }
    Canvas out(mWidth, mHeight);
    // The tint is fixed and the source colours are ignored; only alpha carries the shape.
    for (size_t i = 0; i < alpha.size(); i++) out.mPixels[i] = {0.05f, 0.04f, 0.03f, alpha[i] * opacity};
    return out;
}

std::vector<uint8_t> Canvas::ToRgba8() const
{
    std::vector<uint8_t> out(mPixels.size() * 4);
    for (size_t i = 0; i < mPixels.size(); i++) {
        const Color& c = mPixels[i];
        // Rounds to the nearest step, so 0.5 becomes 128. Clamping first keeps out-of-range
        // channels from wrapping in the byte.
        out[4 * i + 0] = uint8_t(std::lround(Clamp01(c.r) * 255.0f));
        out[4 * i + 1] = uint8_t(std::lround(Clamp01(c.g) * 255.0f));
        out[4 * i + 2] = uint8_t(std::lround(Clamp01(c.b) * 255.0f));
        out[4 * i + 3] = uint8_t(std::lround(Clamp01(c.a) * 255.0f));
    }
    return out;
}

}  // namespace mkassets
