#pragma once
// Bitmap fonts: the listed characters of a TrueType face at one size and colour, packed into page
// pictures (at most 8), and the "VizidFont" description that names the pages and each character's
// rectangle (right and bottom inclusive), advance and offsets. The description's ascent is written 2
// less than the real one, because the reader adds 2.

#include "tools/mkassets/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkassets {

struct FontSettings {
    std::string facePath;  // TrueType file
    std::string name;      // written as the font name
    std::string style;     // "regular" or "bold"
    int32_t size = 16;
    Color top{1, 1, 1, 1}, bottom{1, 1, 1, 1};  // fill, top to bottom of a line
    int32_t outline = 0;
    Color outlineColor{0, 0, 0, 1};
    std::string chars;  // UTF-8
    int32_t pageWidth = 256;
};

struct BakedFont {
    std::vector<Canvas> pages;
    std::string xml;  // the description, with page paths `pagePath(i)`
};

// `pagePaths[i]` is written as the path of page i; the vector must be long enough for 8 pages.
BakedFont BakeFont(const FontSettings& settings, const std::vector<std::string>& pagePaths);

}  // namespace mkassets
