/*
 * Renders UTF-8 text with one FreeType face. Measuring and drawing both decode the string into
 * code points and load them one by one into the face's single glyph slot, so each load replaces
 * the glyph before it. The pixel size is also state of the face: SetSize, and FitSize through it,
 * changes what later measuring and drawing give.
 */
#include "tools/mkassets/TextPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace mkassets {

struct TextPainter::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

TextPainter::TextPainter(const std::string& fontPath) : mImpl(new Impl)
{
    if (FT_Init_FreeType(&mImpl->library) != 0) throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(mImpl->library, fontPath.c_str(), 0, &mImpl->face) != 0) {
        // The destructor does not run when the constructor throws, so the library has to be
        // released here; mImpl frees only the struct.
        FT_Done_FreeType(mImpl->library);
        throw std::runtime_error("cannot open font " + fontPath);
    }
    SetSize(16);
}

TextPainter::~TextPainter()
{
    // The face goes first, because closing the library also destroys the faces still open in it.
    FT_Done_Face(mImpl->face);
    FT_Done_FreeType(mImpl->library);
}

void TextPainter::SetSize(int32_t pixels)
{
    FT_Set_Pixel_Sizes(mImpl->face, 0, FT_UInt(pixels));
}

int32_t TextPainter::Ascent() const
{
    // FreeType gives metrics in 1/64 pixel, and adding 63 rounds up: 784 (12.25 pixels) becomes
    // 847 >> 6 = 13.
    return int32_t((mImpl->face->size->metrics.ascender + 63) >> 6);
}

int32_t TextPainter::Descent() const
{
    return int32_t((-mImpl->face->size->metrics.descender + 63) >> 6);
}

std::vector<uint32_t> TextPainter::DecodeUtf8(const std::string& utf8)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        size_t extra = 0;
        if (c >= 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            extra = 1;
        }
        i++;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        // The size test ends a sequence cut short by the end of the string.
        for (size_t k = 0; k < extra && i < utf8.size(); k++, i++) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        }
        out.push_back(code);
    }
    return out;
}

bool TextPainter::HasGlyph(uint32_t code) const
{
    return FT_Get_Char_Index(mImpl->face, code) != 0;
}

GlyphBitmap TextPainter::Glyph(uint32_t code) const
{
    GlyphBitmap g;
    // A failed load returns an empty glyph with no advance, so Draw paints nothing for it and
    // leaves the pen in place.
    if (FT_Load_Char(mImpl->face, code, FT_LOAD_RENDER) != 0) return g;
    const FT_GlyphSlot slot = mImpl->face->glyph;
    g.width = int32_t(slot->bitmap.width);
    g.height = int32_t(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = int32_t((slot->advance.x + 32) >> 6);
    g.coverage.resize(size_t(g.width) * size_t(g.height));
    for (int32_t y = 0; y < g.height; y++) {
        for (int32_t x = 0; x < g.width; x++) {
            // Rows in FreeType's buffer lie pitch bytes apart, which may differ from the width;
            // the copy is packed and outlives the next load.
            g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        }
    }
    return g;
}

int32_t TextPainter::Width(const std::string& utf8) const
{
    int32_t w = 0;
    for (uint32_t code : DecodeUtf8(utf8)) {
        // Advances are rounded glyph by glyph, as in Glyph, so the sum agrees with the whole-pixel
        // pen steps of Draw.
        if (FT_Load_Char(mImpl->face, code, FT_LOAD_DEFAULT) == 0)
            w += int32_t((mImpl->face->glyph->advance.x + 32) >> 6);
    }
    return w;
}

void TextPainter::Draw(Canvas& canvas, float x, float y, const std::string& utf8, const Color& color) const
{
    int32_t pen = int32_t(std::lround(x));
    const int32_t base = int32_t(std::lround(y));
    for (uint32_t code : DecodeUtf8(utf8)) {
        const GlyphBitmap g = Glyph(code);
        for (int32_t gy = 0; gy < g.height; gy++) {
            for (int32_t gx = 0; gx < g.width; gx++) {
                const uint8_t cov = g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)];
                if (cov) canvas.Blend(pen + g.left + gx, base - g.top + gy, color, cov / 255.0f);
            }
        }
        pen += g.advance;
    }
}

void TextPainter::DrawCentered(Canvas& canvas, float cx, float cy, const std::string& utf8, const Color& color,
                               int32_t outline, const Color& outlineColor) const
{
    const float x = cx - Width(utf8) / 2.0f;
    // With ascent 13 and descent 4 the baseline lies 4.5 below cy, so the line reaches 8.5 pixels
    // both ways.
    const float y = cy + (Ascent() - Descent()) / 2.0f;
    if (outline > 0) {
        // The outline is the text stamped around a small disc; stamps share one layer so the outline's
        // own opacity stays even where stamps overlap.
        Canvas layer(canvas.Width(), canvas.Height());
        for (int32_t dy = -outline; dy <= outline; dy++) {
            for (int32_t dx = -outline; dx <= outline; dx++) {
                // The extra 1 rounds out small discs: outline 1 keeps all nine stamps, outline 2
                // drops only the four corners (8 > 5).
                if (dx * dx + dy * dy > outline * outline + 1) continue;
                Draw(layer, x + dx, y + dy, utf8, WithAlpha(outlineColor, 1));
            }
        }
        canvas.Draw(layer, 0, 0, outlineColor.a);
    }
    Draw(canvas, x, y, utf8, color);
}

int32_t TextPainter::FitSize(const std::string& utf8, int32_t start, int32_t maxWidth)
{
    int32_t size = start;
    // Size 6 is the floor and is set without measuring; a start of 6 or less is used as given.
    for (; size > 6; size--) {
        SetSize(size);
        if (Width(utf8) <= maxWidth) break;
    }
    SetSize(size);
    return size;
}

}  // namespace mkassets
