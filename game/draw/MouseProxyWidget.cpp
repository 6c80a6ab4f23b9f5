/*
 * Relays each mouse call through Forward with its arguments unchanged, so both receivers get the
 * same coordinates, with no conversion to their own positions. Only the two MouseDown overloads
 * filter anything.
 */
#include "game/draw/MouseProxyWidget.h"

namespace Sexy {

namespace {

// The sign is ignored: 2 and -2 match, while 1, -1 and 3 are passed on.
bool IsSecondPress(int32_t clickCount)
{
    return clickCount == 2 || clickCount == -2;
}

}  // namespace

MouseProxyWidget::~MouseProxyWidget() = default;

void MouseProxyWidget::MouseEnter()
{
    // Forward reads the owner after the target's handler returns, so the proxy must outlive that
    // call.
    Forward([](Widget* w) { w->MouseEnter(); });
}

void MouseProxyWidget::MouseLeave()
{
    Forward([](Widget* w) { w->MouseLeave(); });
}

void MouseProxyWidget::MouseMove(int32_t x, int32_t y)
{
    Forward([=](Widget* w) { w->MouseMove(x, y); });
}

void MouseProxyWidget::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    if (IsSecondPress(clickCount)) return;
    Forward([=](Widget* w) { w->MouseDown(x, y, button, clickCount); });
}

void MouseProxyWidget::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    if (IsSecondPress(clickCount)) return;
    Forward([=](Widget* w) { w->MouseDown(x, y, clickCount); });
}

void MouseProxyWidget::MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    // Releases are not filtered, so a receiver can get a MouseUp whose MouseDown was dropped.
    Forward([=](Widget* w) { w->MouseUp(x, y, button, clickCount); });
}

void MouseProxyWidget::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    Forward([=](Widget* w) { w->MouseUp(x, y, clickCount); });
}

void MouseProxyWidget::MouseUp(int32_t x, int32_t y)
{
    Forward([=](Widget* w) { w->MouseUp(x, y); });
}

void MouseProxyWidget::MouseDrag(int32_t x, int32_t y)
{
    Forward([=](Widget* w) { w->MouseDrag(x, y); });
}

void MouseProxyWidget::MouseWheel(int32_t delta)
{
    Forward([=](Widget* w) { w->MouseWheel(delta); });
}

}  // namespace Sexy
