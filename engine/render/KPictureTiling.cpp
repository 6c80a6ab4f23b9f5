/*
 * Plans how a picture is cut into records that map its rectangles to places on square texture
 * pages, and does the geometry for drawing them. splitPictureIntoTiles answers a few sizes from
 * fixed lists and hands the rest to one Packer, which cuts pieces and page areas until each piece
 * exactly fills an area, starting over with more pages when an attempt fails. The records overlap,
 * so walkTilesOverRegion turns them into pieces that do not, and coverPictureWithTiles collects
 * those. The triangle functions at the end keep no state between calls.
 */
#include "engine/render/KPictureTiling.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The fixed list of an 800x600 picture: two textures, neighbours overlapping by one row or column, and
// one-row copies of the first rows of records 4 and 6 just above them.
const KPictureTile k800x600[7] = {
    {0, 0, 512, 512, 0, 0, 0},         {0, 511, 512, 600, 1, 0, 0},      {511, 0, 800, 422, 1, 0, 90},
    {511, 421, 733, 600, 1, 290, 91},  {511, 421, 733, 422, 1, 290, 90}, {732, 421, 800, 600, 1, 290, 272},
    {732, 421, 800, 422, 1, 290, 271},
};

// A split takes two new entries and the old one stays, so 64 entries allow 31 splits of the root
// (1 + 2 x 31 = 63) and thus 32 unsplit pieces.
constexpr int kMaxPieces = 64;
constexpr int kMaxAreas = 96;
constexpr int kMaxPages = 32;

// A node in the tree of picture cuts, in picture pixels with x2 and y2 exclusive. first and second
// are indices into pieces, -1 until the node is split; only unsplit nodes are placed. The pad
// flags ask for a copy of that edge beside the piece on its page.
struct Piece {
    bool split = false;
    int first = -1;
    int second = -1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int value = 0;
    bool placed = false;
    bool padTop = false, padBottom = false, padLeft = false, padRight = false;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
};

// A node in the tree of page cuts, in texels of its page. The space of a split node belongs to its
// children, so only nodes neither split nor used count as free.
struct Area {
    bool split = false;
    int first = -1;
    int second = -1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int page = 0;
    bool used = false;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
};

struct Page {
    bool inUse = false;
    int root = -1;
};

// The packer's working storage, kept between calls as the engine keeps it.
struct Packer {
    Piece pieces[kMaxPieces];
    int pieceCount = 0;
    Area areas[kMaxAreas];
    int areaCount = 0;
    Page pages[kMaxPages];
    int pageCount = 0;
    KPictureTile output[K_MAX_TILES];
    int outputCount = 0;
    // Reset only at the start of pack, so the message of a restarted attempt stays even when a
    // later attempt succeeds. The return value of pack tells success from failure.
    const char* lastError = nullptr;

    void clear()
    {
        for (Piece& p : pieces) p = Piece();
        for (Area& a : areas) a = Area();
        for (Page& p : pages) p = Page();
        pieceCount = areaCount = pageCount = outputCount = 0;
    }

    void startPieces(int width, int height)
    {
        Piece& root = pieces[0];
        root.x1 = 0;
        root.y1 = 0;
        root.x2 = width;
        root.y2 = height;
        root.padTop = root.padBottom = root.padLeft = root.padRight = true;
        pieceCount = 1;
    }

    // Opens a page whose whole 1024 x 1024 space is one free area. It needs an entry in both
    // arrays, and running out of either gives the same message.
    bool addPage()
    {
        if (pageCount >= kMaxPages || areaCount >= kMaxAreas) {
            lastError = "Out of Textures";
            return false;
        }
        Area& area = areas[areaCount];
        area = Area();
        area.x2 = K_TILE_PAGE_SIZE;
        area.y2 = K_TILE_PAGE_SIZE;
        area.page = pageCount;
        pages[pageCount].inUse = true;
        pages[pageCount].root = areaCount;
        ++areaCount;
        ++pageCount;
        return true;
    }

