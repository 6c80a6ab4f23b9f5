// Interface pictures: panels, buttons, bars, icons, clouds, faces, cursors, logos, thumbnails, comics.

#include "tools/mkassets/Noise.h"
#include "tools/mkassets/Recipes.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace mkassets {

namespace {

constexpr float kPi = 3.14159265f;

const Color kInk{0.16f, 0.10f, 0.05f, 1};
const Color kCream{1.0f, 0.96f, 0.85f, 1};
const Color kGold{0.95f, 0.76f, 0.30f, 1};

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A framed, bevelled rounded box: the building block of panels and buttons. "shine" scales the gradients of
// the face and the frame and the light strip along the face's top (0: one even look from top to foot, for a
// panel that carries text on it and is stretched as a nine-cell box, whose middle third must not change
// along its height).
void Bevel(Canvas& c, float x, float y, float w, float h, float r, const Color& fill, const Color& frame, float border,
           float shine = 1.0f)
{
    c.FillRoundRect(x, y + 2, w, h, r, Solid(WithAlpha(kInk, 0.35f)));  // drop shadow
    c.FillRoundRect(x, y, w, h, r,
                    LinearGradient({0, y}, Brighten(frame, 1.0f + 0.25f * shine), {0, y + h},
                                   Brighten(frame, 1.0f - 0.3f * shine)));
    const float ix = x + border, iy = y + border, iw = w - 2 * border, ih = h - 2 * border;
    c.FillRoundRect(ix, iy, iw, ih, std::max(1.0f, r - border),
                    LinearGradient({0, iy}, Brighten(fill, 1.0f + 0.12f * shine), {0, iy + ih},
                                   Brighten(fill, 1.0f - 0.14f * shine)));
    // A thin highlight along the top of the face.
    if (shine > 0.0f)
        c.FillRoundRect(ix + 2, iy + 1, iw - 4, std::max(1.0f, ih * 0.12f), std::max(1.0f, r - border - 1),
                        Solid(WithAlpha(Color{1, 1, 1, 1}, 0.18f * shine)));
}

void Label(Canvas& c, RecipeContext& ctx, const std::string& text, float cx, float cy, float maxW, float px,
           const Color& color, int32_t outline = 1)
{
    if (text.empty()) return;
    ctx.bold->FitSize(text, int32_t(px), int32_t(maxW));
    ctx.bold->DrawCentered(c, cx, cy, text, color, outline, WithAlpha(kInk, 0.85f));
}

Canvas Panel(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    const Color fill = e.ColorAt(0, {0.91f, 0.84f, 0.66f, 1});
    const Color frame = e.ColorAt(1, {0.42f, 0.27f, 0.14f, 1});
    // "top" leaves that many rows of each cel clear above the panel, for a picture whose widget draws
    // nothing there (the map shows through, and the bit mask made from it lets clicks through).
    const float top = e.Number("top", 0);
    const float celHeight = e.CelHeight() - top;
    const float border = e.Number("border", std::max(2.0f, std::min(float(e.CelWidth()), celHeight) * 0.06f));
    const float radius = e.Number("radius", std::min(12.0f, std::min(float(e.CelWidth()), celHeight) * 0.25f));
    // The cels listed in "hollow" are only a ring along the cel's edge, clear inside: drawn over the panel's
    // content they outline it (hover and selection looks).
    const std::vector<std::string> hollow = Words(e.Attr("hollow"));
    // The cels listed in "clear" stay wholly transparent: the look of a state that draws nothing over its
    // content.
    const std::vector<std::string> clear = Words(e.Attr("clear"));
    // "cel_fills" gives each cel a fill of its own (#RRGGBB, one a cel, in cel order) instead of the
    // state tints of the first colour: for a picture whose cels carry dark and light texts alike.
    const std::vector<std::string> celFills = Words(e.Attr("cel_fills"));
    for (int32_t r = 0; r < e.rows; r++) {
        for (int32_t k = 0; k < e.cols; k++) {
            const int32_t cel = r * e.cols + k;
            const float x = float(k * e.CelWidth()), y = float(r * e.CelHeight()) + top;
            if (std::find(clear.begin(), clear.end(), std::to_string(cel)) != clear.end()) continue;
            const bool ownFill = size_t(cel) < celFills.size();
            const int32_t state = ownFill ? 0 : (e.cols * e.rows > 1) ? cel % 4 : 0;
            Color celFill = fill;
            if (ownFill && !ParseColor(celFills[size_t(cel)].c_str(), &celFill))
                e.Fail("not a colour: " + celFills[size_t(cel)]);
            if (std::find(hollow.begin(), hollow.end(), std::to_string(cel)) != hollow.end()) {
                const float x1 = x + e.CelWidth() - 1, y1 = y + celHeight - 3, ring = border + 2;
                c.FillShape(
                    x + 1, y + 1, x1, y1,
                    [&](float px, float py) {
                        return px < x + 1 + ring || px > x1 - ring || py < y + 1 + ring || py > y1 - ring;
                    },
                    Solid(Brighten(StateTint(frame, state), 1.3f)));
                continue;
            }
            Bevel(c, x + 1, y + 1, e.CelWidth() - 2, celHeight - 4, radius, StateTint(celFill, state),
                  StateTint(frame, state), border, e.Number("shine", 1.0f));
            // Paper grain.
            Noise n(e.seed + uint32_t(cel));
            c.FillShape(
                x + border, y + border, x + e.CelWidth() - border, y + celHeight - border,
                [&](float px, float py) {
                    return n.Smooth(px * 0.3f, py * 0.3f) > 0.72f && px > x + border + 1 &&
                           px < x + e.CelWidth() - border - 1 && py > y + border + 1 && py < y + celHeight - border - 3;
                },
                Solid(WithAlpha(Brighten(fill, 0.8f), 0.12f)));
            if (!e.Attr("icon").empty()) {
                // "icon_rows" keeps the icon to that many rows at the top of the cel (the rest holds text).
                const float iconRows = e.Number("icon_rows", celHeight);
                const float s = std::min(iconRows * 0.7f, e.CelWidth() * 0.6f);
                const float ix = e.Attr("icon_at") == "centre" ? x + (e.CelWidth() - s) / 2 : x + border + 3;
                DrawIcon(c, e.Attr("icon"), ix, y + (iconRows - 3 - s) / 2, s, e.seed);
            }
            if (!e.label.empty()) {
                Label(c, ctx, e.label, x + e.CelWidth() / 2.0f, y + std::min(18.0f, celHeight / 2.0f),
                      e.CelWidth() - 2 * border - 8, std::min(18.0f, celHeight * 0.5f), kCream);
            }
        }
    }
    return c;
}

Canvas Button(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    const Color fill = e.ColorAt(0, {0.55f, 0.33f, 0.16f, 1});
    const Color frame = e.ColorAt(1, kGold);
    const std::vector<std::string> icons = Words(e.Attr("icons"));
    for (int32_t r = 0; r < e.rows; r++) {
        for (int32_t k = 0; k < e.cols; k++) {
            const int32_t state = e.rows == 1 ? (k % 4) : (r % 4);
            const float w = float(e.CelWidth()), h = float(e.CelHeight());
            const float x = k * w, y = r * h + (state == 2 ? 1.0f : 0.0f);
            Bevel(c, x + 2, y + 1, w - 4, h - 5, std::min(10.0f, h * 0.3f), StateTint(fill, state),
                  StateTint(frame, state), std::max(2.0f, h * 0.07f));
            const Color text =
                state == 3 ? Color{0.75f, 0.72f, 0.68f, 1} : (state == 1 ? Color{1, 1, 0.8f, 1} : kCream);
            const std::string icon = icons.empty() ? "" : icons[size_t(k) % icons.size()];
            if (!icon.empty()) DrawIcon(c, icon, x + (w - h * 0.7f) / 2, y + h * 0.12f, h * 0.7f, e.seed);
            Label(c, ctx, e.label, x + w / 2, y + h / 2 - 2, w - 16, h * 0.45f, text);
        }
    }
    return c;
}

Canvas Checkbox(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Color fill = e.ColorAt(0, {0.95f, 0.9f, 0.75f, 1});
    const Color frame = e.ColorAt(1, {0.42f, 0.27f, 0.14f, 1});
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x = (cel % e.cols) * w, y = (cel / e.cols) * h;
        const float s = std::min(w, h) - 4;
        const float bx = x + (w - s) / 2, by = y + (h - s) / 2;
        Bevel(c, bx, by, s, s - 2, s * 0.18f, fill, frame, std::max(2.0f, s * 0.1f));
        // A checkbox draws its first cel when checked and the cel half-way down its rows when not: the
        // first half of the cels carry the tick.
        if (cel < std::max(1, e.rows / 2) * e.cols) {
            c.StrokePolyline(
                {{bx + s * 0.22f, by + s * 0.5f}, {bx + s * 0.42f, by + s * 0.72f}, {bx + s * 0.8f, by + s * 0.2f}},
                std::max(2.5f, s * 0.14f), Solid({0.15f, 0.5f, 0.15f, 1}));
        }
    }
    return c;
}

