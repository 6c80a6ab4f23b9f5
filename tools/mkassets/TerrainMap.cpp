/*
 * Reads a text map into a grid of terrain codes, packs its rows into short strings and paints it
 * as a picture. Read checks the whole file and expands each terrain character into a block of
 * cells, so the other methods can rely on a complete grid of known codes. RowTiles run-length
 * encodes one row, and Paint finds the cell under each pixel and colours it by its code. Bad input
 * is reported as an AssetError, with the path and line when it comes from a map file.
 */
#include "tools/mkassets/TerrainMap.h"

#include "tools/mkassets/AssetCatalogue.h"
#include "tools/mkassets/Noise.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace mkassets {

namespace {

// The ground RowTiles leaves out at the end of a row; it must match the code of '.' in CodeOf.
constexpr int32_t kEarth = 2;

// Covers 0 to 35 only, as '0' to '9' and then 'A' to 'Z'.
char Digit36(int32_t v)
{
    return char(v < 10 ? '0' + v : 'A' + (v - 10));
}

}  // namespace

// No character yields 7, though the colour tables have an entry for it. The -1 is how Read
// recognises a character it must reject.
int32_t TerrainMap::CodeOf(char c)
{
    switch (c) {
    case 'X': return 0;
    case ',': return 1;
    case '.': return 2;
    case ':': return 3;
    case '=': return 4;
    case '#': return 5;
    case '~': return 6;
    case '+': return 8;
    case '*': return 9;
    default: return -1;
    }
}

TerrainMap TerrainMap::Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError(path, 0, "cannot read the map");
    TerrainMap map;
    int32_t blockW = 0, blockH = 0;
    std::vector<std::string> lines;
    std::vector<int32_t> lineNumbers;
    std::string line;
    int32_t number = 0;
    bool haveSize = false, haveBlock = false, haveBackground = false;
    while (std::getline(in, line)) {
        number++;
        // The file is opened in binary mode, so a Windows line end leaves a '\r' that would count
        // as a terrain character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key;
        words >> key;
        auto readPair = [&](int32_t* a, int32_t* b) {
            if (!(words >> *a >> *b) || *a <= 0 || *b <= 0)
                throw AssetError(path, number, "\"" + key + "\" needs two positive numbers");
        };
        if (key == "size") {
            readPair(&map.mColumns, &map.mRows);
            // The cells are made whole in memory: a few bytes of map must not ask for billions of them.
            if (map.mColumns > kMaxMapSide || map.mRows > kMaxMapSide) {
                throw AssetError(path, number,
                                 "the map size " + std::to_string(map.mColumns) + "x" + std::to_string(map.mRows) +
                                     " is beyond the limit of " + std::to_string(kMaxMapSide));
            }
            haveSize = true;
        } else if (key == "block") {
            readPair(&blockW, &blockH);
            haveBlock = true;
        } else if (key == "background") {
            readPair(&map.mBackgroundWidth, &map.mBackgroundHeight);
            if (map.mBackgroundWidth > kMaxPictureSide || map.mBackgroundHeight > kMaxPictureSide) {
                throw AssetError(path, number, "background beyond the picture limit");
            }
            haveBackground = true;
        } else {
            // Every line without a known keyword is terrain, blank ones included, so an empty line
            // is an error rather than being skipped.
            if (!haveSize || !haveBlock || !haveBackground) {
                throw AssetError(path, number, "terrain before the \"size\", \"block\" and \"background\" lines");
            }
            lines.push_back(line);
            // The lines are checked only after the whole file is read; the stored number lets a
            // late error still point at its line.
            lineNumbers.push_back(number);
        }
    }
    if (!haveSize || !haveBlock || !haveBackground)
        throw AssetError(path, number, "missing \"size\", \"block\" or \"background\"");
    // Rounds up so a partly used block still has its character: 10 columns in blocks of 4 need (10
    // + 3) / 4 = 3.
    const int32_t width = (map.mColumns + blockW - 1) / blockW;
    const int32_t height = (map.mRows + blockH - 1) / blockH;
    for (size_t i = 0; i < lines.size(); i++) {
        if (int32_t(i) >= height)
            throw AssetError(path, lineNumbers[i],
                             "more terrain lines than the " + std::to_string(height) + " the size needs");
        if (int32_t(lines[i].size()) != width) {
            throw AssetError(path, lineNumbers[i],
                             "terrain line of " + std::to_string(lines[i].size()) + " characters, expected " +
                                 std::to_string(width));
        }
        for (size_t k = 0; k < lines[i].size(); k++) {
            if (CodeOf(lines[i][k]) < 0) {
                throw AssetError(path, lineNumbers[i],
                                 std::string("unknown terrain character '") + lines[i][k] + "' in column " +
                                     std::to_string(k + 1));
            }
        }
    }
    if (int32_t(lines.size()) < height) {
        throw AssetError(path, number,
                         std::to_string(lines.size()) + " terrain lines, the size needs " + std::to_string(height));
    }
    // Each character covers blockW by blockH cells, cut off at the map edge. With blocks of 4,
    // column 9 takes character 9 / 4 = 2.
    map.mCodes.resize(size_t(map.mColumns) * size_t(map.mRows));
    for (int32_t r = 0; r < map.mRows; r++) {
        for (int32_t c = 0; c < map.mColumns; c++) {
            map.mCodes[size_t(r) * size_t(map.mColumns) + size_t(c)] =
                CodeOf(lines[size_t(r / blockH)][size_t(c / blockW)]);
        }
    }
    return map;
}

