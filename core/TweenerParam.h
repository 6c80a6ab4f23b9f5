#pragma once
// The parameter record of one timed animation of float values, handed to the tween kit's tweener: the
// animated floats with their start and end values, the duration in milliseconds, the easing
// (transition and equation numbers), the delay, and a name. Records compare by value, name included,
// so a listener can tell which of its tweens completed. Records made with `new` come from their pool.

#include "core/Pooled.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tween {

struct TweenerProperty {
    float* target = nullptr;    // the animated float
    float finalValue = 0.0f;    // value at the end of the tween
    float initialValue = 0.0f;  // value at the start, read from the target
};

class TweenerParam : public Sexy::Pooled<TweenerParam, 1024> {
public:
    TweenerParam(float time, int16_t transition, int16_t equation, float delay);
    TweenerParam(std::string name, float time, int16_t transition, int16_t equation, float delay);
    TweenerParam(const TweenerParam&) = default;
    TweenerParam& operator=(const TweenerParam&) = default;
    virtual ~TweenerParam();

    // Adds an animated float; its start value is the target's value now.
    void AddTweenedValue(float* target, float finalValue);
    void addProperty(float* target, float finalValue) { AddTweenedValue(target, finalValue); }

    // Equal when time, transition, equation, name and every property's start and end values match
    // (targets, delay, elapsed time and the flags take no part). Records with different numbers of
    // properties are different.
    bool operator==(const TweenerParam& other) const;
    bool operator!=(const TweenerParam& other) const { return !(*this == other); }
    // Equal but for the start values: the same tween whatever its floats started from. A listener that
    // knows a tween by a record of its own matches the completed tween with this, because the tweener's
    // copy takes its start values from the targets when it is added, and those differ from the record's
    // whenever the target moved in between (a fade started before the previous one reached its end).
    bool IsSameTween(const TweenerParam& other) const;

    std::vector<TweenerProperty> properties;
    float time;            // duration, milliseconds
    int16_t transition;    // easing equation: linear 0 ... back 10
    int16_t equation;      // ease type: in 0, out 1, in-out 2
    float delay;           // milliseconds before the tween starts
    float elapsed = 0.0f;  // the kit's running time
    int32_t propertyCount = 0;
    bool timeBased = true;  // kept by the kit: steps add elapsed milliseconds
    bool started = false;   // kept by the kit: the start notice has been given
    bool delayFinished;     // true from the start when there is no positive delay
    std::string name;
};

}  // namespace tween
