/*
 * Gives widgets one font interface over two kinds of face: a TrueType file, or an XML description
 * whose glyphs lie on page images. LoadFont picks the kind by extension and creates the face;
 * GetTextFace completes it on first use under mPrepareLock, and the measuring methods go through
 * it. PrepareToDraw then paints the TrueType pages or hands the page pictures to the bitmap face.
 * mFacePrepared and mPagesHanded record how far the current face has come, so they must be reset
 * whenever it is replaced.
 */
#include "framework/widgets/SexyFont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <pugixml.hpp>
#include <set>

#include "engine/EngineLog.h"
#include "engine/resource/KResource.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTrueText.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"

namespace Sexy {

namespace {

// The value is clamped while still a double, because converting an out-of-range double to an
// integer is undefined. As int16_t, 40000.0 gives 32767.
template <class T>
T Clamp(double value)
{
    if (!(value == value)) return T(0);  // NaN
    return T(std::clamp(value, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
}

// A font-wide metric of a description file, held to +-kMaxMetric.
int32_t Metric(const pugi::xml_attribute& attribute)
{
    return std::clamp(attribute.as_int(), -SexyFont::kMaxMetric, SexyFont::kMaxMetric);
}

// Refuses an empty or absolute path, one with a ':' and one with ".." as a whole part. "a/../b"
// fails at its second part, while "a..b/c" passes because whole parts are compared.
bool IsInsideResourceTree(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        // After the last part this is size + 1, which ends the loop. After a trailing separator it
        // equals the size, which compare still accepts as an empty part.
        start = end + 1;
    }
    return true;
}

std::u16string Utf16(const char* utf8)
{
    return StringToWString(utf8 ? utf8 : "");
}

}  // namespace

SexyFont::SexyFont() = default;

SexyFont::SexyFont(const std::u16string& name, const std::u16string& path) : mName(name)
{
    LoadFont(path);
}

SexyFont::SexyFont(const SexyFont& other)
    : mName(other.mName),
      mKerning(other.mKerning),
      mPath(other.mPath),
      mFontName(other.mFontName),
      mStyle(other.mStyle),
      mSize(other.mSize),
      mAscent(other.mAscent),
      mDescent(other.mDescent),
      mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight),
      mLineSpacingOffset(other.mLineSpacingOffset)
{
    if (other.IsBitmap()) {
        for (int i = 0; i < kPages; i++) mPages[i] = other.mPages[i];
        mGlyphs = other.mGlyphs;
        mCharMap = other.mCharMap;
        // Each font deletes its own face, so the pointer cannot be shared. The new face is filled
        // from the copied glyphs by the first GetTextFace.
        mTextFace = new KText();
    } else if (other.mTextFace) {
        // A TrueType face is loaded anew from the file, and only then can it be given the other
        // font's size.
        LoadFont(other.mPath);
        SetTrueTypeSize(other.mSize);
    }
}

SexyFont::~SexyFont()
{
    ReleaseFace();
}

// Also false without a face, since a dynamic_cast of null gives null.
bool SexyFont::IsBitmap() const
{
    return dynamic_cast<KText*>(mTextFace) != nullptr;
}

// The glyph records and both flags describe the face being deleted. If mFacePrepared stayed true,
// GetTextFace would hand out the next face without its character table.
void SexyFont::ReleaseFace()
{
    delete mTextFace;
    mTextFace = nullptr;
    mFaceGlyphs.clear();
    mFacePrepared = false;
    mPagesHanded = false;
}

void SexyFont::ResetMetrics()
{
    mAscent = mDescent = mAscentPadding = mHeight = mLineSpacingOffset = mKerning = 0;
    mFaceGlyphs.clear();
    mSize = 12;
    mTextFace = nullptr;
    mFacePrepared = false;
    mPagesHanded = false;
}

bool SexyFont::LoadFontNarrow(const std::string& path)
{
    return LoadFont(StringToWString(path));
}

bool SexyFont::LoadFont(const std::u16string& path)
{
    // The face goes before the page images, because PreparePages gave it their pictures.
    ReleaseFace();
    for (SharedItemRef<SexyImage>& page : mPages) page.Release();
    mFileUnreadable = false;
    mPath = path;
    const size_t dot = path.rfind(u'.');
    const std::u16string extension = dot == std::u16string::npos ? std::u16string() : path.substr(dot + 1);
    // The comparison is in lower case, so "Title.XML" counts as a description too. A path without
    // a '.' has an empty extension and goes to the TrueType branch.
    if (WStringToLower(extension) == u"xml") {
        // No face is made on this failure, so mTextFace stays null and the width methods return
        // -1.
        if (!ParseXMLFile(path)) return false;
        mTextFace = new KText();
    } else {
        auto* face = new KTrueText();
        mTextFace = face;
        if (!face->loadFont(WStringToString(path).c_str())) {
            // The font keeps its empty face (it measures and draws nothing) and reports the failure, so
            // that its loader can tell.
            mFileUnreadable = true;
            EngineLog("Sexy::SexyFont: font file \"%s\" could not be read", WStringToString(path).c_str());
            return false;
        }
    }
    mFacePrepared = false;
    return true;
}

// Reads metrics, then pages, then glyphs; the pages must come before the glyphs because a glyph is
// kept only when its page has an image. A failure part way leaves the values read so far in the
// fields.
bool SexyFont::ParseXMLFile(const std::u16string& path)
{
    const std::string narrow = WStringToString(path);
    std::vector<unsigned char> bytes;
    pugi::xml_document document;
    pugi::xml_parse_result parsed;
    if (!KResource::loadFile(narrow.c_str(), bytes)) {
        EngineLog("Sexy::SexyFont::ParseXMLFile :Warning: XML file cannot be parsed: \"%s\", because of \"%s\".",
                  narrow.c_str(), "File was not found");
        return false;
    }
    parsed = document.load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        EngineLog("Sexy::SexyFont::ParseXMLFile :Warning: XML file cannot be parsed: \"%s\", because of \"%s\".",
                  narrow.c_str(), parsed.description());
        return false;
    }
    pugi::xml_node root = document.child("VizidFont");
    if (!root) return false;

