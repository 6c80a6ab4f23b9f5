/*
 * Bakes the requested characters of a font face into picture pages and an XML table that locates
 * each one. BakeFont works in three stages: it packs a cell for each glyph, draws the glyphs once
 * the page heights are known, then writes the table from the same placements. The placement and
 * bitmap lists share their indices, so they must grow together.
 */
#include "tools/mkassets/FontBaker.h"

#include "tools/mkassets/TextPainter.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace mkassets {

namespace {

constexpr int32_t kPageMaxHeight = 512;
constexpr int32_t kMaxPages = 8;

// Encodes in one, two or three bytes depending on the code: 0xE9 gives C3 A9.
std::string Utf8Of(uint32_t code)
{
    std::string s;
    if (code < 0x80) {
        s += char(code);
    } else if (code < 0x800) {
        s += char(0xC0 | (code >> 6));
        s += char(0x80 | (code & 0x3F));
    } else {
        s += char(0xE0 | (code >> 12));
        s += char(0x80 | ((code >> 6) & 0x3F));
        s += char(0x80 | (code & 0x3F));
    }
    return s;
}

// A glyph's cell on its page, outline included, together with the metrics the table needs.
struct Placed {
    uint32_t code;
    int32_t page, x, y, w, h;
    int32_t advance, yOffset;
};

}  // namespace

