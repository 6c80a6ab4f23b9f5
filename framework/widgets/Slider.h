#pragma once
// The framework's slider: a track image and a thumb image, a value from 0 to 1, horizontal or vertical.
// The thumb is dragged with the mouse, or a click on the track jumps to the clicked place; the listener
// hears every changed value while dragging and the value after every mouse-up. A thumb as large as the
// track leaves nothing to drag along: the value then stays as it is.

#include <cstdint>

#include "framework/widgets/Widget.h"

namespace Sexy {

class SexyImage;
class SliderListener;

class Slider : public Widget {
public:
    Slider(SexyImage* trackImage, SexyImage* thumbImage, const std::string& name, SliderListener* listener);

    virtual void SetValue(double value);

    void Draw(Graphics* g) override;
    void MouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    using Widget::MouseDown;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDrag(int32_t x, int32_t y) override;
    void MouseUp(int32_t x, int32_t y) override;
    using Widget::MouseUp;
    void MouseLeave() override;

    SliderListener* mListener = nullptr;
    double mValue = 0.0;
    SexyImage* mTrackImage = nullptr;
    SexyImage* mThumbImage = nullptr;
    int32_t mThumbFrame = 0;
    bool mDragging = false;
    int32_t mDragOffsetX = 0;
    int32_t mDragOffsetY = 0;
    int32_t mMargin = 5;
    bool mHorizontal = true;

private:
    int32_t ThumbWidth();
    int32_t ThumbHeight();
    int32_t TrackLength();
    int32_t ThumbX();
    int32_t ThumbY();
    bool OnThumb(int32_t x, int32_t y);
    void SetCursor(int32_t kind);
};

}  // namespace Sexy
