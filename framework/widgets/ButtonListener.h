#pragma once
// What a button tells its owner: presses, the click (depress on release over the button), a tick while
// it is held, and the mouse entering, leaving and moving over it. Listeners tell buttons apart by the
// widget's name. Every operation does nothing by default; the two-argument press calls the plain one.

#include <cstdint>

namespace Sexy {

class ButtonWidget;

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void ButtonPress(ButtonWidget* button, int32_t) { ButtonPress(button); }
    virtual void ButtonPress(ButtonWidget*) {}
    virtual void ButtonDepress(ButtonWidget*) {}
    virtual void ButtonDownTick(ButtonWidget*) {}
    virtual void ButtonMouseEnter(ButtonWidget*) {}
    virtual void ButtonMouseLeave(ButtonWidget*) {}
    virtual void ButtonMouseMove(ButtonWidget*, int32_t, int32_t) {}
};

}  // namespace Sexy
