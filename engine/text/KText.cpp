/*
 * Looks up the characters of a ready-made bitmap font and hands their metrics to the drawing code
 * in KTextFace. setCharacterTable builds an index in blocks of 2048 codes, findGlyph reads it, and
 * findGlyphMetrics turns the record found into a source rectangle and pen movements. The default
 * encoding and the extended-record switch are shared by all faces of this class, so one call to
 * setDefaultEncoding changes how every table is read.
 */
#include "engine/text/KText.h"
#include "engine/text/KTextChars.h"

#include "engine/KGraphic.h"

#include <algorithm>

namespace {

int gDefaultEncoding = 0;
bool gExtendedRecords = false;

using ktext::kBlockSize;

}  // namespace

KText::KText() = default;

KText::~KText() = default;  // the table and the page pictures are the caller's

void KText::setDefaultEncoding(int encoding)
{
    gDefaultEncoding = encoding;
    gExtendedRecords = true;
}

int KText::defaultEncoding()
{
    return gDefaultEncoding;
}

bool KText::extendedRecords()
{
    return gExtendedRecords;
}

void KText::releaseSharedBatch()
{
    KTextFace::releaseSharedBatch();
}

void KText::clearIndex()
{
    mBlockNumbers.clear();
    mBlockTables.clear();
}

void KText::setCharacterTable(const KTextGlyphRecord* table)
{
    clearIndex();
    mTable = table;
    if (!table) return;
    int count = 0;
    while (table[count].code != 0) count++;
    std::vector<int32_t> blocks;
    // Only blocks that hold a character get a table: code 0x20AC falls in block 4, slot 172.
    // Negative codes are left out but still take up an index.
    for (int i = 0; i < count; i++) {
        if (table[i].code > 0) blocks.push_back(table[i].code >> 11);
    }
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    mBlockNumbers = blocks;
    mBlockTables.assign(blocks.size(), std::vector<int32_t>(kBlockSize, 0));
    // Walking from the last record to the first leaves the first of several records for one code.
    for (int i = count - 1; i >= 0; i--) {
        const int32_t code = table[i].code;
        if (code <= 0) continue;
        const size_t block = size_t(std::lower_bound(blocks.begin(), blocks.end(), code >> 11) - blocks.begin());
        // Stored one higher than the index, so that 0 means no record and findGlyph gets -1 by
        // subtracting 1.
        mBlockTables[block][size_t(code & (kBlockSize - 1))] = i + 1;
    }
}

int KText::findGlyph(uint32_t codePoint) const
{
    if (!mTable || codePoint > 0x7FFFFFFF) return -1;
    const int32_t block = int32_t(codePoint >> 11);
    for (size_t b = 0; b < mBlockNumbers.size(); b++) {
        if (mBlockNumbers[b] == block) return mBlockTables[b][codePoint & (kBlockSize - 1)] - 1;
    }
    return -1;
}

void KText::setPageGraphic(KGraphic* graphic, int page)
{
    if (page < 0 || page >= kPages) return;
    mPages[page] = graphic;
    if (graphic) {
        graphic->setModulationColor(mColor[0], mColor[1], mColor[2], mColor[3]);
        graphic->setBlendMode(mBlendMode);
    }
    makeSharedBatch();
}

void KText::setPageSpacing(int page, float spacing)
{
    if (page < 0 || page >= kPages) return;
    mPageSpacing[page] = spacing;
}

int KText::getEncoding()
{
    return gDefaultEncoding;
}

int KText::getHeight()
{
    // An empty table has its end record first, so there is no line height to take.
    return mTable && mTable[0].code != 0 ? mTable[0].height : 0;
}

bool KText::prepare()
{
    return mTable != nullptr && mTable[0].code != 0;
}

bool KText::findGlyphMetrics(uint32_t codePoint, KTextGlyph& glyph)
{
    const int index = findGlyph(codePoint);
    if (index < 0) return false;
    const KTextGlyphRecord& r = mTable[index];
    const int page = gExtendedRecords ? r.page : 0;
    if (page < 0 || page >= kPages) return false;  // a record pointing at no page cannot be drawn
    glyph.page = page;
    glyph.srcLeft = r.left;
    glyph.srcTop = r.top;
    // The record's edges are inclusive: left 3 and right 10 cover 8 pixels, hence a right edge of
    // 11.
    glyph.srcRight = float(r.right) + 1.0f;
    glyph.srcBottom = float(r.bottom) + 1.0f;
    glyph.bearing = 0.0f;
    glyph.yOffset = gExtendedRecords ? float(r.yOffset) : 0.0f;
    // Page spacing goes into the advance itself, so measuring and drawing both take it in, while
    // hitWidth reads the record directly.
    glyph.advance = float(r.advance) + mPageSpacing[page];
    glyph.kerning = gExtendedRecords ? float(r.kerning) : 0.0f;
    return true;
}

float KText::hitWidth(const KTextGlyph&, uint32_t codePoint, float)
{
    // The glyph's own advance: neither spacing nor page spacing nor space extra widen the target.
    const int index = findGlyph(codePoint);
    return index < 0 ? 0.0f : float(mTable[index].advance);
}
