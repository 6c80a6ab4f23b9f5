#pragma once
// A point or vector of two coordinates, x then y.

namespace Sexy {

template <class T>
struct TPoint {
    T x = T();
    T y = T();

    TPoint() = default;
    TPoint(T x_, T y_) : x(x_), y(y_) {}

    bool operator==(const TPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const TPoint& other) const { return !(*this == other); }
};

} // namespace Sexy
