#pragma once
// Owns every resource the manifest ("res/xml/resources.xml") declares: one record per image, sound,
// music stream, font and movie, in one table per kind under its identifier and in one list per group.
// Groups load as a whole (LoadGroup) or one resource per step (BeginGroupLoad, LoadNextGroupResource)
// and unload as a whole; the getters hand out loaded resources and raise ResourceManagerException for
// one that is unknown or not loaded. The first failure since the last BeginGroupLoad is kept, logged and
// shown in the "FATAL ERROR" box; later ones return false quietly (the failure latch).
//
// The manifest is outside input: number lists, grid sizes and scales are bounded, and an out-of-range
// value fails like any other invalid attribute.
//
// Threads: parsing runs on the main thread before any loading. Loading threads step groups while the
// main thread calls the getters: the manager lock is held by LoadGroup for the whole group, by every
// step and by every getter, so a getter sees a record either not loaded or loaded whole. The latch is
// read by the loading threads after each step.

#include "core/Pooled.h"
#include "engine/KSysLock.h"
#include "framework/widgets/ImageAnimInfo.h"
#include "framework/widgets/SharedItemRef.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace Sexy {

class PictureDecodeAhead;
class SexyAppBase;
class SexyImage;
class SexyFont;
class SexyMovie;

// Orders wide names without regard to ASCII letter case.
struct ResourceNameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

class ResourceManager {
public:
    // The largest number list an attribute may hold, and the largest cel grid side.
    static constexpr size_t kMaxListNumbers = 65536;
    static constexpr int32_t kMaxGridSide = 4096;
    // The largest cel count of one picture's grid (rows x cols).
    static constexpr int32_t kMaxCels = 65536;

    enum ResType : int32_t { kImageRes = 0, kSoundRes = 1, kMusicRes = 2, kFontRes = 3, kMovieRes = 4 };

    struct BaseRes {
        virtual ~BaseRes() = default;
        virtual void ReleaseLoaded() {}
        virtual bool IsLoaded() const = 0;
        int32_t mType = kImageRes;
        std::u16string mId;
        std::u16string mResGroup;
        std::u16string mPath;
        std::map<std::u16string, std::u16string> mXMLAttributes;
        bool mFromProgram = false;
    };

    struct ImageRes : BaseRes, Pooled<ImageRes, 768> {
        ImageRes();
        ~ImageRes() override;
        void ReleaseLoaded() override;
        bool IsLoaded() const override { return mImage.Get() != nullptr; }
        SharedItemRef<SexyImage> mImage;
        std::u16string mAlphaImage;
        std::u16string mAlphaGridImage;
        std::u16string mVariant;
        bool mAutoFindAlpha = true;
        bool mPurgeBits = true;
        bool mDrawBlended = true;
        int32_t mWrapMode = 0;
        int32_t mRows = 1;
        int32_t mCols = 1;
        int32_t mTotal = 1;
        ImageAnimInfo mAnimInfo;
        int32_t mColorizeRed = -1;
        int32_t mColorizeGreen = -1;
        int32_t mColorizeBlue = -1;
        int32_t mColorizeAlpha = -1;
        int32_t mRotation = 0;
        bool mMirrorX = false;
        bool mMirrorY = false;
        int32_t mHue = 0;
        std::u16string mScaleX;
        std::u16string mScaleY;
        bool mHorizontal = true;
        bool mSplice = true;
        bool mAs32Bit = true;
        bool mHasRect = false;
        bool mUploadWanted = false;  // listed in mWantedUploads
        int32_t mRectX = 0;
        int32_t mRectY = 0;
        int32_t mRectWidth = 0;
        int32_t mRectHeight = 0;
    };

    struct SoundRes : BaseRes, Pooled<SoundRes, 128> {
        SoundRes() { mType = kSoundRes; }
        void ReleaseLoaded() override;
        bool IsLoaded() const override { return mSoundId != -1; }
        int32_t mSoundId = -1;
        int32_t mVolume = 100;
        int32_t mChannels = 2;
    };

    struct MusicRes : BaseRes {
        MusicRes() { mType = kMusicRes; }
        void ReleaseLoaded() override;
        bool IsLoaded() const override { return mStreamId != -1; }
        int32_t mStreamId = -1;
        int32_t mVolume = 100;
        bool mForceLoad = false;
    };

