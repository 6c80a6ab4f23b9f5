#pragma once
// The press-and-drag state of one mouse button over the level board: whether the pointer moved since
// the press, the press and last points in widget pixels, the map point under the press and the camera
// position at the press.

#include "core/TPoint.h"

#include <cstdint>

namespace Sexy {

class MouseDragHelper {
public:
    MouseDragHelper() { Reset(); }
    virtual ~MouseDragHelper() = default;

    // All flags false, all numbers zero.
    void Reset();
    // A press at a widget point over a map point; the camera position, or zero without one.
    void Begin(TPoint<int32_t> point, TPoint<int32_t> mapPoint, const TPoint<float>* cameraPosition);

    bool moved = false;
    bool pressed = false;
    bool armed = false;
    TPoint<int32_t> pressPoint;
    TPoint<int32_t> lastPoint;
    TPoint<float> pressMapPoint;
    TPoint<float> cameraAtPress;
};

}  // namespace Sexy
