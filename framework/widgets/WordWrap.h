#pragma once

// Where a wrapped text breaks into lines: the one word wrap the drawing context writes with (a line no
// wider than the width, broken at spaces and at line breaks, inside a word only when the word alone is
// wider; colour codes and inline images measured as they are drawn), and its balanced form for a box of
// paragraphs, each paragraph broken into as many lines as the wrap gives it but as evenly as they go, so
// that a last line does not hold one word under a full line.

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

class SexyFont;

class WordWrap {
public:
    // How a line ended: at a space (the spaces after it are passed over), at a line break of the text,
    // inside a word wider than the width, or at the text's end (the last line).
    enum class Break { Space, Newline, InsideWord, End };
    struct Line {
        size_t start = 0;
        size_t count = 0;
        Break end = Break::End;
    };

    // The lines of the text in the width, in order; a text ending in a line break ends with an empty line
    // of its own (Break::End, no characters).
    static std::vector<Line> Lines(SexyFont* font, const std::u16string& text, int32_t width);

    // The text with a line break where each of its wrapped paragraphs breaks when it is laid out in the
    // narrowest width that gives it no more lines and breaks no word: the same number of lines in the
    // width, as even as they go. A text with a word wider than the width stays as it is.
    static std::u16string Balanced(SexyFont* font, const std::u16string& text, int32_t width);
};

}  // namespace Sexy