    // Replaces the candidate only by an area at least as wide and at least as tall, so a wider but
    // lower one does not win and array order matters. On a tie the later area wins: of two empty
    // pages the second is taken.
    int findLargestFreeArea() const
    {
        int best = -1;
        int bestWidth = 0;
        int bestHeight = 0;
        for (int i = 0; i < areaCount; ++i) {
            const Area& a = areas[i];
            if (a.split || a.used) continue;
            if (a.width() >= bestWidth && a.height() >= bestHeight) {
                best = i;
                bestWidth = a.width();
                bestHeight = a.height();
            }
        }
        return best;
    }

    // Cuts a piece too large for an aw x ah area along the axis where it sticks out more. first
    // keeps the top left corner, second gets the remainder.
    bool splitPiece(int index, int aw, int ah)
    {
        if (index < 0 || index >= pieceCount || pieces[index].split) {
            lastError = "NULL Node Pointer";
            return false;
        }
        if (pieceCount + 2 > kMaxPieces) {
            lastError = "Out of Nodes";
            return false;
        }
        const Piece p = pieces[index];
        Piece first = p;
        Piece second = p;
        first.split = second.split = false;
        first.placed = second.placed = false;
        first.first = first.second = second.first = second.second = -1;
        // For a 1500 x 600 piece and a 1024 x 1024 area the leftovers are 476 columns and -424
        // rows, so the cut is vertical: first covers 0 to 1024 and second 1023 to 1500, sharing
        // one column.
        if (p.height() - ah < p.width() - aw) {
            first.x2 = p.x1 + aw;
            first.padRight = true;
            second.x1 = p.x1 + aw - 1;
            second.padLeft = false;
            // A remainder wider than a page gives up the shared column: from 3000 pixels, second
            // would start at 1023 with 1977 left, so it starts at 1024 instead.
            if (second.width() > K_TILE_PAGE_SIZE) second.x1 += 1;
        } else {
            first.y2 = p.y1 + ah;
            first.padBottom = true;
            second.y1 = p.y1 + ah - 1;
            second.padTop = false;
            if (second.height() > K_TILE_PAGE_SIZE) second.y1 += 1;
        }
        pieces[index].split = true;
        pieces[index].first = pieceCount;
        pieces[index].second = pieceCount + 1;
        pieces[pieceCount++] = first;
        pieces[pieceCount++] = second;
        return true;
    }

    // Cuts a w x h corner off a free area. The caller makes sure that it fits and is not an exact
    // match; with no leftover on either axis, second would get a negative size.
    bool splitArea(int index, int w, int h)
    {
        if (index < 0 || index >= areaCount || areas[index].split) {
            lastError = "NULL Node Pointer";
            return false;
        }
        if (areaCount + 2 > kMaxAreas) {
            lastError = "Out of Nodes";
            return false;
        }
        const Area a = areas[index];
        Area first = a;
        Area second = a;
        first.split = second.split = false;
        first.used = second.used = false;
        first.first = first.second = second.first = second.second = -1;
        // The cut goes where more is left over. Taking 478 x 601 from an empty page leaves 546
        // columns and 423 rows, so this call cuts at column 478 and the next cuts that strip at
        // row 601. The + 1 leaves one texel unused between the parts.
        if (a.height() - h < a.width() - w) {
            first.x2 = a.x1 + w;
            second.x1 = a.x1 + w + 1;
        } else {
            first.y2 = a.y1 + h;
            second.y1 = a.y1 + h + 1;
        }
        areas[index].split = true;
        areas[index].first = areaCount;
        areas[index].second = areaCount + 1;
        areas[areaCount++] = first;
        areas[areaCount++] = second;
        return true;
    }

    // A full list fails only the attempt: pack clears the records written so far and tries again
    // with one more page.
    bool emitRecord(float x1, float y1, float x2, float y2, int page, float u, float v)
    {
        if (outputCount >= K_MAX_TILES) {
            lastError = "Out of Splices.";
            return false;
        }
        output[outputCount++] = KPictureTile{x1, y1, x2, y2, page, u, v};
        return true;
    }

