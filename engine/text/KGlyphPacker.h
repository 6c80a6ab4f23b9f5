#pragma once
// Places glyph bitmaps in rows on up to 8 square pages, 2 pixels apart, for a TrueType face. Rows
// are at most `limit` pixels wide; a row's height grows to the tallest glyph in it plus 5 and is
// kept when the next row starts. Every page ends up with the same side: the smallest power of two
// (at least 4) that holds what was placed on any page.

#include <cstdint>

class KGlyphPacker {
public:
    static constexpr int kMaxPages = 8;

    struct Place {
        int page;
        int x;
        int y;
    };

    explicit KGlyphPacker(int limit) : mLimit(limit) {}

    // Places a w x h bitmap. False when it cannot be placed: it is larger than a page, or the pages
    // are full (then full() is true and nothing more is placed).
    bool place(int w, int h, Place& where);

    bool full() const { return mFull; }
    int pageCount() const { return mPage + 1; }
    int rowHeight() const { return mRowHeight; }
    // The side every page gets.
    int side() const;

private:
    int mLimit;
    int mX = 2;
    int mY = 2;
    int mRowHeight = 0;
    int mPage = 0;
    bool mFull = false;
    int mWidestRow = 0;   // over all pages
    int mLowestEdge = 0;  // bottom of the lowest bitmap on any page
};
