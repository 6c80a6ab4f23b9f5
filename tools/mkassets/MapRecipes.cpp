// Map pictures: isometric buildings and fields on the 22 x 14 cell grid, walking units, trees, rocks,
// small items, fog, clouds, rays, ripples and the terrain backgrounds.

#include "tools/mkassets/Noise.h"
#include "tools/mkassets/Recipes.h"
#include "tools/mkassets/TerrainMap.h"

#include <algorithm>
#include <cmath>

namespace mkassets {

namespace {

// Draws the map's pictures in code, one function per kind of picture. Each recipe takes an asset
// entry, reads colours, numbers and text settings from it with fallbacks, and returns a canvas of
// the entry's full size; those with several cels number them row by row. The helpers at the top
// turn a footprint into diamond corners, and walls, roofs and openings are then built by
// interpolating between corners and lifting points. Later shapes cover earlier ones, so the order
// of drawing calls is the depth order. Randomness comes from Noise objects seeded by the entry,
// and MapRecipes at the end ties recipe names to the functions.
constexpr float kPi = 3.14159265f;
// One ground cell is a diamond 22 pixels wide and 14 high. The ratio 14 / 22 is about 0.64, the
// factor used further down to flatten circles and ground depth, so changing the cell shape means
// changing those factors too.
constexpr float kCellW = 22, kCellH = 14;
const Color kInk{0.16f, 0.10f, 0.05f, 1};

// The four corners of a diamond of n x n cells whose bottom corner is at (cx, bottom).
struct Diamond {
    // Corners are in pixels with y growing downwards, so top has the smallest y and bottom the
    // largest. Left to bottom and bottom to right are the two edges that face the viewer.
    Point left, top, right, bottom;
};

Diamond DiamondAt(float cx, float bottom, float n, float lift = 0)
{
    // Half the width and half the height of the diamond. For n = 3 they are 33 and 21, so the left
    // corner lies 33 left of cx and 21 above the bottom corner, and the top corner 42 above it.
    const float hw = n * kCellW / 2, hh = n * kCellH / 2;
    return {{cx - hw, bottom - hh - lift},
            {cx, bottom - 2 * hh - lift},
            {cx + hw, bottom - hh - lift},
            {cx, bottom - lift}};
}

Point Lerp(Point a, Point b, float t)
{
    // t = 0 gives a and t = 1 gives b. Values outside that range are not clamped and would run
    // past the ends.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Point Up(Point p, float h)
{
    // Height on the map is purely a shift up the screen, so it is subtracted from y and x stays as
    // it is.
    return {p.x, p.y - h};
}

// A textured face: the colour with noise grain and a little darkening towards its lower edge.
Paint Face(const Color& c, const Noise& n, float grain, float y0, float y1)
{
    // The colour and the numbers are copied into the paint, but the noise is held by reference.
    // The paint must therefore be used while that Noise object is alive, as the callers here do by
    // passing it straight into a drawing call.
    return [=, &n](float x, float y) {
        const float g = n.Smooth(x * 0.35f, y * 0.35f);
        // Runs from 0 at y0 to 1 at y1 and is clamped beyond them. The divisor is at least 1, so a
        // face with no height does not divide by zero.
        const float fall = std::max(0.0f, std::min(1.0f, (y - y0) / std::max(1.0f, y1 - y0)));
        // The noise is taken around a middle value of 0.5, which leaves the colour as it is. With
        // g = 0.5 the factor goes from 1.0 at y0 down to 0.88 at y1.
        return Brighten(c, 1.0f - grain * (g - 0.5f) - 0.12f * fall);
    };
}

// Walls of a box standing on diamond d with height h: the two faces turned to the viewer.
void Walls(Canvas& c, const Diamond& d, float h, const Color& wall, const Noise& n)
{
    // The left face gets 0.78 of the wall's brightness and the right face the full colour, which
    // puts the light on the right. The top is left open: callers that need a lid or a roof draw it
    // over the raised corners afterwards.
    c.FillPolygon({d.left, d.bottom, Up(d.bottom, h), Up(d.left, h)},
                  Face(Brighten(wall, 0.78f), n, 0.15f, d.left.y - h, d.bottom.y));
    c.FillPolygon({d.bottom, d.right, Up(d.right, h), Up(d.bottom, h)},
                  Face(wall, n, 0.15f, d.right.y - h, d.bottom.y));
    // Edge lines keep the shape readable at small size.
    c.StrokeLine(d.bottom, Up(d.bottom, h), 1.0f, Solid(WithAlpha(kInk, 0.35f)));
}

// A gable roof over the wall-top diamond t: ridge parallel to the left-bottom edge.
void GableRoof(Canvas& c, const Diamond& t, float h, const Color& roof, const Color& wall, const Noise& n, bool broken)
{
    // The ridge joins the middles of the two edges that run from left to top and from bottom to
    // right, raised by h. Both slopes and the gable triangle share these points, so they meet
    // without gaps.
    const Point m1 = Up(Lerp(t.left, t.top, 0.5f), h);
    const Point m2 = Up(Lerp(t.bottom, t.right, 0.5f), h);
    // Gable end on the right-front wall.
    c.FillPolygon({t.bottom, t.right, m2}, Face(wall, n, 0.15f, m2.y, t.bottom.y));
    // A ruin keeps the gable end drawn above, then gets five rafters from the front eave to the
    // ridge and the ridge beam, and returns before the slopes. What the caller painted inside the
    // walls stays visible between the rafters.
    if (broken) {
        // Bare rafters instead of a roof.
        for (int k = 0; k <= 4; k++) {
            const float u = k / 4.0f;
            c.StrokeLine(Lerp(t.left, t.bottom, u), Lerp(m1, m2, u), 2.0f, Solid({0.35f, 0.22f, 0.12f, 1}));
        }
        c.StrokeLine(m1, m2, 2.5f, Solid({0.3f, 0.2f, 0.1f, 1}));
        return;
    }
    const Point o{-2.5f, 2.0f};  // eave overhang towards the viewer
    // The back slope goes first so that the front slope, drawn next with its overhang, covers it
    // where the two overlap. The back one is brightened and the front one darkened to tell them
    // apart.
    c.FillPolygon({t.top, t.right, m2, m1}, Face(Brighten(roof, 1.15f), n, 0.25f, m1.y, t.right.y));
    c.FillPolygon({{t.left.x + o.x, t.left.y + o.y}, {t.bottom.x + o.x, t.bottom.y + o.y}, m2, m1},
                  Face(Brighten(roof, 0.8f), n, 0.25f, m1.y, t.bottom.y));
    // Shingle lines.
    for (int k = 1; k < 5; k++) {
        // Gives 0.2, 0.4, 0.6 and 0.8 of the way from the overhanging eave to the ridge. The eave
        // and the ridge themselves get no shingle line.
        const float u = k / 5.0f;
        c.StrokeLine(Lerp({t.left.x + o.x, t.left.y + o.y}, m1, u), Lerp({t.bottom.x + o.x, t.bottom.y + o.y}, m2, u),
                     0.8f, Solid(WithAlpha(kInk, 0.25f)));
    }
    c.StrokeLine(m1, m2, 1.6f, Solid(Brighten(roof, 0.55f)));
}

// A window or door on the face between corners a (left) and b (right), from u0 to u1 along it and
// from height h0 to h1.
void FaceRect(Canvas& c, Point a, Point b, float u0, float u1, float h0, float h1, const Paint& p)
{
    // u runs along the foot of the wall and the heights are pixels above it. Because the corners
    // are only moved straight up, the rectangle leans with the wall and its sides stay vertical.
    const Point p0 = Lerp(a, b, u0), p1 = Lerp(a, b, u1);
    c.FillPolygon({Up(p0, h0), Up(p1, h0), Up(p1, h1), Up(p0, h1)}, p);
}

void Smoke(Canvas& c, Point from, int32_t frame, int32_t frames, const Noise& n)
{
    for (int k = 0; k < 4; k++) {
        // The four puffs are spaced a quarter of the climb apart, and one pass through the frames
        // moves each by one quarter. With 4 frames, puff 0 is at 0, 0.0625, 0.125 and 0.1875, and
        // the next step would bring it to 0.25, where puff 1 began. The loop therefore closes in
        // height, size and opacity.
        const float t = std::fmod((k + float(frame) / std::max(1, frames)) / 4.0f, 1.0f);
        const float r = 3 + 7 * t;
        c.FillEllipse(from.x + 6 * t + 2 * n.Hash(k, 1), from.y - 30 * t, r, r * 0.85f,
                      Solid(Color{0.85f, 0.85f, 0.85f, 0.55f * (1 - t)}));
    }
}

void Sails(Canvas& c, Point hub, float len, int32_t frame, int32_t frames)
{
    // The strip covers only a quarter turn. The four sails are alike, so after the last frame each
    // stands where its neighbour started and the loop closes. With 4 frames each step is 22.5
    // degrees.
    const float turn = 2 * kPi / 4 * float(frame) / std::max(1, frames);
    for (int k = 0; k < 4; k++) {
        const float a = turn + kPi / 2 * k;
        const Point tip{hub.x + std::cos(a) * len, hub.y + std::sin(a) * len * 0.9f};
        // The trailing corner of the cloth is 0.3 radians further round and slightly shorter than
        // the spar. The vertical factors are smaller than the horizontal ones, which flattens the
        // wheel a little.
        const Point side{hub.x + std::cos(a + 0.3f) * len * 0.95f, hub.y + std::sin(a + 0.3f) * len * 0.85f};
        c.StrokeLine(hub, tip, 2, Solid({0.35f, 0.22f, 0.12f, 1}));
        c.FillPolygon({Lerp(hub, tip, 0.25f), tip, side, Lerp(hub, side, 0.25f)}, Solid({0.95f, 0.92f, 0.82f, 0.95f}));
    }
    c.FillEllipse(hub.x, hub.y, 3, 3, Solid(kInk));
}

// Buildings: "style" house (default), hall, mill, sawmill, quarry, well, tower, bridge. "cells" is the
// footprint's side in cells; the diamond base's bottom corner sits 4 pixels above the cel's bottom,
// centred. Cels are animation frames (smoke or sails); "broken_cel" draws that cel as a ruin.
Canvas IsoBuilding(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    // The noise is const and is sampled with coordinates that start at 0 in each cel, so the stone
    // and wall grain is the same in all frames and does not flicker during the animation.
    const Noise n(e.seed);
    const std::string style = e.Attr("style", "house");
    const float cells = e.Number("cells", 3);
    const Color wall = e.ColorAt(0, {0.9f, 0.82f, 0.64f, 1});
    const Color roof = e.ColorAt(1, {0.72f, 0.28f, 0.18f, 1});
    const Color stone{0.62f, 0.6f, 0.56f, 1};
    const int32_t frames = e.rows * e.cols;
    // The default of -1 matches no cel, so an entry without this setting has no ruin.
    const int32_t brokenCel = int32_t(e.Number("broken_cel", -1));
    for (int32_t cel = 0; cel < frames; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        // The cel is painted on a canvas of its own with its origin at 0, 0 and copied to its
        // place in the grid at the end. Cel number cel goes to column cel % cols and row cel /
        // cols.
        Canvas f{int32_t(w), int32_t(h)};
        const bool broken = cel == brokenCel;
        const float cx = w / 2, bottom = h - 4;
        const Diamond base = DiamondAt(cx, bottom, cells);
        // Shadow to the right, then a stone foundation.
        Canvas shadow{int32_t(w), int32_t(h)};
        // The shadow's diamond is moved right by 5 pixels per cell, 15 for three cells, and is 2
        // percent larger than the base. It is painted before the building so that the building
        // covers most of it.
        const Diamond sd = DiamondAt(cx + cells * 5, bottom - 1, cells * 1.02f);
        shadow.FillPolygon({sd.left, sd.top, sd.right, sd.bottom}, Solid({0, 0, 0, 1}));
        f.Draw(shadow.ShadowOf(0.35f, 3), 0, 0);
        if (style == "bridge") {
            // Planks across the diamond from left to right, with rails.
            const Color plank{0.62f, 0.44f, 0.26f, 1};
            for (int k = 0; k < 8; k++) {
                // The planks split the edge into eighths and fill nine tenths of each, so a narrow
                // gap stays between them. Plank 0 runs from 0 to 0.1125 and plank 1 starts at
                // 0.125.
                const float u0 = k / 8.0f, u1 = (k + 0.9f) / 8.0f;
                const Point a0 = Lerp(base.left, base.bottom, u0), a1 = Lerp(base.left, base.bottom, u1);
                const Point b0 = Lerp(base.top, base.right, u0), b1 = Lerp(base.top, base.right, u1);
                // In the broken cel, planks 1, 4 and 7 get alpha 0 and leave holes. The deck lies
                // 3 pixels above the ground, the same height as the stone foundation of the other
                // styles.
                f.FillPolygon(
                    {Up(a0, 3), Up(b0, 3), Up(b1, 3), Up(a1, 3)},
                    Solid(broken && k % 3 == 1 ? WithAlpha(plank, 0) : Brighten(plank, 0.9f + 0.2f * n.Hash(k, 0))));
            }
            if (!broken) {
                f.StrokeLine(Up(base.left, 12), Up(base.bottom, 12), 2, Solid({0.4f, 0.26f, 0.14f, 1}));
                f.StrokeLine(Up(base.top, 12), Up(base.right, 12), 2, Solid({0.4f, 0.26f, 0.14f, 1}));
                for (float u : {0.0f, 0.5f, 1.0f}) {
                    f.StrokeLine(Up(Lerp(base.left, base.bottom, u), 3), Up(Lerp(base.left, base.bottom, u), 12), 2,
                                 Solid({0.4f, 0.26f, 0.14f, 1}));
                    f.StrokeLine(Up(Lerp(base.top, base.right, u), 3), Up(Lerp(base.top, base.right, u), 12), 2,
                                 Solid({0.4f, 0.26f, 0.14f, 1}));
                }
            }
            // The bridge has no foundation, walls or roof, so it copies its cel and skips the rest
            // of the loop body. The copy has to come before the continue or the cel would stay
            // empty.
            c.Draw(f, (cel % e.cols) * e.CelWidth(), (cel / e.cols) * e.CelHeight());
            continue;
        }
        f.FillPolygon({base.left, base.top, base.right, base.bottom}, Face(stone, n, 0.3f, base.top.y, base.bottom.y));
        Walls(f, DiamondAt(cx, bottom, cells), 3, stone, n);
        if (style == "well") {
            const float r = cells * kCellW * 0.3f;
            // The middle of the base diamond, raised by the 3 pixels of the foundation.
            const Point centre{cx, bottom - cells * kCellH / 2 - 3};
            f.FillEllipse(centre.x, centre.y - 8, r, r * 0.64f, Face(stone, n, 0.3f, centre.y - 20, centre.y));
            f.FillRect(centre.x - r, centre.y - 8, 2 * r, 8,
                       Face(Brighten(stone, 0.85f), n, 0.3f, centre.y - 8, centre.y));
            // Rounds the lower edge of the cylinder. For three cells it reaches about 12.7 pixels
            // above its centre, more than the 8 pixels of the wall, so the water has to be drawn
            // after it or would be partly covered.
            f.FillEllipse(centre.x, centre.y, r, r * 0.64f,
                          Face(Brighten(stone, 0.85f), n, 0.3f, centre.y - 8, centre.y + 8));
            f.FillEllipse(centre.x, centre.y - 8, r * 0.75f, r * 0.45f, Solid({0.15f, 0.25f, 0.4f, 1}));
            for (float side : {-1.0f, 1.0f})
                f.StrokeLine({centre.x + side * r * 0.8f, centre.y - 6}, {centre.x + side * r * 0.8f, centre.y - 34},
                             2.5f, Solid({0.4f, 0.26f, 0.14f, 1}));
            f.FillPolygon(
                {{centre.x - r * 1.1f, centre.y - 32}, {centre.x, centre.y - 46}, {centre.x + r * 1.1f, centre.y - 32}},
                Solid(roof));
            c.Draw(f, (cel % e.cols) * e.CelWidth(), (cel / e.cols) * e.CelHeight());
            continue;
        }
        // The stones are only an addition: there is no continue, so a quarry goes on to the walls
        // and the gable roof below, which are drawn over the stones. Pulling each point towards
        // the top corner keeps the stones towards the back of the plot.
        if (style == "quarry") {
            for (int k = 0; k < 6; k++) {
                const Point p = Lerp(Lerp(base.left, base.right, n.Hash(k, 2)), base.top, 0.2f + 0.4f * n.Hash(k, 3));
                const float r = 6 + 5 * n.Hash(k, 4);
                f.FillEllipse(
                    p.x, p.y - r * 0.5f, r * 1.2f, r,
                    RadialGradient({p.x - r * 0.4f, p.y - r}, r * 1.6f, Brighten(stone, 1.3f), Brighten(stone, 0.6f)));
            }
        }
        const float inset = 0.8f;
        // Centres the smaller building on its foundation. For three cells the base is 42 pixels
        // high and the building 33.6, so half the difference, 4.2, plus the foundation's 3 lifts
        // the bottom corner by 7.2.
        const Diamond foot = DiamondAt(cx, bottom - 3 - cells * kCellH * (1 - inset) / 2, cells * inset);
        // Without settings of their own, walls are 9 pixels and roofs 8 pixels high per cell, so a
        // three cell house has walls of 27 and a roof of 24.
        const float wallH = e.Number("wall", cells * 9);
        const float roofH = e.Number("roof", cells * 8);
        if (style == "tower" || style == "mill") {
            // A round tower with a cone roof (the mill carries sails).
            const float r = cells * kCellW * 0.26f;
            const Point centre{cx, foot.bottom.y - cells * kCellH * inset / 2};
            f.FillRect(centre.x - r, centre.y - wallH, 2 * r, wallH, [&](float x, float y) {
                // Runs from -1 at the left edge to 1 at the right, which makes the flat rectangle
                // look round: brightness goes from 0.75 to 1.05 before the grain. The light side
                // is the right one, as in Walls.
                const float side = (x - centre.x) / r;
                return Brighten(wall, 0.75f + 0.3f * (side + 1) / 2 - 0.15f * (n.Smooth(x * 0.4f, y * 0.4f) - 0.5f));
            });
            // Rounds off the foot of the tower. The ellipse near the wall's upper end does the
            // same there, and in the ruin, which gets no cone, it remains as the visible top.
            f.FillEllipse(centre.x, centre.y, r, r * 0.64f, Solid(Brighten(wall, 0.8f)));
            f.FillRect(centre.x - 4, centre.y - 14, 8, 14, Solid({0.35f, 0.22f, 0.12f, 1}));
            f.FillEllipse(centre.x, centre.y - wallH, r, r * 0.64f, Solid(Brighten(wall, 0.9f)));
            if (!broken)
                f.FillPolygon(
                    {{centre.x - r * 1.2f, centre.y - wallH},
                     {centre.x, centre.y - wallH - roofH},
                     {centre.x + r * 1.2f, centre.y - wallH}},
                    LinearGradient({centre.x - r, 0}, Brighten(roof, 0.75f), {centre.x + r, 0}, Brighten(roof, 1.2f)));
            if (style == "mill" && !broken)
                Sails(f, {centre.x + r * 0.2f, centre.y - wallH * 0.8f}, cells * 10, cel, frames);
        } else {
            Walls(f, foot, wallH, broken ? Brighten(wall, 0.75f) : wall, n);
            // Door on the right face, windows on the left face.
            FaceRect(f, foot.bottom, foot.right, 0.35f, 0.6f, 0, wallH * 0.6f, Solid({0.38f, 0.23f, 0.12f, 1}));
            FaceRect(f, foot.bottom, foot.right, 0.52f, 0.56f, wallH * 0.25f, wallH * 0.32f,
                     Solid({0.9f, 0.75f, 0.3f, 1}));
            for (float u : {0.25f, 0.65f}) {
                // A dark rectangle goes first and a smaller pane on top, so a rim of ink remains
                // as the window frame.
                FaceRect(f, foot.left, foot.bottom, u - 0.09f, u + 0.09f, wallH * 0.45f, wallH * 0.75f, Solid(kInk));
                FaceRect(f, foot.left, foot.bottom, u - 0.07f, u + 0.07f, wallH * 0.48f, wallH * 0.72f,
                         Solid(broken ? Color{0.1f, 0.1f, 0.1f, 1} : Color{0.55f, 0.7f, 0.85f, 1}));
            }
            if (style == "sawmill") {
                // Log pile beside the door.
                for (int k = 0; k < 3; k++) {
                    const Point p = Lerp(foot.right, base.right, 0.6f);
                    f.StrokeLine({p.x - 10, p.y - 4 - k * 4.0f}, {p.x + 6, p.y - 10 - k * 4.0f}, 5,
                                 Solid({0.55f, 0.36f, 0.2f, 1}));
                    f.FillEllipse(p.x - 10, p.y - 4 - k * 4.0f, 2.5f, 2.5f, Solid({0.85f, 0.7f, 0.45f, 1}));
                }
            }
            // The wall-top diamond: the footprint with all four corners lifted by the wall height.
            // GableRoof expects this raised diamond, not the one on the ground.
            Diamond top = foot;
            top.left = Up(top.left, wallH);
            top.top = Up(top.top, wallH);
            top.right = Up(top.right, wallH);
            top.bottom = Up(top.bottom, wallH);
            // Paints the inside of the ruin before the roof call, because GableRoof draws only
            // bare rafters there and the dark floor must lie behind them.
            if (broken) f.FillPolygon({top.left, top.top, top.right, top.bottom}, Solid({0.3f, 0.25f, 0.2f, 1}));
            GableRoof(f, top, roofH, roof, wall, n, broken);
            if (style == "hall" && !broken) {
                // A chimney with smoke on the back slope.
                const Point ch = Up(Lerp(top.top, top.right, 0.45f), roofH * 0.6f);
                f.FillRect(ch.x - 4, ch.y - 14, 8, 16, Solid({0.55f, 0.3f, 0.22f, 1}));
                f.FillRect(ch.x - 5, ch.y - 16, 10, 3, Solid({0.4f, 0.22f, 0.16f, 1}));
                Smoke(f, {ch.x, ch.y - 18}, cel, frames, n);
            }
        }
        c.Draw(f, (cel % e.cols) * e.CelWidth(), (cel / e.cols) * e.CelHeight());
    }
    return c;
}

// A field: a flat diamond of "cells" cells with furrows and crops ("crop": wheat or saplings).
Canvas Field(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Noise n(e.seed);
    const float cells = e.Number("cells", 3);
    const bool saplings = e.Attr("crop", "wheat") == "saplings";
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x0 = float((cel % e.cols) * e.CelWidth()), y0 = float((cel / e.cols) * e.CelHeight());
        // The field is painted straight onto the whole picture, so the cel's origin is part of
        // each coordinate. Nothing is cut off at the cel's border here, so the diamond must fit
        // inside the cel.
        const Diamond d = DiamondAt(x0 + w / 2, y0 + h - 2, cells);
        c.FillPolygon({d.left, d.top, d.right, d.bottom}, Face({0.5f, 0.36f, 0.2f, 1}, n, 0.3f, d.top.y, d.bottom.y));
        // Each cel is a stage of growth and the last is always full grown. With 4 cels the values
        // are 0.25, 0.5, 0.75 and 1, so the first already shows small plants.
        const float growth = float(cel + 1) / float(e.rows * e.cols);
        // Seven furrows with seven plants each, 49 in all. Starting at 1 and stopping before 8
        // keeps both off the edges of the diamond.
        for (int k = 1; k < 8; k++) {
            const float u = k / 8.0f;
            const Point a = Lerp(d.left, d.bottom, u), b = Lerp(d.top, d.right, u);
            c.StrokeLine(a, b, 1.5f, Solid({0.38f, 0.26f, 0.14f, 1}));
            for (int m = 1; m < 8; m++) {
                const Point p = Lerp(a, b, m / 8.0f);
                if (saplings) {
                    c.FillEllipse(p.x, p.y - 3 * growth, 2.5f * growth + 0.5f, 3.5f * growth + 0.5f,
                                  Solid({0.2f, 0.5f, 0.2f, 1}));
                } else {
                    c.StrokeLine(p, {p.x + 0.5f, p.y - 6 * growth}, 1.6f,
                                 Solid(Mix({0.45f, 0.7f, 0.25f, 1}, {0.95f, 0.8f, 0.3f, 1}, growth)));
                }
            }
        }
    }
    return c;
}

// A diamond of "cells" cells: "fill" and "line" colours (selection marks, build zones, debug cells).
Canvas DiamondMark(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const float cells = e.Number("cells", 1);
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x0 = float((cel % e.cols) * e.CelWidth()), y0 = float((cel / e.cols) * e.CelHeight());
        // Colours come in pairs, fill then line, one pair for each cel. Cel 0 uses colours 0 and
        // 1, cel 1 uses 2 and 3; a cel without its own pair falls back to the greens given here.
        const Color fill = e.ColorAt(size_t(2 * cel), {0.3f, 0.9f, 0.3f, 0.35f});
        const Color line = e.ColorAt(size_t(2 * cel + 1), {0.3f, 0.9f, 0.3f, 0.9f});
        // The smaller of the two ratios makes the diamond fit the cel both ways while keeping the
        // cell's proportions. A 44 x 28 cel with one cell gives 2. "cells" must be above 0 because
        // it divides.
        const float scale = std::min(w / (cells * kCellW), h / (cells * kCellH));
        // The pixel taken off each half leaves room for the outline, which is 1.5 wide and so
        // extends 0.75 beyond the corner points.
        const float hw = cells * kCellW * scale / 2 - 1, hh = cells * kCellH * scale / 2 - 1;
        const std::vector<Point> d = {{x0 + w / 2 - hw, y0 + h / 2},
                                      {x0 + w / 2, y0 + h / 2 - hh},
                                      {x0 + w / 2 + hw, y0 + h / 2},
                                      {x0 + w / 2, y0 + h / 2 + hh}};
        c.FillPolygon(d, Solid(fill));
        c.StrokePolyline(d, 1.5f, Solid(line), true);
    }
    return c;
}

Canvas ShadowBlob(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const float w = float(e.width), h = float(e.height);
    // Sized from the whole picture, not from a cel, so this recipe makes a single image. The
    // darkness falls from 0.45 in the middle to nothing at half the picture's width.
    c.FillEllipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1,
                  RadialGradient({w / 2, h / 2}, w / 2, {0, 0, 0, 0.45f}, {0, 0, 0, 0}));
    return c;
}

