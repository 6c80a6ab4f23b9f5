#include "framework/widgets/SexyMovie.h"

#include "engine/EngineLog.h"
#include "engine/KGraphic.h"
#include "engine/video/KVideo.h"
#include "framework/widgets/TextConversion.h"

namespace Sexy {

SexyMovie::SexyMovie() : SexyImage(NoPicture()), mVideo(new KVideo())
{
    SexyImage::SetRows(1);
    SexyImage::SetColumns(1);
}

SexyMovie::~SexyMovie()
{
    mVideo->closeVideo();
    delete mVideo;
}

KGraphic* SexyMovie::GetPicture()
{
    return mVideo->hasFrame() ? mVideo->getKGraphic() : nullptr;
}

void SexyMovie::SetPixels(const uint32_t*, int32_t, int32_t)
{
    // The frames come from the video player only; pixels handed in would never be shown.
}

void SexyMovie::SetPurgeAfterUpload(bool)
{
    // No pixel copy to purge: the player keeps its own frame.
}

void SexyMovie::SetDirty()
{
    // The player uploads each new frame itself; there is no pixel copy to upload again.
}

bool SexyMovie::OpenFile(const std::string& path, bool preload)
{
    if (!mVideo->openVideo(path.c_str(), preload)) {
        EngineLog("Sexy::SexyMovie::OpenFile: Error opening Movie File: %s", path.c_str());
        return false;
    }
    SetFilePath(StringToWString(path));
    SetPictureSize(mVideo->getFrameWidth(), mVideo->getFrameHeight());
    return true;
}

bool SexyMovie::OpenFile(const std::u16string& path, bool preload)
{
    return OpenFile(WStringToString(path), preload);
}

int32_t SexyMovie::GetMovieWidth()
{
    if (KGraphic* picture = mVideo->getKGraphic()) return int32_t(picture->getPictureWidth());
    return GetWidth();
}

int32_t SexyMovie::GetMovieHeight()
{
    if (KGraphic* picture = mVideo->getKGraphic()) return int32_t(picture->getPictureHeight());
    return GetHeight();
}

void SexyMovie::Update()
{
    if (mFinished) return;
    mVideo->update();
    mFinished = mVideo->isFinished();
}

void SexyMovie::Restart()
{
    mVideo->rewind();
    mFinished = false;
}

}  // namespace Sexy
