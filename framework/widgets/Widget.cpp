/*
 * Gives a tree node its visible state and its default answers to input. Setters that change the
 * look mark the widget dirty, and those that change what lies under the pointer also have the
 * manager look again at the hover. The manager calls the mouse hooks with a single signed click
 * count; the base versions decode it and pass it on to the overloads with a separate button. Most
 * hooks are empty, so a subclass overrides just what it needs.
 */
#include "framework/widgets/Widget.h"

#include <cassert>

#include "core/HeldInt32.h"
#include "engine/KKeyIndex.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/WidgetManager.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

namespace {

const Color kDefaultColor(0, 0, 0, 255);

// A click count as the manager passes it (3 for the middle button, negative for the right one) as the
// button (0 left, 1 right, 2 middle) and its count.
void DecodeClick(int32_t clickCount, int32_t& button, int32_t& count)
{
    // For example, -2 becomes button 1 with count 2, and 1 becomes button 0 with count 1.
    if (clickCount == 3) {
        button = 2;
        count = 1;
    } else if (clickCount >= 0) {
        button = 0;
        count = clickCount;
    } else {
        button = 1;
        count = -clickCount;
    }
}

}  // namespace

Widget::~Widget()
{
    assert(mParent == nullptr && "a widget is removed from its parent before it is deleted");
    assert(mManager == nullptr && "a widget leaves the manager before it is deleted");
}

void Widget::Reset() {}

void Widget::ZOrderChanged() {}

void Widget::SetVisible(bool visible)
{
    // Hiding always goes through, but a widget that is not showable cannot be made visible.
    if (visible == mVisible || (visible && !mShowable)) return;
    mVisible = visible;
    if (visible)
        MarkDirty();
    else
        MarkDirtyFull();
    if (mManager) mManager->RehupMouse();
}

// Allowing a widget to show also makes it visible, even if it was hidden before. mShowable is set
// first because SetVisible reads it.
void Widget::SetShowable(bool showable)
{
    if (showable == mShowable) return;
    mShowable = showable;
    SetVisible(showable);
}

void Widget::SetColors(const int32_t colors[][4], int32_t count)
{
    mColors.clear();
    for (int32_t i = 0; i < count; i++) SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColors(const int32_t colors[][3], int32_t count)
{
    mColors.clear();
    for (int32_t i = 0; i < count; i++) SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int32_t index, const Color& color)
{
    if (index < 0) return;
    // Skipped entries become opaque black: setting index 4 in an empty table creates five entries,
    // 0 to 3 holding the default.
    if (size_t(index) >= mColors.size()) mColors.resize(size_t(index) + 1, kDefaultColor);
    mColors[size_t(index)] = color;
    MarkDirty();
}

Color Widget::GetColor(int32_t index, const Color& defaultColor)
{
    if (index < 0 || size_t(index) >= mColors.size()) return defaultColor;
    return mColors[size_t(index)];
}

// The reference points into mColors, so it holds only until the table next grows or is cleared.
const Color& Widget::GetColor(int32_t index)
{
    if (index < 0 || size_t(index) >= mColors.size()) return kDefaultColor;
    return mColors[size_t(index)];
}

void Widget::SetDisabled(bool disabled)
{
    if (disabled == mDisabled) return;
    mDisabled = disabled;
    // The manager drops hover, held buttons and focus here, so a disabled widget does not keep
    // them.
    if (disabled && mManager) mManager->DisableWidget(this);
    MarkDirty();
    // Replaying the last position lets the hover return without a real mouse move.
    if (!disabled && mManager && Contains(mManager->mLastMouseX, mManager->mLastMouseY))
        mManager->MouseMove(mManager->mLastMouseX, mManager->mLastMouseY);
}

void Widget::ShowHandCursor(bool hand)
{
    if (mManager) mManager->GetApplication()->SetCursor(hand ? 1 : 0);
}

void Widget::Resize(const TRect<int32_t>& rect)
{
    Resize(rect.x, rect.y, rect.width, rect.height);
}

void Widget::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (x == mX && y == mY && width == mWidth && height == mHeight) return;
    // Marked while the old rectangle still stands, so whatever the widget uncovers there is drawn
    // again.
    MarkDirtyFull();
    mX = x;
    mY = y;
    // A negative width or height keeps the present one.
    if (width >= 0) mWidth = width;
    if (height >= 0) mHeight = height;
    MarkDirty();
    if (mManager) mManager->RehupMouse();
}

