#pragma once
// The framework's font: a bitmap font described by an XML font description (root "VizidFont") whose
// glyphs lie on up to eight page images, or a TrueType font. Either way an engine text face draws the
// glyphs (KText or KTrueText); the font keeps the metrics, the pages and the glyph table and answers
// the width questions of the text operations.
//
// Measuring works on any thread (the HUD measures on the level-loading thread); the page pictures are
// handed to the face only when the main thread first draws (PreparePages).
//
// Description values come from files: glyph fields are clamped to their 16- and 32-bit ranges, glyphs
// on a page id outside 0..7 or on a page without image are dropped with a log line, and page paths
// must stay inside the resource tree. A glyph's sx2/sy2 are its exclusive right and bottom edges.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/text/KText.h"
#include "framework/widgets/SharedItemRef.h"

class KTextFace;

namespace Sexy {

class SexyImage;

struct SexyGlyph {
    int32_t mCode = 0;
    int16_t mLeft = 0;
    int16_t mTop = 0;
    int16_t mRight = 0;
    int16_t mBottom = 0;
    int16_t mAdvance = 0;
    int32_t mPage = 0;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
};

class SexyFont {
public:
    static constexpr int kPages = 8;
    // The largest magnitude of a font-wide metric (ascent, descent, kerning, size, height) and of a
    // character's advance.
    static constexpr int32_t kMaxMetric = 4096;

    SexyFont();
    SexyFont(const std::u16string& name, const std::u16string& path);
    SexyFont(const SexyFont& other);
    SexyFont& operator=(const SexyFont&) = delete;
    virtual ~SexyFont();

    virtual void ResetMetrics();
    virtual bool ParseXMLFile(const std::u16string& path);
    virtual bool LoadFontNarrow(const std::string& path);
    virtual bool LoadFont(const std::u16string& path);
    virtual bool LoadFromProperties(const std::u16string&, const std::u16string&) { return false; }
    virtual void SetTrueTypeSize(int32_t size);
    virtual int32_t GetAscent() { return mAscent; }
    virtual int32_t GetAscentPadding() { return mAscentPadding; }
    // A TrueType face draws each line from its top, so its ascent and padding are 0 and its whole line
    // lies below that point: its descent is the line's height. A bitmap font's is its description's.
    virtual int32_t GetDescent();
    virtual int32_t GetHeight();
    virtual int32_t GetKerning() { return mKerning; }
    virtual void SetKerning(int32_t kerning);
    virtual int32_t GetLineSpacingOffset();
    virtual int32_t GetLineSpacing();
    virtual int32_t StringWidth(const std::u16string& text);
    // The width of text that is no markup (a player's name, typed text), as DrawString draws it: every
    // character measured, carets and bars included; no image is looked up. -1 without a text face.
    int32_t PlainStringWidth(const std::u16string& text);
    // The rows the text's glyphs cover, from the top of its line (bottom exclusive); false when none has ink.
    bool InkRows(const std::u16string& text, int32_t& top, int32_t& bottom);
    virtual int32_t StringWidthMultiline(const std::u16string& text);
    virtual int32_t CharWidth(char16_t character);
    virtual int32_t GetKerning(char16_t, char16_t) { return mKerning; }
    virtual std::u16string GetFontName() { return mFontName; }
    virtual std::u16string GetFontStyle() { return mStyle; }
    virtual int32_t GetPointSize() { return mSize; }
    virtual void SetPointSize(int32_t size) { mSize = size; }
    virtual SexyFont* Duplicate() { return new SexyFont(*this); }
    // The engine text face, ready to measure; null when the font failed to load.
    virtual KTextFace* GetTextFace();
    // Whether GetTextFace has nothing left to do (its glyphs are placed, or there is no face).
    bool IsFacePrepared() const { return !mTextFace || mFacePrepared.load(); }
    // False when the font's file could not be read (nothing draws or measures from it).
    bool HasFace() const { return mTextFace != nullptr && !mFileUnreadable; }

    // Whether the font draws the character itself: false below 32 and for characters it lacks (a
    // TrueType face would stand its replacement glyph in for them).
    bool CanDraw(char16_t character);
    // Hands the page pictures to a bitmap face (main thread, before drawing).
    void PreparePages();
    // Everything the first text drawn in the font would otherwise do first (main thread): a TrueType
    // face places its glyphs and paints its glyph pages, a bitmap face gets its page pictures.
    void PrepareToDraw();
    // What PrepareToDraw does but the upload, on any thread: a TrueType face places its glyphs and paints
    // its glyph pages' pixels, which PrepareToDraw (or the first draw) then only uploads.
    void PaintAhead();
    const std::u16string& GetName() const { return mName; }
    const std::u16string& GetPath() const { return mPath; }
    const std::vector<SexyGlyph>& GetGlyphs() const { return mGlyphs; }
    SexyImage* GetPage(int32_t page) const { return page >= 0 && page < kPages ? mPages[page].Get() : nullptr; }

    // The cel width of an inline image by identifier, 0 when there is none. An identifier that is not
    // loaded is logged once and counts as no image (the getter would raise out of the text code).
    static int32_t InlineImageWidth(const std::u16string& id);
    // The inline image by identifier; an empty handle (logged once per identifier) when it is not loaded.
    static SharedItemRef<SexyImage> GetInlineImage(const std::u16string& id);

private:
    void ReleaseFace();
    bool IsBitmap() const;

    std::u16string mName;
    KTextFace* mTextFace = nullptr;
    SharedItemRef<SexyImage> mPages[kPages];
    // A font shared through the manager is measured first by whichever thread asks; the preparation of
    // its face runs once, under this lock.
    std::mutex mPrepareLock;
    std::atomic<bool> mFacePrepared{false};
    bool mFileUnreadable = false;  // a TrueType file that is missing or no font
    bool mPagesHanded = false;
    int32_t mKerning = 0;
    std::u16string mPath;
    std::u16string mFontName;
    std::u16string mStyle;
    int32_t mSize = 12;
    std::vector<SexyGlyph> mGlyphs;
    std::map<int32_t, size_t> mCharMap;
    std::vector<KTextGlyphRecord> mFaceGlyphs;
    int32_t mAscent = 0;
    int32_t mDescent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0;
    int32_t mLineSpacingOffset = 0;
};

}  // namespace Sexy
