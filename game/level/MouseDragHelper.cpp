/*
 * Records a button press over the board: Begin overwrites every field, so it needs no Reset before
 * it, and Reset, which the constructor also runs, goes back to the unpressed state.
 */
#include "game/level/MouseDragHelper.h"

namespace Sexy {

void MouseDragHelper::Reset()
{
    moved = false;
    pressed = false;
    armed = false;
    pressPoint = TPoint<int32_t>(0, 0);
    lastPoint = TPoint<int32_t>(0, 0);
    pressMapPoint = TPoint<float>(0.0f, 0.0f);
    cameraAtPress = TPoint<float>(0.0f, 0.0f);
}

void MouseDragHelper::Begin(TPoint<int32_t> point, TPoint<int32_t> mapPoint, const TPoint<float>* cameraPosition)
{
    pressPoint = point;
    lastPoint = point;
    pressMapPoint = TPoint<float>(static_cast<float>(mapPoint.x), static_cast<float>(mapPoint.y));
    // The position is copied; the pointer is not kept.
    cameraAtPress = cameraPosition ? *cameraPosition : TPoint<float>(0.0f, 0.0f);
    moved = false;
    pressed = true;
    armed = true;
}

}  // namespace Sexy
