#pragma once
// A font that measures and draws text: the TrueType face (KTrueText) and the bitmap-font face (KText).
// Text arrives encoded (see KTextEncoding.h); an encoding of -1 means the face's default encoding.
// Coordinates are pixels with y growing downwards, y naming the top of the line; a spacing argument
// is extra pixels after every character. Every glyph is drawn as one quad through a batch shared by
// all faces.
//
// The multi-line operations wrap, align (0 left, 1 right, 2 centre, 3 justified, 4 justified with
// breaks anywhere, 5 like 4 without trimming spaces) and justify text inside a box; the edit forms
// also draw a cursor, report its rectangle and hit-test points. A negative line height means the
// face's height.

#include "engine/KObjectBase.h"

#include <cstdint>
#include <set>
#include <string>

class KBatch;
class KGraphic;
class KTextFace;

// Called around the character under the cursor of clipped drawing: phase 0 before it is drawn,
// 1 after, 2 at the end (its result is the drawing's result).
using KTextCursorCallback = int (*)(KTextFace* face, void* value, int phase, float left, float top, float right,
                                    float bottom);

// Everything the shared algorithms need to know about one character of a face.
struct KTextGlyph {
    int page = 0;          // glyph page 0..7
    float srcLeft = 0.0f;  // source rectangle in the page; right and bottom exclusive
    float srcTop = 0.0f;
    float srcRight = 0.0f;
    float srcBottom = 0.0f;
    float bearing = 0.0f;  // quad x relative to the pen
    float yOffset = 0.0f;  // quad y relative to the line's top
    float advance = 0.0f;  // pen advance (without spacing)
    float kerning = 0.0f;  // added to the pen before the character, except a string's first
    // The character a replacement glyph stands in for, because the face lacks it (0: the character's own).
    uint32_t standsFor = 0;
};

// Where a face's glyph quads go while their owner keeps one batch open across strings (and other
// drawing): it answers with that batch, begun on the glyph's page, or null, and then the face draws the
// glyph through its own batch.
class KTextQuadSink {
public:
    // The open batch for a glyph quad of page covering x1..x2, y1..y2 (screen pixels).
    virtual KBatch* batchForGlyph(KTextFace* face, KGraphic* page, float x1, float y1, float x2, float y2) = 0;

protected:
    ~KTextQuadSink() = default;
};

class KTextFace : public KObjectBase {
public:
    static constexpr int kPages = 8;

    ~KTextFace() override = default;

    virtual int getEncoding() = 0;
    virtual int getHeight() = 0;
    virtual float getStringWidth(const void* text, float spacing = 0.0f, float scale = 1.0f, int encoding = -1);
    virtual float getNCharsWidth(const void* text, int count, float spacing = 0.0f, float scale = 1.0f);
    virtual float getCharWidth(uint32_t codePoint, float spacing = 0.0f);
    virtual float getCharKerning(uint32_t codePoint);
    // Colour and blend mode go to every glyph page the face has.
    virtual void setColor(float red, float green, float blue, float alpha);
    virtual void setBlend(float blend);
    virtual void setBlendMode(int mode);

    virtual void drawNumber(long number, float x, float y, float spacing = 0.0f);
    virtual void drawString(const void* text, float x, float y, float spacing = 0.0f, int encoding = -1);
    virtual void drawNumberRight(long number, int rightX, int y, float spacing = 0.0f);
    virtual void drawStringRight(const void* text, int rightX, int y, float spacing = 0.0f);
    virtual void drawNumberCentered(long number, int x1, int x2, int y, float spacing = 0.0f);
    virtual void drawStringCentered(const void* text, int x1, int x2, int y, float spacing = 0.0f);
    virtual int drawStringClipped(const void* text, int x1, int y1, int x2, int y2, int xOffset, int yOffset,
                                  float spacing, int cursorIndex, KTextCursorCallback callback, void* callbackValue,
                                  int encoding = -1);
    virtual bool getCharExtent(const void* text, int x, int y, int xOffset, float spacing, int index, int* left,
                               int* right, int encoding = -1);
    virtual int getCharIndexAt(const void* text, int x, int y, int xOffset, float spacing, int queryX, bool clamp,
                               int encoding = -1);

    virtual void drawNumberScaled(long number, float x, float y, float spacing, float scale);
    virtual void drawStringScaled(const void* text, float x, float y, float spacing, float scale, int encoding = -1);
    virtual void drawNumberRightF(long number, float rightX, float y, float spacing = 0.0f);
    virtual void drawStringRightF(const void* text, float rightX, float y, float spacing = 0.0f);
    virtual void drawNumberCenteredF(long number, float x1, float x2, float y, float spacing = 0.0f);
    virtual void drawStringCenteredF(const void* text, float x1, float x2, float y, float spacing = 0.0f);
    virtual int drawStringClippedF(const void* text, float x1, float y1, float x2, float y2, float xOffset,
                                   float yOffset, float spacing, int cursorIndex, KTextCursorCallback callback,
                                   void* callbackValue, int encoding = -1);
    virtual bool getCharExtentF(const void* text, float x, float y, float xOffset, float spacing, int index,
                                float* left, float* right, int encoding = -1);
    virtual int getCharIndexAtF(const void* text, float x, float y, float xOffset, float spacing, float queryX,
                                bool clamp, int encoding = -1);