// Cel 0 the trough, cel 1 the fill (a single cel is the part the "part" attribute names). A part named
// on several cels makes every cel that part: part="trough" with cols="3" is a slider's track, whose
// first third is stretched as a box to the slider's width and so must be a whole trough, both ends drawn.
Canvas Bar(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    const Color fillColor = e.ColorAt(0, {0.35f, 0.75f, 0.25f, 1});
    const Color frame = e.ColorAt(1, {0.42f, 0.27f, 0.14f, 1});
    const int32_t cels = e.rows * e.cols;
    // part="fill" on several cels makes every cel a fill, each in its own colour of "colors".
    const bool fills = cels > 1 && e.Attr("part") == "fill";
    const bool troughs = cels > 1 && e.Attr("part") == "trough";
    for (int32_t cel = 0; cel < cels; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x = (cel % e.cols) * w, y = (cel / e.cols) * h;
        const std::string part = fills ? "fill"
                                 : troughs
                                     ? "trough"
                                     : (cels == 1 ? e.Attr("part", "trough") : (cel % 2 == 0 ? "trough" : "fill"));
        const Color celFill = fills ? e.ColorAt(size_t(cel), fillColor) : fillColor;
        // Rounding and frame follow the narrow side, so a standing bar (a vertical track) looks like a lying one.
        const float side = std::min(w, h);
        const float r = std::min(side * 0.45f, 14.0f);
        if (part == "trough") {
            Bevel(c, x + 1, y + 1, w - 2, h - 4, r, Color{0.18f, 0.13f, 0.09f, 1}, frame, std::max(2.0f, side * 0.12f));
            if (!e.label.empty()) Label(c, ctx, e.label, x + w / 2, y + h / 2, w - 20, h * 0.4f, kCream);
        } else {
            // "shine" (0..1, default 1) scales the fill's gradient and its glossy top: a bar that carries a
            // label keeps a little of both, so the label reads along the whole fill.
            const float shine = e.Number("shine", 1.0f);
            const float inset = std::max(2.0f, side * 0.12f) + 1;
            c.FillRoundRect(x + inset, y + inset, w - 2 * inset, h - 2 * inset - 3, r * 0.7f,
                            LinearGradient({0, y + inset}, Brighten(celFill, 1.0f + 0.35f * shine), {0, y + h - inset},
                                           Brighten(celFill, 1.0f - 0.3f * shine)));
            if (shine > 0.0f)
                c.FillRoundRect(x + inset + 3, y + inset + 1, w - 2 * inset - 6, (h - 2 * inset) * 0.3f, r * 0.5f,
                                Solid(WithAlpha({1, 1, 1, 1}, 0.3f * shine)));
        }
    }
    return c;
}

// Each cel one icon of the "icons" list; "name:state" draws it in a state tint. badge="1" puts a round
// badge behind each.
Canvas IconStrip(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    const std::vector<std::string> icons = Words(e.Attr("icons"));
    const bool badge = e.Attr("badge") == "1";
    const Color badgeColor = e.ColorAt(0, {0.45f, 0.3f, 0.15f, 1});
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x = (cel % e.cols) * w, y = (cel / e.cols) * h;
        std::string name = icons.empty() ? "star" : icons[size_t(cel) % icons.size()];
        int32_t state = 0;
        const size_t colon = name.find(':');
        if (colon != std::string::npos) {
            state = std::atoi(name.c_str() + colon + 1);
            name = name.substr(0, colon);
        }
        const float s = std::min(w, h);
        Canvas cel1{int32_t(w), int32_t(h)};
        if (badge) {
            cel1.FillEllipse(w / 2, h / 2 + 1, s / 2 - 1, s / 2 - 1, Solid(WithAlpha(kInk, 0.4f)));
            cel1.FillEllipse(w / 2, h / 2, s / 2 - 1, s / 2 - 1, Solid(Brighten(StateTint(kGold, state), 0.9f)));
            cel1.FillEllipse(w / 2, h / 2, s / 2 - 3.5f, s / 2 - 3.5f,
                             RadialGradient({w / 2, h / 3}, s / 2, Brighten(StateTint(badgeColor, state), 1.3f),
                                            StateTint(badgeColor, state)));
            DrawIcon(cel1, name, (w - s * 0.62f) / 2, (h - s * 0.62f) / 2, s * 0.62f, e.seed);
        } else {
            DrawIcon(cel1, name, (w - s * 0.92f) / 2, (h - s * 0.92f) / 2, s * 0.92f, e.seed);
        }
        if (state == 3) {
            cel1.Shade([](float, float, const Color& k) {
                const float g = (k.r + k.g + k.b) / 3;
                return Color{g, g, g, k.a * 0.7f};
            });
        }
        c.Draw(cel1, int32_t(x), int32_t(y));
        if (!e.label.empty()) Label(c, ctx, e.label, x + w / 2, y + h - 8, w - 4, 11, kCream);
    }
    return c;
}

// Digits 0..cels-1, one per cel, on a small round plate.
Canvas Digits(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x = (cel % e.cols) * w, y = (cel / e.cols) * h;
        c.FillEllipse(x + w / 2, y + h / 2, w / 2 - 1, h / 2 - 1, Solid(e.ColorAt(0, {0.42f, 0.27f, 0.14f, 1})));
        c.FillEllipse(x + w / 2, y + h / 2, w / 2 - 3, h / 2 - 3, Solid(e.ColorAt(1, {0.95f, 0.88f, 0.7f, 1})));
        ctx.bold->SetSize(int32_t(h * 0.6f));
        ctx.bold->DrawCentered(c, x + w / 2, y + h / 2, std::to_string(cel + int32_t(e.Number("first", 0))), kInk);
    }
    return c;
}