// A walking figure: rows are the eight facings (down, down-right, right, up-right, up, up-left, left,
// down-left), columns the four walk frames. Colours: shirt, trousers, skin, hair, hat (alpha 0: none).
Canvas Unit(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Color shirt = e.ColorAt(0, {0.3f, 0.5f, 0.8f, 1});
    const Color trousers = e.ColorAt(1, {0.35f, 0.3f, 0.25f, 1});
    const Color skin = e.ColorAt(2, {0.96f, 0.8f, 0.66f, 1});
    const Color hair = e.ColorAt(3, {0.35f, 0.22f, 0.1f, 1});
    const Color hat = e.ColorAt(4, {0, 0, 0, 0});
    const std::string tool = e.Attr("tool");
    const float w = float(e.CelWidth()), h = float(e.CelHeight());
    // Body measures below are given for a cel 56 pixels high and multiplied by k, so a cel of 84
    // draws the same figure 1.5 times as large.
    const float k = h / 56.0f;  // figure scale
    for (int32_t dir = 0; dir < e.rows; dir++) {
        // Screen facing of each direction; ground depth is squashed like the cells.
        const float angles[8] = {90, 32.5f, 0, -32.5f, -90, -147.5f, 180, 147.5f};
        const float a = angles[dir % 8] * kPi / 180;
        const Point f{std::cos(a), std::sin(a)};
        // The facing turned by a quarter: it points across the body, and the factor s of -1 or 1
        // picks one side of it for hips, shoulders and eyes.
        const Point side{-f.y, f.x};
        for (int32_t frame = 0; frame < e.cols; frame++) {
            Canvas g{int32_t(w), int32_t(h)};
            // One full stride over the columns. With four frames the sine is 0, 1, 0, -1: the feet
            // are together in frames 0 and 2 and furthest apart, with opposite feet forward, in
            // frames 1 and 3. The bob uses the absolute value and so rises twice per stride.
            const float phase = 2 * kPi * float(frame) / float(std::max(1, e.cols));
            const float stride = 6 * k * std::sin(phase);
            const float bob = 1.2f * k * std::fabs(std::sin(phase));
            const float cx = w / 2, base = h - 5 * k;
            // Turns a body point into a screen point: gx and gy lie on the ground, with gy
            // flattened like the cells, and z is the height above the feet, which moves the point
            // up.
            auto S = [&](float gx, float gy, float z) { return Point{cx + gx, base + gy * 0.64f - z}; };
            g.FillEllipse(cx, base, 9 * k, 3.5f * k, Solid({0, 0, 0, 0.3f}));
            struct Limb {
                // Orders the limbs from far to near. Negative values lie behind the body and are
                // drawn before it, the others after it.
                float depth;
                Point a, b;
                float width;
                Color color;
            };
            std::vector<Limb> limbs;
            for (float s : {-1.0f, 1.0f}) {
                const float swing = s * stride;
                const Point hip = S(side.x * 3 * k * s, side.y * 3 * k * s, 16 * k + bob);
                // A foot leaves the ground only while it passes from back to front. For s = 1 that
                // is frame 0, between its rearmost place in frame 3 and its foremost in frame 1;
                // the other foot lifts in frame 2.
                const float lift = std::max(0.0f, s * std::cos(phase)) * 2.5f * k;
                const Point foot = S(side.x * 3 * k * s + f.x * swing, side.y * 3 * k * s + f.y * swing, lift);
                limbs.push_back({side.y * s, hip, foot, 4.2f * k, trousers});
                const Point shoulder = S(side.x * 6 * k * s, side.y * 6 * k * s, 29 * k + bob);
                // The hand swings against the foot on the same side, hence the minus signs, and by
                // 0.8 of its reach.
                const Point hand =
                    S(side.x * 7 * k * s - f.x * swing * 0.8f, side.y * 7 * k * s - f.y * swing * 0.8f, 18 * k + bob);
                // The extra 0.01 puts an arm in front of the leg on the same side. When the figure
                // faces straight up or down, the side's depth is almost 0, and the 0.01 also moves
                // both arms into the group drawn after the body.
                limbs.push_back({side.y * s + 0.01f, shoulder, hand, 3.4f * k, Brighten(shirt, 0.85f)});
            }
            // Facing right, the order becomes far leg at -1, far arm at -0.99, near leg at 1 and
            // near arm at 1.01. The spear further down also relies on this order.
            std::sort(limbs.begin(), limbs.end(), [](const Limb& l, const Limb& r) { return l.depth < r.depth; });
            auto drawLimb = [&](const Limb& l) {
                g.StrokeLine(l.a, l.b, l.width + 1.5f, Solid(WithAlpha(kInk, 0.7f)));
                g.StrokeLine(l.a, l.b, l.width, Solid(l.color));
            };
            // Far limbs, body, near limbs, head.
            for (const Limb& l : limbs) {
                if (l.depth < 0) drawLimb(l);
            }
            const Point hips = S(0, 0, 15 * k + bob), neck = S(0, 0, 31 * k + bob);
            // Seen from the side the body is narrower than from the front or back.
            const float half = 6.5f * k * (0.62f + 0.38f * std::fabs(f.y));
            g.FillRoundRect(hips.x - half, neck.y - 0.5f, 2 * half, hips.y - neck.y + 3, 4 * k,
                            Solid(WithAlpha(kInk, 0.7f)));
            g.FillRoundRect(
                hips.x - half + 0.7f * k, neck.y, 2 * half - 1.4f * k, hips.y - neck.y + 2, 3.5f * k,
                LinearGradient({hips.x - half, 0}, Brighten(shirt, 1.2f), {hips.x + half, 0}, Brighten(shirt, 0.75f)));
            if (tool == "pack") {
                const Point back = S(-f.x * 5 * k, -f.y * 5 * k, 24 * k + bob);
                // The pack is visible from the side and from behind. Facing down or diagonally
                // down, f.y is 1 or about 0.54, the body would hide it, and it is left out.
                if (f.y < 0.3f)
                    g.FillRoundRect(back.x - 4 * k, back.y - 5 * k, 8 * k, 10 * k, 2 * k,
                                    Solid({0.55f, 0.38f, 0.2f, 1}));
            }
            g.FillRect(hips.x - half, hips.y - 2 * k, 2 * half, 2.5f * k, Solid({0.3f, 0.2f, 0.1f, 1}));
            // True for the three facings that look down the screen. The branch for f.y below -0.2
            // draws a seam on the back for the three that look up, and the pure side views get
            // neither.
            if (f.y > 0.2f) {
                // The front: a buckle and a row of buttons, shifted towards the side the figure faces.
                g.FillRect(hips.x + f.x * 2.5f * k - 1.5f * k, hips.y - 2.2f * k, 3 * k, 3 * k,
                           Solid({0.9f, 0.75f, 0.3f, 1}));
                for (int b = 0; b < 3; b++) {
                    g.FillEllipse(hips.x + f.x * 2.5f * k, neck.y + (3 + 3.5f * b) * k, 0.8f * k, 0.8f * k,
                                  Solid(Brighten(shirt, 0.5f)));
                }
            } else if (f.y < -0.2f) {
                g.StrokeLine({hips.x, neck.y + 2 * k}, {hips.x, hips.y - 2 * k}, 1.2f * k,
                             Solid(Brighten(shirt, 0.7f)));
            }
            for (const Limb& l : limbs) {
                if (l.depth >= 0) drawLimb(l);
            }
            const Point head = S(0, 0, 37 * k + bob);
            g.FillEllipse(head.x, head.y, 6.2f * k, 6.5f * k, Solid(WithAlpha(kInk, 0.7f)));
            g.FillEllipse(
                head.x, head.y, 5.5f * k, 5.8f * k,
                RadialGradient({head.x - 2 * k, head.y - 2 * k}, 7 * k, Brighten(skin, 1.1f), Brighten(skin, 0.8f)));
            // Hair sits on the back of the head: from behind it covers the face.
            g.FillEllipse(head.x - f.x * 2.2f * k, head.y - 2.5f * k - f.y * 1.2f * k, 5.6f * k,
                          (f.y < -0.5f ? 5.5f : 3.8f) * k, Solid(hair));
            if (f.y > -0.3f) {
                for (float s : {-1.0f, 1.0f}) {
                    const float ex = head.x + f.x * 3 * k + side.x * s * 2.2f * k * (1 - std::fabs(f.x) * 0.6f);
                    // In a pure side view side.x is almost 0, so both eyes would land on the same
                    // spot and one is skipped. On the diagonals f.x is about 0.84, below the limit
                    // of 0.9, and both are drawn.
                    if (std::fabs(f.x) > 0.9f && s * side.y * f.x < 0) continue;
                    g.FillEllipse(ex, head.y + 0.5f * k, 0.9f * k, 1.1f * k, Solid(kInk));
                }
            }
            // A small bump on the rim of the head for the side and diagonal facings. Straight up
            // and straight down have f.x near 0 and get none.
            if (std::fabs(f.x) > 0.3f && f.y > -0.6f) {
                g.FillEllipse(head.x + f.x * 5.6f * k, head.y + 1.2f * k, 1.3f * k, 1.1f * k,
                              Solid(Brighten(skin, 0.85f)));
            }
            if (hat.a > 0) {
                g.FillEllipse(head.x, head.y - 4 * k, 8 * k, 2.5f * k, Solid(Brighten(hat, 0.8f)));
                g.FillRoundRect(head.x - 4.5f * k, head.y - 10 * k, 9 * k, 6.5f * k, 2 * k, Solid(hat));
            }
            if (tool == "spear") {
                // After the sort the last limb is the nearest one, and the 0.01 added to arms
                // makes it an arm, so its end point b is the hand closest to the viewer. Sorting
                // differently or adding limbs would move the spear.
                const Point hand = limbs.back().b;
                g.StrokeLine({hand.x, hand.y + 6 * k}, {hand.x + 2 * k, hand.y - 26 * k}, 1.8f * k,
                             Solid({0.45f, 0.3f, 0.15f, 1}));
                g.FillPolygon({{hand.x + 0.5f * k, hand.y - 25 * k},
                               {hand.x + 3.5f * k, hand.y - 25 * k},
                               {hand.x + 2.2f * k, hand.y - 32 * k}},
                              Solid({0.7f, 0.7f, 0.75f, 1}));
            }
            c.Draw(g, int32_t(frame * w), int32_t(dir * h));
        }
    }
    return c;
}