    // The piece's record and the seam rows and columns that repeat its edges next to it.
    bool emit(const Piece& p, const Area& a)
    {
        // An area that starts inside the page has a column or row reserved before the piece, so
        // the piece moves in by one texel. These conditions must match the ones placeFrom uses to
        // work out w and h.
        const int du = (p.padLeft && a.x1 > 0) ? 1 : 0;
        const int dv = (p.padTop && a.y1 > 0) ? 1 : 0;
        const auto f = [](int value) { return static_cast<float>(value); };
        if (!emitRecord(f(p.x1), f(p.y1), f(p.x2), f(p.y2), a.page, f(a.x1 + du), f(a.y1 + dv))) return false;
        if (p.padLeft && a.x1 > 0 && !emitRecord(f(p.x1), f(p.y1), f(p.x1 + 1), f(p.y2), a.page, f(a.x1), f(a.y1 + dv)))
            return false;
        if (p.padTop && a.y1 > 0 && !emitRecord(f(p.x1), f(p.y1), f(p.x2), f(p.y1 + 1), a.page, f(a.x1 + du), f(a.y1)))
            return false;
        // The copy goes into the area's last row. An area that reaches the end of the page gets no
        // such record, even if placeFrom counted a row for it.
        if (p.padBottom && a.y2 < K_TILE_PAGE_SIZE &&
            !emitRecord(f(p.x1), f(p.y2 - 1), f(p.x2), f(p.y2), a.page, f(a.x1 + du), f(a.y2 - 1)))
            return false;
        if (p.padRight && a.x2 < K_TILE_PAGE_SIZE &&
            !emitRecord(f(p.x2 - 1), f(p.y1), f(p.x2), f(p.y2), a.page, f(a.x2 - 1), f(a.y1 + dv)))
            return false;
        return true;
    }

    // Pieces come up in index order, so the remainders of cuts are placed in the order in which
    // they were made.
    int firstOpenPiece() const
    {
        for (int i = 0; i < pieceCount; ++i) {
            if (!pieces[i].split && !pieces[i].placed) return i;
        }
        return -1;
    }

    // Adds a page when the unplaced pieces need more room than the free areas have.
    void addPageWhenShort()
    {
        if (areaCount == 0) return;
        // The sums ignore shapes and seam copies, so enough free area here does not mean that the
        // pieces will fit.
        double needed = 0;
        double free = 0;
        for (int i = 0; i < pieceCount; ++i) {
            const Piece& p = pieces[i];
            if (!p.split && !p.placed) needed += static_cast<double>(p.width()) * p.height();
        }
        for (int i = 0; i < areaCount; ++i) {
            const Area& a = areas[i];
            if (!a.split && !a.used) free += static_cast<double>(a.width()) * a.height();
        }
        // With nothing free the division is skipped and no page is added; placeFrom then finds no
        // area and adds one itself.
        if (free != 0 && needed / free > 1.0) addPage();
    }

    // Places one piece (and the pieces it is split into); false when the attempt must restart, with
    // fatal set when the packer must give up.
    bool placeFrom(int piece, bool* fatal)
    {
        addPageWhenShort();
        int area = findLargestFreeArea();
        // Also the way the first page of a first attempt comes about. If addPage has no entry
        // left, the second search fails too and the whole pack is given up.
        if (area < 0) {
            addPage();
            area = findLargestFreeArea();
            if (area < 0) {
                *fatal = true;
                return false;
            }
        }
        // Each pass places the piece, or cuts the piece or the area and goes on with the first
        // child. That child keeps the origin, so w and h still hold after an area cut. The fixed
        // arrays bound the loop, because a cut without free entries returns false.
        while (!pieces[piece].placed) {
            const Piece& p = pieces[piece];
            const Area& a = areas[area];
            int h = p.height();
            if (p.padTop && a.y1 > 0) h += 1;
            // No area is taller than a page, so a piece that already fills one gets no extra row;
            // with it, the sizes could never match.
            if (p.padBottom && h < K_TILE_PAGE_SIZE) h += 1;
            int w = p.width();
            if (p.padLeft && a.x1 > 0) w += 1;
            if (p.padRight && w < K_TILE_PAGE_SIZE) w += 1;
            if (a.width() == w && a.height() == h) {
                if (!emit(p, a)) return false;
                areas[area].used = true;
                pieces[piece].placed = true;
            } else if (a.width() < w || a.height() < h) {
                if (!splitPiece(piece, a.width(), a.height())) return false;
                // Only the first part goes on against this area. The second stays open until
                // firstOpenPiece returns it.
                piece = pieces[piece].first;
            } else {
                if (!splitArea(area, w, h)) return false;
                area = areas[area].first;
            }
        }
        return true;
    }