void Widget::Move(int32_t x, int32_t y)
{
    Resize(x, y, mWidth, mHeight);
}

bool Widget::WantsFocus()
{
    return mWantsFocus;
}

void Widget::GotFocus()
{
    mHasFocus = true;
}

void Widget::LostFocus()
{
    mHasFocus = false;
}

void Widget::KeyChar(char16_t) {}

// Tab follows mTabNext, or mTabPrev with either shift key held; a null link leaves the focus where
// it is.
void Widget::KeyDown(int32_t key)
{
    if (key != KKeyIndex::kTab || !mManager) return;
    const bool shift = mManager->IsKeyDown(KKeyIndex::kLeftShift) || mManager->IsKeyDown(KKeyIndex::kRightShift);
    Widget* next = shift ? mTabPrev : mTabNext;
    if (next) mManager->SetFocus(next);
}

void Widget::KeyUp(int32_t) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int32_t, int32_t) {}

void Widget::MouseDown(int32_t, int32_t, int32_t, int32_t) {}

void Widget::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    int32_t button, count;
    DecodeClick(clickCount, button, count);
    MouseDown(x, y, button, count);
}

void Widget::MouseUp(int32_t, int32_t, int32_t, int32_t) {}

// Both forms of the hook run, the one with only a position first, so a subclass may override
// either.
void Widget::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    MouseUp(x, y);
    int32_t button, count;
    DecodeClick(clickCount, button, count);
    MouseUp(x, y, button, count);
}

void Widget::MouseUp(int32_t, int32_t) {}

void Widget::MouseDrag(int32_t, int32_t) {}

void Widget::MouseWheel(int32_t) {}

// Last word in the hit test, asked in the widget's own coordinates once the inset rectangle
// contains the point. An override can make parts of the rectangle let the mouse through.
bool Widget::IsPointVisible(int32_t, int32_t)
{
    return true;
}

// The right and bottom edges are outside: mX 10 with mWidth 5 covers 10 to 14. The 64-bit sums
// keep an edge near the integer limit from wrapping.
bool Widget::Contains(int32_t x, int32_t y)
{
    return int64_t(x) >= mX && int64_t(x) < int64_t(mX) + mWidth && int64_t(y) >= mY &&
           int64_t(y) < int64_t(mY) + mHeight;
}

TRect<int32_t> Widget::GetInsetRect()
{
    // Worked in 64 bits: a widget may stand at any place a dialog file or a script gives it.
    return TRect<int32_t>(HoldInt32(int64_t(mX) + mInsets.mLeft), HoldInt32(int64_t(mY) + mInsets.mTop),
                          HoldInt32(int64_t(mWidth) - mInsets.mLeft - mInsets.mRight),
                          HoldInt32(int64_t(mHeight) - mInsets.mTop - mInsets.mBottom));
}

// The order of the calls is the layout of the record, so it must be the same for reading and
// writing.
void Widget::Serialize(SerializeContainer* container)
{
    container->SerializeBool(&mVisible);
    container->SerializeBool(&mShowable);
    container->SerializeBool(&mDisabled);
    container->SerializeInt(&mWidth);
    container->SerializeInt(&mHeight);
    // Position is read into copies so that Move still sees the old mX and mY and can mark the old
    // place.
    int x = mX;
    int y = mY;
    container->SerializeInt(&x);
    container->SerializeInt(&y);
    if (container->IsReading()) Move(x, y);
}

}  // namespace Sexy