// A tree: trunk and layered canopy; cel 1 (when there are two) is the stump left after cutting.
Canvas Tree(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    // This Noise is not const because Range takes the next random value on each call. The values
    // run on from cel to cel, so adding or removing a call changes what is drawn after it.
    Noise n(e.seed);
    const Color leaf = e.ColorAt(0, {0.22f, 0.5f, 0.2f, 1});
    const Color bark{0.42f, 0.28f, 0.16f, 1};
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        Canvas t{int32_t(w), int32_t(h)};
        const float cx = w / 2, base = h - 6;
        t.FillEllipse(cx + 4, base, w * 0.3f, w * 0.1f, Solid({0, 0, 0, 0.3f}));
        // Only cel 1 is the stump. In a strip with more cels the others are all full trees, each
        // with a canopy of its own because the random values continue.
        if (cel == 1) {
            t.FillRect(
                cx - w * 0.07f, base - 10, w * 0.14f, 10,
                LinearGradient({cx - w * 0.07f, 0}, Brighten(bark, 1.2f), {cx + w * 0.07f, 0}, Brighten(bark, 0.7f)));
            t.FillEllipse(cx, base - 10, w * 0.07f, w * 0.03f, Solid({0.85f, 0.7f, 0.45f, 1}));
        } else {
            t.FillPolygon(
                {{cx - w * 0.06f, base},
                 {cx + w * 0.06f, base},
                 {cx + w * 0.035f, base - h * 0.45f},
                 {cx - w * 0.035f, base - h * 0.45f}},
                LinearGradient({cx - w * 0.06f, 0}, Brighten(bark, 1.2f), {cx + w * 0.06f, 0}, Brighten(bark, 0.7f)));
            // Canopy: blobs from the back (dark) to the front (light), lit from the top left.
            for (int k = 0; k < 14; k++) {
                const float u = n.Range(-0.28f, 0.28f), v = n.Range(0.2f, 0.62f);
                const float r = w * n.Range(0.14f, 0.22f);
                // The last term lowers blobs that sit far from the middle, which rounds the crown:
                // at u = 0.28 it is 0.056 of the cel's height. The lowest centre possible is then
                // about 0.43 h above the base, just under the trunk's top at 0.45 h, so the blobs
                // hide that end.
                const Point p{cx + u * w, base - h * 0.35f - v * h * 0.7f + std::fabs(u) * h * 0.2f};
                // From 0 for the first blob to 1 for the last. Later blobs cover earlier ones, so
                // brightening with k puts the light leaves in front.
                const float depth = float(k) / 13.0f;
                t.FillEllipse(p.x, p.y, r, r * 0.9f,
                              RadialGradient({p.x - r * 0.4f, p.y - r * 0.5f}, r * 1.6f,
                                             Brighten(leaf, 1.0f + 0.35f * depth),
                                             Brighten(leaf, 0.55f + 0.3f * depth)));
            }
        }
        c.Draw(t, (cel % e.cols) * e.CelWidth(), (cel / e.cols) * e.CelHeight());
    }
    return c;
}

