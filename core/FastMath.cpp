#include "core/FastMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Sexy {

namespace {

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

}  // namespace

void NormalizeVec2(TPoint<float>& v)
{
    if (Bits(v.x) == 0 && Bits(v.y) == 0) return;
    const float s = v.x * v.x + v.y * v.y;
    float r = FromBits(0x5F3759DFu - (Bits(s) >> 1));
    r = r * (1.5f - 0.5f * s * r * r);
    v.x *= r;
    v.y *= r;
}

float FastDistance(const TPoint<float>& a, const TPoint<float>& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float s = dx * dx + dy * dy;
    const int64_t offset = int64_t(int32_t(Bits(s))) - 0x3F800000;
    // Arithmetic halving (rounding toward minus infinity) of the exponent-relative pattern.
    const int64_t half = offset >= 0 ? offset / 2 : -((-offset + 1) / 2);
    return FromBits(uint32_t(half + 0x3F800000));
}

float FastSin(float x)
{
    if (!std::isfinite(x)) return 0.0f;
    // Large angles are first brought near the range, so the stepping below runs a few times at most.
    if (x > 4.0f * kTwoPi || x < -4.0f * kTwoPi) x = static_cast<float>(std::fmod(double(x), double(kTwoPi)));
    while (x < -kPi) x += kTwoPi;
    while (x > kPi) x -= kTwoPi;
    if (x < 0.0f) return 1.2732395f * x + 0.40528473f * x * x;
    return 1.2732395f * x - 0.40528473f * x * x;
}

}  // namespace Sexy