// Writes two base-36 digits per run, the code and the run length minus one, and drops the earth at
// the end. The codes 4 4 4 6 2 2 become "4260"; a row of earth alone becomes an empty string.
std::string TerrainMap::RowTiles(int32_t row) const
{
    int32_t end = mColumns;
    while (end > 0 && Code(row, end - 1) == kEarth) end--;
    std::string out;
    for (int32_t c = 0; c < end;) {
        const int32_t v = Code(row, c);
        // Runs stop at 36 cells because the length minus one must fit one digit; a longer stretch
        // continues as another pair.
        int32_t run = 1;
        while (c + run < end && run < 36 && Code(row, c + run) == v) run++;
        out += Digit36(v);
        out += Digit36(run - 1);
        c += run;
    }
    return out;
}

TerrainMap::Look TerrainMap::LookNamed(const std::string& name)
{
    if (name.empty() || name == "meadow") return Look::Meadow;
    if (name == "cave") return Look::Cave;
    throw AssetError("", 0, "unknown terrain look \"" + name + "\"");
}

void TerrainMap::Paint(Canvas& canvas, uint32_t seed, Look look) const
{
    // Only the position-based noise is used, so a pixel's colour depends on its coordinates and
    // the seed, not on the order of painting.
    const Noise noise(seed);
    // Base colours per code: none, stones, earth, slow, road, stone road, water, busy, building road, earth.
    static const Color kMeadow[10] = {
        {0.20f, 0.22f, 0.17f, 1}, {0.55f, 0.53f, 0.47f, 1}, {0.42f, 0.58f, 0.27f, 1}, {0.30f, 0.45f, 0.22f, 1},
        {0.68f, 0.56f, 0.38f, 1}, {0.60f, 0.58f, 0.54f, 1}, {0.20f, 0.42f, 0.62f, 1}, {0.42f, 0.58f, 0.27f, 1},
        {0.64f, 0.52f, 0.36f, 1}, {0.46f, 0.60f, 0.28f, 1},
    };
    // Underground: black-blue rock for the walls, grey rubble, a dusty brown floor, damp dark patches,
    // packed clay paths and worn flagstones, a black pool.
    static const Color kCave[10] = {
        {0.07f, 0.07f, 0.09f, 1}, {0.36f, 0.34f, 0.32f, 1}, {0.40f, 0.31f, 0.22f, 1}, {0.26f, 0.22f, 0.18f, 1},
        {0.52f, 0.41f, 0.28f, 1}, {0.45f, 0.43f, 0.40f, 1}, {0.08f, 0.14f, 0.20f, 1}, {0.40f, 0.31f, 0.22f, 1},
        {0.50f, 0.40f, 0.28f, 1}, {0.42f, 0.33f, 0.23f, 1},
    };
    // Indexed directly by terrain code, so both tables need an entry for each code from 0 to 9.
    const Color* const kColors = look == Look::Cave ? kCave : kMeadow;
    // Cells are diamonds 22 wide and 14 high, with rows 7 apart and odd rows shifted right by 11:
    // cell (0, 0) is centred at (11, 7) and row 1, column 0 at (22, 14).
    auto cellAt = [&](float x, float y, int32_t* row, int32_t* col) {
        // The nearest centre in the diamond metric among the rows around the point.
        const int32_t r0 = int32_t(std::floor(y / 7.0f)) - 2;
        float best = 1e9f;
        for (int32_t r = r0; r <= r0 + 3; r++) {
            const float cy = 7.0f * float(r + 1);
            // The last centre at or left of the point in this row; together with the next one it
            // brackets x.
            const int32_t c0 = int32_t(std::floor((x - 11.0f * float(1 + (r & 1))) / 22.0f));
            for (int32_t c = c0; c <= c0 + 1; c++) {
                const float cx = 11.0f * float(2 * c + 1 + (r & 1));
                // Measured in half-widths and half-heights, so a diamond's border lies at distance
                // 1 from its centre.
                const float d = std::fabs(x - cx) / 11.0f + std::fabs(y - cy) / 7.0f;
                if (d < best) {
                    best = d;
                    *row = r;
                    *col = c;
                }
            }
        }
        *row = std::max(0, std::min(mRows - 1, *row));
        *col = std::max(0, std::min(mColumns - 1, *col));
    };
    // Points beyond the map take the nearest edge cell, because cellAt clamps both indices; probes
    // and warped points may therefore leave the map.
    auto typeAt = [&](float x, float y) {
        int32_t r = 0, c = 0;
        cellAt(x, y, &r, &c);
        return Code(r, c);
    };
    canvas.Shade([&](float x, float y, const Color&) {
        // A small warp softens the diamond steps between types while each cell keeps its own colour.
        const float wx = x + (noise.Smooth(x * 0.15f, y * 0.15f) - 0.5f) * 6.0f;
        // The offset of 40 reads another part of the noise, so the vertical shift doesn't simply
        // follow the horizontal one.
        const float wy = y + (noise.Smooth(x * 0.15f + 40, y * 0.15f) - 0.5f) * 4.0f;
        const int32_t code = typeAt(wx, wy);
        Color c = kColors[code];
        const float grain = noise.Fractal(x * 0.05f, y * 0.05f, 3);
        float light = 0.85f + 0.3f * grain;
        if (code == 6) {
            // Water: soft ripples and a lighter rim along the shore.
            const float ripple = std::sin(y * 0.9f + noise.Smooth(x * 0.04f, y * 0.08f) * 9.0f);
            light = 0.9f + 0.08f * ripple + 0.15f * (grain - 0.5f);
            // Probes from the warped point, so the rim follows the softened shoreline rather than
            // the raw diamonds.
            if (typeAt(wx, wy - 5) != 6 || typeAt(wx - 7, wy) != 6 || typeAt(wx + 7, wy) != 6 ||
                typeAt(wx, wy + 5) != 6) {
                c = Mix(c, Color{0.85f, 0.9f, 0.85f, 1}, 0.35f);
            }
        } else if (code == 4 || code == 5 || code == 8) {
            // Roads: darker edges where the road meets other ground, cobbles on stone roads.
            if (typeAt(wx, wy - 3) != code || typeAt(wx - 4, wy) != code || typeAt(wx + 4, wy) != code ||
                typeAt(wx, wy + 3) != code) {
                // The probes compare exact codes, so the seam between a plain road and a stone
                // road is darkened as well.
                light *= 0.72f;
            }
            if (code == 5 && noise.Smooth(x * 0.4f, y * 0.6f) > 0.62f) light *= 0.8f;
        } else if (code == 1) {
            if (noise.Smooth(x * 0.3f, y * 0.3f) > 0.7f) light *= 1.25f;
        } else if (code == 0 && look == Look::Cave) {
            // Rock walls: lighter ridges between dark hollows.
            const float ridge = 1.0f - std::fabs(2.0f * noise.Smooth(x * 0.06f, y * 0.09f) - 1.0f);
            // The ridge is 1 where the noise is 0.5 and falls to 0 at both extremes; squaring
            // narrows it, so a ridge of 0.5 mixes in only 0.25 * 0.9, about 0.23.
            c = Mix(c, Color{0.25f, 0.24f, 0.28f, 1}, ridge * ridge * 0.9f);
        } else if (code == 0) {
            light *= 0.8f + 0.4f * noise.Smooth(x * 0.2f, y * 0.2f);
        } else if (code == 3) {
            // Slow ground: tufts of darker grass.
            if (noise.Smooth(x * 0.25f, y * 0.35f) > 0.6f) light *= 0.8f;
        }
        // The darkest factor reached above is about 0.49, for a cobble on a stone road's edge
        // (0.85 * 0.72 * 0.8), so the floor acts only if those factors are lowered.
        return Brighten(c, std::max(0.2f, light));
    });
}

}  // namespace mkassets
