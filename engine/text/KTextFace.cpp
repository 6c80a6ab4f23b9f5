/*
 * Measures, draws and hit-tests text for any font face. The single-line routines decode a string
 * character by character, ask the derived face for each glyph's metrics and move a pen by kerning,
 * advance and spacing. Glyphs are drawn through emitQuad, which gathers runs on one page picture
 * in a batch shared by all faces, or uses a batch the sink offers; a shared run stays open until
 * endQuads. Multi-line calls are handed to KTextLayout. In the single-line routines prepare must
 * succeed before metrics are asked for.
 */
#include "engine/text/KTextFace.h"

#include "engine/EngineLog.h"
#include "engine/KBatch.h"
#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/text/KTextChars.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Shared by all faces and owned here: made when first needed, deleted by releaseSharedBatch.
KBatch* KTextFace::sBatch = nullptr;

namespace {

// Stands for no open run; it must not be a valid page number, and pages start at 0.
constexpr int kNoPage = -1;
using ktext::kSpace;
using ktext::RoundHalfUp;

}  // namespace

KBatch* KTextFace::sharedBatch()
{
    if (!sBatch) makeSharedBatch();
    return sBatch;
}

void KTextFace::makeSharedBatch()
{
    if (sBatch) return;
    sBatch = createBatch();
    if (sBatch) sBatch->allocateQuads(200);
}