// A speech cloud with a tail ("tail": down, up, up_r, none), and a mark in a margin at its left end.
Canvas Cloud(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    const Color fill = e.ColorAt(0, {1, 0.99f, 0.94f, 1});
    const Color edge = e.ColorAt(1, {0.35f, 0.25f, 0.15f, 1});
    const std::string tail = e.Attr("tail", "down");
    const float w = float(e.width), h = float(e.height);
    const float tailH = tail == "none" ? 0 : h * 0.2f;
    const float top = tail == "up" || tail == "up_r" ? tailH : 2;
    const float bodyH = h - tailH - 4;
    std::vector<Point> tri;
    const float tx = tail == "up_r" ? w * 0.75f : w * 0.3f;
    if (tail == "down") tri = {{tx - 10, top + bodyH - 6}, {tx + 10, top + bodyH - 6}, {tx - 14, h - 2}};
    if (tail == "up" || tail == "up_r") tri = {{tx - 10, top + 6}, {tx + 10, top + 6}, {tx + 12, 2}};
    // Outline first (grown shapes), then the fill.
    for (int pass = 0; pass < 2; pass++) {
        const float g = pass == 0 ? 2.5f : 0;
        const Paint p =
            pass == 0 ? Solid(edge) : LinearGradient({0, top}, fill, {0, top + bodyH}, Brighten(fill, 0.9f));
        c.FillRoundRect(2 - g, top - g, w - 4 + 2 * g, bodyH + 2 * g, std::min(bodyH / 2, 18.0f) + g, p);
        if (!tri.empty()) {
            std::vector<Point> t = tri;
            if (pass == 0) {
                t[2].y += tail == "down" ? 2.5f : -2.5f;
                t[0].x -= 2.5f;
                t[1].x += 2.5f;
            }
            c.FillPolygon(t, p);
        }
    }
    // "margin": the body's left end, that many pixels wide, holds a mark ("mark", in a pill of the edge
    // colour) beside the text, which the game then centres on the rest of the body.
    const float margin = e.Number("margin", 0);
    if (margin > 12) {
        const float pillW = margin - 10;
        c.FillRoundRect(7, top + 5, pillW, bodyH - 10, pillW / 2, Solid(edge));
        ctx.bold->SetSize(int32_t(pillW * 0.9f));
        ctx.bold->DrawCentered(c, 7 + pillW / 2, top + bodyH / 2, e.Attr("mark", "!"), fill);
    }
    if (!e.label.empty()) {
        ctx.regular->FitSize(e.label, 16, int32_t(w - 24 - margin));
        ctx.regular->DrawCentered(c, margin + (w - margin) / 2, top + bodyH / 2, e.label, kInk);
    }
    return c;
}

struct FaceLook {
    Color skin, hair, shirt, hat;
    bool hatOn, beard;
};

void DrawFace(Canvas& c, float cx, float cy, float s, const FaceLook& f, int32_t mood)
{
    // Shoulders, neck, head, hair, eyes, mouth.
    c.FillEllipse(
        cx, cy + s * 0.95f, s * 0.75f, s * 0.45f,
        LinearGradient({0, cy + s * 0.5f}, Brighten(f.shirt, 1.2f), {0, cy + s * 1.4f}, Brighten(f.shirt, 0.7f)));
    c.FillRect(cx - s * 0.12f, cy + s * 0.25f, s * 0.24f, s * 0.3f, Solid(Brighten(f.skin, 0.85f)));
    c.FillEllipse(
        cx, cy, s * 0.36f, s * 0.42f,
        RadialGradient({cx - s * 0.1f, cy - s * 0.12f}, s * 0.5f, Brighten(f.skin, 1.15f), Brighten(f.skin, 0.8f)));
    c.FillEllipse(cx, cy - s * 0.28f, s * 0.38f, s * 0.2f, Solid(f.hair));
    if (f.beard) c.FillEllipse(cx, cy + s * 0.26f, s * 0.26f, s * 0.16f, Solid(f.hair));
    const float ey = cy - s * 0.04f;
    for (float side : {-1.0f, 1.0f}) {
        c.FillEllipse(cx + side * s * 0.14f, ey, s * 0.06f, s * 0.07f, Solid({1, 1, 1, 1}));
        c.FillEllipse(cx + side * s * 0.14f, ey + s * 0.01f, s * 0.035f, s * 0.045f, Solid({0.1f, 0.1f, 0.15f, 1}));
        // Weary: heavy lids over the upper half of each eye.
        if (mood == 2)
            c.FillRect(cx + side * s * 0.14f - s * 0.07f, ey - s * 0.08f, s * 0.14f, s * 0.08f,
                       Solid(Brighten(f.skin, 0.85f)));
    }
    const float my = cy + s * 0.18f;
    if (mood == 2) {
        c.StrokeLine({cx - s * 0.1f, my + s * 0.03f}, {cx + s * 0.1f, my + s * 0.03f}, s * 0.04f,
                     Solid({0.4f, 0.15f, 0.1f, 1}));
    } else {
        c.StrokePolyline({{cx - s * 0.12f, my - s * 0.01f}, {cx, my + s * 0.05f}, {cx + s * 0.12f, my - s * 0.01f}},
                         s * 0.04f, Solid({0.45f, 0.15f, 0.1f, 1}));
    }
    if (f.hatOn) {
        c.FillEllipse(cx, cy - s * 0.3f, s * 0.5f, s * 0.1f, Solid(Brighten(f.hat, 0.8f)));
        c.FillRoundRect(
            cx - s * 0.28f, cy - s * 0.62f, s * 0.56f, s * 0.34f, s * 0.08f,
            LinearGradient({cx - s * 0.3f, 0}, Brighten(f.hat, 1.2f), {cx + s * 0.3f, 0}, Brighten(f.hat, 0.75f)));
    }
}

FaceLook LookFor(const AssetEntry& e, uint32_t seed)
{
    Noise n(seed);
    const Color skins[] = {{0.96f, 0.8f, 0.66f, 1}, {0.85f, 0.65f, 0.48f, 1}, {0.68f, 0.48f, 0.34f, 1}};
    const Color hairs[] = {
        {0.3f, 0.2f, 0.1f, 1}, {0.75f, 0.55f, 0.25f, 1}, {0.15f, 0.12f, 0.1f, 1}, {0.6f, 0.6f, 0.58f, 1}};
    FaceLook f;
    f.skin = skins[n.NextBits() % 3];
    f.hair = hairs[n.NextBits() % 4];
    f.shirt = e.ColorAt(0, Color{n.Range(0.2f, 0.7f), n.Range(0.2f, 0.6f), n.Range(0.2f, 0.7f), 1});
    f.hat = e.ColorAt(1, Color{0.35f, 0.22f, 0.12f, 1});
    f.hatOn = n.Next() > 0.4f;
    f.beard = n.Next() > 0.6f;
    return f;
}

// Cels: 0 normal, 1 highlighted, 2 weary (for 3 cels); with more cels each is another person.
Canvas Portrait(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const int32_t cels = e.rows * e.cols;
    const bool people = e.recipe == "avatar";
    for (int32_t cel = 0; cel < cels; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x = (cel % e.cols) * w, y = (cel / e.cols) * h;
        const int32_t mood = people ? 0 : cel % 3;
        const FaceLook look = LookFor(e, people ? e.seed + uint32_t(cel) * 7 : e.seed);
        const float r = std::min(w, h) / 2 - 2;
        Canvas cel1{int32_t(w), int32_t(h)};
        const Color ring = mood == 1 ? Color{1, 0.9f, 0.4f, 1} : e.ColorAt(2, {0.42f, 0.27f, 0.14f, 1});
        cel1.FillEllipse(w / 2, h / 2, r, r, Solid(ring));
        // The weary look (the foreman at night, on the red disc): a night sky behind him, his face dimmed,
        // never tinted green, which would read as illness rather than weariness.
        const Color sky = mood == 2 ? Color{0.22f, 0.27f, 0.48f, 1} : Color{0.62f, 0.78f, 0.92f, 1};
        cel1.FillEllipse(w / 2, h / 2, r - 3, r - 3, RadialGradient({w / 2, h / 3}, r, Brighten(sky, 1.2f), sky));
        Canvas face{int32_t(w), int32_t(h)};
        DrawFace(face, w / 2, h / 2 - r * 0.1f, r * 0.95f, look, mood);
        if (mood == 2) {
            face.Shade([](float, float, const Color& k) { return Color{k.r * 0.85f, k.g * 0.85f, k.b * 0.9f, k.a}; });
        }
        // Keep the face inside the ring's opening.
        face.Shade([&](float px, float py, const Color& k) {
            const float d = std::sqrt((px - w / 2) * (px - w / 2) + (py - h / 2) * (py - h / 2));
            const float inside = std::max(0.0f, std::min(1.0f, (r - 3 - d) + 0.5f));
            return WithAlpha(k, k.a * inside);
        });
        cel1.Draw(face, 0, 0);
        if (mood == 1)
            cel1.FillEllipse(w / 2, h / 2, r, r,
                             RadialGradient({w / 2, h / 2}, r, WithAlpha({1, 1, 0.8f, 1}, 0),
                                            WithAlpha({1, 0.95f, 0.6f, 1}, 0.35f)));
        c.Draw(cel1, int32_t(x), int32_t(y));
    }
    return c;
}

