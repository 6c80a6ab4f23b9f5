#pragma once
// A two-state toggle. A click (not a double click) flips it and tells the CheckboxListener; SetChecked
// changes it with or without telling. It draws from its two images (at their size, or the unchecked
// image's frames stretched into the checked and unchecked rectangles) or, without images, as an outlined
// box with a cross when checked.

#include <cstdint>

#include "framework/widgets/Widget.h"

namespace Sexy {

class CheckboxListener;
class SexyImage;

class Checkbox : public Widget {
public:
    Checkbox(SexyImage* uncheckedImage, SexyImage* checkedImage, const std::string& name, CheckboxListener* listener);

    void Draw(Graphics* g) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;

    virtual void SetChecked(bool checked, bool tellListener);
    virtual bool IsChecked();

    CheckboxListener* mListener = nullptr;
    bool mChecked = false;
    SexyImage* mUncheckedImage = nullptr;
    SexyImage* mCheckedImage = nullptr;
    int32_t mUncheckedCel = 0;
    int32_t mCheckedCel = 0;
    TRect<int32_t> mCheckedRect;
    TRect<int32_t> mUncheckedRect;
    Color mOutlineColor{255, 255, 255, 255};
    Color mFillColor{80, 80, 80, 255};
    Color mCheckColor{255, 255, 0, 255};
};

}  // namespace Sexy
