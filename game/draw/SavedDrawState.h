#pragma once
// The part of a drawing context's state that layer members change while they draw: colour, colorize
// flag, draw mode and translation. Taken when made; Restore puts all of it back.

#include "framework/widgets/Graphics.h"

#include <cstdint>

namespace Sexy {

class SavedDrawState {
public:
    explicit SavedDrawState(Graphics* g)
        : mGraphics(g),
          mColour(g->GetColor()),
          mColorize(g->GetColorizeImages()),
          mMode(g->GetDrawMode()),
          mTransX(g->mTransX),
          mTransY(g->mTransY)
    {}

    const Color& Colour() const { return mColour; }
    void Restore() const
    {
        mGraphics->mTransX = mTransX;
        mGraphics->mTransY = mTransY;
        mGraphics->SetColor(mColour);
        mGraphics->SetColorizeImages(mColorize);
        mGraphics->SetDrawMode(mMode);
    }

private:
    Graphics* mGraphics;
    Color mColour;
    bool mColorize;
    int32_t mMode;
    float mTransX;
    float mTransY;
};

}  // namespace Sexy
