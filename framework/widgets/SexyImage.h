#pragma once
// The framework's image: an engine picture that the drawing context draws, with what it takes to
// (re)build it (the file it came from and the file's bytes, an optional alpha file, an optional pixel
// copy) and its layout into cels, frames and animations.
//
// File bytes and pictures of one file are shared between images through the two caches
// (ImageDataItem, KGraphicItem). An image remembers the keys it took its cache references under and
// gives each back exactly once under that key. Images load on any thread: the first build from file
// bytes only decodes; the main thread's first GetPicture uploads.
//
// Pixels are 0xAARRGGBB. Picture flag A is handed to the engine as its split flag (pictures larger
// than a texture), flag B as its high-quality flag; the image only stores and passes them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Pooled.h"
#include "core/TRect.h"
#include "framework/widgets/ImageAnimInfo.h"
#include "framework/widgets/ImageFrame.h"

class KGraphic;

namespace Sexy {

struct KGraphicItem;

class SexyImage : public Pooled<SexyImage, 1024> {
public:
    explicit SexyImage(bool pictureFlagA = true, bool pictureFlagB = false);
    virtual ~SexyImage();
    SexyImage(const SexyImage&) = delete;
    SexyImage& operator=(const SexyImage&) = delete;

    virtual void Create(int32_t width, int32_t height);
    virtual bool CreateZeroed(int32_t width, int32_t height);
    virtual void Clear();
    virtual SexyImage* CopyImage(bool pictureFlagA);
    virtual SexyImage* DoubledCopy();
    virtual int32_t GetAnimFrameCount() const;
    // Whether the picture's content is gone: the display mode changed since the image was made, or its
    // render target lost its content and has not been drawn into since. Every caller sees the same answer
    // until then.
    virtual bool IsContentLost();
    virtual KGraphic* GetPicture();
    virtual bool Load(const std::string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB);
    virtual bool Load(const std::u16string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB);
    virtual int32_t FrameFromTime(int32_t ms) const;
    virtual TRect<int32_t> GetAnimCelRect(int32_t ms) const;
    virtual TRect<int32_t> GetCelRect(int32_t index) const;
    virtual uint32_t* GetPixels();
    virtual void SetPixels(const uint32_t* pixels, int32_t width, int32_t height);
    virtual void SetPurgeAfterUpload(bool purge) { mPurgeAfterUpload = purge; }
    virtual void SetDirty() { mPixelsDirty = true; }
    virtual void SetWrapMode(int32_t mode);
    virtual int32_t GetWrapMode() const { return mWrapMode; }
    virtual bool GetBlendFlag() const { return mBlendFlag; }
    virtual void SetBlendFlag(bool blend) { mBlendFlag = blend; }
    virtual void SetRows(int32_t rows) { mRows = rows; }
    virtual void SetColumns(int32_t columns) { mColumns = columns; }
    virtual void SetTotalCels(int32_t cels) { mTotalCels = cels; }
    virtual void SetAnimInfo(const ImageAnimInfo& info) { mAnimInfo = info; }
    virtual ImageAnimInfo GetAnimInfo() const { return mAnimInfo; }
    virtual int32_t SetSequence(int32_t sequence);
    // mode 1 first build, 2 rebuild after a loss (or the upload of a first build's decode).
    virtual bool BuildPicture(int32_t mode, bool pictureFlagA, bool pictureFlagB);
    virtual bool Upload(bool pictureFlagA, bool pictureFlagB);
    virtual bool LoadAlpha(const std::string& path);
    virtual bool LoadAlphaFile(const std::u16string& path);
    virtual void PurgeBits();
    // Gives back the file's bytes (and the alpha file's) once the picture was decoded from them: the
    // upload takes the decoded pixels, and GetPixels reads the files again should it need them. An image
    // that keeps its bits after the upload (no purge) keeps the bytes too, for rebuilding its picture.
    void ReleaseDecodedFileBytes();