void KTextFace::releaseSharedBatch()
{
    delete sBatch;
    sBatch = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Metrics

float KTextFace::measure(const void* text, int count, float spacing, float scale, int encoding, bool spaceExtra)
{
    // A negative count means the whole string. Two glyphs of advance 8 with spacing 1 and kerning
    // -1 give 9 + 8 = 17, because the first character's kerning is left out; the spacing after the
    // last one is included. The scale multiplies the finished sum.
    if (!text || !prepare()) return 0.0f;
    float width = 0.0f;
    int32_t index = 0;
    bool first = true;
    uint32_t c;
    for (int n = 0; (count < 0 || n < count) && (c = textDecodeChar(encoding, text, index, true)) != 0; n++) {
        KTextGlyph glyph;
        if (findGlyphMetrics(c, glyph)) {
            width += (first ? 0.0f : glyph.kerning) + glyph.advance + spacing;
            if (spaceExtra && c == kSpace) width += mSpaceExtra;
        }
        // Cleared by a missing character too, so the glyph after it does get its kerning.
        first = false;
    }
    return width * scale;
}

float KTextFace::getStringWidth(const void* text, float spacing, float scale, int encoding)
{
    return measure(text, -1, spacing, scale, resolve(encoding), widthCountsSpaceExtra());
}

float KTextFace::getNCharsWidth(const void* text, int count, float spacing, float scale)
{
    // A negative count becomes 0 here, since measure would take it as the whole string.
    return measure(text, count < 0 ? 0 : count, spacing, scale, getEncoding(), false);
}

float KTextFace::getCharWidth(uint32_t codePoint, float spacing)
{
    KTextGlyph glyph;
    if (codePoint == 0 || !prepare() || !findGlyphMetrics(codePoint, glyph)) return 0.0f;
    // Kerning is included although measure drops it for a string's first character, so this can
    // differ from the width of a one-character string.
    return glyph.advance + glyph.kerning + spacing;
}

float KTextFace::getCharKerning(uint32_t codePoint)
{
    KTextGlyph glyph;
    if (codePoint == 0 || !prepare() || !findGlyphMetrics(codePoint, glyph)) return 0.0f;
    return glyph.kerning;
}

bool KTextFace::getStringInkRows(const void* text, float& top, float& bottom, int encoding)
{
    // Rows are counted from the y a string is drawn at. A glyph with yOffset 3 and source edges 10
    // and 22 covers 3 to 15. When nothing has ink, false is returned and top and bottom are left
    // as they were.
    if (!text || !prepare()) return false;
    const int resolved = resolve(encoding);
    bool inked = false;
    int32_t index = 0;
    for (uint32_t c; (c = textDecodeChar(resolved, text, index, true)) != 0;) {
        KTextGlyph glyph;
        // A glyph with an empty rectangle may still advance the pen but has no rows to add.
        if (!findGlyphMetrics(c, glyph) || glyph.srcBottom <= glyph.srcTop || glyph.srcRight <= glyph.srcLeft) continue;
        const float glyphTop = glyph.yOffset, glyphBottom = glyph.yOffset + glyph.srcBottom - glyph.srcTop;
        top = inked ? std::min(top, glyphTop) : glyphTop;
        bottom = inked ? std::max(bottom, glyphBottom) : glyphBottom;
        inked = true;
    }
    return inked;
}

bool KTextFace::hasChar(uint32_t codePoint)
{
    KTextGlyph glyph;
    return prepare() && findGlyphMetrics(codePoint, glyph);
}

// Kept only in the face and passed with each quad; colour and blend mode, in contrast, are set on
// the page pictures.
void KTextFace::setBlend(float blend)
{
    mBlend = blend;
}

void KTextFace::setColor(float red, float green, float blue, float alpha)
{
    // The colour is stored as well as passed on, so a page picture attached later can be given it.
    mColor[0] = red;
    mColor[1] = green;
    mColor[2] = blue;
    mColor[3] = alpha;
    for (KGraphic* page : mPages) {
        if (page) page->setModulationColor(red, green, blue, alpha);
    }
}

void KTextFace::setBlendMode(int mode)
{
    mBlendMode = mode;
    for (KGraphic* page : mPages) {
        if (page) page->setBlendMode(mode);
    }
}

KGraphic* KTextFace::pageGraphic(int page)
{
    return page >= 0 && page < kPages ? mPages[page] : nullptr;
}

float KTextFace::getLineSpacing()
{
    return mLineSpacing;
}

void KTextFace::setLineSpacing(float spacing)
{
    mLineSpacing = spacing;
}

void KTextFace::setSpaceExtra(float extra)
{
    mSpaceExtra = extra;
}

// ---------------------------------------------------------------------------------------------------
// Quads

void KTextFace::emitQuad(int& currentPage, const KTextGlyph& glyph, float sx1, float sy1, float sx2, float sy2, float x,
                         float y, float zoom)
{
    // A face that lacks a character draws a stand-in the player cannot read: the runs fail on this line.
    if (glyph.standsFor && mStandInsDrawn.insert(glyph.standsFor).second)
        EngineLog("KTextFace: WARNING: %s has no glyph for U+%04X; its replacement glyph is drawn", mFontName.c_str(),
                  unsigned(glyph.standsFor));
    KGraphic* page = pageGraphic(glyph.page);
    // A sink may take the glyph into a batch of its own. If it returns null, the glyph goes to the
    // shared batch below, where a new run starts because endQuads has reset currentPage.
    if (mSink && page) {
        // Glyphs still pending in the shared batch were drawn before this one.
        endQuads(currentPage);
        const float right = x + (sx2 - sx1) * zoom, bottom = y + (sy2 - sy1) * zoom;
        if (KBatch* joined = mSink->batchForGlyph(this, page, x, y, right, bottom)) {
            joined->addBlitScaled(sx1, sy1, sx2, sy2, x, y, zoom, mBlend, -(sx2 - sx1) * 0.5f, -(sy2 - sy1) * 0.5f);
            return;
        }
    }
    KBatch* batch = sharedBatch();
    // A glyph whose page has no picture is not drawn, but the callers still move their pen.
    if (!batch || !page) return;
    // One run covers glyphs of a single page. Pages 0, 0, 1, 0 in a row cost three runs, so the
    // drawing order is kept at the price of extra batches.
    if (glyph.page != currentPage) {
        if (currentPage != kNoPage) batch->endBatch();
        batch->beginBatch(page);
        currentPage = glyph.page;
    }
    // The pivot sits on the quad's top-left corner, so a zoomed glyph grows right and down from (x, y).
    batch->addBlitScaled(sx1, sy1, sx2, sy2, x, y, zoom, mBlend, -(sx2 - sx1) * 0.5f, -(sy2 - sy1) * 0.5f);
}

void KTextFace::endQuads(int& currentPage)
{
    // sBatch is read directly, since sharedBatch could create a batch just to end it. With no run
    // open the call changes nothing.
    if (currentPage != kNoPage && sBatch) sBatch->endBatch();
    currentPage = kNoPage;
}

// ---------------------------------------------------------------------------------------------------
// Single-line drawing

void KTextFace::drawLeft(const void* text, float x, float y, float spacing, float scale, bool exact, int encoding)
{
    if (!text || !prepare()) return;
    // The pen always moves by scaled amounts, but the glyph itself grows only if the face allows
    // it. With scale 2, advance 8 and spacing 1 the pen moves 18 pixels either way.
    const bool scaleGlyph = scalesGlyphs();
    float pen = x;
    int page = kNoPage;
    int32_t index = 0;
    bool first = true;
    uint32_t c;
    while ((c = textDecodeChar(encoding, text, index, true)) != 0) {
        KTextGlyph g;
        if (findGlyphMetrics(c, g)) {
            if (!first) pen += g.kerning * scale;
            // Only the drawn position is rounded; the pen keeps its fraction, so rounding errors
            // do not add up along the line.
            const float X = exact ? pen : RoundHalfUp(pen);
            const float glyphScale = scaleGlyph ? scale : 1.0f;
            emitQuad(page, g, g.srcLeft, g.srcTop, g.srcRight, g.srcBottom, X + g.bearing * glyphScale,
                     y + g.yOffset * glyphScale, glyphScale);
            pen += (g.advance + spacing) * scale;
            if (c == kSpace) pen += mSpaceExtra * scale;
        }
        first = false;
    }
    endQuads(page);
}

void KTextFace::drawRight(const void* text, float rightX, float y, float spacing, bool exact)
{
    if (!text || !prepare()) return;
    const int encoding = getEncoding();
    int32_t end = 0;
    // The end must be known before the text can be walked backwards from it; it is counted in
    // encoding units.
    while (textDecodeChar(encoding, text, end, true) != 0) {}
    float pen = rightX;
    int page = kNoPage;
    int32_t index = end;
    while (index > 0) {
        const uint32_t c = textDecodeChar(encoding, text, index, false);
        KTextGlyph g;
        if (!findGlyphMetrics(c, g)) continue;
        // The pen is the left edge once advance and spacing are taken off: from 100, advance 8 and
        // spacing 1 give 91, which leaves the spacing free before rightX.
        pen -= g.advance + spacing;
        const float X = exact ? pen : std::floor(pen);
        emitQuad(page, g, g.srcLeft, g.srcTop, g.srcRight, g.srcBottom, X + g.bearing, y + g.yOffset, 1.0f);
        if (index > 0) pen -= g.kerning;  // a string's first character carries no kerning
    }
    endQuads(page);
}

void KTextFace::drawString(const void* text, float x, float y, float spacing, int encoding)
{
    drawLeft(text, x, y, spacing, 1.0f, false, resolve(encoding));
}

void KTextFace::drawStringScaled(const void* text, float x, float y, float spacing, float scale, int encoding)
{
    drawLeft(text, x, y, spacing, scale, true, resolve(encoding));
}

void KTextFace::drawStringRight(const void* text, int rightX, int y, float spacing)
{
    drawRight(text, float(rightX), float(y), spacing, false);
}

void KTextFace::drawStringRightF(const void* text, float rightX, float y, float spacing)
{
    drawRight(text, rightX, y, spacing, rightFExact());
}

void KTextFace::drawStringCentered(const void* text, int x1, int x2, int y, float spacing)
{
    // The width is cut to whole pixels and the division drops the half: x1 10, x2 110 and width 41
    // start the text at 10 + 59 / 2 = 39. Text wider than the range sticks out on both sides.
    const int width = int(getStringWidth(text, spacing, 1.0f, getEncoding()));
    drawString(text, float(x1 + (x2 - width - x1) / 2), float(y), spacing, getEncoding());
}

void KTextFace::drawStringCenteredF(const void* text, float x1, float x2, float y, float spacing)
{
    const float width = getStringWidth(text, spacing, 1.0f, getEncoding());
    // Goes through the scaled routine with scale 1 because that one does not round the pen; the
    // same numbers give 39.5.
    drawStringScaled(text, x1 + (x2 - x1 - width) * 0.5f, y, spacing, 1.0f, getEncoding());
}

// ---------------------------------------------------------------------------------------------------
// Numbers

KTextFace::NumberText KTextFace::formatNumber(long number)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%ld", number);
    NumberText text;
    // textEncodeChar writes no terminator, so the zeroed buffer provides it, whatever the unit
    // size.
    std::memset(text.units, 0, sizeof(text.units));
    int32_t index = 0;
    for (const char* p = digits; *p; p++) textEncodeChar(getEncoding(), text.units, index, uint8_t(*p));
    return text;
}

