#pragma once
// Fast approximations used where speed matters more than accuracy (particle motion and swaying).

#include "core/TPoint.h"

namespace Sexy {

// Scales the vector to unit length (within about 0.2 percent); a vector of two +0.0 stays as it is.
void NormalizeVec2(TPoint<float>& v);

// Approximate distance between two points by halving the float exponent: exact at powers of four,
// above the true value between them (2 gives 1.5). Two equal points give about 8.1e-20, not 0.
float FastDistance(const TPoint<float>& a, const TPoint<float>& b);

// Parabolic sine approximation (exact at 0 and +-pi/2). Angles of any size are reduced to [-pi, pi];
// an infinite or NaN angle gives 0.
float FastSin(float x);

}  // namespace Sexy
