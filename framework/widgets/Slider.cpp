/*
 * Turns mouse positions into a value from 0 to 1 and the value back into a thumb position. ThumbX
 * and ThumbY derive the place from mValue on each call, so no thumb position is stored that could
 * go stale. A press on the thumb records where it was grabbed, drag steps use that offset until
 * the release, and a press elsewhere sets the value directly.
 */
#include "framework/widgets/Slider.h"

#include <algorithm>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SliderListener.h"
#include "framework/widgets/WidgetManager.h"

namespace Sexy {

namespace {

constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorOwn = 2;

}  // namespace

Slider::Slider(SexyImage* trackImage, SexyImage* thumbImage, const std::string& name, SliderListener* listener)
    : mListener(listener), mTrackImage(trackImage), mThumbImage(thumbImage)
{
    mName = name;
}

int32_t Slider::ThumbWidth()
{
    return mThumbImage ? mThumbImage->GetCelWidth() : 0;
}

int32_t Slider::ThumbHeight()
{
    return mThumbImage ? mThumbImage->GetCelHeight() : 0;
}

// The distance the thumb's near edge can travel, not the widget's size. Vertically the margin is
// kept at both ends: height 200, margin 5 and thumb 20 leave 170, so value 0.5 puts the thumb at 5
// + 85 = 90.
int32_t Slider::TrackLength()
{
    return mHorizontal ? mWidth - ThumbWidth() : mHeight - 2 * mMargin - ThumbHeight();
}

int32_t Slider::ThumbX()
{
    return mHorizontal ? int32_t(TrackLength() * mValue) : (mWidth - ThumbWidth()) / 2;
}

int32_t Slider::ThumbY()
{
    return mHorizontal ? (mHeight - ThumbHeight()) / 2 : mMargin + int32_t(TrackLength() * mValue);
}

// Only the coordinate along the track is tested, so a press beside the thumb but level with it
// still grabs it.
bool Slider::OnThumb(int32_t x, int32_t y)
{
    if (mHorizontal) return x >= ThumbX() && x < ThumbX() + ThumbWidth();
    return y >= ThumbY() && y < ThumbY() + ThumbHeight();
}

void Slider::SetCursor(int32_t kind)
{
    (mManager ? mManager->GetApplication() : GetWidgetsHost())->SetCursor(kind);
}

// Does not call the listener; after a click on the track it hears the value from MouseUp.
void Slider::SetValue(double value)
{
    mValue = std::clamp(value, 0.0, 1.0);
    MarkDirtyFull();
}

void Slider::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    if (clickCount == 2 || clickCount == -2) return;
    if (OnThumb(x, y)) {
        SetCursor(kCursorOwn);
        mDragOffsetX = x - ThumbX();
        mDragOffsetY = y - ThumbY();
        mDragging = true;
    } else if (mHorizontal) {
        // Dividing by the full width keeps the clicked point under the thumb: with width 200 and
        // thumb 20, a click at 100 gives 0.5 and a thumb from 90 to 110.
        if (mWidth > 0) SetValue(double(x) / mWidth);
    } else if (mHeight > 0) {
        SetValue(double(y) / mHeight);
    }
}

void Slider::MouseDrag(int32_t x, int32_t y)
{
    if (!mDragging) return;
    const int32_t length = TrackLength();
    // A thumb as large as the track has nowhere to go.
    if (length <= 0) return;
    // The inverse of ThumbX and ThumbY. Taking off the grab offset keeps the thumb from jumping
    // its edge to the pointer.
    const double position = mHorizontal ? double(x - mDragOffsetX) : double(y - mDragOffsetY - mMargin);
    const double value = std::clamp(position / length, 0.0, 1.0);
    if (value == mValue) return;
    mValue = value;
    if (mListener) mListener->SliderVal(this, mValue);
    MarkDirtyFull();
}

void Slider::MouseUp(int32_t, int32_t)
{
    mDragging = false;
    SetCursor(kCursorArrow);
    if (mListener) mListener->SliderVal(this, mValue);
}

void Slider::MouseMove(int32_t x, int32_t y)
{
    SetCursor(OnThumb(x, y) ? kCursorOwn : kCursorArrow);
}

void Slider::MouseLeave()
{
    // A drag may go on outside the widget, so its cursor stays until MouseUp.
    if (!mDragging) SetCursor(kCursorArrow);
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage) {
        const int32_t trackWidth = mTrackImage->GetWidth();
        const int32_t trackHeight = mTrackImage->GetHeight();
        if (mHorizontal) {
            g->DrawImageBox(TRect<int32_t>(0, 0, trackWidth / 3 - 1, trackHeight - 1),
                            TRect<int32_t>(0, (mHeight - trackHeight) / 2, mWidth, trackHeight), mTrackImage);
        } else {
            const int32_t c = trackHeight / 3;
            const int32_t w = trackWidth;
            g->DrawImage(mTrackImage, 0, 0, TRect<int32_t>(0, 0, w, c));
            if (c > 0) {
                g->PushState();
                g->ClipRect(0, c, w, mHeight - 2 * c);
                // Rounds up so that the tiles fill the middle, and the clip cuts the excess:
                // height 100 and c 30 leave 40 to fill, (100 - 31) / 30 gives 2 tiles, and the
                // second is cut at 70.
                const int32_t tiles = (mHeight - c - 1) / c;
                for (int32_t i = 0; i < tiles; i++)
                    g->DrawImage(mTrackImage, 0, c * (i + 1), TRect<int32_t>(0, c, w, c));
                g->PopState();
            }
            g->DrawImage(mTrackImage, 0, mHeight - c, TRect<int32_t>(0, 2 * c, w, c));
        }
    }
    if (mThumbImage) g->DrawImageFrame(mThumbImage, ThumbX(), ThumbY(), mThumbFrame);
}

}  // namespace Sexy
