/*
 * Turns an XML catalogue of pictures, fonts, sounds, music and movies into a list of checked
 * AssetEntry records, in file order. ReadCatalogue parses the text, copies an element's attributes
 * into the entry, reads them back through Attr, Number and ParseInt, and then applies the limits
 * of the element's kind. Code after a Fail call counts on that call not returning: the cel grid
 * check, for one, would otherwise divide by a column count of zero.
 */
#include "tools/mkassets/AssetCatalogue.h"

#include "tools/mkassets/SoundSynth.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace mkassets {

namespace {

// The comparison is case-sensitive, so "a.PNG" does not end in ".png".
bool EndsWith(const std::string& s, const std::string& suffix)
{
    // The size test comes first because the unsigned subtraction would wrap around for a string
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A whole decimal number, or false.
bool ParseInt(const std::string& text, int64_t* out)
{
    // strtoll stops at once on empty text, leaving end on the terminator, which would pass for a
    // number.
    if (text.empty()) return false;
    char* end = nullptr;
    // A value too large for long long comes back clamped to its limit; the callers' range and cel
    // grid checks then refuse it.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// "WxH".
bool ParsePair(const std::string& text, int64_t* a, int64_t* b)
{
    // Splits at the first "x": "64x32" gives 64 and 32, while "64x32x2" fails because "32x2" is
    // not a whole number. When only the second half is bad, *a has already been written.
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), a) && ParseInt(text.substr(x + 1), b);
}

// A sound's or music's sample rate, when given.
void CheckRate(const AssetEntry& e)
{
    // A missing rate counts as 22050 and passes; both limits are themselves allowed.
    const float rate = e.Number("rate", 22050);
    if (!(rate >= 8000 && rate <= 48000)) e.Fail("rate out of 8000..48000");
}

}  // namespace

// The fallback stands in only for a missing attribute. One that is present but empty comes back
// empty, so channels="" fails its check instead of counting as the default.
std::string AssetEntry::Attr(const std::string& name, const std::string& fallback) const
{
    const auto it = attrs.find(name);
    return it == attrs.end() ? fallback : it->second;
}

// Gives the fallback, unchecked, when the attribute is missing. Otherwise the whole text must be
// one finite number: "12px" fails on its tail, and "1e40" overflows a float to infinity and fails
// too.
float AssetEntry::Number(const std::string& name, float fallback) const
{
    const auto it = attrs.find(name);
    if (it == attrs.end()) return fallback;
    char* end = nullptr;
    const float v = std::strtof(it->second.c_str(), &end);
    // "nan" and "inf" parse, but pass no range check written as two comparisons.
    if (*end != '\0' || it->second.empty() || !std::isfinite(v))
        Fail("attribute \"" + name + "\" is not a number: " + it->second);
    // Numbers become sizes, counts and int32_t values: beyond this they would only overflow.
    if (std::fabs(v) > kMaxNumber) Fail("attribute \"" + name + "\" is beyond the limit of 1000000: " + it->second);
    return v;
}

// Lets a recipe ask for more colours than the catalogue lists; an index past the end gives the
// fallback.
Color AssetEntry::ColorAt(size_t index, const Color& fallback) const
{
    return index < colors.size() ? colors[index] : fallback;
}