    struct FontRes : BaseRes, Pooled<FontRes, 32> {
        FontRes();
        ~FontRes() override;
        void ReleaseLoaded() override;
        bool IsLoaded() const override { return mFont.Get() != nullptr; }
        SharedItemRef<SexyFont> mFont;
        std::u16string mVariant;
        bool mTrueType = false;
        int32_t mSize = 0;
    };

    struct MovieRes : BaseRes {
        MovieRes() { mType = kMovieRes; }
        ~MovieRes() override { ReleaseLoaded(); }
        void ReleaseLoaded() override;
        bool IsLoaded() const override { return mMovie != nullptr; }
        SexyMovie* mMovie = nullptr;
        bool mPreload = false;
    };

    using ResMap = std::unordered_map<std::u16string, BaseRes*>;
    using ResList = std::vector<BaseRes*>;

    struct ResourceGroupCursor {
        std::u16string mName;
        ResList* mList = nullptr;
        size_t mNext = 0;
    };

    explicit ResourceManager(SexyAppBase* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Manifest reading. A plain "res/xml/res_processed.xml" in the working folder wins over the name.
    bool ParseResourcesFile(const std::u16string& fileName, bool unused = false);
    bool DoParseResources();

    // Fills the list by the integer-list rule; false (list empty) when the text holds more than
    // kMaxListNumbers numbers.
    virtual bool ParseIntList(const std::u16string& text, std::vector<int32_t>& list);
    virtual bool ParseCommonResource(const pugi::xml_node& element, BaseRes* res, ResMap& table,
                                     ResourceGroupCursor& cursor);
    virtual bool ParseImageResource(const pugi::xml_node& element, ResourceGroupCursor& cursor);
    virtual bool ParseSoundResource(const pugi::xml_node& element, ResourceGroupCursor& cursor);
    virtual bool ParseMusicResource(const pugi::xml_node& element, ResourceGroupCursor& cursor);
    virtual bool ParseFontResource(const pugi::xml_node& element, ResourceGroupCursor& cursor);
    virtual bool ParseMovieResource(const pugi::xml_node& element, ResourceGroupCursor& cursor);
    virtual bool ApplySetDefaults(const pugi::xml_node& element);
    virtual bool ParseResources(const pugi::xml_node& section, ResourceGroupCursor& cursor);

    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadSound(SoundRes* res);
    virtual bool DoLoadMusic(MusicRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool DoLoadMovie(MovieRes* res);
    virtual void UnloadGroup(const std::u16string& group);
    virtual void UnloadTableGroup(ResMap& table, const std::u16string& group);
    virtual bool LoadGroup(const std::u16string& group);
    virtual void BeginGroupLoad(ResourceGroupCursor& cursor);
    virtual bool LoadNextGroupResource(ResourceGroupCursor& cursor);
    virtual void OnResourceLoaded(BaseRes*) {}

    // Starts decoding the pictures of the group's image records on a thread of its own, ahead of the
    // group's LoadGroup, which takes them up instead of decoding their files again (see
    // PictureDecodeAhead): for a loading thread that knows its group long before it loads it and waits
    // meanwhile. Only records not loaded whose picture is used as decoded (no alpha file, colour, turn,
    // mirror, hue or scale of their own) are decoded ahead. One decode-ahead at a time: a new one
    // replaces the last. The group's LoadGroup, whatever its outcome, and an UnloadGroup of the group end
    // it, and so do DropDecodeAhead and the manager's end: what no load took is freed, uploaded or not.
    // Nothing is done for the empty name (every group) or a group without such pictures. The manager's
    // lock is held only to read the records: the thread never takes it.
    // After the pictures, the same thread places the glyphs of the loaded fonts of `fontGroup` not placed
    // yet (the interface a level shows at its first frame), which that frame would place on the drawing
    // thread otherwise.
    void DecodeGroupAhead(const std::u16string& group, const std::u16string& fontGroup = std::u16string());
    void DropDecodeAhead();
    // Places, on the calling thread, the glyphs of the group's loaded fonts not placed yet (what a font's
    // first measure would do on whichever thread measures first): for a loading thread, so that the first
    // frame that shows the group's text does not.
    void PlaceGroupFonts(const std::u16string& group);
    // For tests: waits for the decode-ahead to try every picture; answers how many it holds (0: none).
    size_t WaitForDecodeAhead();
    virtual SharedItemRef<SexyImage> GetImageThrow(const std::u16string& id);
    virtual int32_t GetSoundThrow(const std::u16string& id);
    virtual int32_t GetMusicThrow(const std::u16string& id);
    virtual SharedItemRef<SexyFont> GetFontThrow(const std::u16string& id);
    virtual SexyMovie* GetMovieThrow(const std::u16string& id);

    // Records the first failure since the last clear: logs it and shows it in the "FATAL ERROR" box.
    // Always false.
    bool Fail(const std::u16string& text);
    std::u16string GetErrorText();
    bool HadError() const { return mFailed.load(); }
    // Shows the last error; with exit, asks the application to shut down and ends the process (code 1).
    void ShowResourceError(bool exit);
    int32_t CountGroupResources(const std::u16string& group);
    bool IsGroupLoaded(const std::u16string& group);

    // Quiet lookups: an empty handle (-1) for an unknown identifier, else what the record holds.
    SharedItemRef<SexyImage> GetImage(const std::u16string& id);
    int32_t GetSound(const std::u16string& id);

    // For the main thread while a loading thread keeps it waiting: uploads the pictures decoded ahead of
    // their group's load (DecodeGroupAhead), which the load then shares uploaded, and the pictures that
    // the getters have handed out and that still wait for their first use (decoded, not uploaded), oldest
    // first, until about budgetMs have passed, so that the first frame after the wait has less to
    // upload. Nothing is
    // done while another thread holds the manager's lock or the image loading lock. The manager's lock is
    // held only to take each record, not over its upload: the loading threads' getters do not wait for
    // it. Answers the number of pictures uploaded.
    int32_t UploadWaitingPictures(double budgetMs);

    // Enters the identifiers of the image, sound and font tables into the application's name table.
    void CacheResourceIds();

    // The value of the image record's manifest attribute of that name; empty without record or attribute.
    std::u16string GetImageAttribute(const std::u16string& id, const std::u16string& attribute);

    // For tests and tools: the record of an identifier in its kind's table, or null.
    BaseRes* FindRes(ResType type, const std::u16string& id);
    const ResList* GetGroupList(const std::u16string& group);

    const std::u16string& GetDefaultPath() const { return mDefaultPath; }
    const std::u16string& GetDefaultIdPrefix() const { return mDefaultIdPrefix; }

protected:
    ResMap& Table(int32_t type);
    bool LoadRes(BaseRes* res);
    bool LoadAlphaImage(ImageRes* res, SexyImage* image);
    bool LoadAlphaGridImage(ImageRes* res, SexyImage* image);
    bool ComputeScale(ImageRes* res, SexyImage* image, bool horizontal, double* factor);
    // The record's colour, hue, turn, mirror and scale, applied to a newly loaded picture; false (with the
    // failure recorded) for a scale out of range.
    bool ApplyPixelChanges(ImageRes* res, SexyImage* image);
    // The animation's timing from its cels, delays and frame map; false for an impossible sequence.
    bool FinishAnimation(ImageRes* res, int32_t beginDelay, int32_t endDelay);
    // Lists a loaded record handed out by a getter for UploadWaitingPictures (once until it is taken).
    void NoteImageWanted(ImageRes* res);
    // The group's loaded fonts whose glyphs are not placed yet, each held by the image manager's count
    // (mLock held).
    std::vector<SharedItemRef<SexyFont>> UnplacedFonts(const std::u16string& group);

    SexyAppBase* mApp;
    std::set<std::u16string, ResourceNameLess> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mMusicMap;
    ResMap mFontMap;
    ResMap mMovieMap;
    std::map<std::u16string, ResList, ResourceNameLess> mGroupMap;
    std::shared_ptr<pugi::xml_document> mXMLDoc;
    std::u16string mLastError;
    std::atomic<bool> mFailed{false};
    std::u16string mDefaultPath;
    std::u16string mDefaultIdPrefix;
    KSysLock mLock;
    std::deque<ImageRes*> mWantedUploads;
    std::unique_ptr<PictureDecodeAhead> mDecodeAhead;  // guarded by mLock
};

}  // namespace Sexy
