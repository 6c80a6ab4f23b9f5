/*
 * Shows one picture as a still cel, a running animation or a frame picked by progress.
 * InitFromImage sets the state up from an entry, Update moves mTime through mTotal and posts event
 * and end messages, and Draw works out the modified look and leaves the choice of cel to
 * DrawFrame. mPlayOnce and mWaiting together decide whether time runs, while mRandom makes a
 * member alternate between a wait of random length and a single run. The picture is found by its
 * identifier, both at set-up and when a saved game is read.
 */
#include "game/draw/ImageMember.h"

#include "engine/EngineLog.h"
#include "framework/widgets/Color.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MersenneTwister.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SexyTriVertex.h"
#include "framework/widgets/Transform.h"
#include "game/draw/LayerModifier.h"
#include "game/draw/NImg.h"
#include "game/draw/SavedDrawState.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

namespace Sexy {

// mImage is shared with other members, so it is not freed here.
ImageMember::~ImageMember() = default;

namespace {

// Logs an identifier the first time a member finds no loaded picture for it. Members are built on the
// level-loading thread as well as the main thread.
void LogMissingImageOnce(const AvString& id)
{
    static std::mutex lock;
    static std::set<std::string> logged;
    const std::lock_guard<std::mutex> guard(lock);
    if (logged.insert(id).second)
        EngineLog("ImageMember: image '%s' is not loaded, the member draws nothing", id.c_str());
}

}  // namespace

void ImageMember::LookUpImage()
{
    // A picture that is not loaded is not loaded from here: the loading getter would end a group load
    // under way and throw out of the drawer's build.
    mImage = mImageId.empty() ? nullptr : GetGlobalImage(mImageId, false);
    if (!mImage && !mImageId.empty()) LogMissingImageOnce(mImageId);
}

void ImageMember::InitFromImage(const yasper::ptr<NImg>& entry)
{
    const NImg& img = *entry;
    mTime = 0;
    mReservedFloat = 255.0f;
    mEventPoints.Clear();
    // Lies before every point in the animation, so an event at 0 percent still counts as newly
    // passed on the first step.
    mPreviousTime = -1;
    SetName(img.name);
    mSubtype = img.subtype;

    mImage = nullptr;
    // Size of one pixel in texture coordinates, for example 1/256 for a picture 256 wide.
    // DrawSheared multiplies by it; 1 stands in when there is no usable picture.
    mTexelWidth = 1.0f;
    mTexelHeight = 1.0f;
    if (!img.image.empty()) {
        mImageId = img.image;
        LookUpImage();
        if (mImage && mImage->GetWidth() > 0 && mImage->GetHeight() > 0) {
            mTexelWidth = 1.0f / static_cast<float>(mImage->GetWidth());
            mTexelHeight = 1.0f / static_cast<float>(mImage->GetHeight());
        }
    }

    mFrame = img.frame;
    mOffset = TPoint<float>(static_cast<float>(img.pos.x), static_cast<float>(img.pos.y));
    mAnimated = img.animated;
    mZ = img.z;
    mSequence = img.sequence;
    mVisible = img.visible;
    mPlayOnce = false;
    mScaleX = img.scale_x;
    mScaleY = img.scale_y;

    if (mAnimated && mImage) {
        // A picture without timing would make the wrap divide by zero: such a member keeps length 1.
        mTotal = std::max(1, mImage->GetAnimInfo().GetTotalTime());
        // Equal items start at different points so that they do not animate in step.
        mTime = RandomInt(0, mTotal);
    }
    mProgressFrame = 0;
    mSpeed = 1.0f;
    mFirstFrameWhileWaiting = img.is_rnd_first;

    // Both flags give a member that waits, plays once and waits again. They differ in what the
    // wait shows: with is_rnd_first the first frame, otherwise nothing.
    if (img.is_random || img.is_rnd_first) {
        mRandom = true;
        mMinWait = img.min_time;
        mMaxWait = img.max_time;
        mWaited = 0;
        mWaitTarget = RandomInt(mMinWait, mMaxWait);
        mPlayOnce = true;
        mWaiting = true;
        mAnimated = true;
        mProgressMode = false;
        mStopped = false;
        mEventPoints.Clear();
        mEndMessage.clear();
    }
}

void ImageMember::Update(int dt)
{
    if (mRandom && mWaiting) {
        // Time beyond the target is dropped: with a target of 500 and steps of 200 the run starts
        // on the third step, from 0. As mWaiting is now false, the same call already advances the
        // run below.
        mWaited += dt;
        if (mWaited >= mWaitTarget) {
            mWaiting = false;
            mStopped = false;
            mTime = 0;
            // The length of the next wait is drawn now; it is counted from 0 once the run has
            // ended and set mWaiting again.
            mWaitTarget = RandomInt(mMinWait, mMaxWait);
            mWaited = 0;
            PostMessage("on_random_anim_start", mName);
        }
    }
    // mWaiting holds back only members that play once; a looping one ignores it. A hidden member
    // keeps advancing if mArrow is set.
    const bool running = !mPlayOnce || !mWaiting;
    if (running && (mVisible || mArrow) && mAnimated && !mProgressMode && !mStopped) {
        AdvanceTime(dt);
        if (mPlayOnce) {
            // Events are posted before the time is cut back, so one at 100 percent can fire. With
            // mTotal 1000 and a step from 980 to 1020 its point, 1000, has been passed; only then
            // does mTime become 999, which keeps the last frame on show.
            PostPassedEvents();
            mPreviousTime = mTime;
            if (mTime >= mTotal) {
                mTime = mTotal - 1;
                mWaiting = true;
                if (!mEndMessage.empty()) PostMessage(mEndMessage, mEndParameter);
            }
        } else {
            // The remainder is kept so that the loop holds its pace: 1030 of 1000 goes on at 30.
            if (mTotal > 0) mTime %= mTotal;
            PostPassedEvents();
            mPreviousTime = mTime;
        }
    }
    LayerMember::Update(dt);
}

void ImageMember::PostPassedEvents()
{
    if (!mMessageQueue) return;
    // Points and names belong together by index; the shorter array sets the limit, so neither is
    // read past its end.
    const size_t count = std::min(mEventPoints.size(), mEventNames.size());
    for (size_t i = 0; i < count; ++i) {
        // Points are percentages of the member's own length: 25 of 800 ms is 200. The event goes
        // out only on the step that crosses it, when the previous time was below 200 and the
        // present one is not. The 64-bit product cannot overflow.
        const int64_t point = int64_t(mEventPoints[i]) * mTotal / 100;
        if (mTime >= point && mPreviousTime < point) PostMessage(mEventNames[i], AvString());
    }
}

// Prepares a single run but leaves mWaiting alone: a member that is waiting starts only through
// RestartAnimation or, if random, when its wait ends. Call this before RestartAnimation, which
// starts nothing unless mPlayOnce is set. An empty event name keeps the events already there.
void ImageMember::SetPlayOnce(const AvString& endMessage, const AvString& endParameter, int32_t eventPoint,
                              const AvString& eventName)
{
    if (!HasAnimatedImage()) return;
    mPlayOnce = true;
    mTime = 0;
    mEndMessage = endMessage;
    mEndParameter = endParameter;
    if (!eventName.empty()) {
        mEventPoints.Clear();
        mEventNames.Clear();
        AddAnimationEvent(eventPoint, eventName);
    }
}

void ImageMember::SetAnimationEvent(int32_t point, const AvString& eventName)
{
    if (!HasAnimatedImage()) return;
    mEventPoints.Clear();
    mEventNames.Clear();
    // A negative point only clears the events.
    if (point >= 0) AddAnimationEvent(point, eventName);
}

void ImageMember::AddAnimationEvent(int32_t point, const AvString& eventName)
{
    if (!HasAnimatedImage()) return;
    mEventPoints.Add(point);
    mEventNames.Add(eventName);
}

// Lifts a stop for any member, but starts a run only for one that plays once. A total of 0 takes
// the picture's own length; another value stretches or squeezes the animation, so 500 for a
// picture of 1000 ms plays it twice as fast.
void ImageMember::RestartAnimation(int32_t total)
{
    mStopped = false;
    if (!HasAnimatedImage() || !mPlayOnce) return;
    // A length of 0 (a picture without timing) would make the wrap divide by zero: such a run lasts 1 ms.
    mTotal = std::max(1, total != 0 ? total : mImage->GetAnimInfo().GetTotalTime());
    mWaiting = false;
    mTime = 0;
}

// Freezes the animation at that share of its length, 50 percent of 800 ms being 400. It stays
// there until RestartAnimation or the start of a random run clears mStopped.
void ImageMember::StopAtPercent(int32_t percent)
{
    mStopped = true;
    if (HasAnimatedImage()) mTime = static_cast<int32_t>(int64_t(percent) * mTotal / 100);
}

void ImageMember::ResetAnimTime()
{
    // With the previous time back at -1, an event at 0 percent can fire again.
    mTime = 0;
    mPreviousTime = -1;
}

void ImageMember::SetFramesProgress(float progress, int32_t startFrame, int32_t endOffset)
{
    if (!HasAnimatedImage() || !mProgressMode) return;
    const int32_t count = mImage->GetAnimFrameCount();
    if (count < 1) return;
    // Frames left between the start frame and the end offset. With 10 frames, start 2 and offset 1
    // there are 7: progress 0.5 gives 2 + 3 = 5, and progress 1 is held to the last of them, 2 + 6
    // = 8. Large progress values are caught before the conversion to an integer, which could not
    // hold them.
    const int64_t n = int64_t(count) - startFrame - int64_t(endOffset);
    int64_t f = 0;
    // NaN, negative progress and offsets that leave no frame give the first frame, infinity the last.
    if (n > 0 && progress > 0.0f)
        f = progress >= float(n) ? n - 1 : std::min<int64_t>(int64_t(progress * float(n)), n - 1);
    mProgressFrame = static_cast<int32_t>(std::clamp<int64_t>(startFrame + f, 0, count - 1));
}

void ImageMember::SetFrame(int32_t frame)
{
    // A frame outside the picture is ignored and the present one stays.
    if (mImage && frame >= 0 && frame < mImage->GetTotalCels()) mFrame = frame;
}

void ImageMember::SetTreeMode(float pivot)
{
    // The pivot is a distance from the cel's top edge in unscaled pixels; DrawSheared multiplies
    // it by the scale.
    mTreeMode = true;
    mTreePivot = pivot;
}

ImageMember::DrawState ImageMember::ModifiedState() const
{
    DrawState m{mOffset, mScale, false, mColour, mAlpha, mHighlight, mShear};
    if (!mHasModifiers) return m;
    // Each modifier works on the result of the one before, so their order matters; for the
    // position it also gets the unmodified offset. The work is done on a copy, so changes do not
    // add up from one draw to the next.
    for (LayerModifier* modifier : mModifiers) {
        m.offset = modifier->ModifyPosition(m.offset, mOffset);
        m.scale = modifier->ModifyScale(m.scale);
        m.colorize = modifier->ModifyColorize(m.colorize);
        m.colour = modifier->ModifyColor(m.colour);
        m.alpha = modifier->ModifyAlpha(m.alpha);
        m.highlight = modifier->ModifyHighlight(m.highlight);
        m.shear = modifier->ModifyShear(m.shear);
    }
    return m;
}

void ImageMember::Draw(Graphics* g, const TPoint<float>& offset, const TPoint<float>& position, Transform* transform)
{
    if (!mVisible || (mRandom && mWaiting && !mFirstFrameWhileWaiting)) return;
    const float sx = transform ? transform->GetScaleX() : 1.0f;
    const float sy = transform ? transform->GetScaleY() : 1.0f;
    const DrawState m = ModifiedState();

    Transform t = transform ? *transform : Transform();
    if (m.scale != 1.0f || mScaleX != 1.0f || mScaleY != 1.0f) t.Scale(m.scale * mScaleX, m.scale * mScaleY);
    // The caller's scale also stretches the member's offset, so 10 pixels at scale 2 become 20.
    // The member's own scale changes its size but not its place.
    const float x = offset.x + position.x + m.offset.x * sx;
    const float y = offset.y + position.y + m.offset.y * sy;

    const SavedDrawState saved(g);
    bool tinted = false;
    // Only the lower 24 bits are compared, so white counts as no tint whatever its top byte holds.
    if (m.colorize || (m.colour & 0xFFFFFFu) != 0xFFFFFFu) {
        g->SetColorizeImages(true);
        tinted = true;
        g->SetColor(Color::FromPacked(m.colour));
    }
    if (m.alpha != 1.0f) {
        g->SetColorizeImages(true);
        // The colour is set first and the alpha after it, so that the member's alpha applies and
        // not the one packed in the colour.
        g->SetColor(Color::FromPacked(m.colour));
        g->SetAlpha(static_cast<int32_t>(m.alpha * 255.0f));
    }
    // Shading gives way to a tint. The grey of 192 dims the picture to about three quarters of its
    // brightness, and alpha is set again because the colour has been replaced.
    const bool shade = mShaded && !tinted;
    if (shade) {
        g->SetColorizeImages(true);
        g->SetColor(Color(192, 192, 192));
        g->SetAlpha(static_cast<int32_t>(m.alpha * 255.0f));
    }
    DrawFrame(g, t, x, y, m.shear);
    if (shade) g->SetColor(saved.Colour());
    // The highlight is a second, additive drawing of the same frame over the first. Its strength
    // follows the member's alpha, so a fading member loses its glow too: alpha 0.5 and highlight
    // 0.5 give 63 of 255.
    if (m.highlight > 0.0f) {
        g->SetColorizeImages(true);
        g->SetDrawMode(kDrawModeAdditive);
        g->SetColor(Color::FromPacked(m.colour));
        g->SetAlpha(static_cast<int32_t>(m.alpha * m.highlight * 255.0f));
        DrawFrame(g, t, x, y, m.shear);
    }
    saved.Restore();
}

void ImageMember::DrawFrame(Graphics* g, Transform& t, float x, float y, float shear)
{
    if (!mVisible || !mImage) return;
    // The picture is shared by every member showing it: its sequence is set for each draw.
    mImage->SetSequence(std::max(mSequence, 0));
    if (!mAnimated || mProgressMode) {
        const int32_t frame = mAnimated ? mProgressFrame : mFrame;
        if (mTreeMode)
            DrawSheared(g, t, frame, x, y, shear);
        else
            g->DrawImageFrameTransform(mImage, t, frame, x, y);
        return;
    }
    const ImageAnimInfo& info = mImage->AnimInfo();
    // The member's own length is mapped onto the picture's animation; a length of 0 (only a damaged
    // saved game gives one) shows the start.
    float a = 0.0f;
    if (mTotal > 0)
        a = static_cast<float>(mTime) * static_cast<float>(info.GetTotalTime()) / static_cast<float>(mTotal);
    // A finished run leaves mTime at its end, so without this the last frame would stand during
    // the next wait.
    if (mWaiting && mFirstFrameWhileWaiting) a = 0.0f;
    if (!mTreeMode) {
        g->DrawImageAnimTransform(mImage, t, x, y, static_cast<int32_t>(a));
        return;
    }
    int32_t cel = mImage->FrameFromTime(static_cast<int32_t>(a));
    // GetCelRect needs the cel counted over the whole picture, so the frames of the sequences
    // before the current one are added: sequence 2 with 8 frames each adds 16. The sequence set at
    // the top of this method is the one used.
    if (info.mFramesPerSequence > 0) cel += info.mCurrentSequence * info.mFramesPerSequence;
    DrawSheared(g, t, cel, x, y, shear);
}

// Draws the cel as a slanted quad centred on (x, y), its top and bottom edges shifted sideways in
// opposite directions about a line that stays still.
void ImageMember::DrawSheared(Graphics* g, const Transform& t, int32_t cel, float x, float y, float shear)
{
    const TRect<int32_t> source = mImage->GetCelRect(cel);
    const float w = static_cast<float>(mImage->GetCelWidth());
    const float h = static_cast<float>(mImage->GetCelHeight());
    const float s = t.GetScaleX();
    const float halfWidth = s * w / 2.0f;
    const float halfHeight = s * h / 2.0f;
    const float pivot = mTreePivot * s;
    const float top = s * shear;
    // A pivot of 0 would put the turning line on the top edge: the bottom then keeps its place.
    const float bottom = pivot != 0.0f ? -top * (s * h - pivot) / pivot : 0.0f;

    // Texture coordinates of the cel: one 64 wide starting at pixel 64 of a picture 256 wide spans
    // 0.25 to 0.5.
    const float left = static_cast<float>(source.x) * mTexelWidth;
    const float right = (static_cast<float>(source.x) + w) * mTexelWidth;
    const float upper = static_cast<float>(source.y) * mTexelHeight;
    const float lower = (static_cast<float>(source.y) + h) * mTexelHeight;
    const uint32_t white = 0xFFFFFFFFu;
    const SexyTriVertex topLeft{x - halfWidth + top, y - halfHeight, left, upper, white};
    const SexyTriVertex topRight{x + halfWidth + top, y - halfHeight, right, upper, white};
    const SexyTriVertex bottomLeft{x - halfWidth + bottom, y + halfHeight, left, lower, white};
    const SexyTriVertex bottomRight{x + halfWidth + bottom, y + halfHeight, right, lower, white};
    // The two triangles share the diagonal from top right to bottom left and so fill the quad
    // without a gap.
    g->DrawTriangleTex(mImage, topLeft, topRight, bottomLeft);
    g->DrawTriangleTex(mImage, bottomLeft, bottomRight, topRight);
}

TRect<int> ImageMember::GetImageRect() const
{
    if (!mVisible || !mImage) return TRect<int>(0, 0, 0, 0);
    const int w = mImage->GetCelWidth();
    const int h = mImage->GetCelHeight();
    // mOffset is the centre of the picture: a 64 x 32 cel at (100, 50) gives a corner at (68, 34).
    // Scale and modifiers are not taken into account.
    return TRect<int>(static_cast<int>(mOffset.x) - w / 2, static_cast<int>(mOffset.y) - h / 2, w, h);
}

// Reading and writing run through the same calls, so their order is the layout of the saved game;
// moving, adding or removing one makes existing saves unreadable from that point on.
void ImageMember::Serialize(SerializeContainer* container)
{
    LayerMember::Serialize(container);
    container->SerializeString(&mImageId);
    // The picture pointer is not saved. It is looked up again, which needs the identifier to have
    // been read first.
    if (container->IsReading()) LookUpImage();
    container->SerializeInt(&mFrame);
    container->SerializeBool(&mAnimated);
    container->SerializeBool(&mStopped);
    container->SerializeInt(&mSequence);
    container->SerializeInt(&mProgressFrame);
    container->SerializeInt(&mTotal);
    container->SerializeBool(&mTreeMode);
    container->SerializeFloat(&mTreePivot);
    container->SerializeFloat(&mReservedFloat);
    container->SerializeFloat(&mTexelWidth);
    container->SerializeFloat(&mTexelHeight);
    container->SerializeFloat(&mScaleX);
    container->SerializeFloat(&mScaleY);
    container->SerializeInt(&mPreviousTime);
    container->SerializeString(&mEndMessage);
    container->SerializeString(&mEndParameter);
    container->SerializeIntArray(&mEventPoints);
    SerializeArray(*container, mEventNames);
    container->SerializeBool(&mRandom);
    container->SerializeBool(&mFirstFrameWhileWaiting);
    container->SerializeInt(&mMinWait);
    container->SerializeInt(&mMaxWait);
    container->SerializeInt(&mWaited);
    container->SerializeInt(&mWaitTarget);
    container->SerializeBool(&mProgressMode);
    container->SerializeBool(&mPlayOnce);
    container->SerializeBool(&mWaiting);
}

}  // namespace Sexy
