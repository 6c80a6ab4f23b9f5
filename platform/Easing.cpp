#include "platform/Easing.h"

#include <cmath>

namespace tween {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Each family maps progress p in [0, 1] to eased progress for its "in" form; "out" and "in-out" are
// built from it by reflection, which gives the usual curves for every family.
float Linear(float p)
{
    return p;
}
float Sine(float p)
{
    return 1.0f - std::cos(p * kPi / 2.0f);
}
float Quad(float p)
{
    return p * p;
}
float Cubic(float p)
{
    return p * p * p;
}
float Quart(float p)
{
    return p * p * p * p;
}
float Quint(float p)
{
    return p * p * p * p * p;
}
float Expo(float p)
{
    return p <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (p - 1.0f));
}
float Circ(float p)
{
    return 1.0f - std::sqrt(std::fmax(0.0f, 1.0f - p * p));
}

// Overshoot amount of "back"; the in-out form uses a larger one (times 1.525), as is customary.
constexpr float kBackOvershoot = 1.70158f;

float BackWith(float s, float p)
{
    return p * p * ((s + 1.0f) * p - s);
}
float Back(float p)
{
    return BackWith(kBackOvershoot, p);
}
float BackInOut(float p)
{
    return BackWith(kBackOvershoot * 1.525f, p);
}

// Oscillation period of "elastic" as a fraction of the duration; the in-out form uses 0.45 over the
// whole duration, as is customary.
float ElasticWith(float period, float p)
{
    if (p <= 0.0f) return 0.0f;
    if (p >= 1.0f) return 1.0f;
    const float shift = period / 4.0f;
    const float q = p - 1.0f;
    return -(std::pow(2.0f, 10.0f * q) * std::sin((q - shift) * (2.0f * kPi) / period));
}
float Elastic(float p)
{
    return ElasticWith(0.3f, p);
}
float ElasticInOut(float p)
{
    return ElasticWith(0.45f, p);
}

float BounceOut(float p)
{
    if (p < 1.0f / 2.75f) return 7.5625f * p * p;
    if (p < 2.0f / 2.75f) {
        p -= 1.5f / 2.75f;
        return 7.5625f * p * p + 0.75f;
    }
    if (p < 2.5f / 2.75f) {
        p -= 2.25f / 2.75f;
        return 7.5625f * p * p + 0.9375f;
    }
    p -= 2.625f / 2.75f;
    return 7.5625f * p * p + 0.984375f;
}

float Bounce(float p)
{
    return 1.0f - BounceOut(1.0f - p);
}

using Curve = float (*)(float);

Curve CurveOf(short transition)
{
    switch (transition) {
    case SINE: return Sine;
    case QUINT: return Quint;
    case QUART: return Quart;
    case QUAD: return Quad;
    case EXPO: return Expo;
    case ELASTIC: return Elastic;
    case CUBIC: return Cubic;
    case CIRC: return Circ;
    case BOUNCE: return Bounce;
    case BACK: return Back;
    default: return Linear;
    }
}

float Shape(Curve in, short equation, float p)
{
    switch (equation) {
    case EASE_OUT: return 1.0f - in(1.0f - p);
    case EASE_IN_OUT: return p < 0.5f ? in(2.0f * p) / 2.0f : 1.0f - in(2.0f - 2.0f * p) / 2.0f;
    default: return in(p);
    }
}

}  // namespace

float Ease(short transition, short equation, float t, float begin, float change, float d)
{
    if (!(d > 0.0f) || t >= d) return begin + change;
    if (t <= 0.0f) return begin;
    Curve curve = CurveOf(transition);
    if (equation == EASE_IN_OUT && transition == BACK)
        curve = BackInOut;
    else if (equation == EASE_IN_OUT && transition == ELASTIC)
        curve = ElasticInOut;
    return begin + change * Shape(curve, equation, t / d);
}

}  // namespace tween