// A cluster of faceted rocks ("granite": pinkish grey with flecks).
Canvas Rock(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    Noise n(e.seed);
    const Color stone = e.ColorAt(0, {0.62f, 0.55f, 0.54f, 1});
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x0 = float((cel % e.cols) * e.CelWidth()), y0 = float((cel / e.cols) * e.CelHeight());
        c.FillEllipse(x0 + w / 2 + 3, y0 + h - 7, w * 0.42f, h * 0.12f, Solid({0, 0, 0, 0.3f}));
        // The first cel has four rocks and any later cel two, so later cels look like a smaller
        // heap.
        const int count = cel == 0 ? 4 : 2;
        for (int k = 0; k < count; k++) {
            const float cx = x0 + w * (0.3f + 0.4f * n.Next()), by = y0 + h - 8 - 4 * n.Next();
            const float rw = w * n.Range(0.18f, 0.3f), rh = h * n.Range(0.3f, 0.5f);
            const Point top{cx + n.Range(-4, 4), by - rh};
            const Point left{cx - rw, by - rh * 0.3f}, right{cx + rw, by - rh * 0.35f}, bottom{cx + n.Range(-3, 3), by};
            // Both facets use the same inner point, 0.45 of the way up the rock, so they join
            // along one crease. The left one is lightened and the right one darkened.
            c.FillPolygon({left, top, {cx, by - rh * 0.45f}, bottom}, Face(Brighten(stone, 1.15f), n, 0.3f, top.y, by));
            c.FillPolygon({top, right, bottom, {cx, by - rh * 0.45f}},
                          Face(Brighten(stone, 0.75f), n, 0.3f, top.y, by));
            c.StrokePolyline({left, top, right, bottom}, 1.0f, Solid(WithAlpha(kInk, 0.5f)), true);
        }
        // A second noise with its own seed, so the flecks are not tied to the numbers that placed
        // the rocks.
        const Noise fleck(e.seed + 9);
        c.Shade([&](float x, float y, const Color& k) {
            // Shade walks the whole picture, so the bounds limit the flecks to the current cel;
            // otherwise earlier cels would be flecked again on each pass. The alpha test leaves
            // out empty pixels and the shadow, which is only 0.3 opaque.
            if (k.a < 0.5f || x < x0 || x >= x0 + w || y < y0 || y >= y0 + h) return k;
            const float v = fleck.Hash(int32_t(x), int32_t(y));
            return v > 0.93f ? Brighten(k, 1.25f) : (v < 0.05f ? Brighten(k, 0.7f) : k);
        });
    }
    return c;
}

