#include "core/TweenerParam.h"

#include <utility>

namespace tween {

TweenerParam::TweenerParam(float time_, std::int16_t transition_, std::int16_t equation_, float delay_)
    : time(time_), transition(transition_), equation(equation_), delay(delay_), delayFinished(!(delay_ > 0.0f))
{
}

TweenerParam::TweenerParam(std::string name_, float time_, std::int16_t transition_, std::int16_t equation_,
                           float delay_)
    : TweenerParam(time_, transition_, equation_, delay_)
{
    name = std::move(name_);
}

TweenerParam::~TweenerParam() = default;

void TweenerParam::AddTweenedValue(float* target, float finalValue)
{
    properties.push_back(TweenerProperty{target, finalValue, *target});
    propertyCount = static_cast<std::int32_t>(properties.size());
}

bool TweenerParam::operator==(const TweenerParam& other) const
{
    if (!(time == other.time) || transition != other.transition || equation != other.equation ||
        name != other.name || properties.size() != other.properties.size())
        return false;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (!(properties[i].initialValue == other.properties[i].initialValue) ||
            !(properties[i].finalValue == other.properties[i].finalValue))
            return false;
    }
    return true;
}

} // namespace tween
