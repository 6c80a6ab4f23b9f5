#pragma once
// The drawing state of a context: where it draws, translation, clip, colour, font, draw mode, the
// three switches, the world-matrix stack and the box its texts keep inside. Copied whole by
// PushState/PopState and GraphicsAutoState.

#include <array>
#include <cstdint>
#include <deque>

#include "core/TRect.h"
#include "framework/widgets/Color.h"

namespace Sexy {

class SexyImage;
class SexyFont;
class WidgetContainer;

using WorldMatrix = std::array<float, 16>;

// Draw modes: blending of everything drawn.
enum DrawMode : int32_t {
    kDrawModeAdditive = 0,
    kDrawModeNormal = 1,
    kDrawModePremultiplied = 2,
    kDrawModeErase = 3,
    kDrawModeAdditive2 = 4,
    kDrawModeMultiply = 5,
};

class GraphicsState {
public:
    SexyImage* mDestImage = nullptr;  // null: the screen
    SexyImage* mDrawImage = nullptr;  // its picture draws lines and rectangles
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    TRect<int32_t> mClipRect;  // destination pixels, translation included
    Color mColor;
    SexyFont* mFont = nullptr;
    int32_t mDrawMode = kDrawModeNormal;
    bool mColorizeImages = false;
    bool mColorCodes = false;
    bool mLinearFilter = true;
    std::deque<WorldMatrix> mWorldMatrices;
    // The box of what draws now (destination pixels, translation included; empty: none), the widget it
    // belongs to and the part of that widget, for the check of texts that leave their boxes; and what of
    // that box can be seen: the box within every enclosing widget's box and the destination.
    TRect<int32_t> mTextBox;
    TRect<int32_t> mTextShown;
    const WidgetContainer* mTextBoxWidget = nullptr;
    const char* mTextBoxPart = nullptr;
};

}  // namespace Sexy