    // Metrics are held to kMaxMetric, so that the sums of text layout cannot overflow.
    if (pugi::xml_attribute a = root.attribute("ascent")) mAscent = Metric(a) + 2;
    if (pugi::xml_attribute a = root.attribute("descent")) mDescent = Metric(a);
    if (pugi::xml_attribute a = root.attribute("kerning")) mKerning = Metric(a);
    if (pugi::xml_attribute a = root.attribute("size")) mSize = Metric(a);
    if (pugi::xml_attribute a = root.attribute("style")) mStyle = Utf16(a.value());
    if (pugi::xml_attribute a = root.attribute("name")) mFontName = Utf16(a.value());
    if (pugi::xml_attribute a = root.attribute("height")) {
        mHeight = Metric(a);
        // mAscent already contains the 2 added above: ascent 20, descent 5 and height 30 give 30 -
        // 5 - 22 = 3.
        mAscentPadding = mHeight - mDescent - mAscent;
    }

    const std::string folder =
        narrow.substr(0, narrow.find_last_of("/\\") == std::string::npos ? 0 : narrow.find_last_of("/\\") + 1);
    ImageManager* images = GetWidgetsHost()->GetImageManager();
    // The prefix and the page number form the identifier the page image is requested under, such
    // as "Title 0" and "Title 1" for a font named "Title".
    const std::u16string pagePrefix = (mName.empty() ? path : mName) + u" ";
    for (pugi::xml_node plane : root.child("ImagePlanes").children("Plane")) {
        const int id = plane.attribute("id").as_int(-1);
        pugi::xml_attribute pathAttribute = plane.attribute("path");
        // A missing id reads as -1 and is skipped here along with ids past the array, before
        // mPages is indexed.
        if (id < 0 || id >= kPages || !pathAttribute) continue;
        const std::string pagePath = pathAttribute.value();
        SharedItemRef<SexyImage>& page = mPages[id];
        const std::u16string pageId = pagePrefix + StringToWString(std::to_string(id));
        // A path that would leave the resource tree is not requested at all. Others are tried as
        // written first, then below the description's own folder.
        if (IsInsideResourceTree(pagePath)) {
            images->GetSharedImage(page, pageId, StringToWString(pagePath), u"", false, nullptr, true, false);
            if (!page.Get())
                images->GetSharedImage(page, pageId, StringToWString(folder + pagePath), u"", false, nullptr, true,
                                       false);
        }
        if (!page.Get()) {
            EngineLog("Sexy::SexyFont::ParseXMLFile :XML Font Loading Error:Could not load Glyph Page: %s",
                      pagePath.c_str());
            // One page that cannot be loaded fails the whole font, whereas a glyph on a page
            // without an image is only skipped further down.
            return false;
        }
    }