// Arrow pointer (shape "arrow") or four-way move cross ("move"), each pointing at the picture's centre.
Canvas Cursor(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const float s = float(std::min(e.width, e.height));
    const Color fill = e.ColorAt(0, {1, 0.95f, 0.8f, 1});
    if (e.Attr("shape", "arrow") == "move") {
        const float m = s / 2;
        std::vector<Point> cross;
        const float a = s * 0.12f, t = s * 0.22f;
        for (int k = 0; k < 4; k++) {
            const float ang = kPi / 2 * k;
            auto rot = [&](float px, float py) {
                return Point{m + px * std::cos(ang) - py * std::sin(ang), m + px * std::sin(ang) + py * std::cos(ang)};
            };
            std::vector<Point> arm = {rot(-a / 2, 0), rot(-a / 2, -m + t + 1),   rot(-t / 1.3f, -m + t + 1),
                                      rot(0, -m + 1), rot(t / 1.3f, -m + t + 1), rot(a / 2, -m + t + 1),
                                      rot(a / 2, 0)};
            std::vector<Point> outline = arm;
            c.StrokePolyline(outline, 3.0f, Solid(kInk), true);
            cross.insert(cross.end(), arm.begin(), arm.end());
            c.FillPolygon(arm, Solid(fill));
        }
        c.FillEllipse(m, m, a * 0.8f, a * 0.8f, Solid(kGold));
        return c;
    }
    // The game draws a cursor's picture centred on the pointer (one pixel up and left of it), so the arrow's
    // tip sits at the picture's centre and the arrow takes the lower right quarter: the tip is where a click
    // acts. A tip at the picture's corner showed every place half a picture up and left of the one the click
    // took.
    const float tipX = float(e.width / 2 + 1);
    const float tipY = float(e.height / 2 + 1);
    const float a = std::min(float(e.width) - tipX, float(e.height) - tipY);
    const std::vector<Point> arrow = {{tipX, tipY},
                                      {tipX, tipY + a * 0.78f},
                                      {tipX + a * 0.24f, tipY + a * 0.6f},
                                      {tipX + a * 0.38f, tipY + a * 0.92f},
                                      {tipX + a * 0.52f, tipY + a * 0.86f},
                                      {tipX + a * 0.39f, tipY + a * 0.55f},
                                      {tipX + a * 0.66f, tipY + a * 0.55f}};
    c.StrokePolyline(arrow, 2.5f, Solid(kInk), true);
    c.FillPolygon(arrow, LinearGradient({tipX, tipY}, fill, {tipX + a * 0.6f, tipY + a}, Brighten(fill, 0.8f)));
    return c;
}

// A tileable dark stripe pattern for the bands around a smaller picture.
Canvas Letterbox(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Color base = e.ColorAt(0, {0.12f, 0.09f, 0.07f, 1});
    const Noise n(e.seed);
    const float w = float(e.width), h = float(e.height);
    c.Shade([&](float x, float y, const Color&) {
        const float stripe = 0.5f + 0.5f * std::sin((x / w + y / h) * 2 * kPi * 4);
        const float grain = n.Fractal(x / w * 8, y / h * 8, 3, 8);
        return Brighten(base, 0.85f + 0.15f * stripe + 0.2f * grain);
    });
    return c;
}

// The title: the label (default HARROWIND) in bold with a gold gradient and a dark outline over a
// windmill emblem.
Canvas Logo(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    const float w = float(e.width), h = float(e.height);
    const std::string text = e.label.empty() ? "HARROWIND" : e.label;
    const Color top = e.ColorAt(0, {1, 0.93f, 0.6f, 1});
    const Color bottom = e.ColorAt(1, {0.85f, 0.5f, 0.12f, 1});
    // Emblem: a ring with crossed sails behind the letters.
    const float r = h * 0.42f;
    c.FillEllipse(w / 2, h / 2, r, r, Solid(WithAlpha(kInk, 0.55f)));
    c.FillEllipse(w / 2, h / 2, r - 4, r - 4,
                  RadialGradient({w / 2, h / 2}, r, {0.35f, 0.55f, 0.75f, 0.9f}, {0.2f, 0.3f, 0.45f, 0.9f}));
    for (int k = 0; k < 4; k++) {
        const float a = kPi / 4 + kPi / 2 * k;
        const Point p0{w / 2, h / 2};
        const Point p1{w / 2 + std::cos(a) * r * 0.9f, h / 2 + std::sin(a) * r * 0.9f};
        const Point p2{w / 2 + std::cos(a + 0.28f) * r * 0.85f, h / 2 + std::sin(a + 0.28f) * r * 0.85f};
        c.FillPolygon({p0, p1, p2}, Solid({0.95f, 0.9f, 0.8f, 0.85f}));
    }
    const int32_t size = ctx.bold->FitSize(text, int32_t(h * 0.5f), int32_t(w * 0.94f));
    // Letters: outline layer, then a gradient fill through a mask.
    Canvas mask(e.width, e.height);
    ctx.bold->DrawCentered(mask, w / 2, h / 2, text, {1, 1, 1, 1});
    ctx.bold->DrawCentered(c, w / 2 + 2, h / 2 + 3, text, WithAlpha(kInk, 0.6f), std::max(2, size / 12),
                           WithAlpha(kInk, 0.9f));
    const float textTop = h / 2 - size * 0.4f, textBottom = h / 2 + size * 0.4f;
    mask.Shade([&](float, float y, const Color& k) {
        const Color g = Mix(top, bottom, std::max(0.0f, std::min(1.0f, (y - textTop) / (textBottom - textTop))));
        return WithAlpha(g, k.a);
    });
    c.Draw(mask, 0, 0);
    if (!e.Attr("subtitle").empty()) {
        ctx.regular->FitSize(e.Attr("subtitle"), int32_t(h * 0.14f), int32_t(w * 0.8f));
        ctx.regular->DrawCentered(c, w / 2, h * 0.88f, e.Attr("subtitle"), kCream, 1, kInk);
    }
    return c;
}

