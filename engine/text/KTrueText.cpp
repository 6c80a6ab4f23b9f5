#include "engine/text/KTrueText.h"

#include "engine/EngineLog.h"
#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/text/KGlyphPacker.h"
#include "engine/text/KTextChars.h"
#include "engine/text/KTextEncoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
using ktext::kBlockSize;
using ktext::kByteOrderMark;
using ktext::kSpace;
// Placing renders each glyph; its coverage is kept for painting, so the painted bitmaps are the ones
// that were placed.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
// The read-ahead window: reads of up to half of it go through it, larger ones straight to the file.
constexpr uint32_t kReadAheadBytes = 64 * 1024;
constexpr uint32_t kReadAheadAlign = 4096;

struct CharacterSet {
    std::vector<uint32_t> codes;  // ascending
    bool chosen = false;
    int encoding = 0;
};

CharacterSet& Set()
{
    static CharacterSet set;
    return set;
}

FT_Library gLibrary = nullptr;

// Every face alive, so that releasing the library can first release their FreeType faces. Never destroyed:
// faces of other static objects may still be removed during exit.
std::vector<KTrueText*>& LiveFaces()
{
    static auto* faces = new std::vector<KTrueText*>();
    return *faces;
}

bool EnsureLibrary()
{
    if (gLibrary) return true;
    if (FT_Init_FreeType(&gLibrary) == 0) return true;
    EngineLog("KTrueText: FreeType could not be initialized, ERROR");
    gLibrary = nullptr;
    return false;
}

// Releases the faces and the library at exit.
struct LibraryRelease {
    ~LibraryRelease() { KTrueText::shutdown(); }
} gLibraryRelease;

// Without a choice, faces prepare U+FFFD and U+0020..U+00FF in single-byte text.
void ChooseDefaultSet()
{
    CharacterSet& s = Set();
    if (s.chosen) return;
    s.codes.clear();
    for (uint32_t c = 0x20; c <= 0xFF; c++) s.codes.push_back(c);
    s.codes.push_back(kReplacement);
    s.encoding = 0;
    s.chosen = true;
}

}  // namespace

bool KTrueText::setCharacterSet(int count, const void* const* strings, int encoding)
{
    CharacterSet& s = Set();
    std::vector<bool> member(0x110000, false);
    std::vector<uint32_t> codes;
    codes.push_back(kReplacement);
    member[kReplacement] = true;
    for (uint32_t c = 0x20; c <= 0x7F; c++) {
        codes.push_back(c);
        member[c] = true;
    }
    bool allFit = true;
    for (int i = 0; strings && i < count; i++) {
        if (!strings[i]) continue;
        int32_t at = 0;
        uint32_t c;
        while ((c = textDecodeChar(encoding, strings[i], at, true)) != 0) {
            if (c < 32 || c > 0x10FFFF || c == kByteOrderMark || member[c]) continue;
            member[c] = true;  // a character that does not fit is reported once
            if (codes.size() < size_t(kMaxCharacters))
                codes.push_back(c);
            else
                allFit = false;
        }
    }
    std::sort(codes.begin(), codes.end());
    s.codes = codes;
    s.encoding = encoding;
    s.chosen = true;
    return allFit;
}

const std::vector<uint32_t>& KTrueText::characterSet()
{
    ChooseDefaultSet();
    return Set().codes;
}

void KTrueText::shutdown()
{
    for (KTrueText* face : LiveFaces()) face->releaseFace();
    if (gLibrary) FT_Done_FreeType(gLibrary);
    gLibrary = nullptr;
}

KTrueText::KTrueText(const char* path)
{
    makeSharedBatch();
    LiveFaces().push_back(this);
    EnsureLibrary();
    mStream = new FT_StreamRec();
    ChooseDefaultSet();
    if (path) loadFont(path);
}

KTrueText::~KTrueText()
{
    std::vector<KTrueText*>& faces = LiveFaces();
    faces.erase(std::remove(faces.begin(), faces.end(), this), faces.end());
    releasePages();
    releaseFace();
    delete mStream;
}

void KTrueText::releaseFace()
{
    if (mFace) FT_Done_Face(mFace);  // closes the stream, which closes the file
    mFace = nullptr;
    mFile.close();
    dropReadAhead();
}

void KTrueText::dropReadAhead()
{
    std::vector<unsigned char>().swap(mReadAhead);
    mReadAheadStart = 0;
}

void KTrueText::releasePages()
{
    for (KGraphic*& page : mPages) {
        delete page;
        page = nullptr;
    }
    mPageCount = 0;
}