void KTextFace::drawNumber(long number, float x, float y, float spacing)
{
    // The string is decoded with the encoding it was written in. The temporary buffer lives until
    // the whole call has returned.
    drawString(formatNumber(number).units, x, y, spacing, getEncoding());
}

void KTextFace::drawNumberRight(long number, int rightX, int y, float spacing)
{
    drawStringRight(formatNumber(number).units, rightX, y, spacing);
}

void KTextFace::drawNumberCentered(long number, int x1, int x2, int y, float spacing)
{
    drawStringCentered(formatNumber(number).units, x1, x2, y, spacing);
}

void KTextFace::drawNumberScaled(long number, float x, float y, float spacing, float scale)
{
    drawStringScaled(formatNumber(number).units, x, y, spacing, scale, getEncoding());
}

void KTextFace::drawNumberRightF(long number, float rightX, float y, float spacing)
{
    drawStringRightF(formatNumber(number).units, rightX, y, spacing);
}

void KTextFace::drawNumberCenteredF(long number, float x1, float x2, float y, float spacing)
{
    drawStringCenteredF(formatNumber(number).units, x1, x2, y, spacing);
}

// ---------------------------------------------------------------------------------------------------
// Clipped drawing with a cursor

int KTextFace::drawClipped(const void* text, float x1, float y1, float x2, float y2, float xOffset, float yOffset,
                           float spacing, int cursorIndex, KTextCursorCallback callback, void* callbackValue,
                           bool exact, int encoding)
{
    if (!text || !prepare()) return 0;
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
    const float lineTop = y1 + yOffset;
    const float height = float(getHeight());
    float pen = x1 + xOffset;
    int page = kNoPage;
    int result = 0;
    bool cursorMet = false;
    float cursorRect[4] = {0, 0, 0, 0};
    int32_t index = 0;
    bool first = true;
    // number counts every decoded character, drawn or not, so it can be compared with cursorIndex;
    // index counts encoding units.
    for (int number = 0;; number++) {
        uint32_t c = textDecodeChar(encoding, text, index, true);
        // The terminator counts as one more, never drawn, character with the width of a space, so a
        // cursor after the last character has a place.
        const bool atEnd = (c == 0);
        KTextGlyph g;
        const bool found = findGlyphMetrics(atEnd ? kSpace : c, g);
        if (found) {
            if (!first) pen += g.kerning;
            float X = pen + g.bearing;
            if (!exact) X = RoundHalfUp(X);
            // The walk ends at the right edge. A cursor beyond this point is not reported, and if
            // none was met the result stays 0.
            if (X >= x2) break;
            float top = lineTop + g.yOffset;
            float sx1 = g.srcLeft, sy1 = g.srcTop, sx2 = g.srcRight, sy2 = g.srcBottom;
            float cutLeft = 0.0f;
            if (top < y1) {
                // Clipping moves the source edge by as many pixels as the drawn edge, which works
                // because the zoom is 1. With y1 20 and top 17 the first 3 source rows are
                // skipped.
                sy1 += y1 - top;
                top = y1;
            }
            if (top + (sy2 - sy1) > y2) sy2 = sy1 + (y2 - top);
            if (X < x1) {
                cutLeft = x1 - X;
                sx1 += cutLeft;
                X = x1;
            }
            if (X + (sx2 - sx1) > x2) sx2 = sx1 + (x2 - X);
            const bool visible = sx2 > sx1 && sy2 > sy1;
            const bool isCursor = number == cursorIndex && callback;
            if (isCursor) {
                // Pending glyphs are sent out first, so that anything the callback draws lies over
                // them; the cursor's own glyph follows after the call.
                endQuads(page);
                const float visibleWidth = visible ? sx2 - sx1 : 0.0f;
                cursorRect[0] = X;
                // The cursor box takes its height from the line, not from the glyph, and is cut to
                // the rectangle.
                cursorRect[1] = lineTop < y1 ? y1 : lineTop;
                // cutLeft is taken off because X was moved to the clip edge: with x1 10, X 7 and
                // both advance and glyph width 8 the box runs from 10 to 15, still ending at 7 +
                // 8.
                cursorRect[2] = X + (g.advance > visibleWidth ? g.advance : visibleWidth) - cutLeft;
                cursorRect[3] = lineTop + height > y2 ? y2 : lineTop + height;
                cursorMet = true;
                result = callback(this, callbackValue, 0, cursorRect[0], cursorRect[1], cursorRect[2], cursorRect[3]);
            }
            if (visible && !atEnd) emitQuad(page, g, sx1, sy1, sx2, sy2, X, top, 1.0f);
            if (isCursor) {
                endQuads(page);
                result = callback(this, callbackValue, 1, cursorRect[0], cursorRect[1], cursorRect[2], cursorRect[3]);
            }
            pen += g.advance + spacing;
            if (c == kSpace) pen += mSpaceExtra;
        } else if (number == cursorIndex && callback) {
            // A character the face cannot draw still takes the cursor, with no width.
            endQuads(page);
            float X = exact ? pen : RoundHalfUp(pen);
            cursorRect[0] = X;
            cursorRect[1] = lineTop < y1 ? y1 : lineTop;
            cursorRect[2] = X;
            cursorRect[3] = lineTop + height > y2 ? y2 : lineTop + height;
            cursorMet = true;
            result = callback(this, callbackValue, 0, cursorRect[0], cursorRect[1], cursorRect[2], cursorRect[3]);
            result = callback(this, callbackValue, 1, cursorRect[0], cursorRect[1], cursorRect[2], cursorRect[3]);
        }
        first = false;
        if (atEnd) break;
    }
    endQuads(page);
    // The third call, with 2, comes after the whole visible text is drawn, and its result replaces
    // those of the earlier two.
    if (cursorMet) return callback(this, callbackValue, 2, cursorRect[0], cursorRect[1], cursorRect[2], cursorRect[3]);
    return result;
}