    // Repeats whole attempts until no piece is open. Each restart begins with more pages than the
    // attempt before it began with, so the page limit ends the loop.
    bool pack(int width, int height)
    {
        lastError = nullptr;
        clear();
        startPieces(width, height);
        for (;;) {
            const int piece = firstOpenPiece();
            if (piece < 0) return true;
            bool fatal = false;
            if (placeFrom(piece, &fatal)) continue;
            if (fatal) return false;
            // Start over with one page more than this attempt had.
            const int pagesBefore = pageCount;
            if (pagesBefore > 31) {
                lastError = "Out of Textures";
                return false;
            }
            clear();
            startPieces(width, height);
            // A 1500 x 600 picture fails with one page, because its second part does not fit below
            // the first. The restart opens two pages and puts one part on each.
            for (int i = 0; i < pagesBefore + 1; ++i) addPage();
        }
    }
};

// One instance for the process, so the records stay readable after pack returns, until the next
// pack overwrites them.
Packer& packer()
{
    static Packer p;
    return p;
}

}  // namespace

bool packPictureTiles(int32_t width, int32_t height)
{
    return packer().pack(width, height);
}
int32_t packedTileCount()
{
    return packer().outputCount;
}
const KPictureTile* packedTiles()
{
    return packer().output;
}
const char* packerLastError()
{
    return packer().lastError;
}

int32_t splitPictureIntoTiles(int32_t width, int32_t height, KPictureTile* out)
{
    if (width == 800 && height == 600) {
        std::copy(std::begin(k800x600), std::end(k800x600), out);
        return 7;
    }
    // These sizes go out without seam records. For 1024 x 768 the packer would add a copy of the
    // last row, as its area would end at row 769, short of the page's end.
    if (width == 1024 && (height == 768 || height == 714)) {
        out[0] = KPictureTile{0, 0, 1024, static_cast<float>(height), 0, 0, 0};
        return 1;
    }
    // One packer serves the process: the drawing thread plans an upload while a loading thread plans the
    // storage of a picture it asked for, so a plan is packed and read under one lock.
    static std::mutex packing;
    const std::lock_guard<std::mutex> hold(packing);
    if (packPictureTiles(width, height)) {
        std::copy(packedTiles(), packedTiles() + packedTileCount(), out);
        return packedTileCount();
    }
    // A failed pack still yields one record for the whole picture, which can then be larger than a
    // page.
    out[0] = KPictureTile{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 0, 0};
    return 1;
}

