#include "game/draw/ImageMember.h"

#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MersenneTwister.h"
#include "framework/widgets/SexyImage.h"
#include "game/draw/NImg.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

#include <algorithm>

namespace Sexy {

ImageMember::~ImageMember() = default;

void ImageMember::LookUpImage()
{
    mImage = mImageId.empty() ? nullptr : GetGlobalImage(mImageId, true);
}

void ImageMember::InitFromImage(const yasper::ptr<NImg>& entry)
{
    const NImg& img = *entry;
    mTime = 0;
    mReservedFloat = 255.0f;
    mEventPoints.Clear();
    mPreviousTime = -1;
    SetName(img.name);
    mSubtype = img.subtype;

    mImage = nullptr;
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
    const bool running = !mPlayOnce || !mWaiting;
    if (running && (mVisible || mArrow) && mAnimated && !mProgressMode && !mStopped) {
        AdvanceTime(dt);
        if (mTotal > 0) {
            if (!mPlayOnce) {
                mTime %= mTotal;
            } else if (mTime >= mTotal) {
                mTime = mTotal - 1;
                mWaiting = true;
            }
        }
        mPreviousTime = mTime;
    }
    LayerMember::Update(dt);
}

void ImageMember::Serialize(SerializeContainer* container)
{
    LayerMember::Serialize(container);
    container->SerializeString(&mImageId);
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
