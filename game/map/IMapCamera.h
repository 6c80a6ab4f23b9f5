#pragma once
// What a location's map needs of its camera: the map pixel at the screen's top-left corner, the zoom,
// the world size (the background's size, which bounds scrolling), a reset to the initial view, the
// rectangle of visible cells, and its saved body, which the map writes inside its own. The level
// board makes the camera (ILevelBoard::CreateCamera); tests use a fake.

#include "core/TPoint.h"
#include "core/TRect.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class IMapCamera : public ISerializeItem {
public:
    virtual TPoint<float> GetPosition() const = 0;
    virtual float GetZoom() const = 0;
    virtual void SetWorldSize(float width, float height) = 0;
    // Back to the initial view, zoom 1.0.
    virtual void Reset() = 0;
    // (first column, first row, columns, rows) of the cells the camera shows.
    virtual TRect<int> GetVisibleCells() const = 0;
};

}  // namespace Sexy
