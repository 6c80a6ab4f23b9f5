#pragma once
// An invisible widget laid over another one that hands every mouse event to that widget (the target)
// and then to a second one (the owner), so that the owner hears what happens in the target. The second
// press of a double click reaches neither.

#include "framework/widgets/Widget.h"

namespace Sexy {

class MouseProxyWidget : public Widget {
public:
    MouseProxyWidget() = default;
    ~MouseProxyWidget() override;

    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y) override;
    void MouseDrag(int32_t x, int32_t y) override;
    void MouseWheel(int32_t delta) override;

    Widget* target = nullptr;  // not owned
    Widget* owner = nullptr;   // not owned

private:
    template <class Call>
    void Forward(Call call)
    {
        if (target) call(target);
        if (owner) call(owner);
    }
};

}  // namespace Sexy
