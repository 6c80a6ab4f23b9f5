#pragma once
// The text face of a prepared bitmap font: the glyphs already lie in up to 8 page pictures, and a
// glyph table (borrowed from the caller, who keeps it alive) says where each character is. A
// character without a record is skipped: drawn as nothing, measured as 0, but still numbered.

#include "engine/text/KTextFace.h"

#include <cstdint>
#include <vector>

// One glyph of a bitmap font; a record with code 0 ends a table. Page, kerning and vertical offset
// are read only once extended records are switched on (KText::setDefaultEncoding).
struct KTextGlyphRecord {
    int32_t code;
    int16_t left, top, right, bottom;  // rectangle in the page picture, right and bottom inclusive
    int16_t advance;                   // pen advance in pixels
    int16_t height;                    // line height; the face's height is the first record's
    int32_t page;                      // page 0..7
    int32_t kerning;                   // added to the pen before the character, except a string's first
    int32_t yOffset;                   // added to y for this glyph
};

class KText : public KTextFace {
public:
    KText();
    ~KText() override;

    // Borrows the table (null clears the face) and indexes it; of several records with one code the
    // first is used.
    void setCharacterTable(const KTextGlyphRecord* table);
    // Pages above 7 are ignored. The picture is borrowed; it gets the face's colour and blend mode.
    void setPageGraphic(KGraphic* graphic, int page);
    // Extra pixels added to the advance of every glyph on the page.
    void setPageSpacing(int page, float spacing);
    // The glyph's index in the table, -1 when it has none.
    int findGlyph(uint32_t codePoint) const;

    // Sets the default encoding of bitmap text and switches extended records on.
    static void setDefaultEncoding(int encoding);
    static int defaultEncoding();
    static bool extendedRecords();
    // Deletes the batch all faces share (the windows call it when they are destroyed).
    static void releaseSharedBatch();

    int getEncoding() override;
    int getHeight() override;

protected:
    bool prepare() override;
    bool findGlyphMetrics(uint32_t codePoint, KTextGlyph& glyph) override;
    float hitWidth(const KTextGlyph& glyph, uint32_t codePoint, float spacing) override;
    bool widthCountsSpaceExtra() override { return true; }
    bool scalesGlyphs() override { return true; }
    bool rightFExact() override { return true; }

private:
    void clearIndex();

    const KTextGlyphRecord* mTable = nullptr;
    std::vector<int32_t> mBlockNumbers;
    std::vector<std::vector<int32_t>> mBlockTables;
    float mPageSpacing[kPages] = {};
};