// A landscape: sky, sun, hills with noise, a river, a few houses; used for menu and loading backdrops,
// level thumbnails and comics.
void Landscape(Canvas& c, float x0, float y0, float w, float h, uint32_t seed, const std::string& scene)
{
    const Noise n(seed);
    const bool night = scene == "night" || scene == "cave";
    const bool cave = scene == "cave";
    const Color skyTop =
        cave ? Color{0.1f, 0.08f, 0.07f, 1} : (night ? Color{0.05f, 0.07f, 0.18f, 1} : Color{0.35f, 0.6f, 0.9f, 1});
    const Color skyBottom =
        cave ? Color{0.3f, 0.22f, 0.15f, 1} : (night ? Color{0.2f, 0.22f, 0.35f, 1} : Color{0.95f, 0.85f, 0.65f, 1});
    c.FillRect(x0, y0, w, h, LinearGradient({0, y0}, skyTop, {0, y0 + h * 0.6f}, skyBottom));
    if (scene == "cave") {
        c.FillShape(
            x0, y0, x0 + w, y0 + h,
            [&](float x, float y) {
                const float u = (x - x0) / w, v = (y - y0) / h;
                const float edge = 0.18f + 0.1f * n.Smooth(u * 6, 1) + 0.25f * std::pow(std::fabs(u - 0.5f) * 2, 3.0f);
                return v < edge || v > 1 - edge * 0.6f || u < edge * 0.5f || u > 1 - edge * 0.5f;
            },
            [&](float x, float y) {
                return Brighten(Color{0.3f, 0.26f, 0.22f, 1}, 0.6f + 0.5f * n.Fractal(x * 0.03f, y * 0.03f, 3));
            });
        c.FillEllipse(
            x0 + w * 0.5f, y0 + h * 0.55f, w * 0.06f, h * 0.12f,
            RadialGradient({x0 + w * 0.5f, y0 + h * 0.5f}, w * 0.08f, {1, 0.9f, 0.5f, 1}, {1, 0.6f, 0.2f, 0}));
        return;
    }
    // Sun or moon.
    c.FillEllipse(x0 + w * 0.78f, y0 + h * 0.2f, h * 0.12f, h * 0.12f,
                  RadialGradient({x0 + w * 0.78f, y0 + h * 0.2f}, h * 0.12f,
                                 night ? Color{0.95f, 0.95f, 0.85f, 1} : Color{1, 0.97f, 0.75f, 1},
                                 night ? Color{0.8f, 0.8f, 0.75f, 1} : Color{1, 0.85f, 0.4f, 1}));
    // Three ranges of hills, far to near.
    const Color hills[] = {{0.45f, 0.6f, 0.55f, 1}, {0.38f, 0.58f, 0.3f, 1}, {0.3f, 0.5f, 0.2f, 1}};
    for (int k = 0; k < 3; k++) {
        const float base = y0 + h * (0.45f + 0.13f * k);
        const float amp = h * (0.12f - 0.02f * k);
        c.FillShape(
            x0, base - amp, x0 + w, y0 + h,
            [&](float x, float y) { return y > base - amp * n.Fractal((x - x0) / w * 3 + k * 10, float(k), 3); },
            [&](float x, float y) {
                const Color col = night ? Brighten(hills[k], 0.35f) : hills[k];
                return Brighten(col, 0.85f + 0.3f * n.Fractal(x * 0.02f, y * 0.02f + k, 2));
            });
    }
    if (scene == "hills") return;
    // A river winding to the front.
    c.FillShape(
        x0, y0 + h * 0.62f, x0 + w, y0 + h,
        [&](float x, float y) {
            const float v = (y - y0 - h * 0.62f) / (h * 0.38f);
            const float centre = x0 + w * (0.35f + 0.15f * std::sin(v * 4 + 1));
            return std::fabs(x - centre) < w * (0.01f + 0.06f * v);
        },
        Solid(night ? Color{0.15f, 0.2f, 0.35f, 1} : Color{0.3f, 0.55f, 0.8f, 1}));
    // Houses with lit or dark windows, in the right third: the menus' buttons stand in the middle of the
    // screen over the backdrop, and a house half behind one looked like a fault.
    for (int k = 0; k < 5; k++) {
        const float hx = x0 + w * (0.67f + 0.06f * k) + w * 0.02f * n.Hash(k, 3);
        const float hy = y0 + h * (0.66f + 0.03f * float(k % 2));
        const float s = h * 0.06f;
        c.FillRect(hx, hy, s * 1.3f, s, Solid(night ? Color{0.3f, 0.25f, 0.2f, 1} : Color{0.9f, 0.82f, 0.65f, 1}));
        c.FillPolygon({{hx - s * 0.15f, hy}, {hx + s * 0.65f, hy - s * 0.7f}, {hx + s * 1.45f, hy}},
                      Solid({0.65f, 0.25f, 0.15f, 1}));
        c.FillRect(hx + s * 0.5f, hy + s * 0.35f, s * 0.3f, s * 0.3f,
                   Solid(night ? Color{1, 0.85f, 0.4f, 1} : Color{0.3f, 0.35f, 0.45f, 1}));
    }
}

Canvas Backdrop(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    Landscape(c, 0, 0, float(e.width), float(e.height), e.seed, e.Attr("scene", "valley"));
    if (!e.label.empty()) {
        Label(c, ctx, e.label, e.width / 2.0f, e.height * 0.12f, e.width * 0.8f, e.height * 0.08f, kCream, 2);
    }
    return c;
}

// A level thumbnail: a framed landscape with a band for the level's name; one cel per state when the grid has more.
Canvas Thumbnail(const AssetEntry& e, RecipeContext& ctx)
{
    Canvas c(e.width, e.height);
    for (int32_t cel = 0; cel < e.rows * e.cols; cel++) {
        const float w = float(e.CelWidth()), h = float(e.CelHeight());
        const float x = (cel % e.cols) * w, y = (cel / e.cols) * h;
        const Color frame = cel == 1 ? kGold : e.ColorAt(0, {0.42f, 0.27f, 0.14f, 1});
        c.FillRoundRect(x + 1, y + 1, w - 2, h - 2, 8,
                        LinearGradient({0, y}, Brighten(frame, 1.2f), {0, y + h}, Brighten(frame, 0.7f)));
        Landscape(c, x + 6, y + 6, w - 12, h - 12, e.seed, e.Attr("scene", "valley"));
        // A band along the bottom holds the name: drawn here from a label, or left for the dialog to write
        // in the player's language (band="1").
        if (!e.label.empty() || e.Attr("band", "0") == "1") {
            c.FillRect(x + 6, y + h - 6 - h * 0.2f, w - 12, h * 0.2f, Solid(WithAlpha(kInk, 0.55f)));
            if (!e.label.empty()) Label(c, ctx, e.label, x + w / 2, y + h - 6 - h * 0.1f, w - 20, h * 0.13f, kCream);
        }
    }
    return c;
}

