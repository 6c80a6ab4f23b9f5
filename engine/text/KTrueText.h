#pragma once
// The text face of a TrueType (or OpenType) font, rendered with FreeType. The font file is read
// through the resource layer (archives first, then disk). The characters of the process-wide
// character set are rasterised once per size into at most 8 glyph pages, white with the glyph's
// coverage as alpha; text is drawn from them, tinted with the face's colour. A character the font
// lacks (or the character set left out) is drawn with the font's U+FFFD glyph, and logged as a warning
// the first time; U+FEFF is never drawn.
//
// Placing the glyphs (the first measure) renders them and keeps their coverage; painting the pages (the
// first draw, getPageCount or getPage) makes the page pictures from that alone, without FreeType. The
// pages' pixels may be painted ahead on another thread (paintAhead), leaving the draw only their upload.

#include "engine/resource/KResource.h"
#include "engine/text/KTextFace.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_StreamRec_;

class KTrueText : public KTextFace {
public:
    static constexpr int kMaxCharacters = 2048;

    // Loads the font when a path is given.
    explicit KTrueText(const char* path = nullptr);
    ~KTrueText() override;

    bool loadFont(const char* path);
    // Character size in points at 96 dpi (pixel height = points x 96 / 72); the pages are rebuilt at
    // once when the line height changes. The size the face already has is no change at all.
    void setHeight(int points);

    // Chooses the characters TrueType faces prepare: U+FFFD, U+0020..U+007F and every character of
    // the strings (decoded with the encoding, which also becomes the TrueType default encoding).
    // False when more than 2047 characters besides U+FFFD were offered; the first ones are kept.
    // Faces built afterwards use the new set.
    static bool setCharacterSet(int count, const void* const* strings, int encoding);
    static bool setCharacterList(int count, const void* const* strings, int encoding)
    {
        return setCharacterSet(count, strings, encoding);
    }
    // The chosen set in ascending order (the default set when none was chosen).
    static const std::vector<uint32_t>& characterSet();
    // Releases the FreeType face of every live text face, then the FreeType library; runs at process exit
    // through a static object. Faces made or loaded afterwards start the library again.
    static void shutdown();

    // Glyph index of a character: the replacement glyph for characters the font lacks, -1 for U+FEFF
    // or when no glyph was built.
    int findGlyph(uint32_t codePoint);
    // Whether the font itself draws the character: false below 32, for U+FEFF and for characters
    // it lacks (which the U+FFFD glyph would stand in for).
    bool canDraw(uint32_t codePoint);
    int getPageCount();
    KGraphic* getPage(int page);
    // Places the glyphs if they are not yet, and paints the glyph pages' pixels, on any thread: the first
    // draw (on the drawing thread) then only uploads them. Nothing when the pages are painted already.
    void paintAhead();
    // Whether pixels painted ahead wait for their upload.
    bool isPaintedAhead();
    bool getPageWhiteTexel(float& x, float& y) override;

    int getEncoding() override;
    int getHeight() override;

    // One placed glyph (exposed for tests and tools).
    struct GlyphRecord {
        uint32_t code;
        float left, top, right, bottom;  // right = left + bitmap width, bottom = top + bitmap rows
        float advance;
        int page;
        float bearing;
        float topOffset;  // where the bitmap's first row lies below the line's top
    };
    const std::vector<GlyphRecord>& glyphRecords();

protected:
    bool prepare() override;
    bool findGlyphMetrics(uint32_t codePoint, KTextGlyph& glyph) override;
    float hitWidth(const KTextGlyph& glyph, uint32_t codePoint, float spacing) override;
    bool widthCountsSpaceExtra() override { return false; }
    bool scalesGlyphs() override { return false; }
    bool rightFExact() override { return false; }
    KGraphic* pageGraphic(int page) override;

private:
    static unsigned long readStream(FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                                    unsigned long count);
    static void closeStream(FT_StreamRec_* stream);

    // Each placed glyph's coverage, one byte a pixel, kept from placing to painting so that painting
    // (on the main thread) asks FreeType nothing.
    struct GlyphInk {
        size_t offset;
        int width;
        int rows;
    };

    void releaseFace();
    void releasePages();
    void dropReadAhead();
    void keepInk(const GlyphRecord& record);
    void buildPages();
    void placeGlyphs();
    // The glyph pages' pixels from the kept coverage (any thread, under mPaintLock).
    void paintPixels();
    // The page pictures from the painted pixels (the drawing thread, under mPaintLock).
    void uploadPages();
    void ensurePainted();
    void indexGlyphs();
    int lineHeightWithoutExtra() const;

    FT_StreamRec_* mStream = nullptr;
    FT_FaceRec_* mFace = nullptr;
    KResource mFile;
    uint32_t mFileSize = 0;
    // FreeType reads a glyph a few dozen bytes at a time: while a face opens and its glyphs are placed,
    // the file is read in larger pieces into this window (and it goes afterwards).
    std::vector<unsigned char> mReadAhead;
    uint32_t mReadAheadStart = 0;
    bool mSizeSet = false;
    int mPoints = 0;  // the size set on the current FreeType face, 0 before any
    bool mNeedsBuild = true;
    // Set once the glyphs are placed, cleared once the pages are uploaded; the drawing thread reads it
    // before each draw, a thread that paints ahead may hold mPaintLock meanwhile.
    std::atomic<bool> mNeedsPaint{false};
    std::mutex mPaintLock;
    std::vector<std::vector<uint32_t>> mPagePixels;  // painted and not uploaded yet, a page each
    int mExtraTop = 0;
    int mPageCount = 0;
    int mPageSide = 0;
    std::vector<GlyphRecord> mRecords;
    std::vector<GlyphInk> mInkSpans;  // one per record until the pages are painted
    std::vector<uint8_t> mInk;
    int mReplacement = 0;
    std::vector<int32_t> mBlockNumbers;
    std::vector<std::vector<int32_t>> mBlockTables;
};
