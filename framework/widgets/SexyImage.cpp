/*
 * Keeps a picture in up to three forms, file bytes, 0xAARRGGBB pixels and an engine picture, and
 * converts between them on demand. Load fetches the bytes and either joins a picture already built
 * for the same path or decodes a new one and registers it; GetPicture does the upload at first
 * use. GetPixels goes the other way, and changed pixels go through Upload into a picture of the
 * image's own. Whether the picture is shared (mGraphicItem set) or private decides who frees it
 * and where its loaded and decoded flags live. The last part works out animation frames and cel
 * rectangles.
 */
#include "framework/widgets/SexyImage.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/KSysLock.h"
#include "engine/image/KImage.h"
#include "engine/resource/KResource.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageDataItem.h"
#include "framework/widgets/ImageLoading.h"
#include "framework/widgets/KGraphicItem.h"
#include "framework/widgets/PathNames.h"
#include "framework/widgets/TextConversion.h"

namespace Sexy {

namespace {

// 0xAARRGGBB <-> engine order (red in the low byte): red and blue trade places.
uint32_t SwapRedBlue(uint32_t p)
{
    // Green and alpha stay in place: 0xFF112233 becomes 0xFF332211. Applying it twice gives the
    // first value back, so one function serves both directions.
    return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

}  // namespace

SexyImage::SexyImage(bool pictureFlagA, bool pictureFlagB)
    : mPictureFlagA(pictureFlagA), mPictureFlagB(pictureFlagB), mPicture(createGraphic())
{}

SexyImage::SexyImage(NoPicture) {}

// The release methods cope with having nothing to release, so this works for an image in whatever
// state loading left it.
SexyImage::~SexyImage()
{
    ForgetRenderTarget(this);
    ReleaseFileBytes();
    ReleasePicture();
    ReleaseAlphaBytes();
    FreePixels();
}

// The buffer belongs to the data item, so it is given back by key and not deleted here. mFilePath
// stays, which lets GetPixels read the file again later.
void SexyImage::ReleaseFileBytes()
{
    if (!mDataKey.empty()) ReleaseImageDataItem(mDataKey);
    mDataKey.clear();
    mFileBytes = nullptr;
    mFileSize = 0;
}

void SexyImage::ReleaseAlphaBytes()
{
    if (!mAlphaKey.empty()) ReleaseImageDataItem(mAlphaKey);
    mAlphaKey.clear();
    mAlphaBytes = nullptr;
    mAlphaSize = 0;
}

// A shared picture is given back by its key and must not be deleted here, since other images may
// show it. A private one is freed and deleted. The key is cleared only after the release that
// needs it.
void SexyImage::ReleasePicture()
{
    if (mGraphicItem) {
        ReleaseKGraphicItem(mGraphicKey);
        mGraphicItem = nullptr;
        mGraphicKey.clear();
    } else if (mPicture) {
        mPicture->freePicture();
        delete mPicture;
    }
    mPicture = nullptr;
}

// An image about to change its own pixels must not upload them into a picture other images show.
void SexyImage::LeaveSharedPicture()
{
    if (!mGraphicItem) return;
    ReleaseKGraphicItem(mGraphicKey);
    mGraphicItem = nullptr;
    mGraphicKey.clear();
    // The new private picture is blank, so both flags start over; the flags of the shared item are
    // left as they are for the other images.
    mPicture = createGraphic();
    mPictureLoaded = false;
    mDecodedOnly = false;
}

// For a shared picture the flag lives on the item, so one image's upload counts for each image
// that shows it.
bool SexyImage::IsPictureLoaded() const
{
    return mGraphicItem ? mGraphicItem->mPictureLoaded.load() : mPictureLoaded;
}

void SexyImage::SetPictureLoaded(bool loaded)
{
    if (mGraphicItem) {
        // A shared flag is only ever raised here: a failed attempt by one image must not undo the
        // state the others rely on.
        if (loaded) mGraphicItem->mPictureLoaded = true;
    } else {
        mPictureLoaded = loaded;
    }
}

void SexyImage::FreePixels()
{
    delete[] mPixels;
    mPixels = nullptr;
}

// Sets the size without allocating pixels; Clear allocates them later from mWidth and mHeight. The
// display mode counter is kept so that IsContentLost can tell when the mode has changed since.
void SexyImage::Create(int32_t width, int32_t height)
{
    FreePixels();
    mHasSubRect = false;
    mSubRect = TRect<int32_t>();
    mWidth = width;
    mHeight = height;
    mPixelsDirty = true;
    mCreationStamp = GetWidgetsHost()->GetDisplayModeCounter();
}

bool SexyImage::CreateZeroed(int32_t width, int32_t height)
{
    if (!KImage::isAcceptableSize(width, height)) return false;
    FreePixels();
    // The trailing parentheses zero the array, so the picture starts fully transparent. The purge
    // flag is dropped below, before Upload, which would otherwise free these pixels again.
    mPixels = new uint32_t[size_t(width) * size_t(height)]();
    mWidth = width;
    mHeight = height;
    mPurgeAfterUpload = false;
    mPixelsDirty = true;
    const bool uploaded = Upload(true, true);
    if (uploaded && mPicture) mPicture->setFiltering(true);
    return uploaded;
}

void SexyImage::Clear()
{
    // GetPixels may decode the file first and so set mWidth and mHeight. Only when it yields
    // nothing is a buffer allocated from the size already set.
    uint32_t* pixels = GetPixels();
    if (!pixels) {
        if (!KImage::isAcceptableSize(mWidth, mHeight)) return;
        mPixels = new uint32_t[size_t(mWidth) * size_t(mHeight)];
        pixels = mPixels;
    }
    std::memset(pixels, 0, size_t(mWidth) * size_t(mHeight) * sizeof(uint32_t));
    mPixelsDirty = true;
}

// Copies pixels and size only, not the animation or wrap settings. Reading the pixels can decode
// this image's file. The caller owns the copy, which is left without pixels when this image has
// none.
SexyImage* SexyImage::CopyImage(bool pictureFlagA)
{
    auto* copy = new SexyImage(pictureFlagA, true);
    if (const uint32_t* pixels = GetPixels()) copy->SetPixels(pixels, mWidth, mHeight);
    return copy;
}

// Stacks the picture twice, one above the other: 64x100 becomes 64x200. The height is doubled in
// 64 bits so that the size check sees the true value. Returns null without pixels or when the
// result would be too large; otherwise the caller owns the copy.
SexyImage* SexyImage::DoubledCopy()
{
    const uint32_t* pixels = GetPixels();
    if (!pixels || !KImage::isAcceptableSize(mWidth, int64_t(mHeight) * 2)) return nullptr;
    const size_t half = size_t(mWidth) * size_t(mHeight);
    std::vector<uint32_t> doubled(half * 2);
    std::copy(pixels, pixels + half, doubled.begin());
    std::copy(pixels, pixels + half, doubled.begin() + std::ptrdiff_t(half));
    auto* copy = new SexyImage(mWidth > 512 || mHeight > 512, true);
    copy->SetPixels(doubled.data(), mWidth, mHeight * 2);
    return copy;
}

// With sequences this is the length of one sequence, otherwise the number of all cels.
int32_t SexyImage::GetAnimFrameCount() const
{
    return mAnimInfo.mFramesPerSequence > 0 ? mAnimInfo.mFramesPerSequence : mAnimInfo.mCelCount;
}

bool SexyImage::IsContentLost()
{
    if (mCreationStamp != GetWidgetsHost()->GetDisplayModeCounter()) return true;
    return mPicture ? mPicture->isTargetContentLost() : false;
}

// Call this where uploading is allowed, as it may upload. Pixels held in memory win over the file.
KGraphic* SexyImage::GetPicture()
{
    const bool loaded = IsPictureLoaded();
    if (mPixels && (mPixelsDirty || !loaded)) {
        // Upload runs before SetPictureLoaded and leaves the shared picture, so the result lands
        // in this image's own flag.
        SetPictureLoaded(Upload(mPictureFlagA, mPictureFlagB));
    } else if (mFromFile && !loaded) {
        // A picture read from a file uploads its decoded pixels at its first use, also when it was marked
        // dirty without pixels of its own (the resource manager marks every image it loads): that mark
        // must not take the first use, which would draw nothing (a picture drawn once, into a render
        // target, would stay missing).
        SetPictureLoaded(BuildPicture(2, mPictureFlagA, mPictureFlagB));
    }
    // Clearing the mark after a failed upload loses nothing: the loaded flag is still false, so
    // the next call tries again.
    mPixelsDirty = false;
    return mPicture;
}

bool SexyImage::Load(const std::string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB)
{
    return Load(StringToWString(path), loadAlpha, pictureFlagA, pictureFlagB);
}

bool SexyImage::ReadFileBytes(const std::u16string& path)
{
    const std::string key = WStringToString(path);
    if (key.empty()) return false;
    // The item is filed under the path as asked for, while its mFilePath holds the name that was
    // found. The path is tried as given first, then with each known extension in list order.
    ImageDataItem* item = AcquireImageDataItem(key);
    if (!item) {
        unsigned char* buffer = nullptr;
        uint32_t size = 0;
        std::string found = key;
        bool read = KResource::loadFile(found.c_str(), buffer, size);
        for (size_t i = 0; !read && i < GetImageExtensions().size(); i++) {
            found = key + GetImageExtensions()[i];
            read = KResource::loadFile(found.c_str(), buffer, size);
        }
        if (!read) return false;
        item = AddImageDataItem(key, buffer, int32_t(size), found);
    }
    // The old bytes go only once the new item is in hand, so a failed read leaves the image as it
    // was.
    ReleaseFileBytes();
    mDataKey = key;
    mFileBytes = item->mBuffer;
    mFileSize = item->mSize;
    mFilePath = StringToWString(item->mFilePath);
    return true;
}

bool SexyImage::Load(const std::u16string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB)
{
    if (!ReadFileBytes(path)) return false;
    mPictureFlagA = pictureFlagA;
    mPictureFlagB = pictureFlagB;
    // The result is ignored on purpose of the flow: a picture without a mask file still loads,
    // just without separate alpha.
    if (loadAlpha) LoadAlphaFile(path);
    mKeyPath = path;

    // Looking the picture up and building it is one step under the loading lock, so that two threads
    // loading one file make one picture.
    {
        AutoCrit hold(GetImageLoadLock());
        const std::string key = WStringToString(path);
        // Another image may already have built this path. Its picture then replaces the private
        // one, and mFromFile lets GetPicture upload it if no image has done so yet.
        if (!mGraphicItem) {
            if (KGraphicItem* item = AcquireKGraphicItem(key)) {
                if (mPicture) delete mPicture;
                mGraphicItem = item;
                mGraphicKey = key;
                mPicture = item->mPicture;
                mFromFile = true;
            }
        }
        if (!mGraphicItem) {
            // Mode 1 decodes without uploading and registers the picture under mKeyPath, which
            // therefore has to be set before this point.
            mFromFile = BuildPicture(1, pictureFlagA, pictureFlagB);
            if (!mFromFile) return false;
        }
        // Still under the lock: the picture may be shared with images loading on other threads.
        if (!mPicture) return false;
        mPicture->setFiltering(true);
        mWidth = int32_t(mPicture->getPictureWidth());
        mHeight = int32_t(mPicture->getPictureHeight());
    }
    return true;
}

// Mode 1 decodes only; mode 2 finishes a picture for drawing and skips the lookup and the
// registration. Returns false when there is no picture to fill or no source to fill it from.
bool SexyImage::BuildPicture(int32_t mode, bool pictureFlagA, bool pictureFlagB)
{
    if (mode != 2) {
        if (mGraphicItem) {
            mPicture = mGraphicItem->mPicture;
            return true;
        }
        const std::string key = WStringToString(mKeyPath);
        if (KGraphicItem* item = AcquireKGraphicItem(key)) {
            if (mPicture) delete mPicture;
            mGraphicItem = item;
            mGraphicKey = key;
            mPicture = item->mPicture;
            return true;
        }
    }
    if (!mPicture) return false;

    // A first build only decodes (it may run off the main thread); the upload waits for the main
    // thread's first GetPicture, which asks for mode 2.
    const bool pendingUpload = mGraphicItem ? mGraphicItem->mDecodedOnly.load() : mDecodedOnly;
    // Mode 2 becomes engine mode 2 when decoded pixels are waiting. That call passes no bytes, so
    // the file buffers may be gone by then; the mask variant is chosen by mAlphaPath alone for the
    // same reason. With nothing waiting it becomes 0, a full build that needs the bytes.
    const int32_t engineMode = mode == 1 ? 1 : (pendingUpload ? 2 : 0);
    const std::string filePath = WStringToString(mFilePath);
    bool built = false;
    if (engineMode == 2) {
        if (!mAlphaPath.empty() && (mFileBytes || !mFilePath.empty()))
            built = mPicture->loadPictureWithMaskFromPtr(filePath.c_str(), nullptr, 0, mAlphaPath.c_str(), nullptr, 0,
                                                         pictureFlagB, pictureFlagA, 2, nullptr);
        else
            built = mPicture->loadPictureFromPtr(filePath.c_str(), nullptr, 0, pictureFlagB, true, pictureFlagA, 2,
                                                 nullptr);
    } else if (mFileBytes && mAlphaBytes) {
        built = mPicture->loadPictureWithMaskFromPtr(filePath.c_str(), mFileBytes, uint32_t(mFileSize),
                                                     mAlphaPath.c_str(), mAlphaBytes, uint32_t(mAlphaSize),
                                                     pictureFlagB, pictureFlagA, engineMode, nullptr);
    } else if (mFileBytes) {
        // Load already holds this lock when it gets here, so the lock has to be one that the same
        // thread can take again.
        AutoCrit hold(GetImageLoadLock());
        built = mPicture->loadPictureFromPtr(filePath.c_str(), mFileBytes, uint32_t(mFileSize), pictureFlagB, true,
                                             pictureFlagA, engineMode, nullptr);
    } else if (mAlphaBytes) {
        // A mask found without a main file is itself loaded as the picture.
        built = mPicture->loadPictureFromPtr(mAlphaPath.c_str(), mAlphaBytes, uint32_t(mAlphaSize), pictureFlagB, true,
                                             pictureFlagA, engineMode, nullptr);
    } else {
        return false;
    }
    if (!built) return false;

    // Remembered so that the next mode 2 call knows an upload is still due; for a shared picture
    // it is kept on the item, where each sharer sees it.
    const bool decodedOnly = engineMode == 1;
    if (mode != 2 && !mGraphicItem) {
        const std::string key = WStringToString(mKeyPath);
        if (KGraphicItem* item = AddKGraphicItem(key, mPicture)) {
            // The item is adopted only if it holds this very picture. Otherwise the image keeps
            // its picture as a private one and stays responsible for freeing it.
            if (item->mPicture == mPicture) {
                mGraphicItem = item;
                mGraphicKey = key;
            }
        }
    }
    if (mGraphicItem)
        mGraphicItem->mDecodedOnly = decodedOnly;
    else
        mDecodedOnly = decodedOnly;
    // Sources are dropped only after a full build or an upload. After a mere decode the purge flag
    // stays set for later.
    if (mode != 1 && mPurgeAfterUpload) PurgeBits();
    return true;
}

// Turns the image's own pixels into its picture. From then on the image no longer stands for its
// file, so the paths are cleared and mFromFile is reset, which keeps GetPicture from rebuilding
// the file's picture over it.
bool SexyImage::Upload(bool pictureFlagA, bool pictureFlagB)
{
    if (!mPixels) return false;
    mFilePath.clear();
    mKeyPath.clear();
    LeaveSharedPicture();
    if (!mPicture) return false;
    const size_t count = size_t(mWidth) * size_t(mHeight);
    mEnginePixels.resize(count);
    for (size_t i = 0; i < count; i++) mEnginePixels[i] = SwapRedBlue(mPixels[i]);
    const bool made = mPicture->makePictureFromArray(mEnginePixels.data(), mWidth, mHeight, pictureFlagB, true,
                                                     pictureFlagA, nullptr);
    if (!made) return false;
    mPictureLoaded = true;
    mFromFile = false;
    if (mPurgeAfterUpload) PurgeBits();
    return true;
}

bool SexyImage::LoadAlpha(const std::string& path)
{
    return LoadAlphaFile(StringToWString(path));
}

// Looks for a separate mask beside the picture. For folder "images/" and name "hero" it tries
// "images/_hero" with each extension, then "images/hero_" with each; the first that loads wins.
// The former mask bytes are released even if none is found.
bool SexyImage::LoadAlphaFile(const std::u16string& path)
{
    ReleaseAlphaBytes();
    const std::string narrow = WStringToString(path);
    const std::string folder = GetFileDir(narrow, true);
    const std::string name = GetFileName(narrow, true);
    std::vector<std::string> candidates;
    for (const std::string& ext : GetImageExtensions()) candidates.push_back(folder + "_" + name + ext);
    for (const std::string& ext : GetImageExtensions()) candidates.push_back(folder + name + "_" + ext);
    for (const std::string& candidate : candidates) {
        ImageDataItem* item = AcquireImageDataItem(candidate);
        if (!item) {
            unsigned char* buffer = nullptr;
            uint32_t size = 0;
            if (!KResource::loadFile(candidate.c_str(), buffer, size)) continue;
            item = AddImageDataItem(candidate, buffer, int32_t(size), candidate);
        }
        mAlphaKey = candidate;
        mAlphaBytes = item->mBuffer;
        mAlphaSize = item->mSize;
        mAlphaPath = candidate;
        return true;
    }
    return false;
}

// Drops pixels and source bytes but not the paths, so a picture from a file can be decoded again
// by GetPixels. The request is used up: the flag has to be set anew for another purge.
void SexyImage::PurgeBits()
{
    FreePixels();
    ReleaseFileBytes();
    ReleaseAlphaBytes();
    mPurgeAfterUpload = false;
}

// Frees the bytes early, between decoding and upload. The purge flag stays set, so the upload
// still ends in PurgeBits.
void SexyImage::ReleaseDecodedFileBytes()
{
    if (!mPurgeAfterUpload || !mFromFile) return;
    ReleaseFileBytes();
    ReleaseAlphaBytes();
}

// Decodes from the given bytes or, when they are null, from the file at path; the path also
// decides the format. The pixels come out in engine order, and the outputs are written only on
// success.
bool SexyImage::DecodeInto(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height, const unsigned char* bytes,
                           int32_t size, const std::string& path)
{
    std::vector<unsigned char> fromFile;
    if (!bytes) {
        if (path.empty() || !KResource::loadFile(path.c_str(), fromFile)) return false;
        bytes = fromFile.data();
        size = int32_t(fromFile.size());
    }
    KImage image;
    if (!image.decode(KImage::detectFormat(path.c_str()), bytes, size_t(size))) return false;
    // A DDS picture kept compressed has no pixels to read.
    if (image.getCompressedFormat() != 0 || !image.GetPixels()) return false;
    if (!KImage::isAcceptableSize(image.getWidth(), image.getHeight())) return false;
    width = image.getWidth();
    height = image.getHeight();
    pixels.assign(image.GetPixels(), image.GetPixels() + size_t(width) * size_t(height));
    return true;
}

uint32_t* SexyImage::GetPixels()
{
    if (mPixels) {
        // A caller may keep or change the pixels, so a pending purge is cancelled. This branch
        // does not mark them dirty: whoever writes to them must do that, as Clear does.
        mPurgeAfterUpload = false;
        return mPixels;
    }
    std::vector<uint32_t> main;
    std::vector<uint32_t> alpha;
    int32_t mainWidth = 0, mainHeight = 0, alphaWidth = 0, alphaHeight = 0;
    const bool hasMain = DecodeInto(main, mainWidth, mainHeight, mFileBytes, mFileSize, WStringToString(mFilePath));
    // The decoded copy replaces the bytes, which are no longer needed.
    if (mFileBytes) ReleaseFileBytes();
    const bool hasAlpha = DecodeInto(alpha, alphaWidth, alphaHeight, mAlphaBytes, mAlphaSize, mAlphaPath);
    if (mAlphaBytes) ReleaseAlphaBytes();

    int32_t width = 0, height = 0;
    std::vector<uint32_t> result;
    if (hasMain && hasAlpha) {
        // The mask's low byte becomes the alpha and the main picture's own alpha is dropped:
        // engine pixel 0xFF332211 with mask 0xFF808080 gives 0x80112233. If the sizes differ, no
        // pixels are made and the method returns null.
        if (mainWidth == alphaWidth && mainHeight == alphaHeight) {
            width = mainWidth;
            height = mainHeight;
            result.resize(main.size());
            for (size_t i = 0; i < main.size(); i++)
                result[i] = (alpha[i] & 0xFFu) << 24 | (SwapRedBlue(main[i]) & 0xFFFFFFu);
        }
    } else if (hasMain) {
        width = mainWidth;
        height = mainHeight;
        result.resize(main.size());
        for (size_t i = 0; i < main.size(); i++) result[i] = SwapRedBlue(main[i]);
    } else if (hasAlpha) {
        width = alphaWidth;
        height = alphaHeight;
        result.resize(alpha.size());
        // A mask alone gives white pixels with the mask as alpha, such as 0x80FFFFFF.
        for (size_t i = 0; i < alpha.size(); i++) result[i] = (alpha[i] & 0xFFu) << 24 | 0xFFFFFFu;
    }
    if (!result.empty()) {
        mPixels = new uint32_t[result.size()];
        std::copy(result.begin(), result.end(), mPixels);
        mWidth = width;
        mHeight = height;
    }
    // Because of this mark, the next GetPicture uploads these pixels into a private picture, even
    // if the caller only read them.
    mPixelsDirty = true;
    mPurgeAfterUpload = false;
    return mPixels;
}

void SexyImage::SetPixels(const uint32_t* pixels, int32_t width, int32_t height)
{
    // Passing the image's own buffer skips the copy and just marks it dirty. A foreign buffer is
    // copied, reusing the present array when the size matches; null or an unacceptable size
    // changes nothing.
    if (pixels != mPixels) {
        if (!pixels || !KImage::isAcceptableSize(width, height)) return;
        if (!mPixels || width != mWidth || height != mHeight) {
            FreePixels();
            mPixels = new uint32_t[size_t(width) * size_t(height)];
        }
        std::copy(pixels, pixels + size_t(width) * size_t(height), mPixels);
    }
    mWidth = width;
    mHeight = height;
    mPixelsDirty = true;
    ReleaseFileBytes();
    ReleaseAlphaBytes();
}

// Accepts 0 to 2 and ignores other values. On a shared picture the change shows in each image
// using it.
void SexyImage::SetWrapMode(int32_t mode)
{
    if (mode < 0 || mode > 2) return;
    mWrapMode = mode;
    if (mPicture) mPicture->setWrapMode(mode);
}

int32_t SexyImage::SetSequence(int32_t sequence)
{
    if (sequence < 0) sequence = 0;
    // A sequence that would start past the last cel falls back to 0. With 12 cels and 4 frames per
    // sequence, 2 starts at cel 8 and is kept, while 3 would start at 12. The product is taken in
    // 64 bits so that it cannot overflow.
    if (int64_t(sequence) * mAnimInfo.mFramesPerSequence >= mAnimInfo.mCelCount) sequence = 0;
    mAnimInfo.mCurrentSequence = sequence;
    return sequence;
}

void SexyImage::SetSubRect(const TRect<int32_t>& rect)
{
    mSubRect = rect;
    mHasSubRect = true;
}

int32_t SexyImage::FrameFromTime(int32_t ms) const
{
    const ImageAnimInfo& a = mAnimInfo;
    if (a.mType == kAnimNone) return 0;
    const int32_t total = a.mTotalTime > 0 ? a.mTotalTime : a.GetTotalTime();
    int32_t frame = 0;
    // An animation that plays once stays on its last frame; the others wrap around below.
    if (a.mType == kAnimOnce && ms >= total) {
        if (!a.mFrameMap.empty()) return a.mFrameMap.back();
        return a.mCelCount > 0 ? a.mCelCount - 1 : 0;
    }
    // Values from data files: a delay, cel count or total of 0 shows frame 0.
    if (total <= 0) return 0;
    const int32_t t = ms % total;
    if (a.mPerFrameDelays.empty()) {
        if (a.mFrameDelay <= 0) return 0;
        int32_t count = a.mCelCount;
        if ((a.mType == kAnimManual || a.mType == kAnimSequence) && a.mFramesPerSequence > 0)
            count = a.mFramesPerSequence;
        if (count <= 0) return 0;
        // With a delay of 100, 4 frames and a total of 400, ms 950 gives t 150 and so frame 1.
        frame = (t / a.mFrameDelay) % count;
    } else {
        int64_t sum = 0;
        // Starts at the last frame, which also covers any time the total has beyond the sum of the
        // delays. With delays 100, 50 and 200, t 120 passes the first sum and stays below 150,
        // giving frame 1; t 100 also gives frame 1.
        frame = int32_t(a.mPerFrameDelays.size()) - 1;
        for (size_t i = 0; i < a.mPerFrameDelays.size(); i++) {
            sum += a.mPerFrameDelays[i];
            if (sum > t) {
                frame = int32_t(i);
                break;
            }
        }
    }
    // The frame map translates a step into a cel; a step outside the map shows cel 0.
    if (!a.mFrameMap.empty()) {
        if (frame < 0 || size_t(frame) >= a.mFrameMap.size()) return 0;
        return a.mFrameMap[size_t(frame)];
    }
    return frame;
}

// Row by row with 4 columns, cel 6 lies in row 1, column 2. Column by column with 3 rows, cel 7
// also lies in row 1, column 2. A grid count of 0 gives row 0, column 0 and avoids the division.
void SexyImage::CelPlace(int32_t cel, int32_t& row, int32_t& column) const
{
    row = column = 0;
    if (mRowMajor) {
        if (mColumns > 0) {
            row = cel / mColumns;
            column = cel % mColumns;
        }
    } else if (mRows > 0) {
        row = cel % mRows;
        column = cel / mRows;
    }
}

TRect<int32_t> SexyImage::CelRect(int32_t frame) const
{
    int32_t row, column;
    CelPlace(frame, row, column);
    const int32_t subX = mHasSubRect ? mSubRect.x : 0;
    const int32_t subY = mHasSubRect ? mSubRect.y : 0;
    // With a sub rectangle at 10, 20 and cels of 32 by 32, row 1, column 2 starts at 74, 52.
    return TRect<int32_t>(subX + GetCelWidth() * column, subY + GetCelHeight() * row, GetCelWidth(), GetCelHeight());
}

TRect<int32_t> SexyImage::GetAnimCelRect(int32_t ms) const
{
    return CelRect(FrameFromTime(ms));
}

TRect<int32_t> SexyImage::GetCelRect(int32_t index) const
{
    return CelRect(index);
}

// Turns an index within the current sequence into one over all cels: index 1 in sequence 2 of 4
// frames is 9. Sequence 0 or a stride of at most 1 leaves the index alone.
int32_t SexyImage::GetCelOffset(int32_t index) const
{
    const int32_t sequence = mAnimInfo.mCurrentSequence, stride = mAnimInfo.mFramesPerSequence;
    if (sequence > 0 && stride > 1) return int32_t(int64_t(index) + int64_t(sequence) * stride);
    return index;
}

// Builds the frame table on the first call that finds cels and returns its size. A filled table is
// kept, so later changes to the grid or cel count do not reach it. The source rectangles do not
// include the sub rectangle's offset.
int32_t SexyImage::EnsureFrames()
{
    if (mFrames.empty()) {
        const int32_t cels = std::max(mAnimInfo.mCelCount, 0);
        mFrames.resize(size_t(cels));
        for (int32_t n = 0; n < cels; n++) {
            int32_t row, column;
            CelPlace(n, row, column);
            ImageFrame& f = mFrames[size_t(n)];
            f.mSource = TRect<int32_t>(column * GetCelWidth(), row * GetCelHeight(), GetCelWidth(), GetCelHeight());
            f.mUntrimmedWidth = GetCelWidth();
            f.mUntrimmedHeight = GetCelHeight();
        }
    }
    return int32_t(mFrames.size());
}

}  // namespace Sexy