// Comics layers: "sky", "hills" (transparent above the hills), "figure" (a person on transparent),
// "village", "lantern" (a lantern post on transparent), "cave".
Canvas Comics(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const std::string scene = e.Attr("scene", "village");
    const float w = float(e.width), h = float(e.height);
    if (scene == "sky") {
        c.FillRect(0, 0, w, h, LinearGradient({0, 0}, {0.3f, 0.55f, 0.88f, 1}, {0, h}, {0.98f, 0.85f, 0.6f, 1}));
        const Noise n(e.seed);
        c.Shade([&](float x, float y, const Color& k) {
            const float cl = std::max(0.0f, n.Fractal(x / w * 4, y / h * 3, 4) - 0.5f) * 2.2f;
            return Mix(k, {1, 1, 1, 1}, std::min(1.0f, cl));
        });
    } else if (scene == "hills") {
        Canvas full(e.width, e.height);
        Landscape(full, 0, 0, w, h, e.seed, "hills");
        // Keep only the hills: cut the sky away.
        full.Shade([&](float, float y, const Color& k) { return y < h * 0.3f ? WithAlpha(k, 0) : k; });
        const Noise n(e.seed);
        c.Draw(full, 0, 0);
        c.Shade([&](float x, float y, const Color& k) {
            const float ridge = h * (0.45f - 0.12f * n.Fractal(x / w * 3, 0, 3));
            return y < ridge ? WithAlpha(k, 0) : k;
        });
    } else if (scene == "figure") {
        FaceLook look{{0.96f, 0.8f, 0.66f, 1},
                      {0.3f, 0.2f, 0.1f, 1},
                      e.ColorAt(0, {0.2f, 0.45f, 0.7f, 1}),
                      {0.35f, 0.22f, 0.12f, 1},
                      true,
                      true};
        DrawFace(c, w / 2, h * 0.4f, std::min(w, h) * 0.38f, look, 0);
    } else if (scene == "frame") {
        // Only the frame below, drawn over a page's other pictures: a layer that slides or zooms cannot
        // cover the frame's edge or open a gap beside it.
    } else if (scene == "lantern") {
        // A lit lantern post with its glow, on transparent: it stands in front of another layer.
        const Point light{w * 0.5f, h * 0.2f};
        c.FillEllipse(light.x, light.y, w * 0.48f, w * 0.48f,
                      RadialGradient(light, w * 0.48f, {1, 0.9f, 0.5f, 0.7f}, {1, 0.7f, 0.2f, 0}));
        const Paint iron = Solid({0.2f, 0.15f, 0.1f, 1});
        c.FillRect(w * 0.45f, h * 0.2f, w * 0.1f, h * 0.8f, iron);
        c.FillRoundRect(w * 0.36f, h * 0.94f, w * 0.28f, h * 0.06f, 2, iron);
        // The glass box in its iron frame, under a pointed roof.
        const float left = w * 0.36f, top = h * 0.12f, right = w * 0.64f, bottom = h * 0.27f;
        c.FillRoundRect(left, top, right - left, bottom - top, 3, Solid({1, 0.85f, 0.4f, 1}));
        c.StrokePolyline({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, 3, iron, true);
        c.StrokeLine({w * 0.5f, top}, {w * 0.5f, bottom}, 2, iron);
        c.FillPolygon({{left - w * 0.04f, top + 1}, {w * 0.5f, h * 0.06f}, {right + w * 0.04f, top + 1}}, iron);
        c.FillEllipse(w * 0.5f, h * 0.055f, w * 0.03f, w * 0.03f, iron);
    } else {
        Landscape(c, 0, 0, w, h, e.seed, scene);
    }
    // A comic frame around the full pictures.
    const bool framed = scene != "hills" && scene != "figure" && scene != "lantern";
    c.Shade([&](float x, float y, const Color& k) {
        const bool edge = x < 4 || y < 4 || x > w - 4 || y > h - 4;
        return edge && framed ? kInk : k;
    });
    return c;
}

// A round knob (slider thumb) or a soft highlight strip (list selection). "shine" (0..1, default 1) scales
// the knob's light spot: a badge that carries a number keeps it dim.
Canvas Knob(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const float w = float(e.width), h = float(e.height);
    const Color fill = e.ColorAt(0, kGold);
    const float shine = e.Number("shine", 1.0f);
    c.FillEllipse(w / 2, h / 2 + 1, w / 2 - 1, h / 2 - 1, Solid(WithAlpha(kInk, 0.5f)));
    c.FillEllipse(w / 2, h / 2, w / 2 - 1.5f, h / 2 - 1.5f,
                  RadialGradient({w * 0.4f, h * 0.35f}, w * 0.6f, Brighten(fill, 1.0f + 0.4f * shine),
                                 Brighten(fill, 1.0f - 0.35f * shine)));
    return c;
}

Canvas Highlight(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const Color fill = e.ColorAt(0, {1, 0.85f, 0.4f, 0.45f});
    const float w = float(e.width), h = float(e.height);
    c.FillRoundRect(1, 1, w - 2, h - 2, std::min(h / 2, 8.0f),
                    LinearGradient({0, 0}, Brighten(fill, 1.2f), {0, h}, WithAlpha(fill, fill.a * 0.6f)));
    return c;
}

// Tutorial pointers: a fat arrow pointing down, or a hand with a pointing finger.
Canvas Pointer(const AssetEntry& e, RecipeContext&)
{
    Canvas c(e.width, e.height);
    const float w = float(e.width), h = float(e.height);
    const Color fill = e.ColorAt(0, {1, 0.8f, 0.2f, 1});
    if (e.Attr("shape", "arrow") == "hand") {
        const Color skin{0.98f, 0.82f, 0.68f, 1};
        c.StrokeLine({w * 0.45f, h * 0.08f}, {w * 0.45f, h * 0.55f}, w * 0.2f + 3, Solid(kInk));
        c.FillRoundRect(w * 0.22f, h * 0.45f, w * 0.6f, h * 0.45f, w * 0.15f, Solid(kInk));
        c.StrokeLine({w * 0.45f, h * 0.08f}, {w * 0.45f, h * 0.55f}, w * 0.2f, Solid(skin));
        c.FillRoundRect(w * 0.24f, h * 0.47f, w * 0.56f, h * 0.41f, w * 0.13f,
                        LinearGradient({0, h * 0.4f}, skin, {0, h}, Brighten(skin, 0.8f)));
        for (int k = 0; k < 3; k++)
            c.StrokeLine({w * (0.5f + 0.1f * k), h * 0.5f}, {w * (0.5f + 0.1f * k), h * 0.62f}, 1.2f,
                         Solid(WithAlpha(kInk, 0.5f)));
        return c;
    }
    const std::vector<Point> arrow = {{w * 0.3f, 2},  {w * 0.7f, 2}, {w * 0.7f, h * 0.5f}, {w - 3, h * 0.5f},
                                      {w / 2, h - 3}, {3, h * 0.5f}, {w * 0.3f, h * 0.5f}};
    c.StrokePolyline(arrow, 3, Solid(kInk), true);
    c.FillPolygon(arrow, LinearGradient({0, 0}, Brighten(fill, 1.3f), {w, h}, Brighten(fill, 0.75f)));
    return c;
}

}  // namespace

Color StateTint(const Color& c, int32_t state)
{
    switch (state) {
    case 1: return Brighten(c, 1.18f);
    case 2: return Brighten(c, 0.78f);
    case 3: {
        const float g = (c.r + c.g + c.b) / 3;
        return Color{g * 0.9f + 0.05f, g * 0.9f + 0.05f, g * 0.9f + 0.05f, c.a};
    }
    case 4: return Mix(c, Color{0.8f, 0.12f, 0.1f, c.a}, 0.6f);
    default: return c;
    }
}

