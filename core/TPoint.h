#pragma once
// A point or vector of two coordinates, x then y.

namespace Sexy {

template <class T>
struct TPoint {
    T x = T();
    T y = T();

    TPoint() = default;
    TPoint(T mX, T mY) : x(mX), y(mY) {}

    bool operator==(const TPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const TPoint& other) const { return !(*this == other); }
};

}  // namespace Sexy
