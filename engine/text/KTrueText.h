#pragma once
// The text face of a TrueType (or OpenType) font, rendered with FreeType. The font file is read
// through the resource layer (archives first, then disk). The characters of the process-wide
// character set are rasterised once per size into at most 8 glyph pages, white with the glyph's
// coverage as alpha; text is drawn from them, tinted with the face's colour. A character the font
// lacks is drawn with the font's U+FFFD glyph; U+FEFF is never drawn.

#include "engine/resource/KResource.h"
#include "engine/text/KTextFace.h"

#include <cstdint>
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
    // once when the line height changes.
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
    bool getPageWhiteTexel(float& x, float& y) override;
    const std::string& getFontName() const { return mFontName; }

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

    void releaseFace();
    void releasePages();
    void buildPages();
    void placeGlyphs();
    void paintPages();
    void ensurePainted();
    void indexGlyphs();
    int lineHeightWithoutExtra() const;

    FT_StreamRec_* mStream = nullptr;
    FT_FaceRec_* mFace = nullptr;
    KResource mFile;
    uint32_t mFileSize = 0;
    bool mSizeSet = false;
    bool mNeedsBuild = true;
    bool mNeedsPaint = false;
    int mExtraTop = 0;
    int mPageCount = 0;
    int mPageSide = 0;
    std::vector<GlyphRecord> mRecords;
    int mReplacement = 0;
    std::vector<int32_t> mBlockNumbers;
    std::vector<std::vector<int32_t>> mBlockTables;
    std::string mFontName;
};