bool DrawIcon(Canvas& c, const std::string& name, float x, float y, float s, uint32_t seed)
{
    const Color ink = kInk;
    auto P = [&](float u, float v) { return Point{x + u * s, y + v * s}; };
    auto outlinePoly = [&](const std::vector<Point>& pts, const Color& fill) {
        c.StrokePolyline(pts, std::max(1.5f, s * 0.06f), Solid(ink), true);
        c.FillPolygon(pts, LinearGradient(pts[0], Brighten(fill, 1.25f), P(1, 1), Brighten(fill, 0.75f)));
    };
    auto outlineCircle = [&](float u, float v, float r, const Color& fill) {
        c.FillEllipse(x + u * s, y + v * s, r * s + std::max(1.0f, s * 0.04f), r * s + std::max(1.0f, s * 0.04f),
                      Solid(ink));
        c.FillEllipse(
            x + u * s, y + v * s, r * s, r * s,
            RadialGradient(P(u - r * 0.3f, v - r * 0.3f), r * s * 1.2f, Brighten(fill, 1.35f), Brighten(fill, 0.8f)));
    };
    if (name == "food" || name == "bread") {
        c.FillEllipse(x + s * 0.5f, y + s * 0.6f, s * 0.42f, s * 0.26f, Solid(ink));
        c.FillEllipse(x + s * 0.5f, y + s * 0.58f, s * 0.39f, s * 0.23f,
                      RadialGradient(P(0.4f, 0.45f), s * 0.45f, {0.98f, 0.78f, 0.4f, 1}, {0.7f, 0.42f, 0.15f, 1}));
        for (int k = 0; k < 3; k++)
            c.StrokeLine(P(0.3f + 0.15f * k, 0.5f), P(0.38f + 0.15f * k, 0.62f), s * 0.04f,
                         Solid({0.55f, 0.3f, 0.1f, 1}));
    } else if (name == "boards" || name == "wood") {
        const Color wood{0.72f, 0.5f, 0.28f, 1};
        if (name == "wood") {
            for (int k = 0; k < 3; k++) {
                const float v = 0.35f + 0.2f * k;
                c.StrokeLine(P(0.15f, v), P(0.85f, v - 0.1f), s * 0.2f, Solid(ink));
                c.StrokeLine(P(0.15f, v), P(0.85f, v - 0.1f), s * 0.16f, Solid(Brighten(wood, 0.85f)));
                outlineCircle(0.15f, v, 0.08f, {0.9f, 0.75f, 0.5f, 1});
            }
        } else {
            for (int k = 0; k < 3; k++)
                outlinePoly({P(0.1f, 0.25f + 0.2f * k), P(0.9f, 0.15f + 0.2f * k), P(0.9f, 0.3f + 0.2f * k),
                             P(0.1f, 0.4f + 0.2f * k)},
                            Brighten(wood, 1 - 0.1f * k));
        }
    } else if (name == "bricks") {
        const Color brick{0.75f, 0.32f, 0.2f, 1};
        for (int row = 0; row < 3; row++) {
            for (int k = 0; k < 2; k++) {
                const float u = 0.1f + 0.4f * k + (row % 2) * 0.1f;
                outlinePoly({P(u, 0.2f + 0.22f * row), P(u + 0.36f, 0.2f + 0.22f * row),
                             P(u + 0.36f, 0.38f + 0.22f * row), P(u, 0.38f + 0.22f * row)},
                            brick);
            }
        }
    } else if (name == "coins" || name == "coin" || name == "gold") {
        const Color metal = name == "coins" ? Color{0.8f, 0.8f, 0.85f, 1} : kGold;
        if (name == "coins") outlineCircle(0.38f, 0.58f, 0.26f, metal);
        outlineCircle(name == "coins" ? 0.6f : 0.5f, name == "coins" ? 0.42f : 0.5f, name == "coins" ? 0.26f : 0.4f,
                      metal);
        const float u = name == "coins" ? 0.6f : 0.5f, v = name == "coins" ? 0.42f : 0.5f,
                    r = name == "coins" ? 0.26f : 0.4f;
        c.StrokeLine(P(u, v - r * 0.5f), P(u, v + r * 0.5f), s * 0.07f, Solid(Brighten(metal, 0.6f)));
    } else if (name == "stones" || name == "ore") {
        const Color stone = name == "ore" ? Color{0.5f, 0.42f, 0.4f, 1} : Color{0.6f, 0.6f, 0.62f, 1};
        outlinePoly({P(0.1f, 0.75f), P(0.2f, 0.45f), P(0.45f, 0.35f), P(0.6f, 0.55f), P(0.55f, 0.8f)}, stone);
        outlinePoly({P(0.45f, 0.8f), P(0.55f, 0.35f), P(0.75f, 0.25f), P(0.92f, 0.5f), P(0.85f, 0.82f)},
                    Brighten(stone, 1.1f));
        if (name == "ore") {
            for (int k = 0; k < 4; k++)
                c.FillEllipse(x + s * (0.3f + 0.15f * k), y + s * (0.55f - 0.05f * (k % 2)), s * 0.04f, s * 0.04f,
                              Solid(kGold));
        }
    } else if (name == "fish") {
        outlinePoly({P(0.08f, 0.5f), P(0.35f, 0.3f), P(0.7f, 0.35f), P(0.82f, 0.5f), P(0.95f, 0.3f), P(0.95f, 0.7f),
                     P(0.82f, 0.5f), P(0.7f, 0.65f), P(0.35f, 0.7f)},
                    {0.45f, 0.6f, 0.75f, 1});
        c.FillEllipse(x + s * 0.25f, y + s * 0.46f, s * 0.04f, s * 0.04f, Solid(ink));
    } else if (name == "sack" || name == "sack_fish") {
        outlinePoly({P(0.3f, 0.25f), P(0.7f, 0.25f), P(0.62f, 0.35f), P(0.88f, 0.65f), P(0.78f, 0.9f), P(0.22f, 0.9f),
                     P(0.12f, 0.65f), P(0.38f, 0.35f)},
                    {0.8f, 0.68f, 0.45f, 1});
        c.StrokeLine(P(0.35f, 0.33f), P(0.65f, 0.33f), s * 0.06f, Solid({0.5f, 0.3f, 0.15f, 1}));
        if (name == "sack_fish") DrawIcon(c, "fish", x + s * 0.3f, y + s * 0.45f, s * 0.45f, seed);
    } else if (name == "gem_red" || name == "gem_green" || name == "gem_blue" || name == "gem") {
        const Color gem = name == "gem_green"
                              ? Color{0.2f, 0.8f, 0.35f, 1}
                              : (name == "gem_blue" ? Color{0.25f, 0.45f, 0.95f, 1} : Color{0.9f, 0.15f, 0.2f, 1});
        outlinePoly({P(0.25f, 0.2f), P(0.75f, 0.2f), P(0.92f, 0.4f), P(0.5f, 0.9f), P(0.08f, 0.4f)}, gem);
        c.FillPolygon({P(0.25f, 0.2f), P(0.5f, 0.4f), P(0.08f, 0.4f)}, Solid(WithAlpha({1, 1, 1, 1}, 0.45f)));
    } else if (name == "star") {
        std::vector<Point> star;
        for (int k = 0; k < 10; k++) {
            const float a = -kPi / 2 + kPi / 5 * k;
            const float r = k % 2 ? 0.2f : 0.45f;
            star.push_back(P(0.5f + r * std::cos(a), 0.53f + r * std::sin(a)));
        }
        outlinePoly(star, kGold);
    } else if (name == "check") {
        c.StrokePolyline({P(0.15f, 0.5f), P(0.4f, 0.78f), P(0.88f, 0.2f)}, s * 0.2f, Solid(ink));
        c.StrokePolyline({P(0.15f, 0.5f), P(0.4f, 0.78f), P(0.88f, 0.2f)}, s * 0.13f, Solid({0.3f, 0.8f, 0.25f, 1}));
    } else if (name == "lock") {
        // A padlock: the shackle's arch above a body with a keyhole.
        c.StrokePolyline({P(0.3f, 0.48f), P(0.3f, 0.3f), P(0.38f, 0.15f), P(0.5f, 0.1f), P(0.62f, 0.15f), P(0.7f, 0.3f),
                          P(0.7f, 0.48f)},
                         s * 0.16f, Solid(ink));
        c.StrokePolyline({P(0.3f, 0.48f), P(0.3f, 0.3f), P(0.38f, 0.15f), P(0.5f, 0.1f), P(0.62f, 0.15f), P(0.7f, 0.3f),
                          P(0.7f, 0.48f)},
                         s * 0.09f, Solid({0.72f, 0.74f, 0.78f, 1}));
        outlinePoly({P(0.16f, 0.45f), P(0.84f, 0.45f), P(0.84f, 0.92f), P(0.16f, 0.92f)}, kGold);
        c.FillEllipse(x + s * 0.5f, y + s * 0.62f, s * 0.07f, s * 0.07f, Solid(ink));
        c.FillRect(x + s * 0.47f, y + s * 0.64f, s * 0.06f, s * 0.16f, Solid(ink));
    } else if (name == "cross" || name == "remove") {
        const Color red{0.9f, 0.2f, 0.15f, 1};
        for (int k = 0; k < 2; k++) {
            const Point a = k ? P(0.2f, 0.8f) : P(0.2f, 0.2f), b = k ? P(0.8f, 0.2f) : P(0.8f, 0.8f);
            c.StrokeLine(a, b, s * 0.22f, Solid(ink));
        }
        for (int k = 0; k < 2; k++) {
            const Point a = k ? P(0.2f, 0.8f) : P(0.2f, 0.2f), b = k ? P(0.8f, 0.2f) : P(0.8f, 0.8f);
            c.StrokeLine(a, b, s * 0.14f, Solid(red));
        }
    } else if (name == "upgrade" || name == "arrow_up") {
        outlinePoly({P(0.5f, 0.1f), P(0.88f, 0.5f), P(0.65f, 0.5f), P(0.65f, 0.9f), P(0.35f, 0.9f), P(0.35f, 0.5f),
                     P(0.12f, 0.5f)},
                    {0.35f, 0.8f, 0.3f, 1});
    } else if (name == "area") {
        // The ground a building works, as build mode shows it: a green diamond of cells round the dot where
        // the building stands.
        outlinePoly({P(0.5f, 0.18f), P(0.94f, 0.5f), P(0.5f, 0.82f), P(0.06f, 0.5f)}, {0.45f, 0.85f, 0.4f, 1});
        c.StrokePolyline({P(0.5f, 0.34f), P(0.72f, 0.5f), P(0.5f, 0.66f), P(0.28f, 0.5f)}, s * 0.04f,
                         Solid(WithAlpha(ink, 0.6f)), true);
        c.FillEllipse(x + s * 0.5f, y + s * 0.5f, s * 0.08f, s * 0.08f, Solid(ink));
    } else if (name == "repair" || name == "hammer") {
        c.StrokeLine(P(0.3f, 0.85f), P(0.65f, 0.35f), s * 0.16f, Solid(ink));
        c.StrokeLine(P(0.3f, 0.85f), P(0.65f, 0.35f), s * 0.1f, Solid({0.7f, 0.5f, 0.3f, 1}));
        outlinePoly({P(0.45f, 0.25f), P(0.75f, 0.1f), P(0.92f, 0.4f), P(0.62f, 0.55f)}, {0.6f, 0.62f, 0.68f, 1});
    } else if (name == "restore" || name == "bolt" || name == "power") {
        outlinePoly({P(0.55f, 0.05f), P(0.2f, 0.55f), P(0.45f, 0.55f), P(0.38f, 0.95f), P(0.8f, 0.4f), P(0.55f, 0.4f)},
                    {1, 0.85f, 0.2f, 1});
    } else if (name == "speed") {
        for (int k = 0; k < 2; k++)
            outlinePoly({P(0.1f + 0.35f * k, 0.2f), P(0.5f + 0.35f * k, 0.5f), P(0.1f + 0.35f * k, 0.8f)},
                        {0.3f, 0.65f, 0.95f, 1});
    } else if (name == "oratory" || name == "horn") {
        outlinePoly({P(0.1f, 0.4f), P(0.35f, 0.4f), P(0.85f, 0.12f), P(0.85f, 0.88f), P(0.35f, 0.6f), P(0.1f, 0.6f)},
                    {0.85f, 0.5f, 0.8f, 1});
    } else if (name == "clock" || name == "time") {
        outlineCircle(0.5f, 0.5f, 0.4f, {0.95f, 0.92f, 0.85f, 1});
        c.StrokeLine(P(0.5f, 0.5f), P(0.5f, 0.22f), s * 0.07f, Solid(ink));
        c.StrokeLine(P(0.5f, 0.5f), P(0.7f, 0.55f), s * 0.07f, Solid(ink));
    } else if (name == "sun") {
        // The day's picture on the workers' dial, the moon's counterpart: a sun, no clock face, since a level
        // without a clock shows it as well.
        const Color rays{1, 0.8f, 0.2f, 1};
        for (int k = 0; k < 8; k++) {
            const float ang = kPi / 4 * k;
            c.StrokeLine(P(0.5f + 0.27f * std::cos(ang), 0.5f + 0.27f * std::sin(ang)),
                         P(0.5f + 0.43f * std::cos(ang), 0.5f + 0.43f * std::sin(ang)), s * 0.07f, Solid(ink));
            c.StrokeLine(P(0.5f + 0.27f * std::cos(ang), 0.5f + 0.27f * std::sin(ang)),
                         P(0.5f + 0.42f * std::cos(ang), 0.5f + 0.42f * std::sin(ang)), s * 0.04f, Solid(rays));
        }
        outlineCircle(0.5f, 0.5f, 0.24f, {1, 0.88f, 0.3f, 1});
    } else if (name == "moon") {
        outlineCircle(0.5f, 0.5f, 0.38f, {0.95f, 0.92f, 0.7f, 1});
        c.FillEllipse(x + s * 0.66f, y + s * 0.4f, s * 0.3f, s * 0.3f, Solid({0.15f, 0.18f, 0.35f, 1}));
    } else if (name == "worker" || name == "person") {
        outlineCircle(0.5f, 0.3f, 0.17f, {0.96f, 0.8f, 0.66f, 1});
        outlinePoly({P(0.2f, 0.92f), P(0.28f, 0.55f), P(0.72f, 0.55f), P(0.8f, 0.92f)}, {0.3f, 0.5f, 0.75f, 1});
    } else if (name == "lantern") {
        c.StrokeLine(P(0.5f, 0.05f), P(0.5f, 0.2f), s * 0.06f, Solid(ink));
        c.FillEllipse(x + s * 0.5f, y + s * 0.55f, s * 0.45f, s * 0.45f,
                      RadialGradient(P(0.5f, 0.55f), s * 0.45f, {1, 0.9f, 0.5f, 0.8f}, {1, 0.7f, 0.2f, 0}));
        outlinePoly({P(0.32f, 0.2f), P(0.68f, 0.2f), P(0.72f, 0.85f), P(0.28f, 0.85f)}, {1, 0.85f, 0.45f, 1});
        c.StrokeLine(P(0.5f, 0.2f), P(0.5f, 0.85f), s * 0.05f, Solid(ink));
    } else if (name == "letter" || name == "news") {
        outlinePoly({P(0.1f, 0.25f), P(0.9f, 0.25f), P(0.9f, 0.78f), P(0.1f, 0.78f)}, {0.97f, 0.93f, 0.8f, 1});
        c.StrokePolyline({P(0.1f, 0.25f), P(0.5f, 0.55f), P(0.9f, 0.25f)}, s * 0.05f, Solid(ink));
        c.FillEllipse(x + s * 0.5f, y + s * 0.55f, s * 0.08f, s * 0.08f, Solid({0.8f, 0.15f, 0.1f, 1}));
    } else if (name == "chest") {
        outlinePoly({P(0.1f, 0.45f), P(0.9f, 0.45f), P(0.9f, 0.88f), P(0.1f, 0.88f)}, {0.6f, 0.38f, 0.18f, 1});
        outlinePoly({P(0.1f, 0.45f), P(0.15f, 0.2f), P(0.85f, 0.2f), P(0.9f, 0.45f)}, {0.7f, 0.45f, 0.22f, 1});
        c.FillRect(x + s * 0.44f, y + s * 0.4f, s * 0.12f, s * 0.18f, Solid(kGold));
    } else if (name == "house" || name == "build") {
        outlinePoly({P(0.18f, 0.5f), P(0.82f, 0.5f), P(0.82f, 0.9f), P(0.18f, 0.9f)}, {0.92f, 0.85f, 0.7f, 1});
        outlinePoly({P(0.08f, 0.52f), P(0.5f, 0.12f), P(0.92f, 0.52f)}, {0.75f, 0.28f, 0.18f, 1});
        c.FillRect(x + s * 0.42f, y + s * 0.65f, s * 0.16f, s * 0.25f, Solid({0.45f, 0.28f, 0.15f, 1}));
    } else if (name == "menu") {
        for (int k = 0; k < 3; k++)
            c.FillRoundRect(x + s * 0.15f, y + s * (0.2f + 0.25f * k), s * 0.7f, s * 0.13f, s * 0.06f, Solid(kCream));
    } else if (name == "help") {
        outlineCircle(0.5f, 0.5f, 0.4f, {0.35f, 0.6f, 0.9f, 1});
        c.StrokePolyline(
            {P(0.38f, 0.38f), P(0.45f, 0.28f), P(0.6f, 0.3f), P(0.62f, 0.42f), P(0.5f, 0.52f), P(0.5f, 0.6f)},
            s * 0.08f, Solid(kCream));
        c.FillEllipse(x + s * 0.5f, y + s * 0.73f, s * 0.05f, s * 0.05f, Solid(kCream));
    } else if (name == "heart") {
        c.FillEllipse(x + s * 0.35f, y + s * 0.38f, s * 0.2f, s * 0.2f, Solid({0.9f, 0.2f, 0.25f, 1}));
        c.FillEllipse(x + s * 0.65f, y + s * 0.38f, s * 0.2f, s * 0.2f, Solid({0.9f, 0.2f, 0.25f, 1}));
        c.FillPolygon({P(0.16f, 0.45f), P(0.84f, 0.45f), P(0.5f, 0.88f)}, Solid({0.9f, 0.2f, 0.25f, 1}));
    } else {
        return false;
    }
    return true;
}

const std::map<std::string, ImageRecipe>& InterfaceRecipes()
{
    static const std::map<std::string, ImageRecipe> recipes = {
        {"panel", Panel},          {"button", Button},   {"checkbox", Checkbox},   {"bar", Bar},
        {"icon_strip", IconStrip}, {"digits", Digits},   {"cloud", Cloud},         {"portrait", Portrait},
        {"avatar", Portrait},      {"cursor", Cursor},   {"letterbox", Letterbox}, {"logo", Logo},
        {"thumbnail", Thumbnail},  {"comics", Comics},   {"backdrop", Backdrop},   {"knob", Knob},
        {"highlight", Highlight},  {"pointer", Pointer},
    };
    return recipes;
}

}  // namespace mkassets