int KTextFace::drawStringClipped(const void* text, int x1, int y1, int x2, int y2, int xOffset, int yOffset,
                                 float spacing, int cursorIndex, KTextCursorCallback callback, void* callbackValue,
                                 int encoding)
{
    return drawClipped(text, float(x1), float(y1), float(x2), float(y2), float(xOffset), float(yOffset), spacing,
                       cursorIndex, callback, callbackValue, false, resolve(encoding));
}

int KTextFace::drawStringClippedF(const void* text, float x1, float y1, float x2, float y2, float xOffset,
                                  float yOffset, float spacing, int cursorIndex, KTextCursorCallback callback,
                                  void* callbackValue, int encoding)
{
    return drawClipped(text, x1, y1, x2, y2, xOffset, yOffset, spacing, cursorIndex, callback, callbackValue, true,
                       resolve(encoding));
}

// ---------------------------------------------------------------------------------------------------
// Character positions

template <class StopAt>
bool KTextFace::walkPen(const void* text, float spacing, int encoding, float& pen, int& number, StopAt stopAt)
{
    // Returns true at the first glyph stopAt accepts, with pen at its left edge, kerning included,
    // and number as its character index. Otherwise pen is behind the last character and number is
    // the count of characters. Characters without a glyph are counted but never offered to stopAt.
    int32_t at = 0;
    bool first = true;
    number = 0;
    uint32_t c;
    while ((c = textDecodeChar(encoding, text, at, true)) != 0) {
        KTextGlyph g;
        if (findGlyphMetrics(c, g)) {
            if (!first) pen += g.kerning;
            if (stopAt(g, c, pen)) return true;
            pen += g.advance + spacing;
            if (c == kSpace) pen += mSpaceExtra;
        }
        first = false;
        number++;
    }
    return false;
}

