#pragma once
// A layer member that shows an image entry of a template variant: a still frame or an animation of a
// shared picture, looked up by its resource identifier. Image members come from a pool of their own
// (6144 per slab).

#include "core/AvArray.h"
#include "core/Pooled.h"
#include "core/TRect.h"
#include "game/draw/LayerMember.h"
#include "platform/yasper.h"

namespace Sexy {

class NImg;
class SexyImage;

class ImageMember : public LayerMember, public Pooled<ImageMember, 6144> {
public:
    using Pooled<ImageMember, 6144>::operator new;
    using Pooled<ImageMember, 6144>::operator delete;

    ImageMember() = default;
    ~ImageMember() override;

    // Fills a new member from a template entry; the picture is the global image of the entry's "image".
    void InitFromImage(const yasper::ptr<NImg>& entry);

    // The shared part, then the image state; reading finds the picture again by its identifier.
    void Serialize(SerializeContainer* container) override;

    int GetKind() const override { return 1; }
    // The image part of a tick: a random member ends its wait ("on_random_anim_start"); a running
    // animation advances, posts the events whose point it passed, and either wraps at its length or,
    // playing once, holds its last frame and posts the end message.
    void Update(int dt) override;
    void RestartAnimation(int32_t total) override;
    void StopAtPercent(int32_t percent) override;
    void ResetAnimTime() override;

    // Play control; all but SetSequence and SetProgressMode apply to animated members with a picture only.
    // Play once with an end message (posted with the end parameter); a named event becomes the only one.
    void SetPlayOnce(const AvString& endMessage, const AvString& endParameter, int32_t eventPoint,
                     const AvString& eventName);
    // A negative point removes every event; otherwise the event becomes the only one.
    void SetAnimationEvent(int32_t point, const AvString& eventName);
    void AddAnimationEvent(int32_t point, const AvString& eventName);
    // In progress mode: the frame at progress (0..1) of the frames from startFrame to endOffset before
    // the last, always a frame of the picture.
    void SetFramesProgress(float progress, int32_t startFrame, int32_t endOffset);
    // The still frame, when the picture has such a cel.
    void SetFrame(int32_t frame);
    void SetProgressMode() { mProgressMode = true; }
    bool IsTreeMode() const override { return mTreeMode; }
    void SetTreeMode(float pivot) override;
    // The frame (still, progress or the animation's at the member's time) centred at the item's position
    // plus the member's offset, tinted, faded or shaded, and a second additive pass while highlighted.
    // The member's modifiers change what is drawn, never the member's own values.
    void Draw(Graphics* g, const TPoint<float>& offset, const TPoint<float>& position, Transform* transform) override;
    // The unscaled cel rectangle centred on the member's offset; empty when hidden or without picture.
    TRect<int> GetImageRect() const;

    void SetSequence(int32_t sequence) { mSequence = sequence; }
    int32_t GetSequence() const { return mSequence; }
    int32_t GetFrame() const { return mFrame; }
    int32_t GetProgressFrame() const { return mProgressFrame; }
    bool IsStopped() const { return mStopped; }
    bool IsPlayOnce() const { return mPlayOnce; }
    bool IsWaiting() const { return mWaiting; }
    bool IsProgressMode() const { return mProgressMode; }
    bool IsAnimated() const { return mAnimated; }
    int32_t GetTotal() const { return mTotal; }
    SexyImage* GetImage() const { return mImage; }
    const AvString& GetImageId() const { return mImageId; }
    float GetScaleX() const { return mScaleX; }
    float GetScaleY() const { return mScaleY; }

private:
    // What a draw uses: the member's own values passed through its modifiers' hooks.
    struct DrawState {
        TPoint<float> offset;
        float scale;
        bool colorize;
        uint32_t colour;
        float alpha;
        float highlight;
        float shear;
    };
    DrawState ModifiedState() const;
    // One pass of the current frame centred at (x, y) through t, in g's current colour and mode.
    void DrawFrame(Graphics* g, Transform& t, float x, float y, float shear);
    // The cel as a quad whose top is moved by the shear and whose bottom moves the other way, turning
    // about the line tree pivot pixels below the top.
    void DrawSheared(Graphics* g, const Transform& t, int32_t cel, float x, float y, float shear);
    // The picture of the identifier through the application's image table, without loading it: null for
    // an empty identifier or one that is not loaded (logged once per identifier).
    void LookUpImage();
    // Posts the events whose point lies in (previous time, time].
    void PostPassedEvents();
    bool HasAnimatedImage() const { return mAnimated && mImage; }

    SexyImage* mImage = nullptr;  // not owned
    AvString mImageId;
    int32_t mFrame = 0;
    bool mAnimated = false;
    bool mStopped = false;
    bool mTreeMode = false;
    bool mRandom = false;
    bool mFirstFrameWhileWaiting = false;
    int32_t mMinWait = -1;
    int32_t mMaxWait = -1;
    int32_t mSequence = -1;
    int32_t mProgressFrame = 0;
    int32_t mTotal = 1;
    float mTreePivot = 88.0f;
    float mReservedFloat = 255.0f;
    float mTexelWidth = 1.0f;
    float mTexelHeight = 1.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    AvString mEndMessage;
    AvString mEndParameter;
    AvArray<AvString> mEventNames;
    AvArray<int> mEventPoints;
    int32_t mPreviousTime = -1;
    int32_t mWaited = 0;
    int32_t mWaitTarget = 0;
    bool mProgressMode = false;
    bool mPlayOnce = false;
    bool mWaiting = false;
};

}  // namespace Sexy
