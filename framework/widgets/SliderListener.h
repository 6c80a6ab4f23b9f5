#pragma once
// What a slider tells its owner: its value (0 to 1) after a drag step or a mouse-up.

namespace Sexy {

class Slider;

class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void SliderVal(Slider*, double) {}
};

}  // namespace Sexy
