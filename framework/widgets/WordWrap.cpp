/*
 * Measures text with a font and splits it into lines given as offsets into the original string,
 * each tagged with why it ended. Balanced builds on Lines: it wraps once to learn each paragraph's
 * line count, then searches for the narrowest width that keeps that count and writes the breaks in
 * as newlines. A null font yields no lines, and Balanced then returns its text unchanged.
 */
#include "framework/widgets/WordWrap.h"

#include <algorithm>

#include "framework/widgets/SexyFont.h"

namespace Sexy {

std::vector<WordWrap::Line> WordWrap::Lines(SexyFont* font, const std::u16string& text, int32_t width)
{
    std::vector<Line> lines;
    if (!font) return lines;
    const size_t length = text.size();
    size_t lineStart = 0;
    int64_t w = 0;
    int64_t lastSpace = -1;
    bool newlineBreak = false;
    for (size_t i = 0; i < length; i++) {
        const char16_t c = text[i];
        // A doubled caret is a literal one, measured once.
        if (c == u'^' && i + 1 < length && text[i + 1] == u'^') {
            w += font->CharWidth(u'^');
            i++;
        } else if (c == u'^') {
            // A colour code takes no room.
            i += 7;
            continue;
        } else if (c == u' ') {
            lastSpace = int64_t(i);
            w += font->CharWidth(u' ');
        } else if (c == u'\n') {
            lastSpace = int64_t(i);
            newlineBreak = true;
            // Pushes the width past the limit so the break code below runs at once; 64 bits keep
            // the sum from overflowing.
            w = int64_t(width) + 1;
        } else if (c == u'|') {
            // An inline image, |id| or |id,frame|, as wide as its picture; it never breaks a line itself.
            size_t end = text.find(u'|', i + 1);
            // An unclosed bar takes the rest of the text as its id.
            if (end == std::u16string::npos) end = length;
            std::u16string id = text.substr(i + 1, end - i - 1);
            const size_t comma = id.find(u',');
            if (comma != std::u16string::npos) id.resize(comma);
            w += SexyFont::InlineImageWidth(id);
            i = end;
            continue;
        } else {
            w += font->CharWidth(c);
        }
        if (w <= width) continue;

        // With width 25 and characters 10 wide, "abcd" overflows at "c" and gives "ab", then "cd".
        // The minimum of one character keeps the loop advancing when even one is too wide.
        if (lastSpace < 0) {
            const size_t count = std::max<size_t>(1, i - lineStart);
            lines.push_back({lineStart, count, Break::InsideWord});
            lineStart += count;
        } else {
            lines.push_back({lineStart, size_t(lastSpace) - lineStart, newlineBreak ? Break::Newline : Break::Space});
            lineStart = size_t(lastSpace) + 1;
            // Spaces after a wrap are swallowed, but those after a newline stay as indentation.
            if (!newlineBreak)
                while (lineStart < length && text[lineStart] == u' ') lineStart++;
        }
        i = lineStart - 1;  // the loop's step brings it to the new line's first character
        w = 0;
        lastSpace = -1;
        newlineBreak = false;
    }
    // Text ending in a newline gets an empty last line.
    if (lineStart < length)
        lines.push_back({lineStart, length - lineStart, Break::End});
    else if (length > 0 && text[length - 1] == u'\n')
        lines.push_back({length, 0, Break::End});
    return lines;
}

std::u16string WordWrap::Balanced(SexyFont* font, const std::u16string& text, int32_t width)
{
    const std::vector<Line> lines = Lines(font, text, width);
    if (std::any_of(lines.begin(), lines.end(), [](const Line& line) { return line.end == Break::InsideWord; }))
        return text;
    std::u16string balanced;
    size_t copied = 0;
    for (size_t first = 0; first < lines.size();) {
        // A paragraph: the lines up to a line break of the text or its end.
        size_t last = first;
        while (last + 1 < lines.size() && lines[last].end == Break::Space) last++;
        const size_t count = last - first + 1;
        const size_t start = lines[first].start, end = lines[last].start + lines[last].count;
        first = last + 1;
        if (count < 2) continue;
        const std::u16string paragraph = text.substr(start, end - start);
        const auto fits = [&](int32_t narrower) {
            const std::vector<Line> tried = Lines(font, paragraph, narrower);
            return tried.size() == count && std::none_of(tried.begin(), tried.end(), [](const Line& line) {
                       return line.end == Break::InsideWord;
                   });
        };
        // With characters 10 wide and width 50, "a b c d" wraps as "a b c" and "d"; 30 is the
        // least width still giving two lines, "a b" and "c d".
        int32_t low = 1, high = width;
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (fits(middle))
                high = middle;
            else
                low = middle + 1;
        }
        // Brings over untouched text, such as single-line paragraphs and the newlines between
        // paragraphs.
        balanced += text.substr(copied, start - copied);
        const std::vector<Line> even = Lines(font, paragraph, high);
        for (size_t at = 0; at < even.size(); ++at) {
            if (at > 0) balanced += u'\n';
            balanced += paragraph.substr(even[at].start, even[at].count);
        }
        copied = end;
    }
    return copied == 0 ? text : balanced + text.substr(copied);
}

}  // namespace Sexy