// Sweeps the region in bands. Within a band x jumps from tile to tile; the band is as high as the
// smallest rest of a tile it met, so the next band starts where a tile ends. The seven 800 x 600
// records come out as five pieces, beginning with (0, 0)-(512, 512) and (512, 0)-(800, 422).
void walkTilesOverRegion(int32_t tileCount, const KPictureTile* tiles, float x1, float y1, float x2, float y2,
                         const std::function<bool(const KPictureTile& piece)>& visit)
{
    if (y2 <= y1 || tileCount <= 0) return;
    // For each tile, the page row down to which it has been handed out. Columns are not kept, so
    // the walk relies on entering a tile at the same column in each band.
    float coveredTo[K_MAX_TILES] = {};
    tileCount = std::min(tileCount, K_MAX_TILES);
    float y = y1;
    while (y < y2) {
        // One more than the region's height, so a band that meets no tile moves y past y2 and ends
        // the walk.
        float rowHeight = (y2 - y1) + 1;
        float x = x1;
        while (x < x2) {
            bool found = false;
            for (int i = 0; i < tileCount; ++i) {
                const KPictureTile& t = tiles[i];
                if (!(t.x1 <= x && x < t.x2 && t.y1 <= y && y < t.y2)) continue;
                const float r = std::min(t.y2, y2) - y;
                const float c = std::min(t.x2, x2) - x;
                const float texRow = y - t.y1 + t.v;
                const float bottomRow = texRow + r;
                // A piece takes all the rows its tile has left, not just the band's. In later
                // bands bottomRow is the same, so the tile is only stepped over: the first 800 x
                // 600 tile gives 0 + 512 at y = 0 and 422 + 90 at y = 422.
                if (coveredTo[i] < bottomRow && c > 0) {
                    const float skip = std::max(coveredTo[i] - texRow, 0.0f);
                    const KPictureTile piece{x, y + skip, x + c, y + r, t.texture, x - t.x1 + t.u, texRow + skip};
                    coveredTo[i] = bottomRow;
                    if (!visit(piece)) return;
                }
                // The scan goes on after x has reached x2, where a tile can still match with c =
                // 0. That must not count as progress.
                if (c > 0) {
                    found = true;
                    x += c;
                }
                rowHeight = std::min(rowHeight, r);
            }
            // A gap ends the band, so tiles to the right of an uncovered column are not reached in
            // it.
            if (!found) x = x2;
        }
        if (rowHeight <= 0) break;
        y += rowHeight;
    }
}

int32_t coverPictureWithTiles(int32_t tileCount, const KPictureTile* tiles, int32_t width, int32_t height,
                              KPictureTile* out, int32_t maxOut)
{
    int32_t count = 0;
    walkTilesOverRegion(tileCount, tiles, 0, 0, static_cast<float>(width), static_cast<float>(height),
                        [&](const KPictureTile& piece) {
                            // A full array stops the walk, so a count equal to maxOut can mean a
                            // partial cover.
                            if (count >= maxOut) return false;
                            out[count++] = piece;
                            return true;
                        });
    return count;
}

