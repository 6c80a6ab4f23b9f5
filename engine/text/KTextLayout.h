#pragma once
// The multi-line layout shared by every text face: splits the text into paragraphs at line feeds,
// wraps each paragraph into lines that fit the box, trims spaces at the breaks, aligns and justifies
// the lines, then draws, measures, places a cursor or hit-tests them, depending on the mode.
//
// Character numbers (cursor index, hit result) count every character of the text from its start,
// line feeds and dropped control characters included.

#include "engine/text/KTextFace.h"

#include <cstdint>
#include <vector>

class KTextLayout {
public:
    enum Mode {
        None = 0,     // lay out only (height)
        Draw = 1,     // draw each line
        Edit = 2,     // clipped drawing with a cursor
        Cursor = 3,   // rectangle of the cursor
        HitTest = 4,  // character under a point
        Measure = 5,  // widest line
    };

    // Printable characters kept per paragraph; the rest are dropped but still numbered.
    static constexpr int kMaxParagraph = 4094;

    KTextLayout(KTextFace& face, Mode mode) : mFace(face), mMode(mode) {}

    // Lays the text out in the box. Returns the widest line for Measure, else the top of the line
    // after the last one minus the face's line spacing.
    float run(const void* text, int x1, int y1, int x2, int y2, int alignment, int xScroll, int yScroll, float spacing,
              int lineHeight);

    // Edit and Cursor: the cursor's character number and the callback of Edit.
    int cursorIndex = -1;
    KTextCursorCallback callback = nullptr;
    void* callbackValue = nullptr;
    // Cursor: the rectangle, relative to the box's top-left corner.
    bool cursorFound = false;
    float cursorLeft = 0.0f, cursorTop = 0.0f, cursorRight = 0.0f, cursorBottom = 0.0f;
    // HitTest: the point (relative to the box's top-left corner) and the character found, -1 for none.
    float queryX = 0.0f, queryY = 0.0f;
    int hitIndex = -1;

private:
    struct Line {
        int start, end, next;  // characters [start, end) are drawn; the next line starts at next
        bool endsParagraph;
        float width;
        float spacing;
    };

    // Reads the next paragraph into mChars / mNumbers; false after the text's last paragraph.
    void readParagraph(const void* text, int32_t& at, int& number, bool& textEnded);
    // Lays out and handles every line of the current paragraph; false when the work is done.
    bool layOutParagraph(int paragraphStart, int paragraphEnd);
    Line breakLine(int start, bool& breakAnywhere);
    // Handles one finished line; false when the work is done.
    bool handleLine(const Line& line, float x, int paragraphStart, int paragraphEnd);
    const uint32_t* lineText(const Line& line);

    KTextFace& mFace;
    Mode mMode;
    int mX1 = 0, mY1 = 0, mX2 = 0, mY2 = 0;
    int mAlignment = 0;
    int mXScroll = 0, mYScroll = 0;
    float mSpacing = 0.0f;
    float mLineHeight = 0.0f;
    float mLineTop = 0.0f;
    float mWidest = 0.0f;
    std::vector<uint32_t> mChars;
    std::vector<int> mNumbers;
    std::vector<uint32_t> mLine;
};