bool KTextFace::charExtent(const void* text, float x, float xOffset, float spacing, int index, float& left,
                           float& right, int encoding)
{
    left = right = x;
    if (!text || !prepare() || index < 0) return false;
    float pen = x + xOffset;
    int number = 0;
    float advance = 0.0f;
    const auto isIndex = [&](const KTextGlyph& g, uint32_t, float) {
        advance = g.advance;
        // number is captured by reference and moves as walkPen counts, so this compares the
        // current character with the one asked for.
        return number == index;
    };
    if (walkPen(text, spacing, encoding, pen, number, isIndex)) {
        left = pen;
        right = pen + advance;
        return true;
    }
    KTextGlyph space;
    // The position after the last character counts as found, with the width of a space, as in
    // drawClipped. An index further on, or one of a character without a glyph, gives false.
    if (index == number) {
        left = pen;
        right = pen + (findGlyphMetrics(kSpace, space) ? space.advance : 0.0f);
        return true;
    }
    return false;
}

bool KTextFace::getCharExtent(const void* text, int x, int, int xOffset, float spacing, int index, int* left,
                              int* right, int encoding)
{
    float l, r;
    const bool found = charExtent(text, float(x), float(xOffset), spacing, index, l, r, resolve(encoding));
    if (found) {
        // The advance is a whole number of pixels, so rounding the pen keeps the width.
        r = RoundHalfUp(l) + (r - l);
        // Rounded last, as the line above needs the exact left edge: 10.5 and 18.5 become 11 and
        // 19.
        l = RoundHalfUp(l);
    }
    if (left) *left = int(l);
    if (right) *right = int(r);
    return found;
}