Canvas Bush(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    Noise n(e.seed);
    const Color leaf = e.ColorAt(0, {0.25f, 0.55f, 0.22f, 1});
    const float w = float(e.CelWidth()), h = float(e.CelHeight());
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float x0 = float((cel % e.cols) * e.CelWidth()), y0 = float((cel / e.cols) * e.CelHeight());
        c.FillEllipse(x0 + w / 2 + 2, y0 + h - 5, w * 0.4f, h * 0.12f, Solid({0, 0, 0, 0.3f}));
        for (int k = 0; k < 9; k++) {
            const float r = w * n.Range(0.15f, 0.22f);
            const Point p{x0 + w / 2 + n.Range(-0.25f, 0.25f) * w, y0 + h - 6 - r - n.Range(0, 0.3f) * h};
            c.FillEllipse(
                p.x, p.y, r, r * 0.85f,
                RadialGradient({p.x - r * 0.4f, p.y - r * 0.4f}, r * 1.5f, Brighten(leaf, 1.3f), Brighten(leaf, 0.6f)));
        }
        for (int k = 0; k < 6; k++) {
            c.FillEllipse(x0 + w * n.Range(0.25f, 0.75f), y0 + h * n.Range(0.35f, 0.75f), 1.8f, 1.8f,
                          Solid(e.ColorAt(1, {0.85f, 0.15f, 0.2f, 1})));
        }
    }
    return c;
}

