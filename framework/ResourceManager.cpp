/*
 * Turns the XML resource manifest into typed records and loads, hands out and releases what they
 * describe. Parsing puts a record into the table of its type, keyed by identifier, and into the
 * list of its group; loading walks that list with a cursor and has the application's managers
 * supply the images, sounds, music and fonts. mLock guards the tables and is taken again by nested
 * calls, so it must be recursive. The first failure sets mFailed, which stops group loading until
 * BeginGroupLoad clears it. Pictures can also be decoded ahead of their group's load, and
 * UploadWaitingPictures uploads them between other work.
 */
#include "framework/ResourceManager.h"
#include "framework/PictureDecodeAhead.h"

#include "engine/EngineLog.h"
#include "engine/KGraphic.h"
#include "engine/KMiscTools.h"
#include "engine/image/KImage.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/Color.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/ImageLoading.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SexyMovie.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/TextConversion.h"
#include "script/services/XmlResource.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

namespace Sexy {

namespace {

// When this file exists, ParseResourcesFile reads it instead of the file its caller named.
const char* const kProcessedManifest = "res/xml/res_processed.xml";

// Folds A to Z and leaves the rest, accented letters included, as it is, so the result does not
// depend on the locale.
char16_t LowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

std::u16string LowerText(std::u16string text)
{
    for (char16_t& c : text) c = LowerAscii(c);
    return text;
}

// A null pointer is converted as if it were an empty string.
std::u16string Wide(const char* text)
{
    return StringToWString(text ? text : "");
}

// The value of an attribute as a wide string (empty when absent).
std::u16string WideAttribute(const pugi::xml_node& element, const char* name)
{
    return Wide(element.attribute(name).value());
}

// Presence is what counts, not the value: pugixml's empty() tests whether the attribute exists, so
// nopurge="" and nopurge="false" both give true here. Attributes whose text matters go through
// TruthValue, IntAttribute or WideAttribute.
bool HasAttribute(const pugi::xml_node& element, const char* name)
{
    return !element.attribute(name).empty();
}

// An absent attribute reaches the parser as an empty string; callers that need a particular
// default, such as 1 for rows, test HasAttribute first.
int32_t IntAttribute(const pugi::xml_node& element, const char* name)
{
    return ParseXmlInteger(element.attribute(name).value());
}

// The match is exact and case-sensitive: "true", "1" and "t" are true, while "True" or "yes" count
// as false. An absent attribute gives the caller's default instead.
bool TruthValue(const pugi::xml_node& element, const char* name, bool absent)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (attribute.empty()) return absent;
    const std::string value = attribute.value();
    return value == "true" || value == "1" || value == "t";
}

// Takes off one separator at most: "res/images/" becomes "res/images", but "res//" keeps its first
// slash. Empty text comes back empty.
std::u16string WithoutTrailingSeparator(std::u16string text)
{
    if (!text.empty() && (text.back() == u'\\' || text.back() == u'/')) text.pop_back();
    return text;
}

// One piece of an integer list: blanks, a sign, decimal digits; saturates at the 32-bit limits.
int32_t ParseListNumber(const char16_t* begin, const char16_t* end)
{
    const char16_t* p = begin;
    while (p < end && (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f')) ++p;
    bool negative = false;
    // One sign is taken and the digits must follow it directly. Reading stops at the first other
    // character, so "12abc" gives 12, while "abc", "- 5" and an empty piece give 0.
    if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
    int64_t value = 0;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        // The clamp is one above the largest int32_t because the sign is applied later: 2147483648
        // negated is the smallest int32_t exactly, and without a sign it drops to 2147483647
        // below. Clamping after each digit also keeps the 64-bit sum from overflowing on a long
        // run of digits.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// The decimal digits at the start of the text; false for no digits or a number beyond 32 bits.
bool ReadLeadingDigits(const std::u16string& text, int64_t* out)
{
    int64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Tested after each digit, so value is at most 2147483647 before it is multiplied by ten
        // and the 64-bit arithmetic cannot overflow. The output is left untouched on both false
        // returns.
        if (value > std::numeric_limits<int32_t>::max()) return false;
    }
    if (i == 0) return false;
    *out = value;
    return true;
}

// Whether a record's picture is used as the image manager decodes it: its load takes up a picture decoded
// ahead as it stands.
bool UsedAsDecoded(const ResourceManager::ImageRes& res)
{
    // Must name each record field that makes DoLoadImage or ApplyPixelChanges alter pixels. A new
    // pixel change has to be added here too, or its record would count as one that takes the
    // decoded picture unchanged. A red of -1 marks a record without colorize.
    return !res.mFromProgram && !res.mPath.empty() && res.mPath[0] != u'!' && res.mAlphaImage.empty() &&
           res.mAlphaGridImage.empty() && res.mColorizeRed == -1 && res.mRotation == 0 && !res.mMirrorX &&
           !res.mMirrorY && res.mHue == 0 && res.mScaleX.empty() && res.mScaleY.empty();
}

// Two names are the same when neither sorts before the other, so "Level1" and "level1" match.
// Going through ResourceNameLess keeps this test in step with that ordering.
bool SameGroupName(const std::u16string& a, const std::u16string& b)
{
    const ResourceNameLess less;
    return !less(a, b) && !less(b, a);
}

}  // namespace

// Orders names by their ASCII-lowercased characters and, when one is a prefix of the other, by
// length. "Abc" comes before "abd" since c is below d, and "ab" before "ABC" since it is shorter.
// Names that differ only in ASCII case are therefore one key in a container ordered by it.
bool ResourceNameLess::operator()(const std::u16string& a, const std::u16string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t ca = LowerAscii(a[i]), cb = LowerAscii(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// Out of line: the handles' objects are complete types only here.
ResourceManager::ImageRes::ImageRes()
{
    // LoadRes, DecodeGroupAhead and UnplacedFonts choose a static_cast by this tag, so it has to
    // match the class that sets it.
    mType = kImageRes;
}

ResourceManager::ImageRes::~ImageRes() = default;

// Gives up this record's hold on the image; other holders keep theirs, which is why a later load
// can get the same picture back. The record may still stand in mWantedUploads:
// UploadWaitingPictures then finds an empty handle there and moves on.
void ResourceManager::ImageRes::ReleaseLoaded()
{
    mImage.Release();
}

ResourceManager::FontRes::FontRes()
{
    mType = kFontRes;
}

ResourceManager::FontRes::~FontRes() = default;

void ResourceManager::FontRes::ReleaseLoaded()
{
    mFont.Release();
}

// The sample goes back to the sound manager if there still is one; without an application or a
// manager of that class the cast gives null and the id is just forgotten. Resetting it to -1 makes
// a second call do nothing.
void ResourceManager::SoundRes::ReleaseLoaded()
{
    if (mSoundId >= 0) {
        SexyAppBase* app = SexyAppBase::Current();
        if (auto* sounds = app ? dynamic_cast<SoundManager*>(app->GetSoundManager()) : nullptr)
            sounds->ReleaseSample(mSoundId);
    }
    mSoundId = -1;
}

// Works as for sounds: the stream is unloaded through the music manager when one exists, and the
// id returns to -1 in either case, so a repeated release does not unload a stream twice.
void ResourceManager::MusicRes::ReleaseLoaded()
{
    if (mStreamId >= 0) {
        SexyAppBase* app = SexyAppBase::Current();
        if (auto* music = app ? dynamic_cast<MusicManager*>(app->GetMusicManager()) : nullptr)
            music->UnloadStream(mStreamId);
    }
    mStreamId = -1;
}

// The record owns its movie outright, unlike images and fonts with their counted handles. Pointers
// handed out by GetMovieThrow dangle after this. Deleting null is harmless, so an unloaded record
// can be released too.
void ResourceManager::MovieRes::ReleaseLoaded()
{
    delete mMovie;
    mMovie = nullptr;
}

ResourceManager::ResourceManager(SexyAppBase* app) : mApp(app) {}

// The tables own the records; the group lists hold the same pointers and must not delete them.
// ReleaseLoaded runs before the delete so that samples and streams go back to their managers.
ResourceManager::~ResourceManager()
{
    DropDecodeAhead();
    for (ResMap* table : {&mImageMap, &mSoundMap, &mMusicMap, &mFontMap, &mMovieMap}) {
        for (auto& entry : *table) {
            entry.second->ReleaseLoaded();
            delete entry.second;
        }
        table->clear();
    }
}

ResourceManager::ResMap& ResourceManager::Table(int32_t type)
{
    switch (type) {
    case kSoundRes: return mSoundMap;
    case kMusicRes: return mMusicMap;
    case kFontRes: return mFontMap;
    case kMovieRes: return mMovieMap;
    // Images are the fallback, so a new record type needs its own case here or its lookups would
    // land in the image table.
    default: return mImageMap;
    }
}

// Records the first failure and reports it; while mFailed is set, further failures return at once
// and leave the first text in place. The result is false on both paths, so callers can write
// "return Fail(...)".
bool ResourceManager::Fail(const std::u16string& text)
{
    {
        // The inner scope ends this function's own hold before the application is told. A caller
        // that already holds mLock, as the getters and group steps do, keeps holding it during
        // that call.
        AutoCrit hold(mLock);
        if (mFailed.load()) return false;
        mLastError = text;
        mFailed.store(true);
    }
    EngineLog("%s", WStringToString(text).c_str());
    if (mApp) mApp->FatalErrorW(text);
    return false;
}

// Returns a copy made under the lock, since a loading thread may be writing the text in Fail at
// the same moment.
std::u16string ResourceManager::GetErrorText()
{
    AutoCrit hold(mLock);
    return mLastError;
}

void ResourceManager::ShowResourceError(bool exit)
{
    // A resource missing from a damaged archive is that archive's fault: the box names it first.
    std::string text = SexyAppBase::DamagedArchiveText();
    if (!text.empty()) {
        EngineLog("%s", text.c_str());
        text += "\n";
    }
    text += WStringToString(GetErrorText());
    KMiscTools::messageBox("ResourceManager Error", text.c_str());
    if (!exit) return;
    if (mApp) mApp->Shutdown();
    // _Exit below runs no destructors and no atexit handlers, so other threads have these 100 ms
    // after Shutdown to finish what they are doing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A resource error is a failure: the process ends with a non-zero code.
    std::_Exit(1);
}

// ---- Manifest ----

bool ResourceManager::ParseResourcesFile(const std::u16string& fileName, bool)
{
    mXMLDoc = std::make_shared<pugi::xml_document>();
    std::string path = WStringToString(fileName);
    // The processed manifest takes precedence over the requested name, and the log message below
    // then names the file that was really read.
    if (KMiscTools::fileExists(kProcessedManifest)) path = kProcessedManifest;
    std::string description;
    if (!LoadXmlResource(path.c_str(), *mXMLDoc, pugi::parse_default, &description)) {
        // This is logged without going through Fail: mFailed and the error text stay as they were,
        // and the caller learns of it from the return value alone.
        EngineLog("Sexy::ResourceManager::ParseResourcesFile : ERROR : Resource file not found: %s, error: %s",
                  path.c_str(), description.c_str());
        return false;
    }
    return DoParseResources();
}

bool ResourceManager::DoParseResources()
{
    if (!mXMLDoc) return false;
    pugi::xml_node root = mXMLDoc->child("ResourceManifest");
    if (!root) {
        EngineLog("Sexy::ResourceManager::DoParseResources : ERROR : Expecting ResourceManifest tag.");
        return false;
    }
    bool found = false;
    for (pugi::xml_node section = root.child("Resources"); section; section = section.next_sibling("Resources")) {
        found = true;
        ResourceGroupCursor cursor;
        cursor.mName = WideAttribute(section, "id");
        // operator[] starts the group or finds the one an earlier section with the same id began,
        // so several sections can fill one list. The cursor keeps a pointer into the map, which
        // must not move its values when later groups are inserted.
        cursor.mList = &mGroupMap[cursor.mName];
        if (cursor.mName.empty()) Fail(u"Sexy::ResourceManager::DoParseResources : ERROR : No id specified.");
        if (!ParseResources(section, cursor)) {
            mXMLDoc.reset();
            return false;
        }
    }
    // The records hold their own converted copies of the attributes, so the document can go once
    // the last section is read.
    mXMLDoc.reset();
    if (!found) return Fail(u"Sexy::ResourceManager::DoParseResources : ERROR : XML has no section 'Resources'.");
    return true;
}

bool ResourceManager::ParseResources(const pugi::xml_node& section, ResourceGroupCursor& cursor)
{
    // Document order matters: a SetDefaults element changes the path and identifier prefix for the
    // elements after it, not for those before. The defaults are members and are not reset here, so
    // they carry over into the following sections.
    for (pugi::xml_node child = section.first_child(); child; child = child.next_sibling()) {
        // A node that is no element, such as stray text, gets an empty name and ends in the
        // failure below. Comments do not come this far, because pugi::parse_default leaves them
        // out of the tree.
        const std::string name = child.type() == pugi::node_element ? child.name() : "";
        bool ok;
        if (name == "Image")
            ok = ParseImageResource(child, cursor);
        else if (name == "Sound")
            ok = ParseSoundResource(child, cursor);
        else if (name == "Font")
            ok = ParseFontResource(child, cursor);
        else if (name == "SetDefaults")
            ok = ApplySetDefaults(child);
        else if (name == "Music")
            ok = ParseMusicResource(child, cursor);
        else if (name == "Movie")
            ok = ParseMovieResource(child, cursor);
        else
            return Fail(u"Sexy::ResourceManager::ParseResources : ERROR : Invalid Section '" + Wide(name.c_str()) +
                        u"'.");
        if (!ok) return false;
    }
    return true;
}

bool ResourceManager::ParseIntList(const std::u16string& text, std::vector<int32_t>& list)
{
    list.clear();
    // A list has one piece more than it has commas, so empty text still yields one number, 0.
    // Counting first refuses an overlong list before memory is reserved for it; the caller's list
    // is then empty.
    size_t pieces = 1;
    for (char16_t c : text)
        if (c == u',') ++pieces;
    if (pieces > kMaxListNumbers) return false;
    list.reserve(pieces);
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(u',', start);
        const size_t end = comma == std::u16string::npos ? text.size() : comma;
        // An empty piece counts as 0 rather than being dropped, which keeps positions stable:
        // "1,,3" gives 1, 0, 3.
        list.push_back(ParseListNumber(text.data() + start, text.data() + end));
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    return true;
}

// Fills what the record types share and registers the record. Ownership passes with the result: on
// true the table owns the record, on false the caller still does and has to delete it.
// Registration must therefore stay the last step that can fail.
bool ResourceManager::ParseCommonResource(const pugi::xml_node& element, BaseRes* res, ResMap& table,
                                          ResourceGroupCursor& cursor)
{
    const std::u16string path = WideAttribute(element, "path");
    if (path.empty()) return Fail(u"Sexy::ResourceManager::ParseCommonResource : ERROR : No path specified.");

    // The attributes are kept in full, including those no parser here reads, so that
    // GetImageAttribute can answer for them later.
    for (pugi::xml_attribute attribute : element.attributes())
        res->mXMLAttributes[Wide(attribute.name())] = Wide(attribute.value());
    res->mFromProgram = false;

    // A path starting with "!" names no file and is kept without the default path. "!program" also
    // marks the record as filled by the program, which makes LoadNextGroupResource skip it.
    if (path[0] == u'!') {
        res->mPath = path;
        if (path == u"!program") res->mFromProgram = true;
    } else {
        res->mPath = mDefaultPath + path;
    }

    const std::u16string id = WideAttribute(element, "id");
    if (!id.empty()) {
        res->mId = mDefaultIdPrefix + id;
    } else {
        // Without an id, the file name serves as one. With the default path "res/ui/", the path
        // "menu/button.png" and the prefix "IMG_", mPath is "res/ui/menu/button.png", the name is
        // cut to "button.png", then to "button", and the identifier becomes "IMG_button".
        const size_t slash = res->mPath.find_last_of(u"/\\");
        std::u16string name = slash == std::u16string::npos ? res->mPath : res->mPath.substr(slash + 1);
        const size_t dot = name.rfind(u'.');
        // The cut is at the last dot, so "panel.big.png" keeps "panel.big".
        if (dot != std::u16string::npos) name.resize(dot);
        res->mId = mDefaultIdPrefix + name;
    }
    res->mResGroup = cursor.mName;

    // emplace leaves the table unchanged when the identifier is taken, so the caller can delete
    // the refused record without leaving a dangling entry. The group list is touched only after
    // this succeeds, for the same reason. Each type has its own table, so a sound and an image may
    // share an identifier.
    if (!table.emplace(res->mId, res).second) {
        return Fail(u"Sexy::ResourceManager::ParseCommonResource : ERROR : Resource '" + res->mId +
                    u"' already defined.");
    }
    cursor.mList->push_back(res);
    return true;
}

bool ResourceManager::ParseImageResource(const pugi::xml_node& element, ResourceGroupCursor& cursor)
{
    static const std::u16string kWhere = u"Sexy::ResourceManager::ParseImageResource : ERROR : ";
    ImageRes* res = new ImageRes();
    // The record is deleted here only while it is unregistered. From then on the table owns it, so
    // the failures further down return without deleting; the other parsers follow the same
    // pattern.
    if (!ParseCommonResource(element, res, mImageMap, cursor)) {
        delete res;
        return false;
    }
    res->mPurgeBits = !HasAttribute(element, "nopurge");
    res->mAutoFindAlpha = !HasAttribute(element, "noalpha");
    res->mDrawBlended = !HasAttribute(element, "noblend");
    // Letter case does not matter in the value. DoLoadImage passes the mode on only when it is not
    // 0, so a record without this attribute leaves the image's own wrap mode alone.
    if (HasAttribute(element, "wrapmode")) {
        const std::u16string value = WideAttribute(element, "wrapmode");
        const std::u16string lower = LowerText(value);
        if (lower == u"repeat")
            res->mWrapMode = 1;
        else if (lower == u"mirror")
            res->mWrapMode = 2;
        else
            return Fail(kWhere + u"Invalid wrap mode: '" + value + u"'");
    }
    res->mVariant = WideAttribute(element, "variant");
    // An alpha picture named in the manifest replaces the automatic search for one, and the same
    // holds for an alpha grid below.
    if (HasAttribute(element, "alphaimage")) {
        res->mAlphaImage = WideAttribute(element, "alphaimage");
        res->mAutoFindAlpha = false;
    }
    if (HasAttribute(element, "alphagrid")) {
        res->mAlphaGridImage = WideAttribute(element, "alphagrid");
        res->mAutoFindAlpha = false;
    }
    res->mSplice = TruthValue(element, "splice", true);
    res->mAs32Bit = TruthValue(element, "as32bit", true);

    // The grid divides the picture into cels: both sides are bounded so that no cel size is zero or
    // negative and no cel count overflows.
    res->mRows = HasAttribute(element, "rows") ? IntAttribute(element, "rows") : 1;
    if (res->mRows < 1 || res->mRows > kMaxGridSide) return Fail(kWhere + u"Invalid rows value.");
    res->mCols = HasAttribute(element, "cols") ? IntAttribute(element, "cols") : 1;
    if (res->mCols < 1 || res->mCols > kMaxGridSide) return Fail(kWhere + u"Invalid cols value.");
    res->mTotal = HasAttribute(element, "total") ? IntAttribute(element, "total") : res->mRows * res->mCols;
    // The total may be smaller than the grid but not larger: 3 rows of 4 columns accept 10 or 12,
    // while 13 would point past the last cel. The product is taken in 64 bits.
    if (int64_t(res->mTotal) > int64_t(res->mRows) * res->mCols) return Fail(kWhere + u"Invalid total value.");
    // Each side is bounded, but a grid of both at their bound would build frame maps and delay tables of
    // millions of entries: the cel count has a bound of its own.
    if (int64_t(res->mRows) * res->mCols > kMaxCels) return Fail(kWhere + u"Invalid cel count.");

    std::vector<int32_t> numbers;
    if (HasAttribute(element, "rect")) {
        if (!ParseIntList(WideAttribute(element, "rect"), numbers))
            return Fail(kWhere + u"Too many numbers in 'rect'.");
        // Four numbers are needed, in the order x, y, width, height; further ones are ignored.
        if (numbers.size() < 4) return Fail(kWhere + u"Invalid rect value.");
        res->mHasRect = true;
        res->mRectX = numbers[0];
        res->mRectY = numbers[1];
        res->mRectWidth = numbers[2];
        res->mRectHeight = numbers[3];
    }

    const std::string mode = element.attribute("mode").value();
    res->mHorizontal = !(mode == "ver" || mode == "vertical");
    // A strip of one column or one row can be walked in just one direction, so its shape overrides
    // the mode. For a grid with several rows and columns the mode decides, and horizontal is the
    // default.
    if (res->mCols == 1 && res->mRows > 1) res->mHorizontal = false;
    if (res->mCols > 1 && res->mRows == 1) res->mHorizontal = true;

    ImageAnimInfo& anim = res->mAnimInfo;
    anim.mType = kAnimNone;
    if (HasAttribute(element, "anim")) {
        const std::u16string value = WideAttribute(element, "anim");
        const std::u16string lower = LowerText(value);
        static const std::pair<const char16_t*, int32_t> kTypes[] = {
            {u"none", kAnimNone}, {u"once", kAnimOnce},     {u"pingpong", kAnimPingPong},
            {u"loop", kAnimLoop}, {u"manual", kAnimManual}, {u"sequence", kAnimSequence}};
        bool known = false;
        for (const auto& type : kTypes) {
            if (lower == type.first) {
                anim.mType = type.second;
                known = true;
            }
        }
        if (!known) return Fail(kWhere + u"Invalid animation type: '" + value + u"'");
    }
    anim.mFramesPerSequence = IntAttribute(element, "frames_per_sequence");
    anim.mCelCount = res->mTotal;
    // Delays and frame maps are read for animated pictures alone; without an animation type, a
    // framedelay in the manifest has no effect here.
    if (anim.mType != kAnimNone) {
        anim.mFrameDelay = HasAttribute(element, "framedelay") ? IntAttribute(element, "framedelay") : 1;
        if (HasAttribute(element, "perframedelay") &&
            !ParseIntList(WideAttribute(element, "perframedelay"), anim.mPerFrameDelays))
            return Fail(kWhere + u"Too many numbers in 'perframedelay'.");
        if (HasAttribute(element, "framemap") && !ParseIntList(WideAttribute(element, "framemap"), anim.mFrameMap))
            return Fail(kWhere + u"Too many numbers in 'framemap'.");
        // Comes last among the animation fields because it reads the type, cel count, frame delay,
        // sequence length and both lists set above.
        if (!FinishAnimation(res, IntAttribute(element, "begindelay"), IntAttribute(element, "enddelay"))) return false;
    }

    if (HasAttribute(element, "colorize")) {
        if (!ParseIntList(WideAttribute(element, "colorize"), numbers) || numbers.size() != 4)
            return Fail(kWhere + u"Colorize color out of range.");
        // The numbers are red, green, blue and alpha. Keeping them at 0 or above leaves -1 free as
        // the mark for "no colorize" that UsedAsDecoded and ApplyPixelChanges test.
        for (int32_t value : numbers)
            if (value < 0 || value > 255) return Fail(kWhere + u"Colorize color out of range.");
        res->mColorizeRed = numbers[0];
        res->mColorizeGreen = numbers[1];
        res->mColorizeBlue = numbers[2];
        res->mColorizeAlpha = numbers[3];
    }
    if (HasAttribute(element, "rotation")) {
        res->mRotation = IntAttribute(element, "rotation");
        // An explicit 0 is refused as well: a picture that is not turned leaves the attribute out.
        if (res->mRotation != 90 && res->mRotation != 180 && res->mRotation != 270)
            return Fail(kWhere + u"Invalid rotation value.");
    }
    res->mMirrorX = HasAttribute(element, "mirrorx");
    res->mMirrorY = HasAttribute(element, "mirrory");
    res->mHue = IntAttribute(element, "hue");
    // Both scales stay text until the picture is loaded, since the "px" form can be turned into a
    // factor only when its size is known. A malformed scale is therefore reported by
    // ApplyPixelChanges, not during parsing.
    res->mScaleX = WideAttribute(element, "scalex");
    res->mScaleY = WideAttribute(element, "scaley");
    return true;
}

// Completes the timing read from the manifest. The animation has as many frames as its frame map,
// or as many as there are cels when it has no map, and at least one. Delays given for single
// frames are spread to a full list, in which 0 stands for "not given" until the common frame delay
// replaces it.
bool ResourceManager::FinishAnimation(ImageRes* res, int32_t beginDelay, int32_t endDelay)
{
    ImageAnimInfo& anim = res->mAnimInfo;
    const int32_t cels = anim.mCelCount;
    int32_t frames = cels > 0 ? cels : 1;
    if (anim.mFrameDelay <= 0) anim.mFrameDelay = 1;
    // Runs forward and back without repeating either end, so a repeat shows no cel twice in a row:
    // 4 cels give 0, 1, 2, 3, 2, 1, which is 6 frames. A frame map from the manifest is replaced.
    if (anim.mType == kAnimPingPong && cels > 1) {
        anim.mFrameMap.clear();
        for (int32_t i = 0; i < cels; ++i) anim.mFrameMap.push_back(i);
        for (int32_t i = cels - 2; i >= 1; --i) anim.mFrameMap.push_back(i);
    }
    if (!anim.mFrameMap.empty()) frames = int32_t(anim.mFrameMap.size());
    // A sequence longer than the animation would leave no whole sequence to time.
    if (anim.mFramesPerSequence > frames)
        return Fail(u"Sexy::ResourceManager::ParseImageResource : ERROR : Invalid frames_per_sequence value.");
    std::vector<int32_t>& delays = anim.mPerFrameDelays;
    // Begin and end delays override the first and last entry of the list. With 4 frames, a frame
    // delay of 5, a begin delay of 20 and an end delay of 30, the list becomes 20, 0, 0, 30, then
    // 20, 5, 5, 30 below, for a total time of 60.
    if (beginDelay > 0) {
        if (delays.empty()) delays.resize(1, 0);
        delays[0] = beginDelay;
    }
    if (endDelay > 0) {
        // The last frame's slot must exist before it is written. The zeros added on the way are
        // filled in by the loop below.
        if (delays.size() < size_t(frames)) delays.resize(size_t(frames), 0);
        delays[size_t(frames) - 1] = endDelay;
    }
    if (delays.empty()) {
        // With one delay for all frames the times are plain products, taken in 64 bits before
        // ClampedTime brings them into range. Without sequences, the sequence time is the whole
        // time.
        anim.mTotalTime = ImageAnimInfo::ClampedTime(int64_t(anim.mFrameDelay) * frames);
        anim.mSequenceTotalTime = anim.mFramesPerSequence > 0
                                      ? ImageAnimInfo::ClampedTime(int64_t(anim.mFramesPerSequence) * anim.mFrameDelay)
                                      : anim.mTotalTime;
    } else {
        // Brings the list to one delay per frame before summing: a longer list from the manifest
        // is cut, so its extra entries do not count, and a shorter one is filled up.
        delays.resize(size_t(frames), 0);
        int64_t total = 0;
        for (int32_t& delay : delays) {
            if (delay <= 0) delay = anim.mFrameDelay;
            total += delay;
        }
        anim.mTotalTime = ImageAnimInfo::ClampedTime(total);
        // Individual delays give an average per whole sequence: a total of 60 over 4 frames with 2
        // per sequence is 60 / (4 / 2) = 30. The inner division rounds down, so 10 frames with 4
        // per sequence count as 2 sequences. The check above that a sequence is no longer than the
        // animation keeps this divisor from being 0.
        anim.mSequenceTotalTime =
            anim.mFramesPerSequence > 0 ? anim.mTotalTime / (frames / anim.mFramesPerSequence) : anim.mTotalTime;
    }
    if (!anim.mFrameMap.empty()) anim.mFrameMap.resize(size_t(frames), 0);
    return true;
}

bool ResourceManager::ParseSoundResource(const pugi::xml_node& element, ResourceGroupCursor& cursor)
{
    SoundRes* res = new SoundRes();
    if (!ParseCommonResource(element, res, mSoundMap, cursor)) {
        delete res;
        return false;
    }
    static const std::u16string kWhere = u"Sexy::ResourceManager::ParseSoundResource : ERROR : Failed to load sound: ";
    if (HasAttribute(element, "volume")) {
        res->mVolume = IntAttribute(element, "volume");
        if (res->mVolume < 0 || res->mVolume > 100)
            return Fail(kWhere + res->mPath + u", modifier volume must be in range [MIN_VOLUME..MAX_VOLUME].");
    }
    if (HasAttribute(element, "channels_count")) {
        res->mChannels = IntAttribute(element, "channels_count");
        if (res->mChannels < 1 || res->mChannels > 100)
            return Fail(kWhere + res->mPath + u", modifier 'channels_count' must be in range [1..100].");
    }
    return true;
}

bool ResourceManager::ParseMusicResource(const pugi::xml_node& element, ResourceGroupCursor& cursor)
{
    MusicRes* res = new MusicRes();
    if (!ParseCommonResource(element, res, mMusicMap, cursor)) {
        delete res;
        return false;
    }
    if (HasAttribute(element, "volume")) {
        res->mVolume = IntAttribute(element, "volume");
        if (res->mVolume < 0 || res->mVolume > 100)
            return Fail(u"Sexy::ResourceManager::ParseMusicResource : ERROR : Failed to load stream: " + res->mPath +
                        u", modifier volume must be in range [MIN_VOLUME..MAX_VOLUME]");
    }
    res->mForceLoad = HasAttribute(element, "forceload");
    return true;
}

bool ResourceManager::ParseFontResource(const pugi::xml_node& element, ResourceGroupCursor& cursor)
{
    FontRes* res = new FontRes();
    if (!ParseCommonResource(element, res, mFontMap, cursor)) {
        delete res;
        return false;
    }
    res->mVariant = WideAttribute(element, "variant");
    const size_t dot = res->mPath.rfind(u'.');
    // The extension is compared without regard to case, so "Main.TTF" qualifies. It decides
    // whether a size is required; for other fonts a size attribute is not read.
    res->mTrueType = dot != std::u16string::npos && LowerText(res->mPath.substr(dot)) == u".ttf";
    if (res->mTrueType) {
        if (!HasAttribute(element, "size"))
            return Fail(u"Sexy::ResourceManager::ParseFontResource : ERROR : FreeType Font needs modifier 'size'.");
        res->mSize = IntAttribute(element, "size");
        if (res->mSize <= 0)
            return Fail(
                u"Sexy::ResourceManager::ParseFontResource : ERROR : Free Type Font modifier 'size' out of range.");
    }
    return true;
}

bool ResourceManager::ParseMovieResource(const pugi::xml_node& element, ResourceGroupCursor& cursor)
{
    MovieRes* res = new MovieRes();
    if (!ParseCommonResource(element, res, mMovieMap, cursor)) {
        delete res;
        return false;
    }
    res->mPreload = HasAttribute(element, "preload");
    return true;
}

bool ResourceManager::ApplySetDefaults(const pugi::xml_node& element)
{
    // The stored path ends in a slash that ParseCommonResource can append names to: "res\images\"
    // becomes "res\images/". The prefix just loses a trailing separator. An attribute that is
    // absent leaves the earlier default in force.
    if (HasAttribute(element, "path")) mDefaultPath = WithoutTrailingSeparator(WideAttribute(element, "path")) + u"/";
    if (HasAttribute(element, "idprefix"))
        mDefaultIdPrefix = WithoutTrailingSeparator(WideAttribute(element, "idprefix"));
    return true;
}

// ---- Loading ----

bool ResourceManager::LoadGroup(const std::u16string& group)
{
    // The group's decode-ahead has done its part once the group is loaded (its pictures are taken up by
    // the records) or has failed: it goes after the manager's lock, with what no record took.
    std::unique_ptr<PictureDecodeAhead> ahead;
    // Locals are destroyed in reverse order, so this hold ends before ahead is destroyed.
    // Declaring them the other way round would tear the decode-ahead down with the lock still
    // held.
    AutoCrit hold(mLock);
    ResourceGroupCursor cursor;
    cursor.mName = group;
    BeginGroupLoad(cursor);
    // The loop also ends when the application shuts down or a record fails; a failure is told
    // apart by mFailed below.
    while (LoadNextGroupResource(cursor)) {}
    if (mDecodeAhead && SameGroupName(mDecodeAhead->GetGroup(), group)) ahead = std::move(mDecodeAhead);
    if (mFailed.load()) return false;
    mLoadedGroups.insert(group);
    return true;
}

// Starts a fresh attempt: the error of an earlier load is forgotten, without which
// LoadNextGroupResource would refuse to go on. cursor.mName must be set beforehand. A name not in
// the manifest gets an empty list, so its load ends at the first step without an error.
void ResourceManager::BeginGroupLoad(ResourceGroupCursor& cursor)
{
    AutoCrit hold(mLock);
    mLastError.clear();
    mFailed.store(false);
    cursor.mList = &mGroupMap[cursor.mName];
    cursor.mNext = 0;
}

// Loads at most one record per call, so a caller can do other work between the steps. Records that
// are already loaded or filled by the program are passed over within the same call. The position
// moves on before the load, so a record that fails is not tried again with this cursor. False
// means the end of the list, a failure or a shutdown.
bool ResourceManager::LoadNextGroupResource(ResourceGroupCursor& cursor)
{
    // Each step holds the lock, so a getter on another thread sees a record before or after its load,
    // never half loaded.
    AutoCrit hold(mLock);
    if (mFailed.load() || !cursor.mList) return false;
    while (cursor.mNext < cursor.mList->size()) {
        BaseRes* res = (*cursor.mList)[cursor.mNext++];
        if (res->mFromProgram) continue;
        if (mApp && mApp->IsShuttingDown()) return false;
        if (!res->IsLoaded()) return LoadRes(res);
    }
    return false;
}

// Replaces the current decode-ahead with one for the pictures of the given group that still need
// decoding, together with the unprepared fonts of fontGroup. An empty or unknown group just ends
// the current one. It is meant to run before LoadGroup, which takes the decoded pictures up and
// then discards the rest.
void ResourceManager::DecodeGroupAhead(const std::u16string& group, const std::u16string& fontGroup)
{
    std::unique_ptr<PictureDecodeAhead> last;
    AutoCrit hold(mLock);
    // Moved into a local declared before the lock, so the old decode-ahead is destroyed after
    // mLock is released.
    last = std::move(mDecodeAhead);
    if (group.empty()) return;
    auto found = mGroupMap.find(group);
    if (found == mGroupMap.end()) return;
    std::vector<SharedItemRef<SexyFont>> fonts = UnplacedFonts(fontGroup);
    // A picture the image manager still holds (a level opened again) is taken up from there, undecoded.
    ImageManager* images = mApp ? mApp->GetImageManager() : nullptr;
    std::vector<PictureDecodeAhead::Picture> pictures;
    for (BaseRes* base : found->second) {
        if (base->mType != kImageRes || base->IsLoaded()) continue;
        const auto* res = static_cast<const ImageRes*>(base);
        if (!UsedAsDecoded(*res) || (images && images->HasImage(res->mId))) continue;
        // Several records may use the same file, which is then decoded once, with the alpha,
        // splice and 32-bit settings of the first such record in the list.
        const bool listed = std::any_of(pictures.begin(), pictures.end(),
                                        [res](const PictureDecodeAhead::Picture& p) { return p.mPath == res->mPath; });
        if (!listed) pictures.push_back({res->mPath, res->mAutoFindAlpha, res->mSplice, res->mAs32Bit});
    }
    // With nothing to decode and no font to prepare, mDecodeAhead stays null, and the functions
    // that use it treat that as having no work.
    if (!pictures.empty() || !fonts.empty())
        mDecodeAhead = std::make_unique<PictureDecodeAhead>(group, std::move(pictures), std::move(fonts));
}

// Takes no lock itself: DecodeGroupAhead and PlaceGroupFonts hold mLock around it. The handles it
// returns are counted, so the fonts outlast an unload of their group while the list exists.
std::vector<SharedItemRef<SexyFont>> ResourceManager::UnplacedFonts(const std::u16string& group)
{
    std::vector<SharedItemRef<SexyFont>> fonts;
    // An empty name means no group here, unlike in UnloadGroup and CountGroupResources, where it
    // stands for all of them.
    auto records = group.empty() ? mGroupMap.end() : mGroupMap.find(group);
    if (records == mGroupMap.end()) return fonts;
    for (BaseRes* base : records->second) {
        if (base->mType != kFontRes || !base->IsLoaded()) continue;
        // Only fonts the image manager counts: whoever places them holds them meanwhile.
        const SharedItemRef<SexyFont>& font = static_cast<const FontRes*>(base)->mFont;
        if (font.GetItem() && !font->IsFacePrepared()) fonts.push_back(font);
    }
    return fonts;
}

// Prepares the faces of a group's loaded fonts in two stages: the fonts are gathered under mLock,
// and the slower work follows without it, so other threads can use the getters meanwhile. The
// counted handles keep the fonts alive between the stages.
void ResourceManager::PlaceGroupFonts(const std::u16string& group)
{
    std::vector<SharedItemRef<SexyFont>> fonts;
    {
        AutoCrit hold(mLock);
        fonts = UnplacedFonts(group);
    }
    for (const SharedItemRef<SexyFont>& font : fonts) font->GetTextFace();
}

// Takes the decode-ahead out of the member under the lock and destroys it after the lock is
// released, because the local pointer is declared first.
void ResourceManager::DropDecodeAhead()
{
    std::unique_ptr<PictureDecodeAhead> ahead;
    AutoCrit hold(mLock);
    ahead = std::move(mDecodeAhead);
}

// mLock is held for the whole wait, which keeps the decode-ahead from being replaced but also
// makes other threads' getters wait and UploadWaitingPictures give up its turn. The decoding must
// therefore be able to finish without mLock. The result is 0 when there is no decode-ahead.
size_t ResourceManager::WaitForDecodeAhead()
{
    AutoCrit hold(mLock);
    return mDecodeAhead ? mDecodeAhead->WaitUntilDone() : 0;
}

bool ResourceManager::LoadRes(BaseRes* res)
{
    switch (res->mType) {
    case kImageRes: return DoLoadImage(static_cast<ImageRes*>(res));
    case kSoundRes: return DoLoadSound(static_cast<SoundRes*>(res));
    case kMusicRes: return DoLoadMusic(static_cast<MusicRes*>(res));
    case kFontRes: return DoLoadFont(static_cast<FontRes*>(res));
    // Movies are what remains after the other four types, so a new type needs a case of its own
    // before this cast.
    default: return DoLoadMovie(static_cast<MovieRes*>(res));
    }
}

bool ResourceManager::DoLoadSound(SoundRes* res)
{
    auto* sounds = mApp ? dynamic_cast<SoundManager*>(mApp->GetSoundManager()) : nullptr;
    // A missing sound manager gives the same -1 as a failed load, so both are logged and passed
    // over.
    const int32_t id = sounds ? sounds->AutoLoadSample(res->mPath, res->mVolume, res->mChannels) : -1;
    if (id == -1) {
        // A missing sound does not stop its group; its getter fails later.
        EngineLog("Failed to load sound: %s", WStringToString(res->mPath).c_str());
        return true;
    }
    res->mSoundId = id;
    OnResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadMusic(MusicRes* res)
{
    auto* music = mApp ? dynamic_cast<MusicManager*>(mApp->GetMusicManager()) : nullptr;
    const int32_t id = music ? music->AutoLoadStream(res->mPath, res->mForceLoad) : -1;
    // The game plays on without a piece of music, as without a sound (the music manager says so); its
    // getter fails later.
    if (id == -1) return true;
    // An id other than -1 can only have come from the music manager, so the pointer is not null
    // here.
    music->SetStreamVolume(id, res->mVolume);
    res->mStreamId = id;
    OnResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadFont(FontRes* res)
{
    FontManager* fonts = mApp ? mApp->GetFontManager() : nullptr;
    SharedItemRef<SexyFont> handle;
    if (fonts) fonts->GetSharedFont(handle, res->mId, res->mPath, res->mVariant, nullptr);
    // A font made by the program ("!" path) has no file; any other needs the face its file gives.
    const bool fromProgram = !res->mPath.empty() && res->mPath[0] == u'!';
    if (!handle.Get() || (!fromProgram && !handle->HasFace())) return Fail(u"Failed to load font: " + res->mPath);
    if (res->mTrueType) handle->SetTrueTypeSize(res->mSize);
    // Stored after the checks, so a font that came without a face leaves the record unloaded,
    // while the local handle drops its own hold.
    res->mFont = handle;
    OnResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadMovie(MovieRes* res)
{
    auto* movie = new SexyMovie();
    // The movie belongs to this function until it has opened; after that the record owns it and
    // ReleaseLoaded deletes it.
    if (!movie->OpenFile(res->mPath, res->mPreload)) {
        delete movie;
        return Fail(u"Sexy::ResourceManager::DoLoadMovie : ERROR : Failed to load Movie: " + res->mPath);
    }
    res->mMovie = movie;
    OnResourceLoaded(res);
    return true;
}

// Applies the manifest's changes to a freshly loaded picture: colour, rotation, mirroring, hue,
// then scale. The order matters, since a scale in pixels is measured on the picture as already
// turned. These steps build on the pixels they find, so running them twice on one picture would
// change it twice.
bool ResourceManager::ApplyPixelChanges(ImageRes* res, SexyImage* image)
{
    if (res->mColorizeRed != -1)
        ColorizeImage(image, Color(res->mColorizeRed, res->mColorizeGreen, res->mColorizeBlue, res->mColorizeAlpha));
    if (res->mRotation != 0) ImageManager::RotateImage(image, res->mRotation);
    if (res->mMirrorX) MirrorImageX(image);
    if (res->mMirrorY) MirrorImageY(image);
    if (res->mHue != 0) HueShiftImage(image, res->mHue);

    double scaleX = 1.0, scaleY = 1.0;
    // Both factors are worked out before either is applied, so a vertical size in pixels refers to
    // the height before scaling.
    if (!ComputeScale(res, image, true, &scaleX))
        return Fail(u"Sexy::ResourceManager::DoLoadImage : ERROR : Scale X out of range: " + res->mId);
    if (!ComputeScale(res, image, false, &scaleY))
        return Fail(u"Sexy::ResourceManager::DoLoadImage : ERROR : Scale Y out of range: " + res->mId);
    if (scaleX != 1.0 || scaleY != 1.0) {
        // The scaled picture must stay within what the engine can hold.
        const double width = std::floor(image->GetPictureWidth() * scaleX);
        const double height = std::floor(image->GetPictureHeight() * scaleY);
        if (width > KImage::kMaxSide)
            return Fail(u"Sexy::ResourceManager::DoLoadImage : ERROR : Scale X out of range: " + res->mId);
        // The products are doubles, so huge factors cannot wrap around and slip under the limits.
        // A picture whose sides fit but whose area does not is reported as a Y error.
        if (height > KImage::kMaxSide || width * height > double(KImage::kMaxPixels))
            return Fail(u"Sexy::ResourceManager::DoLoadImage : ERROR : Scale Y out of range: " + res->mId);
        ImageManager::ScaleImage(image, float(scaleX), float(scaleY));
    }

    return true;
}

// Gets the image from the image manager, sets it up from the record and stores the handle. The
// manager may return an image it still holds, in which case isNew is false and the pixel work is
// skipped. The caller holds mLock, and the image loading lock is taken inside it;
// UploadWaitingPictures takes the two the other way round and therefore only tries them.
bool ResourceManager::DoLoadImage(ImageRes* res)
{
    ImageManager* images = mApp ? mApp->GetImageManager() : nullptr;
    SharedItemRef<SexyImage> handle;
    bool isNew = false;
    if (images)
        images->GetSharedImage(handle, res->mId, res->mPath, res->mVariant, res->mAutoFindAlpha, &isNew, res->mSplice,
                               res->mAs32Bit);
    SexyImage* image = handle.Get();
    if (!image) return Fail(u"Failed to load image: " + res->mPath);

    {
        // The main thread uploads waiting pictures holding the image loading lock, not the manager's
        // (UploadWaitingPictures). The image set up here may be the one it uploads (a record loaded again
        // while its image was still held) or share its picture with it (another record of the same file):
        // the setting up waits for the upload. Not over the image manager's request, which may wait for
        // another thread's load of the same identifier, and that load takes the image loading lock.
        AutoCrit upload(GetImageLoadLock());
        // An image that was still held had its alpha merged when it was first loaded.
        if (isNew) {
            if (!res->mAlphaImage.empty() && !LoadAlphaImage(res, image)) return false;
            if (!res->mAlphaGridImage.empty() && !LoadAlphaGridImage(res, image)) return false;
        }

        // From here to the wrap mode the calls assign values from the record rather than build on
        // the pixels, so they are repeated for an image that was still held.
        image->SetDirty();
        image->SetPurgeAfterUpload(res->mPurgeBits);
        image->SetAnimInfo(res->mAnimInfo);
        image->SetRows(res->mRows);
        image->SetColumns(res->mCols);
        image->SetTotalCels(res->mTotal);
        if (res->mHasRect)
            image->SetSubRect(TRect<int32_t>(res->mRectX, res->mRectY, res->mRectWidth, res->mRectHeight));
        image->SetRowMajor(res->mHorizontal);
        if (res->mDrawBlended) image->SetBlendFlag(true);
        if (res->mWrapMode != 0) image->SetWrapMode(res->mWrapMode);

        // A picture still held from an earlier load of its record (the record reloaded before the image
        // manager let go of it) has had its colour, turn, mirror and scale already: once more would apply
        // them twice.
        if (isNew && !ApplyPixelChanges(res, image)) return false;
        image->EnsureFrames();
        // The picture is decoded: its upload needs the file's bytes no more.
        if (res->mPurgeBits) image->ReleaseDecodedFileBytes();
        // The record receives its image only when the whole setup has succeeded; the failing
        // returns above leave it without one, and the getters treat it as not loaded.
        res->mImage = handle;
    }
    OnResourceLoaded(res);
    return true;
}

// Reads a scale in one of three forms: "150%" gives 1.5, "200px" on a side of 50 gives 4.0, and a
// plain "0.5" is the factor itself. Empty text means 1.0. False stands for a malformed or zero
// value, or for a number too large; the caller then reports which axis it was.
bool ResourceManager::ComputeScale(ImageRes* res, SexyImage* image, bool horizontal, double* factor)
{
    const std::u16string& text = horizontal ? res->mScaleX : res->mScaleY;
    *factor = 1.0;
    if (text.empty()) return true;
    int64_t number = 0;
    const size_t percent = text.find(u'%');
    if (percent != std::u16string::npos) {
        // The digits must open the text and are read as a whole number. Zero is refused because it
        // would leave a picture without size.
        if (!ReadLeadingDigits(text.substr(0, percent), &number) || number == 0) return false;
        *factor = double(number) / 100.0;
        return true;
    }
    const size_t px = text.find(u"px");
    if (px != std::u16string::npos) {
        const int32_t side = horizontal ? image->GetWidth() : image->GetHeight();
        // The side is checked as well, since it is the divisor below.
        if (!ReadLeadingDigits(text.substr(0, px), &number) || number == 0 || side <= 0) return false;
        *factor = double(number) / double(side);
        return true;
    }
    double value = 0.0;
    char rest = 0;
    // The %c catches trailing characters: "1.5" converts one item, while "1.5x" converts two and
    // is refused. Text without a number converts none.
    if (std::sscanf(WStringToString(text).c_str(), "%lf%c", &value, &rest) != 1) return false;
    // A factor must give a picture: zero, negative and unbounded factors are refused.
    if (!std::isfinite(value) || value <= 0.0) return false;
    *factor = value;
    return true;
}

// Merges a second picture of the same size into the image as its alpha. The mask is needed for
// this step alone, and the unique_ptr frees it on each return.
bool ResourceManager::LoadAlphaImage(ImageRes* res, SexyImage* image)
{
    std::unique_ptr<SexyImage> alpha(ImageManager::LoadImage(res->mAlphaImage, false, true, false));
    if (!alpha) return Fail(u"Failed to load alpha image: " + res->mAlphaImage);
    uint32_t* target = image->GetPixels();
    const uint32_t* source = alpha->GetPixels();
    // Missing pixels on either side end in the same error as a difference in size. The loop below
    // relies on both pictures having as many pixels as it walks.
    if (!target || !source || alpha->GetWidth() != image->GetWidth() || alpha->GetHeight() != image->GetHeight()) {
        return Fail(u"Sexy::ResourceManager::LoadAlphaImage : ERROR : AlphaImage size mismatch between " + res->mPath +
                    u" and " + res->mAlphaImage);
    }
    const size_t count = size_t(image->GetPictureWidth()) * size_t(image->GetPictureHeight());
    // The lowest byte of the mask pixel becomes the alpha and the colour stays: a target of
    // 0xFF102030 with a mask pixel of 0xFF808080 becomes 0x80102030.
    for (size_t i = 0; i < count; ++i) target[i] = (target[i] & 0x00FFFFFFu) | ((source[i] & 0xFFu) << 24);
    image->SetDirty();
    return true;
}

// Uses one mask for the whole grid: the mask has the size of a single cel and is stamped onto each
// of them. For a 256 by 128 picture with 2 rows and 4 columns, it must be 64 by 64.
bool ResourceManager::LoadAlphaGridImage(ImageRes* res, SexyImage* image)
{
    std::unique_ptr<SexyImage> grid(ImageManager::LoadImage(res->mAlphaGridImage, false, true, false));
    if (!grid) return Fail(u"Failed to load AlphaGridImage: " + res->mAlphaGridImage);
    const int32_t width = image->GetPictureWidth();
    // Rows and columns are at least 1 after ParseImageResource, so neither division is by zero.
    // The division rounds down: 130 pixels over 4 columns give cels of 32, and the last 2 pixel
    // columns keep their alpha.
    const int32_t celWidth = width / res->mCols;
    const int32_t celHeight = image->GetPictureHeight() / res->mRows;
    uint32_t* target = image->GetPixels();
    const uint32_t* source = grid->GetPixels();
    if (!target || !source || grid->GetWidth() != celWidth || grid->GetHeight() != celHeight) {
        return Fail(u"Sexy::ResourceManager::LoadAlphaGridImage : ERROR : AlphaGridImage size mismatch between " +
                    res->mPath + u" and " + res->mAlphaGridImage);
    }
    for (int32_t row = 0; row < res->mRows; ++row) {
        for (int32_t column = 0; column < res->mCols; ++column) {
            for (int32_t y = 0; y < celHeight; ++y) {
                uint32_t* line = target + size_t(row * celHeight + y) * size_t(width) + size_t(column * celWidth);
                const uint32_t* alphaLine = source + size_t(y) * size_t(celWidth);
                for (int32_t x = 0; x < celWidth; ++x)
                    line[x] = (line[x] & 0x00FFFFFFu) | ((alphaLine[x] & 0xFFu) << 24);
            }
        }
    }
    image->SetDirty();
    return true;
}

// ---- Unloading and counting ----

int32_t ResourceManager::CountGroupResources(const std::u16string& group)
{
    AutoCrit hold(mLock);
    int32_t count = 0;
    for (ResMap* table : {&mImageMap, &mSoundMap, &mMusicMap, &mFontMap, &mMovieMap}) {
        // An empty name counts the records of all five tables, program-filled ones included. For a
        // named group those are left out, just as LoadNextGroupResource leaves them out of the
        // load.
        if (group.empty()) {
            count += int32_t(table->size());
            continue;
        }
        for (const auto& entry : *table)
            if (entry.second->mResGroup == group && !entry.second->mFromProgram) ++count;
    }
    return count;
}

// Releases what the group's records have loaded but keeps the records, so the group can be loaded
// again without reading the manifest anew. An empty name releases the records of all groups.
// Images and fonts that others still hold through counted handles outlive this; movies do not.
void ResourceManager::UnloadGroup(const std::u16string& group)
{
    // A decode-ahead of the group goes too (after the manager's lock), with all it decoded.
    std::unique_ptr<PictureDecodeAhead> ahead;
    AutoCrit hold(mLock);
    if (mDecodeAhead && (group.empty() || SameGroupName(mDecodeAhead->GetGroup(), group)))
        ahead = std::move(mDecodeAhead);
    UnloadTableGroup(mImageMap, group);
    UnloadTableGroup(mSoundMap, group);
    UnloadTableGroup(mMusicMap, group);
    UnloadTableGroup(mFontMap, group);
    UnloadTableGroup(mMovieMap, group);
    mLoadedGroups.erase(group);
}

// Passes over no record for being unloaded: for sounds, music and movies, releasing one that holds
// nothing has no effect.
void ResourceManager::UnloadTableGroup(ResMap& table, const std::u16string& group)
{
    AutoCrit hold(mLock);
    for (auto& entry : table)
        if (group.empty() || entry.second->mResGroup == group) entry.second->ReleaseLoaded();
}

// LoadGroup enters the name when it succeeds and UnloadGroup removes it. A group loaded step by
// step through BeginGroupLoad and LoadNextGroupResource is not entered by those functions.
bool ResourceManager::IsGroupLoaded(const std::u16string& group)
{
    AutoCrit hold(mLock);
    return mLoadedGroups.count(group) != 0;
}

// ---- Lookup ----

SharedItemRef<SexyImage> ResourceManager::GetImageThrow(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mImageMap.find(id);
    if (found != mImageMap.end() && found->second->IsLoaded()) {
        auto* res = static_cast<ImageRes*>(found->second);
        // Handing an image out is the sign that it will be drawn, so its upload is queued now for
        // UploadWaitingPictures.
        NoteImageWanted(res);
        return res->mImage;
    }
    // A failed lookup is a resource failure like a failed load: it sets mFailed, and the next
    // group step stops on it. The exception carries mLastError, which is the text of an earlier
    // failure if one was already recorded.
    Fail(u"Sexy::ResourceManager::GetImageThrow : ERROR : Image resource not found: " + id);
    throw ResourceManagerException(mLastError);
}

// The id stays usable until the record is released, for instance by UnloadGroup, which gives the
// sample back to the sound manager.
int32_t ResourceManager::GetSoundThrow(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mSoundMap.find(id);
    if (found != mSoundMap.end() && found->second->IsLoaded()) return static_cast<SoundRes*>(found->second)->mSoundId;
    Fail(u"Sexy::ResourceManager::GetSoundThrow : ERROR : Sound resource not found: " + id);
    throw ResourceManagerException(mLastError);
}

int32_t ResourceManager::GetMusicThrow(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mMusicMap.find(id);
    if (found != mMusicMap.end() && found->second->IsLoaded()) return static_cast<MusicRes*>(found->second)->mStreamId;
    Fail(u"Sexy::ResourceManager::GetMusicThrow : ERROR : Music resource not found: " + id);
    throw ResourceManagerException(mLastError);
}

// The result is a counted handle, so the font remains valid for the caller after its group is
// unloaded.
SharedItemRef<SexyFont> ResourceManager::GetFontThrow(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mFontMap.find(id);
    if (found != mFontMap.end() && found->second->IsLoaded()) return static_cast<FontRes*>(found->second)->mFont;
    Fail(u"Sexy::ResourceManager::GetFontThrow : ERROR : Font resource not found: " + id);
    throw ResourceManagerException(mLastError);
}

// The record keeps ownership: the caller must not delete the movie, nor use it after its group is
// unloaded or the manager is destroyed.
SexyMovie* ResourceManager::GetMovieThrow(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mMovieMap.find(id);
    if (found != mMovieMap.end() && found->second->IsLoaded()) return static_cast<MovieRes*>(found->second)->mMovie;
    Fail(u"Sexy::ResourceManager::GetMovieThrow : ERROR : Movie resource not found: " + id);
    throw ResourceManagerException(mLastError);
}

// The lookup for callers that can do without the image: an unknown identifier or a record not yet
// loaded gives an empty handle, and no failure is recorded.
SharedItemRef<SexyImage> ResourceManager::GetImage(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mImageMap.find(id);
    if (found == mImageMap.end()) return SharedItemRef<SexyImage>();
    auto* res = static_cast<ImageRes*>(found->second);
    if (res->IsLoaded()) NoteImageWanted(res);
    return res->mImage;
}

// Gives -1 both for an unknown identifier and for a sound that is not loaded, without recording a
// failure.
int32_t ResourceManager::GetSound(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mSoundMap.find(id);
    return found == mSoundMap.end() ? -1 : static_cast<SoundRes*>(found->second)->mSoundId;
}

// Queues a record once for upload; the callers hold mLock. mUploadWanted is set while the record
// stands in the queue, so repeated lookups add no duplicates, and UploadWaitingPictures clears it
// when it takes the record out.
void ResourceManager::NoteImageWanted(ImageRes* res)
{
    if (res->mUploadWanted) return;
    res->mUploadWanted = true;
    // A plain pointer is enough here, because records live until the manager is destroyed;
    // unloading a group releases their contents only.
    mWantedUploads.push_back(res);
    // A picture decoded before the open (at start-up) and still waiting for its upload has its storage made
    // now, off the drawing thread that will upload it, as a picture decoded during the open has.
    if (SexyImage* image = res->mImage.Get())
        if (KGraphic* picture = image->PeekPicture()) picture->prepareDecodedUpload();
}

// Uploads waiting pictures until the budget is used up, nothing is waiting or a lock is busy, and
// returns how many uploads went through. The time is checked before each picture, not during it,
// so the last one may run past the budget; a budget of 0 uploads nothing.
int32_t ResourceManager::UploadWaitingPictures(double budgetMs)
{
    const auto start = std::chrono::steady_clock::now();
    int32_t uploaded = 0;
    while (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() < budgetMs) {
        // One picture at a time. The image loading lock is held over the upload, so that no loading thread
        // shares the picture, or sets up the same image again for a reloaded record (DoLoadImage), meanwhile.
        // The manager's lock is held only while the next record is taken: an upload of a large picture takes
        // tens of milliseconds, and the loading thread's getters and group steps go on beside it. Both are
        // only tried: a loading thread takes them the other way round, and the main thread must not wait.
        if (!GetImageLoadLock().tryAcquire()) break;
        if (!mLock.tryAcquire()) {
            GetImageLoadLock().release();
            break;
        }
        // Counted handles: should the record's group be unloaded during the upload and the image manager
        // purge what nobody holds, the image stays until the upload is over (and goes at a later purge);
        // should the decode-ahead end meanwhile, its picture goes after the upload.
        SharedItemRef<SexyImage> image;
        std::shared_ptr<SexyImage> ahead;
        SexyImage* picture = nullptr;
        bool more = true;
        if (mDecodeAhead && (ahead = mDecodeAhead->NextWaitingUpload())) {
            // The pictures decoded ahead of their group's load go first, for the load to share them
            // uploaded. They are the large ones (a level's background): begun early, their upload is over
            // while the loading thread still waits elsewhere; begun last, it would keep the group's load
            // waiting for the image loading lock. The handed-out pictures fill the rest of the wait.
            picture = ahead.get();
        } else if (!mWantedUploads.empty()) {
            ImageRes* res = mWantedUploads.front();
            mWantedUploads.pop_front();
            res->mUploadWanted = false;
            image = res->mImage;
            picture = image.Get();
        } else {
            more = false;
        }
        // From here on the local handles keep the picture alive, and neither mDecodeAhead nor the
        // queue may be touched, as another thread can now change them.
        mLock.release();
        // The picture may be gone because its group was unloaded since it was queued, or may have
        // been uploaded already; either way this turn does nothing and the loop goes on to the
        // next.
        if (picture && picture->IsUploadWaiting()) {
            picture->GetPicture();
            // GetPicture is called for the upload it brings about. It is counted only if the
            // picture is no longer waiting afterwards.
            if (!picture->IsUploadWaiting()) ++uploaded;
        }
        // The locks were taken with tryAcquire and are released by hand, so an early exit added
        // between the two must release what it holds. The handles are destroyed at the end of the
        // pass, after this release.
        GetImageLoadLock().release();
        if (!more) break;
    }
    return uploaded;
}

// Passes the identifiers of images, sounds and fonts to the application's name lookup; music and
// movies are not passed. It has an effect only once a manifest has been parsed, as the tables are
// empty before.
void ResourceManager::CacheResourceIds()
{
    if (!mApp) return;
    AutoCrit hold(mLock);
    for (ResMap* table : {&mImageMap, &mSoundMap, &mFontMap})
        for (const auto& entry : *table) mApp->ResolveGlobalName(WStringToString(entry.first));
}

// Finds a record whether it is loaded or not, and null for an unknown identifier. The lock covers
// the search alone: the record stays in place until the manager is destroyed, but another thread
// may load or release its contents after the return.
ResourceManager::BaseRes* ResourceManager::FindRes(ResType type, const std::u16string& id)
{
    AutoCrit hold(mLock);
    ResMap& table = Table(type);
    auto found = table.find(id);
    return found == table.end() ? nullptr : found->second;
}

// Answers with the text as the manifest has it, not the parsed value, and works before the image
// is loaded. An unknown image, an absent attribute and an empty one all give an empty string.
std::u16string ResourceManager::GetImageAttribute(const std::u16string& id, const std::u16string& attribute)
{
    AutoCrit hold(mLock);
    const ResMap& table = Table(kImageRes);
    const auto found = table.find(id);
    if (found == table.end()) return std::u16string();
    const auto value = found->second->mXMLAttributes.find(attribute);
    return value == found->second->mXMLAttributes.end() ? std::u16string() : value->second;
}

// Returns null for an unknown group and, unlike BeginGroupLoad, does not create it. The caller
// reads the list after the lock is released, so it must not do so while a manifest is being
// parsed, which appends to these lists.
const ResourceManager::ResList* ResourceManager::GetGroupList(const std::u16string& group)
{
    AutoCrit hold(mLock);
    auto found = mGroupMap.find(group);
    return found == mGroupMap.end() ? nullptr : &found->second;
}

}  // namespace Sexy