BakedFont BakeFont(const FontSettings& settings, const std::vector<std::string>& pagePaths)
{
    TextPainter face(settings.facePath);
    face.SetSize(settings.size);
    const int32_t o = settings.outline;
    // The outline adds its width above and below, so the line grows by twice that amount.
    const int32_t ascent = face.Ascent() + o;
    const int32_t descent = face.Descent() + o;
    const int32_t lineHeight = ascent + descent;

    // Pack glyph cells in rows, page after page.
    std::vector<Placed> placed;
    std::vector<GlyphBitmap> glyphs;
    int32_t page = 0, penX = 1, penY = 1, rowH = 0;
    std::vector<int32_t> pageHeights(1, 0);
    for (uint32_t code : TextPainter::DecodeUtf8(settings.chars)) {
        if (!face.HasGlyph(code)) throw std::runtime_error("the face has no glyph for U+" + std::to_string(code));
        GlyphBitmap g = face.Glyph(code);
        // A positive left bearing becomes blank columns inside the cell; a negative one counts as
        // 0.
        const int32_t left = std::max(0, g.left);
        // Bearing 1, bitmap width 8 and outline 2 give 1 + 8 + 4 = 13. The minimum of 1 gives a
        // glyph without pixels, such as a space, a valid cell too.
        const int32_t w = std::max(1, left + g.width + 2 * o);
        const int32_t h = std::max(1, g.height + 2 * o);
        // Starts a new row when the cell and its one-pixel gap no longer fit.
        if (penX + w + 1 > settings.pageWidth) {
            penX = 1;
            penY += rowH + 1;
            rowH = 0;
        }
        // Tested after the row change, because that change moves the pen down and may itself push
        // the cell off the page.
        if (penY + h + 1 > kPageMaxHeight) {
            if (++page >= kMaxPages) throw std::runtime_error("the characters do not fit in 8 pages");
            penX = 1;
            penY = 1;
            rowH = 0;
            pageHeights.push_back(0);
        }
        // The last value is the distance from the top of the line to the top of the cell. With a
        // face ascent of 20, outline 2 and glyph top 15 it is 22 - 15 - 2 = 5.
        placed.push_back({code, page, penX, penY, w, h, g.advance + o, ascent - g.top - o});
        glyphs.push_back(std::move(g));
        penX += w + 1;
        rowH = std::max(rowH, h);
        pageHeights[size_t(page)] = std::max(pageHeights[size_t(page)], penY + rowH + 1);
    }

    BakedFont out;
    // A used height of 37 becomes 52 & ~15 = 48.
    for (int32_t height : pageHeights) {
        // Page heights rounded up to a multiple of 16 keep the pictures friendly to textures.
        out.pages.emplace_back(settings.pageWidth, (height + 15) & ~15);
    }
    for (size_t i = 0; i < placed.size(); i++) {
        const Placed& p = placed[i];
        const GlyphBitmap& g = glyphs[i];
        Canvas& canvas = out.pages[size_t(p.page)];
        // Must treat the bearing exactly as the packing did, or the glyph would leave its cell.
        const int32_t gx = p.x + std::max(0, g.left) + o;
        const int32_t gy = p.y + o;
        auto coverage = [&](int32_t x, int32_t y) -> float {
            // Zero outside the bitmap lets the outline search look past its edges.
            if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0.0f;
            return g.coverage[size_t(y) * size_t(g.width) + size_t(x)] / 255.0f;
        };
        // Goes beyond the bitmap by the outline width on each side, since the outline lies partly
        // outside the glyph.
        for (int32_t y = -o; y < g.height + o; y++) {
            for (int32_t x = -o; x < g.width + o; x++) {
                if (o > 0) {
                    float outline = 0;
                    for (int32_t dy = -o; dy <= o; dy++) {
                        for (int32_t dx = -o; dx <= o; dx++) {
                            // Takes the strongest coverage within a disc around the pixel. The
                            // extra 1 fills out small discs: width 1 includes the diagonals, and
                            // width 2 includes (1, 2) but not (2, 2).
                            if (dx * dx + dy * dy <= o * o + 1) outline = std::max(outline, coverage(x + dx, y + dy));
                        }
                    }
                    // Goes down before the fill, which then covers it wherever the glyph itself is
                    // solid.
                    if (outline > 0) canvas.Blend(gx + x, gy + y, settings.outlineColor, outline);
                }
                const float c = coverage(x, y);
                if (c > 0) {
                    // Measured from the top of the line, not of the glyph, so the gradient is
                    // level across neighbouring letters of different heights.
                    const float t = float(ascent - g.top + y) / float(std::max(1, lineHeight));
                    canvas.Blend(gx + x, gy + y, Mix(settings.top, settings.bottom, std::max(0.0f, std::min(1.0f, t))),
                                 c);
                }
            }
        }
    }

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("VizidFont");
    root.append_attribute("name") = settings.name.c_str();
    root.append_attribute("style") = settings.style.c_str();
    root.append_attribute("size") = settings.size;
    root.append_attribute("ascent") = ascent - 2;
    root.append_attribute("descent") = descent;
    root.append_attribute("height") = lineHeight;
    root.append_attribute("kerning") = 0;
    pugi::xml_node planes = root.append_child("ImagePlanes");
    for (size_t i = 0; i < out.pages.size(); i++) {
        pugi::xml_node plane = planes.append_child("Plane");
        plane.append_attribute("id") = int(i);
        // Throws std::out_of_range when there are more pages than paths.
        plane.append_attribute("path") = pagePaths.at(i).c_str();
    }
    pugi::xml_node table = root.append_child("FontTable");
    for (const Placed& p : placed) {
        pugi::xml_node c = table.append_child("Char");
        c.append_attribute("code") = Utf8Of(p.code).c_str();
        c.append_attribute("graphic_id") = p.page;
        c.append_attribute("sx1") = p.x;
        c.append_attribute("sy1") = p.y;
        // The corners are inclusive: a cell at x = 1 with width 13 ends at 13.
        c.append_attribute("sx2") = p.x + p.w - 1;
        c.append_attribute("sy2") = p.y + p.h - 1;
        c.append_attribute("advance") = p.advance;
        // Zero because the left bearing is already part of the cell.
        c.append_attribute("x_offset") = 0;
        c.append_attribute("y_offset") = p.yOffset;
    }
    std::ostringstream s;
    doc.save(s, "  ", pugi::format_default, pugi::encoding_utf8);
    out.xml = s.str();
    return out;
}

}  // namespace mkassets