// A bush's rustle, played once over it by a random image: leaves tossed up and out from its middle and
// falling back, with swish marks on either side swinging outwards, all fading over the cels.
Canvas Rustle(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    Noise n(e.seed);
    const Color leaf = e.ColorAt(0, {0.45f, 0.72f, 0.22f, 1});
    const Color swish = e.ColorAt(1, {1, 0.96f, 0.7f, 1});
    const int32_t frames = e.rows * e.cols;
    const float w = float(e.CelWidth()), h = float(e.CelHeight());
    struct Leaf {
        float angle, speed, size, shade;
    };
    std::vector<Leaf> leaves;
    // The leaves are chosen once, before the cels, so each cel shows the same ten further along
    // their way. The angles are negative because y grows downwards, which makes them all start
    // upwards.
    for (int k = 0; k < 10; k++)
        leaves.push_back(
            {n.Range(-kPi * 0.95f, -kPi * 0.05f), n.Range(0.6f, 1.0f), n.Range(2.6f, 4.0f), n.Range(0.9f, 1.5f)});
    for (int32_t cel = 0; cel < frames; cel++) {
        const float x0 = float((cel % e.cols) * e.CelWidth()), y0 = float((cel / e.cols) * e.CelHeight());
        // Starts above 0, so the first cel already shows movement. With 4 cels t is 0.25, 0.5,
        // 0.75 and 1, and the fade below goes from about 0.96 to 0.3.
        const float t = float(cel + 1) / float(frames);
        const float fade = 1 - t * t * 0.7f;
        const Point centre{x0 + w / 2, y0 + h * 0.6f};
        // Out fast, then slowing, and falling back towards the end.
        for (const Leaf& l : leaves) {
            // The square root makes the leaves cover half their way in the first quarter of the
            // time. The fall added to y grows with t squared, so it is small at first and takes
            // over later.
            const float reach = l.speed * std::sqrt(t) * w * 0.45f;
            const Point p{centre.x + std::cos(l.angle) * reach,
                          centre.y + std::sin(l.angle) * reach * 0.8f + t * t * h * 0.2f};
            c.FillEllipse(p.x, p.y, l.size, l.size * 0.6f, Solid(WithAlpha(Brighten(leaf, l.shade), fade)));
        }
        for (const float side : {-1.0f, 1.0f}) {
            const float reach = w * (0.22f + 0.22f * t);
            std::vector<Point> arc;
            for (int m = 0; m <= 6; m++) {
                // Seven points from -0.8 to 0.8 radians. The cosine is largest in the middle, so
                // the arc bulges away from the centre, and side mirrors it for the left mark.
                const float a = -0.8f + 1.6f * float(m) / 6.0f;
                arc.push_back(
                    {centre.x + side * reach * std::cos(a), centre.y - h * 0.1f + reach * 0.5f * std::sin(a)});
            }
            c.StrokePolyline(arc, 2.0f, Solid(WithAlpha(swish, 0.85f * fade)));
        }
    }
    return c;
}

// A workers' tool at work, one stroke over the columns: row 0 a mallet that swings up and strikes a
// plank (a burst of dust and chips as it lands), row 1 a saw drawn back and forth through a beam.
Canvas WorkStroke(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    Noise n(e.seed);
    const Color wood = e.ColorAt(0, {0.62f, 0.42f, 0.22f, 1});
    const Color metal = e.ColorAt(1, {0.72f, 0.74f, 0.78f, 1});
    const Color dust{0.86f, 0.78f, 0.62f, 1};
    const float w = float(e.CelWidth()), h = float(e.CelHeight());
    for (int32_t row = 0; row < e.rows; row++) {
        for (int32_t col = 0; col < e.cols; col++) {
            const float x0 = float(col * e.CelWidth()), y0 = float(row * e.CelHeight());
            // Runs from 0 in the first column to 1 in the last, both included. A single column
            // would divide by zero and uses 0 instead.
            const float t = e.cols > 1 ? float(col) / float(e.cols - 1) : 0.0f;
            // The work piece: a plank lying across the lower part of the cel.
            c.FillRect(x0 + w * 0.15f, y0 + h * 0.78f, w * 0.7f, h * 0.1f, Solid(Brighten(wood, 1.1f)));
            c.FillRect(x0 + w * 0.15f, y0 + h * 0.86f, w * 0.7f, h * 0.04f, Solid(Brighten(wood, 0.7f)));
            // Even rows get the mallet and odd rows the saw, so further rows repeat the two in
            // turn.
            if (row % 2 == 0) {
                // Up at the start, down on the plank in the middle of the stroke, up again.
                const float swing = std::fabs(std::cos(kPi * t));
                const float angle = -0.25f - 1.1f * swing;
                const Point grip{x0 + w * 0.78f, y0 + h * 0.7f};
                const float length = h * 0.55f;
                const Point head{grip.x + std::cos(kPi + angle) * length, grip.y + std::sin(kPi + angle) * length};
                c.StrokeLine(grip, head, 2.5f, Solid(Brighten(wood, 0.8f)));
                const Point dir{head.x - grip.x, head.y - grip.y};
                // The handle's length, kept at 1 or more so that dividing by it is harmless in a
                // tiny cel. Swapping the two parts of dir and negating one gives the direction
                // across the handle, along which the head is drawn.
                const float norm = std::max(1.0f, std::sqrt(dir.x * dir.x + dir.y * dir.y));
                const Point across{-dir.y / norm * h * 0.1f, dir.x / norm * h * 0.1f};
                c.StrokeLine({head.x - across.x, head.y - across.y}, {head.x + across.x, head.y + across.y}, 6.0f,
                             Solid(metal));
                // With five columns swing is 1, 0.71, 0, 0.71 and 1, so only the middle one draws
                // dust, with puff at its full value of 1. A strip with more columns also gets
                // weaker puffs on either side.
                if (swing < 0.45f) {
                    const float puff = 1.0f - swing / 0.45f;
                    for (int k = 0; k < 7; k++) {
                        const float a = n.Range(-kPi, 0);
                        const float r = n.Range(0.3f, 1.0f) * w * 0.22f * puff;
                        c.FillEllipse(head.x + std::cos(a) * r, y0 + h * 0.76f + std::sin(a) * r * 0.6f,
                                      1.5f + 2.5f * puff, 1.2f + 1.5f * puff, Solid(WithAlpha(dust, 0.8f * puff)));
                    }
                }
            } else {
                // The saw moves along the beam and back; sawdust falls below the cut.
                const float along = std::sin(2 * kPi * t);
                const float cx = x0 + w * (0.5f + 0.18f * along);
                const Point a{cx - w * 0.22f, y0 + h * 0.5f}, b{cx + w * 0.22f, y0 + h * 0.74f};
                c.FillPolygon({a, b, {b.x, b.y + 3}, {a.x, a.y + 3}}, Solid(metal));
                for (int k = 0; k < 6; k++) {
                    const float tooth = float(k) / 5.0f;
                    const Point p = Lerp(a, b, tooth);
                    c.FillPolygon({{p.x - 2, p.y + 3}, {p.x + 2, p.y + 3}, {p.x, p.y + 6}},
                                  Solid(Brighten(metal, 0.7f)));
                }
                c.StrokeLine(a, {a.x - w * 0.1f, a.y - h * 0.08f}, 4.0f, Solid(Brighten(wood, 0.8f)));
                // The dust is placed around the middle of the cel and not around cx, so the cut
                // stays put while the blade moves.
                for (int k = 0; k < 5; k++)
                    c.FillEllipse(x0 + w * 0.5f + n.Range(-4, 4), y0 + h * (0.9f + 0.02f * k), 1.5f, 1.0f,
                                  Solid(WithAlpha(dust, 0.9f)));
            }
        }
    }
    return c;
}