bool KTextFace::getCharExtentF(const void* text, float x, float, float xOffset, float spacing, int index, float* left,
                               float* right, int encoding)
{
    float l, r;
    const bool found = charExtent(text, x, xOffset, spacing, index, l, r, resolve(encoding));
    if (left) *left = l;
    if (right) *right = r;
    return found;
}

int KTextFace::charIndexAt(const void* text, float x, float xOffset, float spacing, float queryX, bool clamp,
                           int encoding)
{
    // Without clamp a miss gives -1. With it, a point left of the text gives 0 and one past the
    // end gives the number of characters.
    if (!text || !prepare()) return clamp ? 0 : -1;
    float pen = x + xOffset;
    if (clamp && queryX < pen) return 0;
    int number = 0;
    const auto isHit = [&](const KTextGlyph& g, uint32_t c, float left) {
        // The right edge is excluded: at left 10 a hit width of 8 takes 10 up to just below 18.
        return left <= queryX && queryX < left + hitWidth(g, c, spacing);
    };
    if (walkPen(text, spacing, encoding, pen, number, isHit)) return number;
    KTextGlyph space;
    if (findGlyphMetrics(kSpace, space) && pen <= queryX && queryX < pen + space.advance) return number;
    return clamp ? number : -1;
}

int KTextFace::getCharIndexAt(const void* text, int x, int, int xOffset, float spacing, int queryX, bool clamp,
                              int encoding)
{
    return charIndexAt(text, float(x), float(xOffset), spacing, float(queryX), clamp, resolve(encoding));
}

