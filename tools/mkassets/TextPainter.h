#pragma once
// Text through FreeType: one face at a pixel size, measured and drawn onto a canvas with antialiased
// coverage, with an optional dark outline so labels stay readable on busy pictures. Also hands out
// single glyph bitmaps for the bitmap fonts.

#include "tools/mkassets/Canvas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mkassets {

struct GlyphBitmap {
    int32_t width = 0, height = 0;
    int32_t left = 0, top = 0;  // bitmap origin relative to the pen on the baseline (top is upwards)
    int32_t advance = 0;        // whole pixels
    std::vector<uint8_t> coverage;
};

class TextPainter {
public:
    // Throws std::runtime_error when the font cannot be opened.
    explicit TextPainter(const std::string& fontPath);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    void SetSize(int32_t pixels);
    int32_t Ascent() const;   // pixels above the baseline
    int32_t Descent() const;  // pixels below the baseline, positive
    int32_t Width(const std::string& utf8) const;

    // Draws with the pen starting at x on the baseline y.
    void Draw(Canvas& canvas, float x, float y, const std::string& utf8, const Color& color) const;
    // Centres the text on (cx, cy); an outline of `outline` pixels in `outlineColor` when outline > 0.
    void DrawCentered(Canvas& canvas, float cx, float cy, const std::string& utf8, const Color& color,
                      int32_t outline = 0, const Color& outlineColor = {0, 0, 0, 1}) const;
    // Largest size from `start` down at which the text fits in `maxWidth`; sets it and returns it.
    int32_t FitSize(const std::string& utf8, int32_t start, int32_t maxWidth);

    bool HasGlyph(uint32_t code) const;
    GlyphBitmap Glyph(uint32_t code) const;

    static std::vector<uint32_t> DecodeUtf8(const std::string& utf8);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace mkassets