unsigned long KTrueText::readStream(FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                                    unsigned long count)
{
    KTrueText* self = static_cast<KTrueText*>(stream->descriptor.pointer);
    const bool seekOnly = count == 0;
    // Every read says where it reads from, so a seek only checks the offset.
    if (offset > self->mFileSize) return seekOnly ? 1 : 0;
    if (seekOnly) return 0;
    // Never ask the file for bytes past its end: what is there is all FreeType gets.
    const unsigned long available = self->mFileSize - offset;
    if (count > available) count = available;
    if (count == 0) return 0;
    if (count > kReadAheadBytes / 2) {
        if (self->mFile.seek(K_RES_SEEK_SET, int32_t(offset)) != K_RES_OK ||
            self->mFile.read(buffer, uint32_t(count)) != K_RES_OK)
            return 0;
        return count;
    }
    std::vector<unsigned char>& window = self->mReadAhead;
    if (offset < self->mReadAheadStart || offset + count > self->mReadAheadStart + window.size()) {
        // A little before the offset too: FreeType sometimes steps back a few bytes.
        const uint32_t start = uint32_t(offset) / kReadAheadAlign * kReadAheadAlign;
        const uint32_t length = std::min(kReadAheadBytes, self->mFileSize - start);
        window.resize(length);
        if (self->mFile.seek(K_RES_SEEK_SET, int32_t(start)) != K_RES_OK ||
            self->mFile.read(window.data(), length) != K_RES_OK) {
            window.clear();
            return 0;
        }
        self->mReadAheadStart = start;
    }
    std::memcpy(buffer, window.data() + (offset - self->mReadAheadStart), count);
    return count;
}

void KTrueText::closeStream(FT_StreamRec_* stream)
{
    KTrueText* self = static_cast<KTrueText*>(stream->descriptor.pointer);
    self->mFile.close();
}

bool KTrueText::loadFont(const char* path)
{
    releasePages();
    releaseFace();
    mRecords.clear();
    mNeedsBuild = true;
    if (!path || !EnsureLibrary()) return false;
    int32_t size = 0;
    if (mFile.open(path, K_RES_MODE_READ) != K_RES_OK || mFile.seek(K_RES_SEEK_END, 0) != K_RES_OK ||
        mFile.tell(size) != K_RES_OK || mFile.seek(K_RES_SEEK_SET, 0) != K_RES_OK || size <= 0) {
        mFile.close();
        return false;
    }
    mFileSize = uint32_t(size);
    std::memset(mStream, 0, sizeof(FT_StreamRec));
    mStream->size = mFileSize;
    mStream->pos = 0;
    mStream->descriptor.pointer = this;
    mStream->read = &KTrueText::readStream;
    mStream->close = &KTrueText::closeStream;

    FT_Open_Args args;
    std::memset(&args, 0, sizeof(args));
    args.flags = FT_OPEN_STREAM;
    args.stream = mStream;
    args.pathname = const_cast<char*>(path);
    FT_Face face = nullptr;
    if (FT_Open_Face(gLibrary, &args, 0, &face) != 0) {
        if (face) FT_Done_Face(face);
        mFile.close();
        return false;
    }
    mFace = face;
    mPoints = 0;
    mFontName.assign(path, std::min<size_t>(std::strlen(path), 259));
    // The tables FreeType keeps are read; glyphs are read again when they are placed.
    dropReadAhead();
    return true;
}

int KTrueText::lineHeightWithoutExtra() const
{
    return mFace && mFace->size ? int(mFace->size->metrics.height / 64) : 0;
}

void KTrueText::setHeight(int points)
{
    if (!mFace || points <= 0) return;
    // FreeType is not asked again for the size the face has: a font shared between threads is given its
    // size again by whoever takes it (a button without a font of its own), while another thread may be
    // placing its glyphs.
    if (points == mPoints) return;
    const bool built = !mNeedsBuild;
    const int before = lineHeightWithoutExtra() + mExtraTop;
    if (FT_Set_Char_Size(mFace, 0, FT_F26Dot6(points) * 64, 96, 96) != 0) return;
    mSizeSet = true;
    mPoints = points;
    // Pages not built yet are built at the new size on first use.
    if (built && lineHeightWithoutExtra() + mExtraTop != before) buildPages();
}

bool KTrueText::prepare()
{
    if (!mFace) return false;
    if (mNeedsBuild) buildPages();
    return !mRecords.empty();
}

void KTrueText::buildPages()
{
    mNeedsBuild = false;
    releasePages();
    mRecords.clear();
    mInkSpans.clear();
    mInk.clear();
    mBlockNumbers.clear();
    mBlockTables.clear();
    mReplacement = 0;
    mExtraTop = 0;
    std::vector<std::vector<uint32_t>>().swap(mPagePixels);
    if (!mFace) return;
    if (!mSizeSet) FT_Set_Char_Size(mFace, 0, 12 * 64, 96, 96);
    placeGlyphs();
    dropReadAhead();
    indexGlyphs();
    // Measuring needs only the placed glyphs and may run on any thread; the page pictures are made
    // on the drawing (main) thread when first asked for.
    mNeedsPaint = true;
}

