/*
 * Keeps one checked flag that clicks and SetChecked change, and draws it in one of three ways. The
 * flag is stored before the listener is called, so a listener that asks IsChecked sees the new
 * state.
 */
#include "framework/widgets/Checkbox.h"

#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Graphics.h"

namespace Sexy {

Checkbox::Checkbox(SexyImage* uncheckedImage, SexyImage* checkedImage, const std::string& name,
                   CheckboxListener* listener)
    : mListener(listener), mUncheckedImage(uncheckedImage), mCheckedImage(checkedImage)
{
    mName = name;
    mHandCursor = true;
}

void Checkbox::MouseDown(int32_t, int32_t, int32_t, int32_t clickCount)
{
    // The second press of a double click does not toggle, so a double click flips the box once.
    if (clickCount == 2 || clickCount == -2) return;
    mChecked = !mChecked;
    if (mListener) mListener->CheckboxChecked(this, mChecked);
    MarkDirty();
}

void Checkbox::SetChecked(bool checked, bool tellListener)
{
    mChecked = checked;
    // The listener is told even if the state did not change.
    if (tellListener && mListener) mListener->CheckboxChecked(this, checked);
    MarkDirty();
}

bool Checkbox::IsChecked()
{
    return mChecked;
}

void Checkbox::Draw(Graphics* g)
{
    // The checked rectangle's width picks the mode: 0 with both images draws each at its own size,
    // while any other width takes both frames from the unchecked image.
    if (mCheckedRect.width == 0 && mCheckedImage && mUncheckedImage) {
        if (mChecked)
            g->DrawImageFrame(mCheckedImage, 0, 0, mCheckedCel);
        else
            g->DrawImageFrame(mUncheckedImage, 0, 0, mUncheckedCel);
        return;
    }
    if (mCheckedRect.width != 0 && mUncheckedImage) {
        if (mChecked)
            g->DrawImageFrame(mUncheckedImage, mCheckedRect, mCheckedCel);
        else
            g->DrawImageFrame(mUncheckedImage, mUncheckedRect, mUncheckedCel);
        return;
    }
    // Images that fit neither mode draw nothing; the plain box needs both to be absent.
    if (mCheckedImage || mUncheckedImage) return;
    g->SetColor(mOutlineColor);
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(mFillColor);
    g->FillRect(1, 1, mWidth - 2, mHeight - 2);
    if (mChecked) {
        g->SetColor(mCheckColor);
        g->DrawLine(1, 1, mWidth - 2, mHeight - 2);
        g->DrawLine(mWidth - 1, 1, 1, mHeight - 2);
    }
}

}  // namespace Sexy
