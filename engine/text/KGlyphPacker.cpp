#include "engine/text/KGlyphPacker.h"

bool KGlyphPacker::place(int w, int h, Place& where)
{
    if (mFull || w < 0 || h < 0 || w + 4 > mLimit || h + 4 > mLimit) return false;
    if (mX + w + 2 > mLimit) {
        if (mX > mWidestRow) mWidestRow = mX;
        mY += mRowHeight + 2;
        mX = 2;
    }
    if (mY + mRowHeight > mLimit) {
        if (mPage == kMaxPages - 1) {
            mFull = true;
            return false;
        }
        mPage++;
        mX = 2;
        mY = 2;
        mRowHeight = 0;
    }
    where = {mPage, mX, mY};
    // A bitmap taller than the row may reach below the row's old bottom; the page side must hold it.
    if (mY + h > mLowestEdge) mLowestEdge = mY + h;
    if (h > mRowHeight) mRowHeight = h + 5;
    mX += w + 2;
    return true;
}

int KGlyphPacker::side() const
{
    int needed = mWidestRow > mX ? mWidestRow : mX;
    if (mY + mRowHeight > needed) needed = mY + mRowHeight;
    if (mLowestEdge > needed) needed = mLowestEdge;
    int side = 4;
    while (side < needed) side *= 2;
    return side;
}
