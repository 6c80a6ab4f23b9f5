#pragma once
// An image whose picture is the current frame of a playing Ogg Theora video, so every drawing
// operation can draw it. The engine player decodes on its own thread; the movie is opened once, then
// updated by its owner every tick until it reports finished. Before the first decoded frame (or
// without a file) it draws nothing. A movie has no pixel copy and always one row and one column.

#include <string>

#include "framework/widgets/SexyImage.h"

class KVideo;

namespace Sexy {

class SexyMovie : public SexyImage {
public:
    SexyMovie();
    ~SexyMovie() override;

    KGraphic* GetPicture() override;
    uint32_t* GetPixels() override { return nullptr; }
    // A movie has no pixel copy: its picture is the video player's frame, so these have nothing to set.
    void SetPixels(const uint32_t* pixels, int32_t width, int32_t height) override;
    void SetPurgeAfterUpload(bool purge) override;
    void SetDirty() override;
    void SetRows(int32_t) override { SexyImage::SetRows(1); }
    void SetColumns(int32_t) override { SexyImage::SetColumns(1); }

    virtual bool OpenFile(const std::string& path, bool preload);
    virtual bool OpenFile(const std::u16string& path, bool preload);
    virtual int32_t GetMovieWidth();
    virtual int32_t GetMovieHeight();
    virtual void Update();
    virtual bool IsFinished() { return mFinished; }
    virtual void SetFinished() { mFinished = true; }
    virtual void Restart();

    // The player (tests drive its clock and decoder).
    KVideo* GetVideo() { return mVideo; }

private:
    KVideo* mVideo = nullptr;
    bool mFinished = false;
};

}  // namespace Sexy
