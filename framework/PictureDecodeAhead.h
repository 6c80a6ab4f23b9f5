#pragma once
// The pictures of one resource group decoded on a thread of its own ahead of the group's load, while
// the thread that will load the group is busy elsewhere or waits. Each picture is decoded as the image
// manager would load it, so that the group's load finds it in the shared picture cache and takes it
// instead of decoding the file again; this object only holds a reference to each, and lets them go when
// it is destroyed (a picture the load took stays with the load's image, one that nothing took is freed).
//
// The decode-ahead leaves no mark of its own: its log lines are muted, and a picture whose decode said
// anything (a damaged or missing file, a decoder's warning) is let go at once, so the group's load
// decodes it again and logs it in its place. Each picture is decoded under the image loading lock, and
// let go under it when it is thrown away: no other thread takes up a picture that is thrown away.
//
// The main thread may upload the decoded pictures while it waits for the load (NextWaitingUpload): the
// load then shares a picture that is on the device already, and its first use uploads nothing.
//
// Threads: the owner's calls do not overlap (the resource manager's lock orders them); the destructor,
// on whichever thread, stops the decoding after the picture in hand and waits for the thread. A picture
// the main thread is uploading meanwhile goes with the main thread's handle, after its upload.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/widgets/SharedItemRef.h"

namespace Sexy {

class SexyFont;
class SexyImage;

class PictureDecodeAhead {
public:
    // One picture as its record asks the image manager for it.
    struct Picture {
        std::u16string mPath;
        bool mLoadAlpha = true;
        bool mPictureFlagA = true;
        bool mPictureFlagB = true;
    };

    // Starts decoding the pictures, in their order, then places the glyphs of the fonts (a font's first
    // measure would place them, on whichever thread measures first: the drawing thread's first frame).
    PictureDecodeAhead(std::u16string group, std::vector<Picture> pictures,
                       std::vector<SharedItemRef<SexyFont>> fonts = {});
    ~PictureDecodeAhead();
    PictureDecodeAhead(const PictureDecodeAhead&) = delete;
    PictureDecodeAhead& operator=(const PictureDecodeAhead&) = delete;

    const std::u16string& GetGroup() const { return mGroup; }
    // Waits until every picture has been tried; answers how many are held.
    size_t WaitUntilDone();
    // For the main thread, holding the image loading lock: the next decoded picture that waits for its
    // upload, each one once, or null. The caller uploads it (its first GetPicture) with the lock held.
    std::shared_ptr<SexyImage> NextWaitingUpload();

private:
    void Run();

    const std::u16string mGroup;
    const std::vector<Picture> mPictures;
    const std::vector<SharedItemRef<SexyFont>> mFonts;
    std::atomic<bool> mStop{false};
    std::mutex mDoneLock;
    std::vector<std::shared_ptr<SexyImage>> mDecoded;  // guarded by mDoneLock
    size_t mNextUpload = 0;                            // the first of mDecoded not offered for its upload
    std::thread mThread;
};

}  // namespace Sexy