    for (pugi::xml_node c : root.child("FontTable").children("Char")) {
        SexyGlyph glyph;
        const std::u16string code = Utf16(c.attribute("code").value());
        // Only the first UTF-16 unit counts. A missing code becomes 0, which GetTextFace leaves
        // out of the character table.
        glyph.mCode = code.empty() ? 0 : int32_t(code[0]);
        if (pugi::xml_attribute a = c.attribute("graphic_id")) glyph.mPage = a.as_int();
        // Edges are rounded outwards, so that a fractional rectangle loses nothing: 10.3 to 18.2
        // becomes 10 to 19.
        if (pugi::xml_attribute a = c.attribute("sx1")) glyph.mLeft = Clamp<int16_t>(std::floor(a.as_double()));
        if (pugi::xml_attribute a = c.attribute("sy1")) glyph.mTop = Clamp<int16_t>(std::floor(a.as_double()));
        if (pugi::xml_attribute a = c.attribute("sx2")) glyph.mRight = Clamp<int16_t>(std::ceil(a.as_double()));
        if (pugi::xml_attribute a = c.attribute("sy2")) glyph.mBottom = Clamp<int16_t>(std::ceil(a.as_double()));
        if (pugi::xml_attribute a = c.attribute("advance")) glyph.mAdvance = Clamp<int16_t>(std::ceil(a.as_double()));
        if (pugi::xml_attribute a = c.attribute("x_offset")) glyph.mOffsetX = Clamp<int32_t>(std::ceil(a.as_double()));
        if (pugi::xml_attribute a = c.attribute("y_offset")) glyph.mOffsetY = Clamp<int32_t>(std::ceil(a.as_double()));
        // The range tests must stand before the lookup, as they guard the index into mPages.
        if (glyph.mPage < 0 || glyph.mPage >= kPages || !mPages[glyph.mPage].Get()) {
            EngineLog("Sexy::SexyFont::ParseXMLFile :Warning: glyph %d of \"%s\" is on page %d, which has no image",
                      glyph.mCode, narrow.c_str(), glyph.mPage);
            continue;
        }
        // Taken before the push, the size is the index of the new glyph. For a repeated code the
        // map moves on to the later glyph, and the earlier one stays in mGlyphs unused.
        mCharMap[glyph.mCode] = mGlyphs.size();
        mGlyphs.push_back(glyph);
    }
    return true;
}

KTextFace* SexyFont::GetTextFace()
{
    if (!mTextFace || mFacePrepared) return mTextFace;
    std::lock_guard<std::mutex> hold(mPrepareLock);
    // Checked again under the lock, because another thread may have prepared the face while this
    // one waited.
    if (mFacePrepared) return mTextFace;
    if (auto* trueText = dynamic_cast<KTrueText*>(mTextFace)) trueText->getHeight();  // places the glyphs
    if (auto* text = dynamic_cast<KText*>(mTextFace)) {
        // One record per character code (the later of repeated codes), then the all-zero end record.
        static std::once_flag extended;
        std::call_once(extended, [] { KText::setDefaultEncoding(K_ENCODING_UTF16); });
        mFaceGlyphs.clear();
        const int16_t height = Clamp<int16_t>(std::max(mHeight, 1));
        for (const auto& entry : mCharMap) {
            const SexyGlyph& g = mGlyphs[entry.second];
            // A record with code 0 could be taken for the end record and cut off the glyphs after
            // it.
            if (g.mCode == 0) continue;
            KTextGlyphRecord r{};
            r.code = g.mCode;
            r.left = g.mLeft;
            r.top = g.mTop;
            // The record's right is one less than the glyph's edge: 10 to 19 is stored as 10 to
            // 18. The max keeps an empty glyph, 10 to 10, from ending before its left side.
            r.right = int16_t(std::max<int32_t>(g.mLeft, g.mRight - 1));
            r.bottom = int16_t(std::max<int32_t>(g.mTop, g.mBottom - 1));
            r.advance = g.mAdvance;
            r.height = height;
            r.page = g.mPage;
            // The glyph's x offset travels in the record's kerning field; the font-wide kerning is
            // set separately below, as page spacing.
            r.kerning = g.mOffsetX;
            r.yOffset = g.mOffsetY;
            mFaceGlyphs.push_back(r);
        }
        mFaceGlyphs.push_back(KTextGlyphRecord{});
        // The face gets a pointer into the vector, so this must follow the last push_back, which
        // may move the storage.
        text->setCharacterTable(mFaceGlyphs.data());
        for (int i = 0; i < kPages; i++) text->setPageSpacing(i, float(mKerning));
        text->setLineSpacing(float(mLineSpacingOffset));
    }
    // Set last, once the table and the spacings are in place, because a caller that sees it true
    // skips the preparation.
    mFacePrepared = true;
    return mTextFace;
}

