#include "framework/PictureDecodeAhead.h"

#include "engine/EngineLogThreadMute.h"
#include "engine/KMiscTools.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/ImageLoading.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"

#include <utility>

namespace Sexy {

PictureDecodeAhead::PictureDecodeAhead(std::u16string group, std::vector<Picture> pictures,
                                       std::vector<SharedItemRef<SexyFont>> fonts)
    : mGroup(std::move(group)), mPictures(std::move(pictures)), mFonts(std::move(fonts))
{
    // The engine's once-only start-up lines (which the first file read of a process logs) are logged
    // here, not muted on the thread, where no load would say them again.
    KMiscTools::startUp();
    mThread = std::thread([this] { Run(); });
}

PictureDecodeAhead::~PictureDecodeAhead()
{
    mStop.store(true);
    if (mThread.joinable()) mThread.join();
    // The pictures go here, on the owner's thread: one the group's load took stays with its image, and
    // one the main thread is uploading goes after its upload.
    std::lock_guard<std::mutex> hold(mDoneLock);
    mDecoded.clear();
}

size_t PictureDecodeAhead::WaitUntilDone()
{
    if (mThread.joinable()) mThread.join();
    std::lock_guard<std::mutex> hold(mDoneLock);
    return mDecoded.size();
}

std::shared_ptr<SexyImage> PictureDecodeAhead::NextWaitingUpload()
{
    std::lock_guard<std::mutex> hold(mDoneLock);
    while (mNextUpload < mDecoded.size()) {
        const std::shared_ptr<SexyImage>& image = mDecoded[mNextUpload++];
        if (image->IsUploadWaiting()) return image;
    }
    return nullptr;
}

void PictureDecodeAhead::Run()
{
    for (const Picture& picture : mPictures) {
        if (mStop.load()) return;
        // Under the image loading lock from the decode to the verdict: a load on another thread takes the
        // picture up from the cache only once it is kept.
        AutoCrit hold(GetImageLoadLock());
        const EngineLogThreadMute mute;
        std::shared_ptr<SexyImage> image(
            ImageManager::LoadImage(picture.mPath, picture.mLoadAlpha, picture.mPictureFlagA, picture.mPictureFlagB));
        if (!image || mute.MutedLines() != 0) continue;
        std::lock_guard<std::mutex> done(mDoneLock);
        mDecoded.push_back(std::move(image));
    }
    for (const SharedItemRef<SexyFont>& font : mFonts) {
        if (mStop.load()) return;
        if (SexyFont* placing = font.Get()) placing->GetTextFace();
    }
}

}  // namespace Sexy
