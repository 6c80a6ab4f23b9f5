#pragma once
// A visible, interactive node of the widget tree: visibility, disabling, focus, the mouse and keyboard
// hooks, a colour table, insets for the hit test and the saved-game record (visible, showable, disabled,
// width, height, x, y). Every dialog, control and panel derives from it, and each can listen to
// buttons (the listener's operations do nothing unless a widget overrides them).
//
// Mouse positions handed to the hooks are in the widget's own coordinates. A widget is destroyed only
// after it left its parent and the manager; debug builds check that in the destructor.

#include <cstdint>
#include <vector>

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Color.h"
#include "framework/widgets/WidgetContainer.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

struct WidgetInsets {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};

class Widget : public WidgetContainer, public ISerializeItem, public ButtonListener {
public:
    Widget() = default;
    ~Widget() override;

    virtual void Reset();
    virtual void ZOrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetShowable(bool showable);
    virtual void SetColors(const int32_t colors[][4], int32_t count);
    virtual void SetColors(const int32_t colors[][3], int32_t count);
    virtual void SetColor(int32_t index, const Color& color);
    virtual Color GetColor(int32_t index, const Color& defaultColor);
    virtual const Color& GetColor(int32_t index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool hand);
    virtual void Resize(const TRect<int32_t>& rect);
    virtual void Resize(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void Move(int32_t x, int32_t y);
    virtual bool WantsFocus();
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char16_t character);
    virtual void KeyDown(int32_t key);
    virtual void KeyUp(int32_t key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int32_t x, int32_t y);
    virtual void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount);
    virtual void MouseDown(int32_t x, int32_t y, int32_t clickCount);
    virtual void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount);
    virtual void MouseUp(int32_t x, int32_t y, int32_t clickCount);
    virtual void MouseUp(int32_t x, int32_t y);
    virtual void MouseDrag(int32_t x, int32_t y);
    virtual void MouseWheel(int32_t delta);
    virtual bool IsPointVisible(int32_t x, int32_t y);
    // x and y in the parent's coordinates.
    virtual bool Contains(int32_t x, int32_t y);
    virtual TRect<int32_t> GetInsetRect();

    void Serialize(SerializeContainer* container) override;

    bool mVisible = true;
    bool mShowable = true;
    bool mHitTestable = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mTranslucent = false;
    bool mHandCursor = false;
    bool mWantsFocus = false;
    std::vector<Color> mColors;
    WidgetInsets mInsets;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
    // The part of the position below one pixel, for widgets that slide by fractions of a pixel and draw
    // at (mSubPixelX, mSubPixelY) inside themselves; the integer position stays mX, mY.
    float mSubPixelX = 0.0f;
    float mSubPixelY = 0.0f;
};

}  // namespace Sexy