    int32_t GetWidth() const { return mHasSubRect ? mSubRect.width : mWidth; }
    int32_t GetHeight() const { return mHasSubRect ? mSubRect.height : mHeight; }
    int32_t GetCelWidth() const { return mColumns == 0 ? 0 : GetWidth() / mColumns; }
    int32_t GetCelHeight() const { return mRows == 0 ? 0 : GetHeight() / mRows; }
    int32_t GetRows() const { return mRows; }
    int32_t GetColumns() const { return mColumns; }
    int32_t GetTotalCels() const { return mTotalCels; }
    bool IsRowMajor() const { return mRowMajor; }
    void SetRowMajor(bool rowMajor) { mRowMajor = rowMajor; }
    bool HasSubRect() const { return mHasSubRect; }
    const TRect<int32_t>& GetSubRect() const { return mSubRect; }
    void SetSubRect(const TRect<int32_t>& rect);
    // The picture's own size (not the sub-rectangle's).
    int32_t GetPictureWidth() const { return mWidth; }
    int32_t GetPictureHeight() const { return mHeight; }
    const ImageAnimInfo& AnimInfo() const { return mAnimInfo; }
    std::vector<ImageFrame>& GetFrames() { return mFrames; }
    const std::vector<ImageFrame>& GetFrames() const { return mFrames; }
    int32_t EnsureFrames();
    // The position of a cel's entry in per-cel lists (such as hit masks): moved on by the current
    // sequence times the frames per sequence when both are in use.
    int32_t GetCelOffset(int32_t index) const;
    const std::u16string& GetFilePath() const { return mFilePath; }
    const std::u16string& GetKeyPath() const { return mKeyPath; }
    const std::string& GetAlphaPath() const { return mAlphaPath; }
    bool HasPixels() const { return mPixels != nullptr; }
    // A picture read from a file, decoded and not uploaded yet: its first GetPicture uploads it.
    bool IsUploadWaiting() const { return mFromFile && !mPixels && mPicture && !IsPictureLoaded(); }
    bool IsShared() const { return mGraphicItem != nullptr; }
    // The picture as it is, without uploading anything (may be null).
    KGraphic* PeekPicture() const { return mPicture; }

protected:
    // For images whose picture comes from elsewhere (movies): no picture is made.
    struct NoPicture {};
    explicit SexyImage(NoPicture);
    void SetPictureSize(int32_t width, int32_t height)
    {
        mWidth = width;
        mHeight = height;
    }
    void SetFilePath(const std::u16string& path) { mFilePath = path; }

private:
    bool ReadFileBytes(const std::u16string& path);
    void ReleaseFileBytes();
    void ReleaseAlphaBytes();
    void ReleasePicture();
    void LeaveSharedPicture();
    bool IsPictureLoaded() const;
    void SetPictureLoaded(bool loaded);
    void FreePixels();
    bool DecodeInto(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height, const unsigned char* bytes,
                    int32_t size, const std::string& path);
    TRect<int32_t> CelRect(int32_t frame) const;
    // The row and column of a cel in the grid, counted along rows or along columns as the image says.
    void CelPlace(int32_t cel, int32_t& row, int32_t& column) const;

    int32_t mCreationStamp = 0;
    KGraphicItem* mGraphicItem = nullptr;
    bool mPictureFlagA = true;
    bool mPictureFlagB = false;
    bool mFromFile = false;
    bool mPictureLoaded = false;
    bool mDecodedOnly = false;
    bool mBlendFlag = false;
    bool mPixelsDirty = false;
    bool mPurgeAfterUpload = true;
    bool mRowMajor = false;
    bool mHasSubRect = false;
    std::u16string mFilePath;
    std::u16string mKeyPath;
    std::string mAlphaPath;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mRows = 1;
    int32_t mColumns = 1;
    TRect<int32_t> mSubRect;
    int32_t mTotalCels = 1;
    ImageAnimInfo mAnimInfo;
    const unsigned char* mFileBytes = nullptr;
    int32_t mFileSize = 0;
    const unsigned char* mAlphaBytes = nullptr;
    int32_t mAlphaSize = 0;
    uint32_t* mPixels = nullptr;
    KGraphic* mPicture = nullptr;
    int32_t mWrapMode = 0;
    std::vector<ImageFrame> mFrames;

    // The keys under which this image holds its cache references (empty: none held). Upload clears the
    // paths, so the references go back under these.
    std::string mDataKey;
    std::string mAlphaKey;
    std::string mGraphicKey;
    // The pixels in engine order, kept alive for the engine picture that was made from them.
    std::vector<uint32_t> mEnginePixels;
};

}  // namespace Sexy