// Hands over the page pictures once per face. It is separate from GetTextFace, so measuring text
// does not ask the page images for their pictures.
void SexyFont::PreparePages()
{
    KTextFace* face = GetTextFace();
    if (mPagesHanded || !face) return;
    mPagesHanded = true;
    if (auto* text = dynamic_cast<KText*>(face))
        for (int i = 0; i < kPages; i++)
            if (SexyImage* page = mPages[i].Get()) text->setPageGraphic(page->GetPicture(), i);
}

void SexyFont::PrepareToDraw()
{
    if (auto* trueText = dynamic_cast<KTrueText*>(GetTextFace())) {
        trueText->getPageCount();  // paints the pages
        return;
    }
    PreparePages();
}

void SexyFont::PaintAhead()
{
    // GetTextFace may take mPrepareLock itself, so it has to be called before the lock below;
    // locking a std::mutex twice on one thread is undefined and usually hangs.
    auto* trueText = dynamic_cast<KTrueText*>(GetTextFace());
    if (!trueText) return;
    // Under the preparation's lock: a size given meanwhile would place the glyphs again.
    std::lock_guard<std::mutex> hold(mPrepareLock);
    trueText->paintAhead();
}

void SexyFont::SetTrueTypeSize(int32_t size)
{
    // Only a TrueType face takes a size; for a bitmap font the call changes nothing, not even
    // mSize.
    if (auto* trueText = dynamic_cast<KTrueText*>(mTextFace)) {
        // A shared font is given its size by whoever takes it: the level's loading thread (a button without
        // a font of its own) and the drawing thread (the dialogs' fonts kept while a level loads) may both.
        std::lock_guard<std::mutex> hold(mPrepareLock);
        mSize = size;
        trueText->setHeight(size);
    }
}

int32_t SexyFont::GetHeight()
{
    if (!mTextFace) return mHeight;
    // The face's height loses its fraction before the comparison: a stored 30 against 32.7 gives
    // 32.
    return std::max(mHeight, int32_t(GetTextFace()->getHeight()));
}

int32_t SexyFont::GetDescent()
{
    // Measured wrapped text is the descent plus the lines after the first: without this a TrueType
    // text would measure one line short (a single line as 0 high).
    if (dynamic_cast<KTrueText*>(mTextFace)) return std::max(mDescent, GetHeight());
    return mDescent;
}

void SexyFont::SetKerning(int32_t kerning)
{
    mKerning = kerning;
    // An unprepared face needs nothing here, since GetTextFace passes mKerning on later. A
    // prepared one would keep its old spacing without this update.
    if (mFacePrepared)
        if (auto* text = dynamic_cast<KText*>(mTextFace))
            for (int i = 0; i < kPages; i++) text->setPageSpacing(i, float(kerning));
}

int32_t SexyFont::GetLineSpacingOffset()
{
    if (dynamic_cast<KTrueText*>(mTextFace)) return std::max(mLineSpacingOffset, int32_t(mTextFace->getLineSpacing()));
    return mLineSpacingOffset;
}

int32_t SexyFont::GetLineSpacing()
{
    KTextFace* face = GetTextFace();
    if (!face) return GetHeight() + mLineSpacingOffset;
    return std::max(int32_t(face->getHeight() + face->getLineSpacing()), GetHeight() + mLineSpacingOffset);
}

// Turns the exception for a missing image into an empty reference, which InlineImageWidth counts
// as 0, so measuring goes on. The static set limits the log to one line per identifier, however
// often the text is measured.
SharedItemRef<SexyImage> SexyFont::GetInlineImage(const std::u16string& id)
{
    try {
        return GetWidgetsHost()->GetImageThrow(id);
    } catch (const ResourceManagerException&) {
        static std::mutex lock;
        static std::set<std::u16string> reported;
        std::lock_guard<std::mutex> hold(lock);
        if (reported.insert(id).second)
            EngineLog("Sexy::SexyFont: inline image \"%s\" is not loaded; it is left out of the text",
                      WStringToString(id).c_str());
        return SharedItemRef<SexyImage>();
    }
}

int32_t SexyFont::InlineImageWidth(const std::u16string& id)
{
    SharedItemRef<SexyImage> image = GetInlineImage(id);
    return image.Get() ? image->GetCelWidth() : 0;
}

namespace {

// The identifier of an inline image starting after the bar at `bar`, cut at a comma; `end` receives
// the index of the closing bar (or the text's length).
std::u16string InlineId(const std::u16string& text, size_t bar, size_t& end)
{
    end = text.find(u'|', bar + 1);
    if (end == std::u16string::npos) end = text.size();
    // For "a|gold,16|b" the bars stand at 1 and 9, the piece between them is "gold,16" and the
    // identifier becomes "gold".
    std::u16string id = text.substr(bar + 1, end - bar - 1);
    const size_t comma = id.find(u',');
    if (comma != std::u16string::npos) id.resize(comma);
    return id;
}

}  // namespace