// A building's scaffold growing over the columns: poles rise first, then floors of planks, the last
// cel the whole frame with a flag on top. Drawn on a diamond base of "cells" cells like the buildings.
Canvas Scaffold(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Noise n(e.seed);
    const Color pole = e.ColorAt(0, {0.55f, 0.38f, 0.2f, 1});
    const Color plank = e.ColorAt(1, {0.78f, 0.62f, 0.38f, 1});
    // atof gives 0 for text that holds no number, and the lower limit turns that and anything
    // smaller than one cell into 1.
    const float cells = std::max(1.0f, float(std::atof(e.Attr("cells").c_str())));
    const int32_t frames = e.rows * e.cols;
    const float w = float(e.CelWidth()), h = float(e.CelHeight());
    for (int32_t cel = 0; cel < frames; cel++) {
        const float x0 = float((cel % e.cols) * e.CelWidth()), y0 = float((cel / e.cols) * e.CelHeight());
        // The share of the scaffold that stands in this cel: 0.25, 0.5, 0.75 and 1 for four cels.
        // A single cel shows the finished frame.
        const float grown = frames > 1 ? float(cel + 1) / float(frames) : 1.0f;
        Canvas f{int32_t(w), int32_t(h)};
        const Diamond d = DiamondAt(w / 2, h - 4, cells * 0.8f);
        // The last term is the height of the 0.8 diamond, 11.2 pixels per cell. Taking it off
        // makes the back pole, which starts highest on screen, end 4 pixels below the cel's top
        // when full grown. A cel 100 high with three cells gives 58.4.
        const float top = (h - 8 - 2 * cells * kCellH * 0.4f) * grown;
        for (const Point& p : {d.left, d.bottom, d.right, d.top})
            f.StrokeLine(p, Up(p, top), 2.5f, Face(pole, n, 0.3f, p.y - top, p.y));
        // Rounds down, so a strip of eight cels has no floor in its first cel and one in its
        // second, while four cels add one floor each.
        const int floors = int(grown * 4);
        for (int k = 1; k <= floors; k++) {
            // top already contains the growth, so the floors move up with the poles and spread to
            // their final spacing only in the last cel.
            const float lift = top * float(k) / 4.0f;
            f.StrokeLine(Up(d.left, lift), Up(d.bottom, lift), 3.0f, Solid(Brighten(plank, 0.9f)));
            f.StrokeLine(Up(d.bottom, lift), Up(d.right, lift), 3.0f, Solid(plank));
        }
        if (cel == frames - 1) {
            const Point mast = Up(d.top, top);
            f.StrokeLine(mast, Up(mast, 14), 1.5f, Solid(Brighten(pole, 0.8f)));
            f.FillPolygon({Up(mast, 14), Up(mast, 8), {mast.x + 10, mast.y - 11}}, Solid({0.85f, 0.2f, 0.15f, 1}));
        }
        c.Draw(f, int32_t(x0), int32_t(y0));
    }
    return c;
}

// Wave crests moving across the cel; each cel a frame of the loop.
Canvas Waves(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const int32_t frames = e.rows * e.cols;
    const float w = float(e.CelWidth()), h = float(e.CelHeight());
    for (int32_t cel = 0; cel < frames; cel++) {
        const float x0 = float((cel % e.cols) * e.CelWidth()), y0 = float((cel / e.cols) * e.CelHeight());
        // Divided by the number of frames and not by one less, so the last cel is one step short
        // of the first and the loop does not show the same picture twice.
        const float t = float(cel) / float(frames);
        for (int k = 0; k < 3; k++) {
            const float cy = y0 + h * (0.3f + 0.22f * k);
            // The three crests are about a third of the way apart, and fmod sends a crest that
            // reaches the end back to the start.
            const float shift = std::fmod(t + 0.33f * k, 1.0f);
            const float cx = x0 + w * (0.2f + 0.6f * shift);
            // Zero at both ends of the way and full in the middle, so a crest is invisible when it
            // jumps back from the right to the left.
            const float alpha = std::sin(kPi * shift);
            std::vector<Point> arc;
            for (int m = 0; m <= 8; m++) {
                const float u = m / 8.0f;
                // Subtracting the sine bends the arc upwards. It extends 0.18 w to each side of
                // cx, which stays between 0.2 w and 0.8 w, so the crest never leaves its cel
                // sideways.
                arc.push_back({cx - w * 0.18f + u * w * 0.36f, cy - std::sin(u * kPi) * h * 0.1f});
            }
            c.StrokePolyline(arc, 2.0f, Solid({0.92f, 0.97f, 1, 0.8f * alpha}));
        }
    }
    return c;
}

// A wooden chest: cel 0 closed, cel 1 open with gold, cel 2 (when the strip has it) open and empty.
Canvas Chest(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    Noise n(e.seed);
    const Color wood = e.ColorAt(0, {0.6f, 0.38f, 0.18f, 1});
    const Color band{0.45f, 0.45f, 0.5f, 1};
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        Canvas f{int32_t(w), int32_t(h)};
        // The chest's footprint is fixed at one and a half cells, 33 x 21 pixels, while its height
        // follows the cel.
        const Diamond d = DiamondAt(w / 2, h - 4, 1.5f);
        f.FillEllipse(w / 2 + 3, h - 6, w * 0.4f, h * 0.12f, Solid({0, 0, 0, 0.3f}));
        Walls(f, d, h * 0.3f, wood, n);
        Diamond top = d;
        // Goes through pointers because the corners must be changed in place; looping over the
        // points themselves would only lift copies.
        for (Point* p : {&top.left, &top.top, &top.right, &top.bottom}) *p = Up(*p, h * 0.3f);
        if (cel >= 1) {
            f.FillPolygon({top.left, top.top, top.right, top.bottom}, Solid({0.25f, 0.15f, 0.08f, 1}));
            // The empty chest shows its bare floor: only the full one glints with gold.
            for (int k = 0; k < 6 && cel == 1; k++)
                f.FillEllipse(w / 2 + n.Range(-8, 8), top.bottom.y - 6 - n.Range(0, 5), 3, 2,
                              Solid({1, 0.82f, 0.25f, 1}));
            // The open lid stands upright on the edge from left to top, at the back of the chest,
            // and is as tall as the box.
            f.FillPolygon({top.left, top.top, Up(top.top, h * 0.3f), Up(top.left, h * 0.3f)},
                          Face(Brighten(wood, 0.9f), n, 0.2f, 0, h));
        } else {
            f.FillPolygon({top.left, top.top, top.right, top.bottom},
                          Face(Brighten(wood, 1.2f), n, 0.2f, top.top.y, top.bottom.y));
            f.StrokeLine(Lerp(top.left, top.bottom, 0.5f), Lerp(top.top, top.right, 0.5f), 2.5f, Solid(band));
            FaceRect(f, d.bottom, d.right, 0.4f, 0.6f, h * 0.12f, h * 0.24f, Solid({1, 0.8f, 0.3f, 1}));
        }
        // Painted last and outside the branches, so the two metal bands on the left face appear on
        // the open and the closed chest alike.
        for (float u : {0.2f, 0.8f}) FaceRect(f, d.left, d.bottom, u - 0.04f, u + 0.04f, 0, h * 0.3f, Solid(band));
        c.Draw(f, (cel % e.cols) * e.CelWidth(), (cel / e.cols) * e.CelHeight());
    }
    return c;
}

