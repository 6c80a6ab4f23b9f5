#pragma once
// The tip box: a widget that shows one text box with a normal or red background. It does not take the
// mouse. Its owner (the in-level interface, a script dialog) gives it a text and places it.

#include "framework/widgets/Widget.h"
#include "game/draw/Tooltip.h"

#include <string>

namespace Sexy {

class TipsWidget : public Widget {
public:
    // The widest line of a tip's text; a longer text wraps at words.
    static constexpr int32_t kWrapWidth = 480;
    // Rows of the tip pictures' rim at their top and bottom, the light line and the shade inside it.
    static constexpr int32_t kPictureRim = 5;

    explicit TipsWidget(const std::string& name);
    ~TipsWidget() override;

    virtual int32_t GetContentWidth() { return tooltip.boxWidth; }
    virtual int32_t GetContentHeight() { return tooltip.boxHeight; }
    // The background ("IMG_I_TIP_BG", or "IMG_I_TIP_BG_RED" when not normal) and the text; shows the box at
    // the widget's corner.
    void SetNormalBackground(bool normal, const std::u16string& text);
    void Draw(Graphics* g) override;
    // Disables the text box only: it keeps its text but draws nothing.
    void SetDisabled(bool disabled) override;

    Tooltip tooltip;
};

}  // namespace Sexy
