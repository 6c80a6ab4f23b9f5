/*
 * Lays text out in a box one line at a time and does one job with the lines, chosen by the mode:
 * measure, draw, draw with a cursor, locate the cursor or hit-test a point. Text is decoded a
 * paragraph at a time into a list of kept characters and a parallel list of their numbers in the
 * original text; each paragraph is then wrapped, aligned and passed on line by line. Cursor and
 * hit results are in original character numbers, so dropped characters still count. The face's
 * space extra is changed along the way and is zero at the end.
 */
#include "engine/text/KTextLayout.h"

#include "engine/text/KTextChars.h"
#include "engine/text/KTextEncoding.h"

#include <cmath>

namespace {

using ktext::kSpace;
constexpr uint32_t kLineFeed = 10;
using ktext::kByteOrderMark;

// Characters after which any position may break a line (scripts written without spaces).
bool StartsBreakAnywhere(uint32_t c)
{
    return c >= 0x1000 && c <= 0xFFFF && c != kByteOrderMark;
}

using ktext::RoundHalfUp;

}  // namespace

float KTextLayout::run(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll, int yScroll,
                       float spacing, int lineHeight)
{
    mX1 = x1;
    mY1 = y1;
    mX2 = x2;
    mY2 = y2;
    mAlignment = alignment;
    mXScroll = xScroll;
    mYScroll = yScroll;
    mSpacing = spacing;
    mLineHeight = float(lineHeight < 0 ? mFace.getHeight() : lineHeight);
    mLineTop = float(y1);
    mWidest = 0.0f;
    if (text) {
        int32_t at = 0;
        int number = 0;
        bool textEnded = false;
        while (!textEnded) {
            const int paragraphStart = number;
            // For "ab\ncd" the first pass keeps 0 and 1 and the line feed takes 2, so the
            // paragraph ends at 2 and the next one starts at 3.
            readParagraph(text, at, number, textEnded);
            // The paragraph ends at its line feed (or the text's end): a cursor there is at its end.
            const int paragraphEnd = textEnded ? number : number - 1;
            if (!layOutParagraph(paragraphStart, paragraphEnd)) break;
        }
    }
    mFace.setSpaceExtra(0.0f);
    if (mMode == Measure) return mWidest;
    // Each finished line added the line spacing, so the last one is taken off again. With y1 10,
    // height 20, spacing 4 and two lines, a full run gives 10 + 24 + 24 - 4 = 54, a y position and
    // not a height.
    return mLineTop - mFace.getLineSpacing();
}

void KTextLayout::readParagraph(const void* text, int32_t& at, int& number, bool& textEnded)
{
    mChars.clear();
    mNumbers.clear();
    const int encoding = mFace.getEncoding();
    for (;;) {
        const uint32_t c = textDecodeChar(encoding, text, at, true);
        if (c == 0) {
            textEnded = true;
            return;
        }
        const int thisNumber = number++;
        // Characters past the paragraph limit are dropped too, yet still numbered, so later
        // numbers stay right.
        if (c == kLineFeed) return;
        // Tabs, carriage returns and other control characters are dropped, but keep their numbers.
        if (c >= 32 && c != kByteOrderMark && int(mChars.size()) < kMaxParagraph) {
            mChars.push_back(c);
            mNumbers.push_back(thisNumber);
        }
    }
}

// Finds one line from start on. The width tested at i covers only the characters before i, so a
// recorded break always leaves a line that fits. With a box of 50 and characters 10 wide, "abcd
// efgh" records the space at 4, stops at 6 with width 60, ends the line at 4 and resumes at 5.
KTextLayout::Line KTextLayout::breakLine(int start, bool& breakAnywhere)
{
    const int n = int(mChars.size());
    const float boxWidth = float(mX2 - mX1);
    Line line{start, start, start, true, 0.0f, mSpacing};
    if (n == 0) return line;
    // A string's first character is drawn without kerning, so its kerning is taken off in advance.
    float width = -mFace.getCharKerning(mChars[size_t(start)]);
    int breakAt = -1;
    int i = start;
    for (; i < n; i++) {
        if (width > boxWidth) break;
        const uint32_t c = mChars[size_t(i)];
        if (c == kSpace || breakAnywhere) breakAt = i;
        width += mFace.getCharWidth(c, mSpacing);
        // Set after the character is handled, so breaks are allowed from the next one on, and
        // stays set for the rest of the paragraph.
        if (StartsBreakAnywhere(c)) breakAnywhere = true;
    }
    if (i >= n && width <= boxWidth) breakAt = n;
    if (breakAt < 0) breakAt = n;               // one word wider than the box: the line takes the rest of the paragraph
    // Without this a box narrower than one character would make no progress and the caller's loop
    // would not end.
    if (breakAt <= start) breakAt = start + 1;  // a line always holds at least one character
    line.end = breakAt;
    line.next = breakAt;
    if (mAlignment != 5) {
        while (line.end > start && mChars[size_t(line.end - 1)] == kSpace) line.end--;
        while (line.next < n && mChars[size_t(line.next)] == kSpace) line.next++;
    }
    line.endsParagraph = line.next >= n;
    return line;
}