// A cave door in a rock arch: cel 0 closed, cel 1 open (dark opening).
Canvas Door(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Noise n(e.seed);
    const Color rock{0.5f, 0.46f, 0.42f, 1};
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        Canvas f{int32_t(w), int32_t(h)};
        // The first function decides which pixels belong to the rock and the second gives their
        // colour.
        f.FillShape(
            0, 0, w, h,
            [&](float x, float y) {
                // u is 0 in the middle and reaches 1 at the sides, v is 0 at the ground line and
                // grows upwards. The test v > 0 cuts the arch flat at the ground, and the noise
                // shifts the limit slightly so that the outline is uneven.
                const float u = (x - w / 2) / (w * 0.48f), v = (h - 4 - y) / (h * 0.9f);
                return v > 0 && u * u + v * v * 0.9f < 1.0f + 0.15f * (n.Smooth(x * 0.15f, y * 0.15f) - 0.5f);
            },
            [&](float x, float y) { return Brighten(rock, 0.7f + 0.6f * n.Fractal(x * 0.08f, y * 0.08f, 3)); });
        const float dw = w * 0.36f, dh = h * 0.55f;
        // The dark opening is drawn in each cel, and a corner radius of half its width makes the
        // top round. In cel 0 the wooden leaf goes over it, 2 pixels in from the top and sides, so
        // a dark rim remains around it.
        f.FillRoundRect(w / 2 - dw / 2, h - 4 - dh, dw, dh + 2, dw / 2, Solid({0.08f, 0.06f, 0.05f, 1}));
        if (cel == 0) {
            f.FillRoundRect(w / 2 - dw / 2 + 2, h - 4 - dh + 2, dw - 4, dh, dw / 2 - 2, [&](float x, float) {
                // The absolute sine of x gives upright stripes about 3.5 pixels wide that look
                // like boards.
                return Brighten({0.5f, 0.32f, 0.16f, 1}, 0.85f + 0.25f * std::fabs(std::sin(x * 0.9f)));
            });
            f.FillEllipse(w / 2 + dw * 0.25f, h - 4 - dh * 0.45f, 2, 2, Solid({0.9f, 0.8f, 0.4f, 1}));
        }
        c.Draw(f, (cel % e.cols) * e.CelWidth(), (cel / e.cols) * e.CelHeight());
    }
    return c;
}

// A lantern post: cel 0 dark, cel 1 lit with a glow.
Canvas Lantern(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        Canvas f{int32_t(w), int32_t(h)};
        const float cx = w / 2;
        f.FillEllipse(cx + 3, h - 5, w * 0.2f, 3, Solid({0, 0, 0, 0.3f}));
        f.FillRect(cx - 2.5f, h * 0.3f, 5, h * 0.68f,
                   LinearGradient({cx - 3, 0}, {0.4f, 0.38f, 0.36f, 1}, {cx + 3, 0}, {0.15f, 0.14f, 0.13f, 1}));
        f.StrokeLine({cx, h * 0.3f}, {cx + w * 0.25f, h * 0.22f}, 2.5f, Solid({0.2f, 0.2f, 0.2f, 1}));
        const Point lamp{cx + w * 0.25f, h * 0.3f};
        // The glow is painted after the post, so it tints it, and before the lamp's case, so the
        // case and the pane stay crisp. It fades to alpha 0 exactly at the rim of its circle.
        if (cel == 1)
            f.FillEllipse(lamp.x, lamp.y, w * 0.42f, w * 0.42f,
                          RadialGradient(lamp, w * 0.42f, {1, 0.9f, 0.5f, 0.7f}, {1, 0.7f, 0.2f, 0}));
        f.FillRoundRect(lamp.x - 5, lamp.y - 7, 10, 14, 2, Solid({0.18f, 0.18f, 0.18f, 1}));
        f.FillRect(lamp.x - 3.5f, lamp.y - 5, 7, 10,
                   Solid(cel == 1 ? Color{1, 0.88f, 0.45f, 1} : Color{0.35f, 0.35f, 0.3f, 1}));
        c.Draw(f, (cel % e.cols) * e.CelWidth(), (cel / e.cols) * e.CelHeight());
    }
    return c;
}

// Tileable soft cloud alpha ("fog", "clouds", "ripple_alpha"): colour from the first colour, alpha from
// fractal noise that wraps at the picture's edges. "floor" keeps that much alpha everywhere (a fog of
// war must hide the land under it wherever its clouds are thin).
Canvas CloudNoise(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Noise n(e.seed);
    // Three recipe names share this function, and the entry's own recipe name picks the default
    // colour here and the default limits below.
    const Color color = e.ColorAt(0, e.recipe == "ripple_alpha" ? Color{1, 1, 1, 1} : Color{0.92f, 0.94f, 0.97f, 1});
    const int32_t period = int32_t(e.Number("period", 4));
    const float lo = e.Number("low", e.recipe == "clouds" ? 0.45f : 0.2f);
    const float hi = e.Number("high", e.recipe == "clouds" ? 0.75f : 0.8f);
    const float floor = std::max(0.0f, std::min(1.0f, e.Number("floor", 0)));
    const float w = float(e.width), h = float(e.height);
    c.Shade([&](float x, float y, const Color&) {
        // The picture spans exactly "period" noise cells each way, and the same number is passed
        // as the wrap length, so the right edge continues at the left and the bottom at the top.
        const float v = n.Fractal(x / w * float(period), y / h * float(period), 4, period);
        // Stretches the noise between lo and hi to 0 to 1. At 0.5 the fog limits of 0.2 and 0.8
        // give 0.5, but the cloud limits of 0.45 and 0.75 only 0.17, which leaves more open sky.
        // The two limits must differ.
        const float a = std::max(0.0f, std::min(1.0f, (v - lo) / (hi - lo)));
        // The floor takes its share first and the noise fills the rest, so the result never
        // exceeds the colour's own alpha. With floor 0.4 and a = 0.5 the factor is 0.7.
        return WithAlpha(color, (floor + (1 - floor) * a) * color.a);
    });
    return c;
}

// Radial alpha: opaque in the middle, fading to nothing at the edge (the fog eraser).
Canvas Unfog(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const float w = float(e.width), h = float(e.height);
    c.Shade([&](float x, float y, const Color&) {
        const float dx = (x - w / 2) / (w / 2), dy = (y - h / 2) / (h / 2);
        const float d = std::sqrt(dx * dx + dy * dy);
        // The factor 1.6 keeps a at its limit of 1 out to d = 0.375, then it falls to 0 at the
        // edge. In the corners d is about 1.41 and the clamp holds it at 0.
        const float a = std::max(0.0f, std::min(1.0f, (1 - d) * 1.6f));
        // The smoothstep curve, which starts and ends flat so that neither border of the fade
        // shows as a line. For a = 0.64 it gives about 0.70.
        return Color{1, 1, 1, a * a * (3 - 2 * a)};
    });
    return c;
}

// A long soft beam falling from the top left.
Canvas SunRay(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Color color = e.ColorAt(0, {1, 0.95f, 0.7f, 0.6f});
    const float w = float(e.width), h = float(e.height);
    const Noise n(e.seed);
    c.Shade([&](float x, float y, const Color&) {
        const float u = x / w, v = y / h;
        // The beam's middle moves from 0.3 of the width at the top to 0.7 at the bottom, while its
        // half width grows from 0.08 to 0.2. The result is 0 in the middle and 1 at the edge,
        // beyond which beam is 0.
        const float across = std::fabs(u - (0.3f + 0.4f * v)) / (0.08f + 0.12f * v);
        const float beam = std::max(0.0f, 1 - across);
        // Fades in from the top and back to nothing at v of about 0.91. The min holds the sine
        // there, since it would turn negative below that point.
        const float fade = std::sin(kPi * std::min(1.0f, v * 1.1f));
        // The second coordinate is fixed, so the brightness changes only across the picture and
        // makes upright streaks.
        const float streak = 0.75f + 0.25f * n.Smooth(u * 14, 0.5f);
        return WithAlpha(color, color.a * beam * beam * fade * streak);
    });
    return c;
}

Canvas Terrain(const AssetEntry& e, RecipeContext& ctx)
{
    // The only recipe here that uses the context: the map file named by the entry is looked up
    // under its data directory. The picture therefore depends on that file as well as on the
    // entry.
    const TerrainMap map = TerrainMap::Read(ctx.dataDir + "/" + e.Attr("map"));
    Canvas c(e.width, e.height);
    map.Paint(c, e.seed, TerrainMap::LookNamed(e.Attr("look")));
    return c;
}

}  // namespace

const std::map<std::string, ImageRecipe>& MapRecipes()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The functions above are local to this unit and are reached from outside through
    // this table, so a new recipe needs a line here, under a name not yet used, as a map keeps one
    // entry per key.
    static const std::map<std::string, ImageRecipe> recipes = {
        {"iso_building", IsoBuilding},
        {"field", Field},
        {"diamond", DiamondMark},
        {"shadow", ShadowBlob},
        {"unit", Unit},
        {"tree", Tree},
        {"rock", Rock},
        {"bush", Bush},
        {"rustle", Rustle},
        {"work", WorkStroke},
        {"scaffold", Scaffold},
        {"waves", Waves},
        {"chest", Chest},
        {"door", Door},
        {"lantern", Lantern},
        {"fog", CloudNoise},
        {"clouds", CloudNoise},
        {"ripple_alpha", CloudNoise},
        {"unfog", Unfog},
        {"sun_ray", SunRay},
        {"terrain", Terrain},
    };
    return recipes;
}

}  // namespace mkassets
