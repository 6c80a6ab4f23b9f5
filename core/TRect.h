#pragma once
// An axis-aligned rectangle: left, top, width, height. Its tests are half-open: the right and bottom
// edges are outside, so rectangles that only touch do not intersect. Empty or negative sizes get no
// special treatment; the inequalities decide. Integer edges are summed in 64 bits, so rectangles read
// from data files cannot overflow the tests.

#include <type_traits>

namespace Sexy {

template <class T>
struct TRect {
    T x = T();
    T y = T();
    T width = T();
    T height = T();

    TRect() = default;
    TRect(T mX, T mY, T mWidth, T mHeight) : x(mX), y(mY), width(mWidth), height(mHeight) {}

    bool Intersects(const TRect& other) const
    {
        return W(x) < W(other.x) + other.width && W(other.x) < W(x) + width && W(y) < W(other.y) + other.height &&
               W(other.y) < W(y) + height;
    }

    bool Contains(T px, T py) const { return x <= px && W(px) < W(x) + width && y <= py && W(py) < W(y) + height; }

    // Grows the rectangle on every side by (dx, dy) and returns the result.
    TRect Inflate(T dx, T dy)
    {
        x = T(W(x) - dx);
        width = T(W(width) + dx + dx);
        y = T(W(y) - dy);
        height = T(W(height) + dy + dy);
        return *this;
    }

    bool operator==(const TRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const TRect& other) const { return !(*this == other); }

private:
    using W = std::conditional_t<std::is_integral_v<T>, long long, T>;
};

}  // namespace Sexy