namespace {

struct Point {
    float x, y;
};
struct Triangle {
    Point p[3];
};

// One clipping stage: keeps what lies on the inside of the line (inside(p) >= 0 means inside).
template <class Inside, class Cross>
int clipStage(const Triangle* in, int count, Triangle* out, Inside inside, Cross cross)
{
    // One triangle can become two, so out needs room for twice count, and it must not be the same
    // array as in. New triangles keep the corner order of the old one.
    int produced = 0;
    for (int t = 0; t < count; ++t) {
        const Triangle& tri = in[t];
        bool isIn[3];
        int insideCount = 0;
        for (int i = 0; i < 3; ++i) {
            isIn[i] = inside(tri.p[i]);
            insideCount += isIn[i] ? 1 : 0;
        }
        if (insideCount == 3) {
            out[produced++] = tri;
        } else if (insideCount == 1) {
            int i = 0;
            while (!isIn[i]) ++i;
            const Point& a = tri.p[i];
            const Point& b = tri.p[(i + 1) % 3];
            const Point& c = tri.p[(i + 2) % 3];
            out[produced++] = Triangle{{a, cross(a, b), cross(a, c)}};
        } else if (insideCount == 2) {
            int k = 0;
            while (isIn[k]) ++k;  // the corner outside
            // What remains is the quadrilateral a, b, bc, ca, cut along a-bc. Clipping (0,0),
            // (10,0), (0,10) to x <= 5 gives (0,10), (0,0), (5,0) and (0,10), (5,0), (5,5).
            const Point& a = tri.p[(k + 1) % 3];
            const Point& b = tri.p[(k + 2) % 3];
            const Point& outside = tri.p[k];
            const Point bc = cross(b, outside);
            const Point ca = cross(outside, a);
            out[produced++] = Triangle{{a, b, bc}};
            out[produced++] = Triangle{{a, bc, ca}};
        }
    }
    return produced;
}

// Where the segment a-b crosses the line value(p) = limit.
template <class Value>
Point crossing(const Point& a, const Point& b, Value value, float limit)
{
    const float va = value(a);
    const float vb = value(b);
    // With equal values the division is skipped and the answer is a. From x = 10 to x = 0 with
    // limit 5, t is -5 / -10 = 0.5.
    const float t = (vb == va) ? 0.0f : (limit - va) / (vb - va);
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

int32_t clipTexturedPolygon(float ax, float ay, float bx, float by, float cx, float cy, float left, float top,
                            float right, float bottom, float* out)
{
    // Each of the four edges can double the count: 1, 2, 4, 8, 16. The stages swap the buffers, so
    // after an even number of them the result is in bufferA, which the final copy reads.
    Triangle bufferA[16];
    Triangle bufferB[16];
    bufferA[0] = Triangle{{{ax, ay}, {bx, by}, {cx, cy}}};
    int count = 1;
    auto getX = [](const Point& p) { return p.x; };
    auto getY = [](const Point& p) { return p.y; };
    count = clipStage(
        bufferA, count, bufferB, [&](const Point& p) { return p.y >= top; },
        [&](const Point& a, const Point& b) { return crossing(a, b, getY, top); });
    count = clipStage(
        bufferB, count, bufferA, [&](const Point& p) { return p.y <= bottom; },
        [&](const Point& a, const Point& b) { return crossing(a, b, getY, bottom); });
    count = clipStage(
        bufferA, count, bufferB, [&](const Point& p) { return p.x >= left; },
        [&](const Point& a, const Point& b) { return crossing(a, b, getX, left); });
    count = clipStage(
        bufferB, count, bufferA, [&](const Point& p) { return p.x <= right; },
        [&](const Point& a, const Point& b) { return crossing(a, b, getX, right); });
    for (int t = 0; t < count; ++t) {
        for (int i = 0; i < 3; ++i) {
            out[t * 6 + i * 2] = bufferA[t].p[i].x;
            out[t * 6 + i * 2 + 1] = bufferA[t].p[i].y;
        }
    }
    return count;
}

// The sign follows the corner order: (0,0), (4,0), (0,4) gives 16, and -16 with the last two
// exchanged. Rule out 0 before taking the reciprocal for mapPointBetweenTriangles.
float triangleDeterminant(const float* p0, const float* p1, const float* p2)
{
    return p0[0] * p1[1] - p0[0] * p2[1] - p0[1] * p1[0] + p1[0] * p2[1] + p0[1] * p2[0] - p1[1] * p2[0];
}

void mapPointBetweenTriangles(float inverseDeterminant, const float* p0, const float* p1, const float* p2,
                              const float* point, const float* q0, const float* q1, const float* q2, float* outX,
                              float* outY)
{
    const float x = point[0];
    const float y = point[1];
    // Each weight is the determinant with point in place of that corner, divided by the full one,
    // so apart from rounding they add up to 1. For (1,1) in (0,0), (4,0), (0,4) they are 0.5, 0.25
    // and 0.25. A point outside gets a negative weight and lands outside the q triangle.
    const float w0 = ((p1[1] - p2[1]) * x + (p2[0] - p1[0]) * y + p1[0] * p2[1] - p2[0] * p1[1]) * inverseDeterminant;
    const float w1 = ((p2[1] - p0[1]) * x + (p0[0] - p2[0]) * y + p2[0] * p0[1] - p0[0] * p2[1]) * inverseDeterminant;
    const float w2 = ((p0[1] - p1[1]) * x + (p1[0] - p0[0]) * y + p0[0] * p1[1] - p1[0] * p0[1]) * inverseDeterminant;
    *outX = w0 * q0[0] + w1 * q1[0] + w2 * q2[0];
    *outY = w0 * q0[1] + w1 * q1[1] + w2 * q2[1];
}