// The result is zero-terminated UTF-32 in a shared buffer, valid until the next call.
const uint32_t* KTextLayout::lineText(const Line& line)
{
    mLine.assign(mChars.begin() + line.start, mChars.begin() + line.end);
    mLine.push_back(0);
    return mLine.data();
}

bool KTextLayout::layOutParagraph(int paragraphStart, int paragraphEnd)
{
    const int n = int(mChars.size());
    const float boxWidth = float(mX2 - mX1);
    bool breakAnywhere = mAlignment == 4 || mAlignment == 5;
    int start = 0;
    // The body runs once even for an empty paragraph, so a blank line takes up height and can hold
    // the cursor.
    do {
        Line line = breakLine(start, breakAnywhere);
        // Each line is measured and justified on its own: a space extra left from the line above
        // would widen this one.
        mFace.setSpaceExtra(0.0f);
        line.width = mFace.getStringWidth(lineText(line), mSpacing, 1.0f, K_ENCODING_UTF32);
        const bool justified = mAlignment >= 3 && mAlignment <= 5 && !line.endsParagraph;
        if (justified) {
            const int count = line.end - line.start;
            int spaces = 0;
            for (int k = line.start; k < line.end; k++) spaces += mChars[size_t(k)] == kSpace;
            // With 20 pixels left over, five characters get 5 more in each of their four gaps;
            // otherwise two spaces would get 10 each.
            if (breakAnywhere && count >= 2)
                line.spacing += (boxWidth - line.width) / float(count - 1);
            else if (spaces > 0)
                mFace.setSpaceExtra((boxWidth - line.width) / float(spaces));
        }
        float x = float(mX1);
        if (mAlignment == 1)
            x = float(mX2) - line.width;
        else if (mAlignment == 2)
            x = float(mX1) + (boxWidth - line.width) * 0.5f;
        x = RoundHalfUp(x);
        // This is the width before justification.
        if (line.width > mWidest) mWidest = line.width;
        if (!handleLine(line, x, paragraphStart, paragraphEnd)) return false;
        mLineTop += mLineHeight + mFace.getLineSpacing();
        start = line.next;
    } while (start < n);
    return true;
}

// Returning false ends the whole layout, as the cursor and hit-test modes do once they reach their
// line.
bool KTextLayout::handleLine(const Line& line, float x, int paragraphStart, int paragraphEnd)
{
    const int n = int(mChars.size());
    // Character numbers this line answers for: from its first character (or the paragraph's start)
    // up to the next line's first character; the paragraph's last line also owns the end position.
    const int rangeStart = line.start == 0 ? paragraphStart : mNumbers[size_t(line.start)];
    const int rangeEnd = line.next < n ? mNumbers[size_t(line.next)] : paragraphEnd;
    const bool cursorOnLine =
        cursorIndex >= rangeStart && (cursorIndex < rangeEnd || (line.endsParagraph && cursorIndex == rangeEnd));
    int relativeCursor = 0;
    // Counts kept characters only: in "a\tb" the cursor numbers 1 and 2 both give 1.
    for (int k = line.start; k < line.end && mNumbers[size_t(k)] < cursorIndex; k++) relativeCursor++;
    // Scrolled position relative to the box's corner; the cursor rectangle and the query point use
    // the same origin.
    const float boxX = x + float(mXScroll - mX1);
    const float boxY = mLineTop + float(mYScroll - mY1);

    switch (mMode) {
    case Draw: mFace.drawString(lineText(line), x, mLineTop, line.spacing, K_ENCODING_UTF32); return true;
    case Edit:
        if (float(mY1) <= mLineTop + float(mYScroll) + mLineHeight && float(mY2) > mLineTop + float(mYScroll)) {
            mFace.drawStringClipped(lineText(line), mX1, mY1, mX2, mY2, int(boxX), int(boxY), line.spacing,
                                    cursorOnLine ? relativeCursor : -1, callback, callbackValue, K_ENCODING_UTF32);
        }
        return true;
    case Cursor:
        if (cursorOnLine) {
            float left = 0.0f, right = 0.0f;
            if (mFace.getCharExtentF(lineText(line), 0.0f, 0.0f, boxX, line.spacing, relativeCursor, &left, &right,
                                     K_ENCODING_UTF32)) {
                cursorFound = true;
                cursorLeft = left;
                cursorRight = right;
                cursorTop = boxY;
                cursorBottom = boxY + mLineHeight;
            }
            return false;
        }
        return true;
    case HitTest:
        // The spacing below a line counts as part of it, so no gap between lines is missed.
        if (queryY >= boxY && queryY < boxY + mLineHeight + mFace.getLineSpacing()) {
            const int r =
                mFace.getCharIndexAtF(lineText(line), 0.0f, 0.0f, boxX, line.spacing, queryX, true, K_ENCODING_UTF32);
            if (r < 0)
                hitIndex = -1;
            else if (r < line.end - line.start)
                hitIndex = mNumbers[size_t(line.start + r)];
            else
                hitIndex = line.end < n ? mNumbers[size_t(line.end)] : paragraphEnd;
            return false;
        }
        return true;
    default: return true;
    }
}