void KTrueText::paintAhead()
{
    if (!prepare()) return;
    std::lock_guard<std::mutex> hold(mPaintLock);
    if (mNeedsPaint.load() && mPagePixels.empty()) paintPixels();
}

bool KTrueText::isPaintedAhead()
{
    std::lock_guard<std::mutex> hold(mPaintLock);
    return !mPagePixels.empty();
}

void KTrueText::ensurePainted()
{
    if (!mNeedsPaint.load()) return;
    // A thread that paints the pixels ahead (paintAhead) finishes them first.
    std::lock_guard<std::mutex> hold(mPaintLock);
    if (!mNeedsPaint.load()) return;
    if (mPagePixels.empty()) paintPixels();
    uploadPages();
    mNeedsPaint = false;
}

bool KTrueText::getPageWhiteTexel(float& x, float& y)
{
    x = 0.5f;
    y = 0.5f;
    return true;
}

KGraphic* KTrueText::pageGraphic(int page)
{
    if (!prepare()) return nullptr;
    ensurePainted();
    return KTextFace::pageGraphic(page);
}

bool KTrueText::canDraw(uint32_t codePoint)
{
    if (codePoint < 32 || codePoint == kByteOrderMark) return false;
    const int index = findGlyph(codePoint);
    return index >= 0 && (index != mReplacement || codePoint == kReplacement);
}

void KTrueText::placeGlyphs()
{
    const int ascender = int(mFace->size->metrics.ascender / 64);
    KGlyphPacker packer(lineHeightWithoutExtra() < 20 ? 256 : 512);
    for (uint32_t code : characterSet()) {
        if (FT_Load_Char(mFace, code, kLoadFlags) != 0) continue;
        const FT_GlyphSlot slot = mFace->glyph;
        const int w = int(slot->bitmap.width), h = int(slot->bitmap.rows);
        KGlyphPacker::Place at;
        if (!packer.place(w, h, at)) {
            if (packer.full()) {
                EngineLog("KTrueText: %s: maximum graphics per font reached, some characters will be missing, "
                          "WARNING.",
                          mFontName.c_str());
                break;
            }
            continue;  // a bitmap larger than a page is left out
        }
        GlyphRecord r;
        r.code = code;
        r.left = float(at.x);
        r.top = float(at.y);
        r.right = float(at.x + w);
        r.bottom = float(at.y + h);
        r.advance = float(slot->advance.x >> 6);
        r.page = at.page;
        r.bearing = float(slot->bitmap_left);
        r.topOffset = float(ascender - slot->bitmap_top);
        mRecords.push_back(r);
        keepInk(r);
        if (slot->bitmap_top - ascender > mExtraTop) mExtraTop = slot->bitmap_top - ascender;
    }
    for (GlyphRecord& r : mRecords) r.topOffset += float(mExtraTop);
    mPageSide = packer.side();
}

void KTrueText::keepInk(const GlyphRecord& record)
{
    const FT_Bitmap& bm = mFace->glyph->bitmap;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    // No more than was placed; a grey row gives no more than its pitch.
    const int rows = std::min(int(bm.rows), int(record.bottom - record.top));
    const int width = std::min(int(bm.width), int(record.right - record.left));
    const GlyphInk ink{mInk.size(), std::max(0, mono ? width : std::min(width, pitch)), std::max(0, rows)};
    mInk.resize(mInk.size() + size_t(ink.width) * size_t(ink.rows));
    for (int y = 0; y < ink.rows; y++) {
        const unsigned char* row = bm.buffer + size_t(bm.pitch < 0 ? int(bm.rows) - 1 - y : y) * size_t(pitch);
        uint8_t* out = mInk.data() + ink.offset + size_t(y) * size_t(ink.width);
        for (int x = 0; x < ink.width; x++)
            out[x] = mono ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFF : 0x00) : row[x];
    }
    mInkSpans.push_back(ink);
}