int KTextFace::getCharIndexAtF(const void* text, float x, float, float xOffset, float spacing, float queryX, bool clamp,
                               int encoding)
{
    return charIndexAt(text, x, xOffset, spacing, queryX, clamp, resolve(encoding));
}

// ---------------------------------------------------------------------------------------------------
// Multi-line operations

void KTextFace::drawMultiline(const void* text, int x1, int x2, int y, int alignment, float spacing, int lineHeight)
{
    KTextLayout layout(*this, KTextLayout::Draw);
    layout.run(text, x1, y, x2, y, alignment, 0, 0, spacing, lineHeight);
}

int KTextFace::getMultilineWidth(const void* text, int x1, int x2, int y, int alignment, float spacing, int lineHeight)
{
    KTextLayout layout(*this, KTextLayout::Measure);
    return int(layout.run(text, x1, y, x2, y, alignment, 0, 0, spacing, lineHeight));
}

int KTextFace::getMultilineHeight(const void* text, int x1, int x2, int y, int alignment, float spacing, int lineHeight)
{
    KTextLayout layout(*this, KTextLayout::None);
    // In this mode run gives a vertical position, so the starting y is taken off to leave a
    // height.
    return int(layout.run(text, x1, y, x2, y, alignment, 0, 0, spacing, lineHeight)) - y;
}

void KTextFace::drawMultilineEdit(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll,
                                  int yScroll, float spacing, int cursorIndex, KTextCursorCallback callback,
                                  void* callbackValue, int lineHeight)
{
    KTextLayout layout(*this, KTextLayout::Edit);
    // The cursor fields must be set before run, which does the work and takes no cursor arguments.
    layout.cursorIndex = cursorIndex;
    layout.callback = callback;
    layout.callbackValue = callbackValue;
    layout.run(text, x1, y1, x2, y2, alignment, xScroll, yScroll, spacing, lineHeight);
}

bool KTextFace::getMultilineCursor(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll,
                                   int yScroll, float spacing, int cursorIndex, int* left, int* top, int* right,
                                   int* bottom, int lineHeight)
{
    KTextLayout layout(*this, KTextLayout::Cursor);
    layout.cursorIndex = cursorIndex;
    layout.run(text, x1, y1, x2, y2, alignment, xScroll, yScroll, spacing, lineHeight);
    if (layout.cursorFound) {
        // Outputs are written only when the cursor was found, and a null pointer skips just that
        // one value.
        if (left) *left = int(layout.cursorLeft);
        if (top) *top = int(layout.cursorTop);
        if (right) *right = int(layout.cursorRight);
        if (bottom) *bottom = int(layout.cursorBottom);
    }
    return layout.cursorFound;
}

int KTextFace::getMultilineIndexAt(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll,
                                   int yScroll, float spacing, int queryX, int queryY, int lineHeight)
{
    KTextLayout layout(*this, KTextLayout::HitTest);
    layout.queryX = float(queryX);
    layout.queryY = float(queryY);
    layout.run(text, x1, y1, x2, y2, alignment, xScroll, yScroll, spacing, lineHeight);
    return layout.hitIndex;
}
