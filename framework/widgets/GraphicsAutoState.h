#pragma once
// Saves a context's drawing state for a scope and puts it back at the end.

#include "framework/widgets/Graphics.h"

namespace Sexy {

class GraphicsAutoState {
public:
    explicit GraphicsAutoState(Graphics* g) : mGraphics(g), mSaved(*static_cast<GraphicsState*>(g)) {}
    ~GraphicsAutoState() { *static_cast<GraphicsState*>(mGraphics) = mSaved; }
    GraphicsAutoState(const GraphicsAutoState&) = delete;
    GraphicsAutoState& operator=(const GraphicsAutoState&) = delete;

private:
    Graphics* mGraphics;
    GraphicsState mSaved;
};

}  // namespace Sexy