    virtual bool hasChar(uint32_t codePoint);
    // The rows a string's glyphs cover, from the line's top (top inclusive, bottom exclusive): where its
    // ink lies, capitals, accents and descenders as the string has them. False when no glyph of it has ink
    // (an empty string, spaces).
    bool getStringInkRows(const void* text, float& top, float& bottom, int encoding = -1);
    virtual float getLineSpacing();
    virtual void setLineSpacing(float spacing);
    virtual void setSpaceExtra(float extra);

    virtual void drawMultiline(const void* text, int x1, int x2, int y, int alignment, float spacing = 0.0f,
                               int lineHeight = -1);
    virtual int getMultilineWidth(const void* text, int x1, int x2, int y, int alignment, float spacing = 0.0f,
                                  int lineHeight = -1);
    virtual int getMultilineHeight(const void* text, int x1, int x2, int y, int alignment, float spacing = 0.0f,
                                   int lineHeight = -1);
    virtual void drawMultilineEdit(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll,
                                   int yScroll, float spacing, int cursorIndex, KTextCursorCallback callback,
                                   void* callbackValue, int lineHeight = -1);
    virtual bool getMultilineCursor(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll,
                                    int yScroll, float spacing, int cursorIndex, int* left, int* top, int* right,
                                    int* bottom, int lineHeight = -1);
    virtual int getMultilineIndexAt(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll,
                                    int yScroll, float spacing, int queryX, int queryY, int lineHeight = -1);

    // Glyph quads of the drawing operations go to sink while it is set (null: the shared batch).
    void setQuadSink(KTextQuadSink* sink) { mSink = sink; }
    // The position (texels) of an opaque white texel every glyph page keeps, so untextured fills can
    // join a batch of the face's glyphs; false when the pages keep none.
    virtual bool getPageWhiteTexel(float& x, float& y)
    {
        (void)x;
        (void)y;
        return false;
    }

    // The font file's path (empty for a face of no file).
    const std::string& getFontName() const { return mFontName; }
    float getSpaceExtra() const { return mSpaceExtra; }
    float getBlend() const { return mBlend; }

    // The batch all faces draw their glyphs through (200 quads), made on first need; null while no
    // window exists.
    static KBatch* sharedBatch();
    // Deletes the shared batch (windows call it when they go); the next draw makes a new one.
    static void releaseSharedBatch();

protected:
    // Makes the face ready to measure and draw (builds glyph pages); false while it has no glyphs,
    // and every operation then measures 0 and draws nothing.
    virtual bool prepare() = 0;
    // The glyph of a character; false when the face has none (the character is then skipped).
    virtual bool findGlyphMetrics(uint32_t codePoint, KTextGlyph& glyph) = 0;
    // The picture of a glyph page, null for none.
    virtual KGraphic* pageGraphic(int page);
    // Width a character occupies for hit testing.
    virtual float hitWidth(const KTextGlyph& glyph, uint32_t codePoint, float spacing) = 0;
    // Whether the string width counts the space extra after spaces (bitmap faces do).
    virtual bool widthCountsSpaceExtra() = 0;
    // Whether scaled drawing also scales the glyphs and their vertical offsets (bitmap faces do).
    virtual bool scalesGlyphs() = 0;
    // Whether drawStringRightF places quads at the exact pen (bitmap faces) or at its floor.
    virtual bool rightFExact() = 0;

    static void makeSharedBatch();

    float mBlend = 1.0f;
    int mBlendMode = 1;
    float mColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mSpaceExtra = 0.0f;
    float mLineSpacing = 0.0f;
    KGraphic* mPages[kPages] = {};
    KTextQuadSink* mSink = nullptr;
    std::string mFontName;

private:
    friend class KTextLayout;

    int resolve(int encoding) { return encoding < 0 ? getEncoding() : encoding; }
    // The text of a number in the default encoding, in a buffer big enough for any encoding.
    struct NumberText {
        uint32_t units[32];
    };
    NumberText formatNumber(long number);
    float measure(const void* text, int count, float spacing, float scale, int encoding, bool spaceExtra);
    void drawLeft(const void* text, float x, float y, float spacing, float scale, bool exact, int encoding);
    void drawRight(const void* text, float rightX, float y, float spacing, bool exact);
    int drawClipped(const void* text, float x1, float y1, float x2, float y2, float xOffset, float yOffset,
                    float spacing, int cursorIndex, KTextCursorCallback callback, void* callbackValue, bool exact,
                    int encoding);
    bool charExtent(const void* text, float x, float xOffset, float spacing, int index, float& left, float& right,
                    int encoding);
    int charIndexAt(const void* text, float x, float xOffset, float spacing, float queryX, bool clamp, int encoding);
    // Walks the characters from the pen position. For each one the face has a glyph for, `stopAt(glyph,
    // codePoint, pen)` is asked, with the pen at the glyph's left edge (kerning applied), whether the walk ends
    // there. Returns true when it did; `number` is then that character's index, else the number of characters,
    // and `pen` stands after the last.
    template <class StopAt>
    bool walkPen(const void* text, float spacing, int encoding, float& pen, int& number, StopAt stopAt);

    // Draws one quad through the shared batch, switching its page when needed; a replacement glyph is
    // logged, once a face and character.
    void emitQuad(int& currentPage, const KTextGlyph& glyph, float sx1, float sy1, float sx2, float sy2, float x,
                  float y, float zoom);
    void endQuads(int& currentPage);

    static KBatch* sBatch;
    // The characters whose replacement glyph this face drew and logged (drawing is on the main thread).
    std::set<uint32_t> mStandInsDrawn;
};