// Text between two '^' marks adds no width, and an inline image adds its cel width. What remains
// is measured by the face in one call, so "A^red^B" measures like "AB". Without a face the result
// is -1, which tells that case from an empty text.
int32_t SexyFont::StringWidth(const std::u16string& text)
{
    KTextFace* face = GetTextFace();
    if (!face) return -1;
    std::u16string measured;
    int64_t images = 0;
    bool skipping = false;
    for (size_t i = 0; i < text.size(); i++) {
        const char16_t c = text[i];
        if (c == u'^') {
            skipping = !skipping;
            continue;
        }
        if (skipping) continue;
        if (c == u'|') {
            size_t end = 0;
            images += InlineImageWidth(InlineId(text, i, end));
            // The loop's increment then steps over the closing bar. An unclosed bar gives the
            // text's length here, which ends the loop.
            i = end;
            continue;
        }
        measured.push_back(c);
    }
    // The face's width is a float that a broken face may make anything; the sum is held to int32_t.
    return Clamp<int32_t>(double(face->getStringWidth(measured.c_str(), 0.0f, 1.0f, K_ENCODING_UTF16)) +
                          double(images));
}

// Here '^' and '|' are measured like other characters, so text with markup belongs in StringWidth.
int32_t SexyFont::PlainStringWidth(const std::u16string& text)
{
    KTextFace* face = GetTextFace();
    if (!face) return -1;
    return Clamp<int32_t>(double(face->getStringWidth(text.c_str(), 0.0f, 1.0f, K_ENCODING_UTF16)));
}

bool SexyFont::InkRows(const std::u16string& text, int32_t& top, int32_t& bottom)
{
    KTextFace* face = GetTextFace();
    float inkTop = 0.0f, inkBottom = 0.0f;
    if (!face || !face->getStringInkRows(text.c_str(), inkTop, inkBottom, K_ENCODING_UTF16)) return false;
    // Rounded outwards, so partly covered rows count: ink from 2.4 to 9.1 gives 2 and 10. On
    // failure both outputs keep the caller's values.
    top = Clamp<int32_t>(std::floor(double(inkTop)));
    bottom = Clamp<int32_t>(std::ceil(double(inkBottom)));
    return true;
}

// Adds up CharWidth for each character, where StringWidth lets the face measure the whole string,
// so the two may differ for the same line.
int32_t SexyFont::StringWidthMultiline(const std::u16string& text)
{
    if (!GetTextFace()) return -1;
    int64_t widest = 0, line = 0;
    bool skipping = false;
    for (size_t i = 0; i < text.size(); i++) {
        const char16_t c = text[i];
        // Line ends count even between '^' marks, and skipping carries over to the next line.
        // "\r\n" only adds an empty line, which cannot change the widest.
        if (c == u'\n' || c == u'\r') {
            widest = std::max(widest, line);
            line = 0;
        } else if (c == u'^') {
            skipping = !skipping;
        } else if (!skipping) {
            if (c == u'|') {
                size_t end = 0;
                line += InlineImageWidth(InlineId(text, i, end));
                i = end;
            } else {
                line += CharWidth(c);
            }
        }
    }
    // The last line has no line end behind it, so it is compared here.
    return Clamp<int32_t>(double(std::max(widest, line)));
}

int32_t SexyFont::CharWidth(char16_t character)
{
    KTextFace* face = GetTextFace();
    if (!face) return -1;
    if (IsBitmap() && !mGlyphs.empty()) {
        auto found = mCharMap.find(int32_t(character));
        // Bitmap glyphs answer from the description, with the font-wide kerning added. A character
        // without a glyph falls through to the face, whose advance is rounded by adding 0.5: 7.6
        // gives 8.
        if (found != mCharMap.end()) return mGlyphs[found->second].mAdvance + mKerning;
    }
    // A face's advance is a float: a broken face may give any value, which must not wrap.
    return Clamp<int32_t>(
        std::clamp(double(face->getCharWidth(character, 0.0f)) + 0.5, -double(kMaxMetric), double(kMaxMetric)));
}

bool SexyFont::CanDraw(char16_t character)
{
    if (character < 32) return false;
    KTextFace* face = GetTextFace();
    if (!face) return false;
    if (auto* trueText = dynamic_cast<KTrueText*>(face)) return trueText->canDraw(character);
    // The map holds only glyphs whose page had an image when the description was read, so being
    // listed is enough.
    return mCharMap.count(int32_t(character)) != 0;
}

}  // namespace Sexy