std::vector<AssetEntry> ReadCatalogue(const std::string& path, const std::vector<std::string>& imageRecipes)
{
    // Binary mode keeps the bytes as they are on disk, so the parser's offsets and the newlines
    // counted in the text agree.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError(path, 0, "cannot read the file");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // Elements come in file order: the line count carries on from the previous element's offset, so the
    // whole file is counted once.
    ptrdiff_t countedTo = 0;
    int32_t countedLine = 1;
    auto lineOf = [&](ptrdiff_t offset) {
        offset = std::min<ptrdiff_t>(std::max<ptrdiff_t>(0, offset), ptrdiff_t(text.size()));
        if (offset < countedTo) {
            countedTo = 0;
            countedLine = 1;
        }
        countedLine += int32_t(std::count(text.begin() + countedTo, text.begin() + offset, '\n'));
        countedTo = offset;
        return countedLine;
    };

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed)
        throw AssetError(path, lineOf(parsed.offset), std::string("not well-formed XML: ") + parsed.description());
    const pugi::xml_node root = doc.child("assets");
    if (!root) throw AssetError(path, 1, "the root element is not \"assets\"");

    std::vector<AssetEntry> entries;
    // Ids are unique within one kind, since the key carries the tag ("image:coin" beside
    // "sound:coin"); paths are unique over all kinds, as two entries would write the same output.
    std::set<std::string> ids, paths;
    for (pugi::xml_node node : root.children()) {
        // Text standing between the elements is passed over, but an element with an unknown name
        // is an error.
        if (node.type() != pugi::node_element) continue;
        AssetEntry e;
        e.file = path;
        e.line = lineOf(node.offset_debug());
        const std::string tag = node.name();
        if (tag == "image") {
            e.kind = AssetKind::Image;
        } else if (tag == "font") {
            e.kind = AssetKind::Font;
        } else if (tag == "sound") {
            e.kind = AssetKind::Sound;
        } else if (tag == "music") {
            e.kind = AssetKind::Music;
        } else if (tag == "movie") {
            e.kind = AssetKind::Movie;
        } else {
            e.Fail("unknown element \"" + tag + "\"");
        }
        // Attr and Number look only in this map, so it has to be filled before the first of them
        // is called.
        for (pugi::xml_attribute a : node.attributes()) e.attrs[a.name()] = a.value();
        e.id = e.Attr("id");
        e.path = e.Attr("path");
        e.recipe = e.Attr("recipe");
        e.label = e.Attr("label");
        if (e.path.empty()) e.Fail("no path");
        if (e.path.find("..") != std::string::npos || e.path[0] == '/')
            e.Fail("the path leaves the output folder: " + e.path);
        if (!paths.insert(e.path).second) e.Fail("a second output to " + e.path);
        // An id is optional: entries without one are not compared with each other.
        if (!e.id.empty() && !ids.insert(tag + ":" + e.id).second) e.Fail("a second " + tag + " with the id " + e.id);

        int64_t seed = 1;
        // Read as a whole number because a float cannot hold each value up to 4294967295 exactly.
        // A missing seed stays 1, while an empty one is refused.
        if (node.attribute("seed") && (!ParseInt(e.Attr("seed"), &seed) || seed < 0 || seed > 0xFFFFFFFFll)) {
            e.Fail("seed is not a whole number: " + e.Attr("seed"));
        }
        e.seed = uint32_t(seed);
        // Colours are separated by white space and keep their order, which is the index ColorAt
        // takes.
        std::istringstream colorList(e.Attr("colors"));
        for (std::string c; colorList >> c;) {
            Color color;
            if (!ParseColor(c.c_str(), &color)) e.Fail("not a colour: " + c);
            e.colors.push_back(color);
        }

        // Of the values checked here, only a picture's size and grid are stored in the entry. The
        // others stay as text in attrs, so code that reads one later must give the same fallback
        // for this check to cover it.
        switch (e.kind) {
        case AssetKind::Image: {
            if (!EndsWith(e.path, ".png") && !EndsWith(e.path, ".jpg")) e.Fail("a picture path ends in .png or .jpg");
            if (std::find(imageRecipes.begin(), imageRecipes.end(), e.recipe) == imageRecipes.end()) {
                e.Fail("unknown recipe \"" + e.recipe + "\"");
            }
            int64_t w = 0, h = 0;
            if (!ParsePair(e.Attr("size"), &w, &h)) e.Fail("size is not WIDTHxHEIGHT: \"" + e.Attr("size") + "\"");
            if (w <= 0 || h <= 0) e.Fail("size " + e.Attr("size") + " is empty");
            // Checked while the sides are still 64 bits wide, before the narrowing to int32_t
            // below could cut them.
            if (w > kMaxPictureSide || h > kMaxPictureSide) {
                e.Fail("size " + e.Attr("size") + " is beyond the picture limit of " + std::to_string(kMaxPictureSide));
            }
            e.width = int32_t(w);
            e.height = int32_t(h);
            int64_t cols = 1, rows = 1;
            if (node.attribute("cols") && (!ParseInt(e.Attr("cols"), &cols) || cols <= 0))
                e.Fail("cols is not a positive number");
            if (node.attribute("rows") && (!ParseInt(e.Attr("rows"), &rows) || rows <= 0))
                e.Fail("rows is not a positive number");
            // Cels must be whole pixels: 256x64 with 4 columns and 2 rows gives cels of 64x32,
            // while 5 columns leave a remainder of 1 and fail. Both counts are above zero by now,
            // so the division is defined.
            if (w % cols != 0 || h % rows != 0) {
                e.Fail("the cel grid " + std::to_string(cols) + "x" + std::to_string(rows) +
                       " does not divide the size " + e.Attr("size"));
            }
            e.cols = int32_t(cols);
            e.rows = int32_t(rows);
            break;
        }
        case AssetKind::Font: {
            if (!EndsWith(e.path, ".xml")) e.Fail("a bitmap font path ends in .xml");
            const std::string face = e.Attr("face", "regular");
            if (face != "regular" && face != "bold") e.Fail("face is \"regular\" or \"bold\"");
            // The fallback of 0 lies outside the range, which makes size a required attribute of a
            // font.
            const float size = e.Number("size", 0);
            if (!(size >= 6 && size <= 128)) e.Fail("font size out of 6..128");
            const float outline = e.Number("outline", 0);
            if (!(outline >= 0 && outline <= 8)) e.Fail("outline out of 0..8");
            if (e.Attr("chars").empty()) e.Fail("no chars");
            break;
        }
        case AssetKind::Sound:
            if (!EndsWith(e.path, ".wav") && !EndsWith(e.path, ".ogg")) e.Fail("a sound path ends in .wav or .ogg");
            if (!IsSoundRecipe(e.recipe)) e.Fail("unknown recipe \"" + e.recipe + "\"");
            if (e.Number("seconds", 0.5f) <= 0 || e.Number("seconds", 0.5f) > 60) e.Fail("seconds out of range");
            // Compared as text, so "16.0" is refused although it is the same number.
            if (e.Attr("bits", "16") != "8" && e.Attr("bits", "16") != "16") e.Fail("bits is 8 or 16");
            if (e.Attr("channels", "1") != "1" && e.Attr("channels", "1") != "2") e.Fail("channels is 1 or 2");
            CheckRate(e);
            break;
        case AssetKind::Music:
            if (!EndsWith(e.path, ".ogg")) e.Fail("a music path ends in .ogg");
            if (!IsMusicMood(e.Attr("mood", "bright"))) e.Fail("unknown mood \"" + e.Attr("mood") + "\"");
            if (e.Number("seconds", 24) < 4 || e.Number("seconds", 24) > 120) e.Fail("seconds out of 4..120");
            if (e.Number("tempo", 100) < 40 || e.Number("tempo", 100) > 240) e.Fail("tempo out of 40..240");
            if (e.Attr("channels", "2") != "1" && e.Attr("channels", "2") != "2") e.Fail("channels is 1 or 2");
            if (e.Number("key", 0) < -24 || e.Number("key", 0) > 24) e.Fail("key out of -24..24");
            CheckRate(e);
            break;
        case AssetKind::Movie:
            if (!EndsWith(e.path, ".ogv")) e.Fail("a movie path ends in .ogv");
            // A movie gives its sides as two attributes, not as one "WxH" size, and a missing one
            // counts as 160 or 120.
            if (!(e.Number("width", 160) >= 16 && e.Number("width", 160) <= kMaxMovieSide) ||
                !(e.Number("height", 120) >= 16 && e.Number("height", 120) <= kMaxMovieSide)) {
                e.Fail("movie size out of 16.." + std::to_string(kMaxMovieSide));
            }
            if (!(e.Number("fps", 15) >= 1 && e.Number("fps", 15) <= 60)) e.Fail("fps out of 1..60");
            if (!(e.Number("seconds", 3) > 0 && e.Number("seconds", 3) <= 60)) e.Fail("seconds out of range");
            break;
        }
        // Reached only after the checks of the entry's kind; the entry is moved from and not used
        // again.
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace mkassets