void KTrueText::paintPixels()
{
    if (mRecords.empty()) return;
    const int side = mPageSide;
    for (size_t i = 0; i < mRecords.size(); i++) {
        const GlyphRecord& r = mRecords[i];
        if (i == 0 || mRecords[i - 1].page != r.page) mPagePixels.emplace_back(size_t(side) * size_t(side), 0u);
        std::vector<uint32_t>& pixels = mPagePixels.back();
        if (i < mInkSpans.size()) {
            const GlyphInk& ink = mInkSpans[i];
            // Nothing outside the page.
            const int w = std::min(ink.width, side - int(r.left));
            const int h = std::min(ink.rows, side - int(r.top));
            for (int y = 0; y < h; y++) {
                const uint8_t* row = mInk.data() + ink.offset + size_t(y) * size_t(ink.width);
                uint32_t* out = pixels.data() + size_t(int(r.top) + y) * size_t(side) + size_t(r.left);
                for (int x = 0; x < w; x++) out[x] = (uint32_t(row[x]) << 24) | 0xFFFFFFu;
            }
        }
        // The corner texel no glyph samples (glyphs lie 2 pixels in) is opaque white, for fills drawn in the
        // same batch as the text.
        pixels[0] = 0xFFFFFFFFu;
    }
    // The pixels hold the glyphs now; a new size places them again.
    std::vector<GlyphInk>().swap(mInkSpans);
    std::vector<uint8_t>().swap(mInk);
}

void KTrueText::uploadPages()
{
    const int side = mPageSide;
    for (const std::vector<uint32_t>& pixels : mPagePixels) {
        KGraphic* page = createGraphic();
        if (page) {
            page->makePictureFromArray(pixels.data(), side, side, true, true, false, nullptr);
            page->setFiltering(true);
            // A rebuilt page keeps the face's look.
            page->setModulationColor(mColor[0], mColor[1], mColor[2], mColor[3]);
            page->setBlendMode(mBlendMode);
        }
        if (mPageCount < kPages)
            mPages[mPageCount++] = page;
        else
            delete page;
    }
    std::vector<std::vector<uint32_t>>().swap(mPagePixels);
}

void KTrueText::indexGlyphs()
{
    std::vector<int32_t> blocks;
    for (const GlyphRecord& r : mRecords) blocks.push_back(int32_t(r.code >> 11));
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());  // records are ascending
    mBlockNumbers = blocks;
    mBlockTables.assign(blocks.size(), std::vector<int32_t>(kBlockSize, 0));
    for (size_t i = 0; i < mRecords.size(); i++) {
        const uint32_t code = mRecords[i].code;
        const size_t block =
            size_t(std::lower_bound(blocks.begin(), blocks.end(), int32_t(code >> 11)) - blocks.begin());
        mBlockTables[block][code & (kBlockSize - 1)] = int32_t(i) + 1;
        if (code == kReplacement) mReplacement = int(i);
    }
}

int KTrueText::findGlyph(uint32_t codePoint)
{
    if (!prepare() || codePoint == kByteOrderMark) return -1;
    const int32_t block = int32_t(codePoint >> 11);
    for (size_t b = 0; b < mBlockNumbers.size(); b++) {
        if (mBlockNumbers[b] == block) {
            const int32_t entry = mBlockTables[b][codePoint & (kBlockSize - 1)];
            if (entry != 0) return entry - 1;
            break;
        }
    }
    return mReplacement;
}

int KTrueText::getPageCount()
{
    if (prepare()) ensurePainted();
    return mPageCount;
}

KGraphic* KTrueText::getPage(int page)
{
    if (prepare()) ensurePainted();
    return page >= 0 && page < kPages ? mPages[page] : nullptr;
}

const std::vector<KTrueText::GlyphRecord>& KTrueText::glyphRecords()
{
    prepare();
    return mRecords;
}

int KTrueText::getEncoding()
{
    ChooseDefaultSet();
    return Set().encoding;
}

int KTrueText::getHeight()
{
    if (!prepare()) return 0;
    return lineHeightWithoutExtra() + mExtraTop;
}

bool KTrueText::findGlyphMetrics(uint32_t codePoint, KTextGlyph& glyph)
{
    const int index = findGlyph(codePoint);
    if (index < 0 || size_t(index) >= mRecords.size()) return false;
    const GlyphRecord& r = mRecords[size_t(index)];
    glyph.page = r.page;
    glyph.srcLeft = r.left;
    glyph.srcTop = r.top;
    glyph.srcRight = r.right + 1.0f;
    glyph.srcBottom = r.bottom + 1.0f;
    glyph.bearing = r.bearing;
    glyph.yOffset = r.topOffset;
    glyph.advance = r.advance;
    glyph.kerning = 0.0f;
    glyph.standsFor = index == mReplacement && codePoint != kReplacement ? codePoint : 0;
    return true;
}

float KTrueText::hitWidth(const KTextGlyph& glyph, uint32_t codePoint, float spacing)
{
    float width = glyph.advance + (spacing > 0.0f ? spacing : 0.0f);
    if (codePoint == kSpace && mSpaceExtra > 0.0f) width += mSpaceExtra;
    return width;
}
