/*
 * Builds tween records and compares them in two layers: IsSameTween checks the settings and end
 * values, and operator== adds the start values to that.
 */
#include "core/TweenerParam.h"

#include <utility>

namespace tween {

// The negated test also counts a NaN delay as finished.
TweenerParam::TweenerParam(float mTime, int16_t mTransition, int16_t mEquation, float mDelay)
    : time(mTime), transition(mTransition), equation(mEquation), delay(mDelay), delayFinished(!(mDelay > 0.0f))
{}

TweenerParam::TweenerParam(std::string mName, float mTime, int16_t mTransition, int16_t mEquation, float mDelay)
    : TweenerParam(mTime, mTransition, mEquation, mDelay)
{
    name = std::move(mName);
}

TweenerParam::~TweenerParam() = default;

void TweenerParam::AddTweenedValue(float* target, float finalValue)
{
    // The target is read here, so it must point to a live float; a later change to it leaves the
    // stored start value alone.
    properties.push_back(TweenerProperty{target, finalValue, *target});
    propertyCount = static_cast<int32_t>(properties.size());
}

bool TweenerParam::operator==(const TweenerParam& other) const
{
    if (!IsSameTween(other)) return false;
    // IsSameTween has already found equal property counts, so one index is valid in both records.
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (!(properties[i].initialValue == other.properties[i].initialValue)) return false;
    return true;
}

bool TweenerParam::IsSameTween(const TweenerParam& other) const
{
    // Floats are compared exactly, so a record with a NaN time does not even equal itself.
    if (!(time == other.time) || transition != other.transition || equation != other.equation || name != other.name ||
        properties.size() != other.properties.size())
        return false;
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (!(properties[i].finalValue == other.properties[i].finalValue)) return false;
    return true;
}

}  // namespace tween
