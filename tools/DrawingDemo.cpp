// drawdemo: opens a 1024x768 game window and draws one scene through Sexy::Graphics - plain, stretched,
// rotated, mirrored and masked images, a nine-cell box, distorted textured triangles, a filled polygon,
// text with colour codes and an inline image, word-wrapped text, a bitmap-font line and a movie frame -
// then saves the back buffer.
//
//   drawdemo --screenshot <file.png> [--opengl] [--hold <ms>]
//
// The pictures, the bitmap font, the movie and a copy of DejaVu Sans are made at start in the folder
// "drawdemo-assets" under the current folder (the resource layer reads relative paths). Runs headless
// with SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run).

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/video/KVideo.h"
#include "engine/video/VideoFixtures.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SexyMovie.h"
#include "framework/widgets/Transform.h"
#include "tools/DemoHarness.h"

namespace {

using Sexy::Color;
using Sexy::Graphics;
using Sexy::SexyImage;
using Sexy::TRect;

using demo::kHeight;
using demo::kWidth;
using demo::Px;
using demo::WriteBytes;
using demo::WritePng;
// The folder is relative to the current one. Scene::Load spells the same name out again in the
// wide-character font paths, so a new name has to be changed there too.
const std::string kAssets = "drawdemo-assets";

// A shield-like sprite: a diagonal colour ramp inside a rounded outline, with an arrow that shows its
// orientation (so rotation and mirroring are visible).
std::vector<uint32_t> SpritePixels(int size)
{
    // Rows run top-down, so pixel (x, y) sits at y * size + x. Sizes are widened to size_t before
    // multiplying, which keeps the product out of int.
    std::vector<uint32_t> p(size_t(size) * size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Offsets of the pixel's centre from the picture's centre, as a fraction of the size;
            // the half pixel makes both sides come out alike.
            const float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
            // Taking the larger offset makes the outline a square. At size 64, x = 3 gives 0.445
            // and is opaque, while x = 2 gives 0.461 and gets alpha 128, so a three-pixel
            // half-transparent band runs round the sprite.
            const float d = std::max(std::fabs(dx), std::fabs(dy));
            int a = d < 0.45f ? 255 : (d < 0.5f ? 128 : 0);
            // Multiplying before dividing keeps the integer ramp smooth. At size 64 red runs from
            // 40 to 236, green from 90 to 208 and blue from 200 down to 53, so no channel leaves 0
            // to 255.
            uint32_t c = Px(40 + x * 200 / size, 90 + y * 120 / size, 200 - x * 150 / size, a);
            // A shaft plus a head that narrows to the right. At size 64 the shaft covers x 13 to
            // 50 and y 29 to 35; the head starts at x = 38, reaching 12 pixels above and below row
            // 32, and ends in one pixel at x = 50.
            const bool arrow = (y > size / 2 - 4 && y < size / 2 + 4 && x > size / 5 && x < size * 4 / 5) ||
                               (x >= size * 3 / 5 && x < size * 4 / 5 && std::abs(y - size / 2) < (size * 4 / 5 - x));
            if (arrow && a) c = Px(255, 250, 230);
            p[size_t(y) * size + size_t(x)] = c;
        }
    return p;
}

// 5x7 dot patterns, row by row; null for a blank.
const char* GlyphRows(char c)
{
    // Every pattern is a string of 35 characters, five per row, with '1' for a dot. The caller
    // indexes it as row * 5 + column, so a new pattern must keep that length.
    static const char* const kDigits[10] = {
        "01110100011001110101110011000101110", "00100011000010000100001000010001110",
        "01110100010000100010001000100011111", "11111000100010000010000011000101110",
        "00010001100101010010111110001000010", "11111100001111000001000011000101110",
        "00110010001000011110100011000101110", "11111000010001000100010000100001000",
        "01110100011000101110100011000101110", "01110100011000101111000010001001100"};
    static const char* const kLetters[26] = {
        "01110100011000111111100011000110001", "11110100011000111110100011000111110",
        "01110100011000010000100001000101110", "11100100101000110001100011001011100",
        "11111100001000011110100001000011111", "11111100001000011110100001000010000",
        "01110100011000010111100011000101111", "10001100011000111111100011000110001",
        "01110001000010000100001000010001110", "00111000100001000010000101001001100",
        "10001100101010011000101001001010001", "10000100001000010000100001000011111",
        "10001110111010110101100011000110001", "10001100011100110101100111000110001",
        "01110100011000110001100011000101110", "11110100011000111110100001000010000",
        "01110100011000110001101011001001101", "11110100011000111110101001001010001",
        "01111100001000001110000010000111110", "11111001000010000100001000010000100",
        "10001100011000110001100011000101110", "10001100011000110001100010101000100",
        "10001100011000110101101011010101010", "10001100010101000100010101000110001",
        "10001100011000101010001000010000100", "11111000010001000100010001000011111"};
    // Lower-case letters have no patterns here and would fall through to the last return, so
    // MakeAssets turns them into capitals before calling.
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    if (c == ' ') return nullptr;
    return "00000000000111001010011100000000000";
}

// Writes the pictures, the font page with its description, the movie and the font copy one after
// another. Each later write stands before "&& ok", so it is still tried after an earlier one
// failed, while a single failure makes the result false and stops Run before it opens a window.
bool MakeAssets()
{
    // The result is not looked at because the folder may remain from an earlier run; if it truly
    // cannot be made, the writes below fail and report it.
    mkdir(kAssets.c_str(), 0755);
    bool ok = WritePng(kAssets + "/sprite.png", 64, 64, SpritePixels(64));
    // A mask: a soft disc in the alpha channel.
    std::vector<uint32_t> mask(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // The middle of 64 pixels lies between pixels 31 and 32, hence 31.5. Alpha falls with
            // the square of the distance: half way out it is 191, and from distance 1 on it is
            // held at 0, since the formula would turn negative in the corners.
            const float d = std::hypot(x - 31.5f, y - 31.5f) / 32.0f;
            const int v = d >= 1.0f ? 0 : int(255 * (1.0f - d * d));
            mask[size_t(y) * 64 + size_t(x)] = Px(255, 255, 255, v);
        }
    ok = WritePng(kAssets + "/mask.png", 64, 64, mask) && ok;
    // A 30x30 frame for the nine-cell box: a dark border, a light inner edge, a warm middle.
    std::vector<uint32_t> box(30 * 30);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) {
            // Distance to the nearest side, from 0 on the outermost pixels to 14 in the middle: 0
            // to 2 is the border, 3 to 5 the inner edge, the rest the slightly transparent middle.
            const int edge = std::min(std::min(x, y), std::min(29 - x, 29 - y));
            box[size_t(y) * 30 + size_t(x)] = edge < 3   ? Px(60, 40, 20)
                                              : edge < 6 ? Px(230, 200, 120)
                                                         : Px(150, 90, 50, 220);
        }
    ok = WritePng(kAssets + "/box.png", 30, 30, box) && ok;
    // A checker texture for the distorted grid.
    std::vector<uint32_t> checker(128 * 128);
    // Squares of 16 pixels, eight to a side. The even count lets copies of the picture join
    // without two squares of one colour meeting.
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            checker[size_t(y) * 128 + size_t(x)] = ((x / 16 + y / 16) % 2) ? Px(240, 240, 240) : Px(40, 110, 200);
    ok = WritePng(kAssets + "/checker.png", 128, 128, checker) && ok;
    // A small coin icon for inline images.
    std::vector<uint32_t> coin(20 * 20);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            // At 9.5 and beyond the pixel is clear. The nearest pixels of the outermost rows and
            // columns lie at about 9.51, so a one-pixel transparent margin stays round the coin.
            const float d = std::hypot(x - 9.5f, y - 9.5f);
            coin[size_t(y) * 20 + size_t(x)] = d < 8 ? Px(250, 200, 40) : d < 9.5f ? Px(160, 110, 20) : Px(0, 0, 0, 0);
        }
    ok = WritePng(kAssets + "/coin.png", 20, 20, coin) && ok;

    // A bitmap font: digits and letters from a classic 5x7 pattern, each dot 2x2 pixels; lower case uses
    // the capitals, other characters a small box.
    std::vector<uint32_t> page(256 * 96, 0);
    // The description is built along with the page: the loop below draws a character's dots and
    // adds its entry with the same cell coordinates, so the two cannot drift apart.
    std::string xml = "<VizidFont ascent=\"12\" descent=\"4\" height=\"18\" name=\"Blocks\" size=\"14\">\n"
                      "<ImagePlanes><Plane id=\"0\" path=\"blocks.png\"/></ImagePlanes>\n<FontTable>\n";
    // The 95 printable ASCII codes fill 16 x 16-pixel cells, 16 to a row. 'A' (65) is cell 33 and
    // starts at (16, 32); the last code, 126, lies in the sixth row, which ends at the page's
    // height of 96.
    for (int code = 32; code < 127; code++) {
        const int cell = code - 32, cx = (cell % 16) * 16, cy = (cell / 16) * 16;
        const char* rows = GlyphRows(char(code >= 'a' && code <= 'z' ? code - 32 : code));
        // A blank has no pattern and leaves its cell empty, but still gets an entry below, so that
        // it moves the text on.
        for (int gy = 0; gy < 7 && rows; gy++)
            for (int gx = 0; gx < 5; gx++) {
                if (rows[gy * 5 + gx] != '1') continue;
                // The dots start one pixel inside the cell and cover x 1 to 10 and y 1 to 14,
                // which keeps them within the 12 x 16 area named in the entry and clear of the
                // neighbouring cells.
                for (int py = 0; py < 2; py++)
                    for (int px = 0; px < 2; px++)
                        page[size_t(cy + 1 + gy * 2 + py) * 256 + size_t(cx + 1 + gx * 2 + px)] = 0xFFFFFFFFu;
            }
        std::string text(1, char(code));
        // These characters cannot stand raw in a quoted XML attribute. The whole string is
        // compared, so the ampersand of a replacement just made is not escaped a second time.
        if (text == "\"") text = "&quot;";
        if (text == "&") text = "&amp;";
        if (text == "<") text = "&lt;";
        xml += "<Char code=\"" + text + "\" graphic_id=\"0\" sx1=\"" + std::to_string(cx) + "\" sy1=\"" +
               std::to_string(cy) + "\" sx2=\"" + std::to_string(cx + 12) + "\" sy2=\"" + std::to_string(cy + 16) +
               "\" advance=\"13\"/>\n";
    }
    xml += "</FontTable>\n</VizidFont>\n";
    ok = WritePng(kAssets + "/blocks.png", 256, 96, page) && ok;
    ok = WriteBytes(kAssets + "/blocks.xml", xml.data(), xml.size()) && ok;

    // A one-second movie of moving colour bands.
    videofixtures::VideoSpec spec;
    // Scene::Draw reads a 160 x 96 source rectangle from the movie and doubles it to 320 x 192;
    // change the size there as well.
    spec.width = 160;
    spec.height = 96;
    spec.frames = 30;
    // Each channel stays within 0 to 1. Red depends on x and green on y, and their phase grows
    // with the frame number, moving the red bands 2.4 pixels and the green ones 1.2 pixels per
    // frame; the blue diagonal stands still.
    spec.colour = [](int n, int x, int y) {
        const double t = n / 30.0;
        return videofixtures::Rgb{0.5 + 0.5 * std::sin(x / 12.0 + t * 6), 0.5 + 0.5 * std::sin(y / 9.0 + t * 4),
                                  0.5 + 0.5 * std::cos((x + y) / 20.0)};
    };
    const videofixtures::Bytes movie = videofixtures::Theora(spec);
    ok = WriteBytes(kAssets + "/bands.ogv", movie.data(), movie.size()) && ok;

    // The system TrueType font, copied into the resource tree.
    return demo::CopySansFont(kAssets + "/sans.ttf") && ok;
}

// Owns what the scene draws. Load must have succeeded before Draw is called, because Draw uses the
// pointers without checking them.
struct Scene {
    std::unique_ptr<SexyImage> sprite, mask, box, checker, coin;
    std::unique_ptr<Sexy::SexyFont> sans, sansSmall, blocks;
    std::unique_ptr<Sexy::SexyMovie> movie;

    bool Load(demo::WidgetsHost& host)
    {
        // Names are passed without ".png", so finding the extension is left to the image loader.
        // The calls are joined by "&&" and stop at the first picture that fails, which is the one
        // reported.
        auto load = [](std::unique_ptr<SexyImage>& image, const char* name) {
            image = std::make_unique<SexyImage>();
            if (image->Load(kAssets + "/" + name, false, true, false)) return true;
            std::fprintf(stderr, "drawdemo: cannot load %s\n", name);
            return false;
        };
        bool ok = load(sprite, "sprite") && load(mask, "mask") && load(box, "box") && load(checker, "checker") &&
                  load(coin, "coin");
        if (!ok) return false;
        // The waving grid uses texture coordinates from 0 to 2, past the edge of the picture, so
        // the checker needs its wrap mode set.
        checker->SetWrapMode(1);
        // The key is the name that the coloured text in Draw puts between bars. The coin itself
        // stays in this scene's unique_ptr, which is why Run empties the map while the scene still
        // exists.
        host.images[u"IMAGE_COIN"] = std::make_unique<Sexy::SharedItem<SexyImage>>();
        host.images[u"IMAGE_COIN"]->SetObject(coin.get());
        coin->EnsureFrames();
        sans = std::make_unique<Sexy::SexyFont>(u"FONT_SANS", u"drawdemo-assets/sans.ttf");
        sans->SetTrueTypeSize(20);
        sansSmall = std::make_unique<Sexy::SexyFont>(u"FONT_SANS_SMALL", u"drawdemo-assets/sans.ttf");
        sansSmall->SetTrueTypeSize(13);
        blocks = std::make_unique<Sexy::SexyFont>(u"FONT_BLOCKS", u"drawdemo-assets/blocks.xml");
        movie = std::make_unique<Sexy::SexyMovie>();
        if (!movie->OpenFile(kAssets + "/bands.ogv", true)) return false;
        // Having a text face is the test for a usable font. The small font reads the same file as
        // the large one and is not asked separately.
        return sans->GetTextFace() && blocks->GetTextFace();
    }

    // Paints in order over a full-window background, so later items cover earlier ones. Colour,
    // font and modes stay set in g from one item to the next, so each block sets what it needs and
    // switches special modes off again. The frame number moves just the grid; the movie changes
    // through its own updates.
    void Draw(Graphics& g, int frame)
    {
        g.SetColor(Color(30, 34, 52));
        g.FillRect(0, 0, kWidth, kHeight);
        g.SetColor(Color(255, 255, 255));
        g.SetFont(sans.get());
        g.DrawString(u"Sexy::Graphics", 24, 12);

        // Row 1: plain, stretched, rotated, mirrored, masked.
        g.DrawImage(sprite.get(), 24, 60);
        g.DrawImage(sprite.get(), 110, 60, 160, 64);
        g.DrawImageRotated(sprite.get(), 330, 124, 30.0f, nullptr);
        g.DrawImageRotatedF(sprite.get(), 400.0f, 60.0f, 90.0f, 32.0f, 32.0f, nullptr);
        g.DrawImageMirror(sprite.get(), 480, 60, true);
        g.DrawImageMasked(checker.get(), mask.get(), 570, 60);
        // Colourising is on for this one sprite. Left on, the colours set further down for text
        // and lines would apply to the images as well.
        g.SetColorizeImages(true);
        g.SetColor(Color(255, 120, 120, 200));
        g.DrawImage(sprite.get(), 720, 60);
        g.SetColorizeImages(false);
        Sexy::Transform t;
        // The order of these steps matters: the scale is uneven, and an uneven scale and a turn
        // give a different shape when swapped.
        t.Scale(1.5f, 0.75f);
        t.RotateDeg(-20.0f);
        t.Translate(32.0f, 32.0f);
        g.DrawImageTransform(sprite.get(), t, 830.0f, 60.0f);

        // Nine-cell boxes of several sizes.
        g.DrawImageBox(TRect<int32_t>(0, 0, 30, 30), TRect<int32_t>(24, 200, 300, 140), box.get());
        g.DrawImageBox(TRect<int32_t>(0, 0, 30, 30), TRect<int32_t>(340, 200, 90, 170), box.get());
        g.SetColor(Color(255, 240, 210));
        g.SetFont(sansSmall.get());
        // The text column runs from x = 40 to 310, inside the first box, which spans 24 to 324. A
        // longer text grows downwards and could leave the box.
        g.WriteWordWrapped(TRect<int32_t>(40, 220, 270, 0),
                           u"A nine-cell box keeps its corners and stretches its edges and middle. This "
                           u"text is wrapped word by word inside the box.",
                           -1, -1, true);

        // Distorted textured triangles: a waving grid.
        constexpr int kCells = 8;
        std::vector<Sexy::SexyTriVertex> grid;
        // A corner's place depends on its grid indices and the frame alone, so triangles that
        // share a corner get identical positions and no gaps open. Rows sway sideways by up to 14
        // pixels, the phase advancing 0.2 radians per frame; columns are shifted up or down by up
        // to 10.
        auto vertex = [&](int i, int j) {
            const float u = float(i) / kCells, v = float(j) / kCells;
            const float x = 460 + u * 240 + 14 * std::sin(v * 6.0f + frame * 0.2f);
            const float y = 200 + v * 180 + 10 * std::sin(u * 5.0f);
            // Runs from 180 at the left edge to 255 at the right and fills the two middle bytes of
            // the vertex colour; the top and bottom bytes stay at 255.
            const uint32_t shade = uint32_t(180 + 75 * u);
            return Sexy::SexyTriVertex{x, y, u * 2, v * 2, 0xFF000000u | shade << 16 | shade << 8 | 255u};
        };
        std::vector<Sexy::SexyTriVertex> triangles;
        for (int j = 0; j < kCells; j++)
            for (int i = 0; i < kCells; i++) {
                // Two triangles per cell, sharing the diagonal and wound the same way round. The 8
                // x 8 cells give 128 triangles, or 384 vertices.
                triangles.push_back(vertex(i, j));
                triangles.push_back(vertex(i + 1, j));
                triangles.push_back(vertex(i, j + 1));
                triangles.push_back(vertex(i + 1, j));
                triangles.push_back(vertex(i + 1, j + 1));
                triangles.push_back(vertex(i, j + 1));
            }
        // The flat list is handed over as groups of three vertices. That holds because the vector
        // is contiguous and the loop adds six vertices per cell, so its length divides by three.
        g.DrawTrianglesTex(checker.get(), reinterpret_cast<const Sexy::SexyTriVertex(*)[3]>(triangles.data()),
                           int32_t(triangles.size() / 3));

        // A filled star and its outline.
        std::vector<Sexy::TPoint<int32_t>> star;
        // Ten points 36 degrees apart, alternating between radius 95 for the tips and 40 for the
        // notches. The start at minus 90 degrees puts the first tip straight above the centre, at
        // (860, 195).
        for (int k = 0; k < 10; k++) {
            const float a = k * 3.1415927f / 5 - 3.1415927f / 2;
            const float r = (k % 2) ? 40.0f : 95.0f;
            star.emplace_back(int32_t(860 + r * std::cos(a)), int32_t(290 + r * std::sin(a)));
        }
        g.SetColor(Color(250, 190, 60));
        g.PolyFill(star.data(), int32_t(star.size()));
        g.SetColor(Color(255, 255, 255));
        for (size_t k = 0; k < star.size(); k++) {
            const auto& p = star[k];
            // The remainder joins the last point back to the first and so closes the outline.
            const auto& q = star[(k + 1) % star.size()];
            g.DrawLine(p.x, p.y, q.x, q.y);
        }

        // Text with colour codes and an inline image.
        g.SetFont(sans.get());
        g.SetColor(Color(230, 230, 230));
        // Needed for the "^...^" codes in the next string; switched off afterwards so that later
        // strings are drawn as they stand.
        g.SetColorCodes(true);
        g.WriteString(u"Gold ^FFD040^1250^oldclr^ |IMAGE_COIN| wood ^80FF80^340^oldclr^ stone ^A0C8FF^75", 24, 400, -1,
                      -1, true, 0, -1, -1);
        g.SetColorCodes(false);

        // A bitmap-font line.
        g.SetFont(blocks.get());
        g.SetColor(Color(140, 230, 255));
        g.DrawString(u"Bitmap font: HARROWIND 0123456789", 24, 450);

        // Clipped text and a rectangle outline.
        g.SetColor(Color(255, 255, 255));
        g.DrawRect(24, 500, 400, 60);
        // The clip covers the left 200 of the rectangle's 400 pixels. Without the matching
        // PopState it would stay in force and hide the movie and most of the bar below.
        g.PushState();
        g.ClipRect(24, 500, 200, 60);
        g.SetFont(sans.get());
        g.DrawString(u"Clipped at the rectangle's middle", 34, 515);
        g.PopState();

        // The movie's current frame, stretched.
        g.DrawImage(movie.get(), TRect<int32_t>(560, 420, 320, 192), TRect<int32_t>(0, 0, 160, 96));
        g.SetColor(Color(255, 255, 255));
        // One pixel up and left of the picture and one pixel larger than its 320 x 192, so that
        // the line frames it.
        g.DrawRect(559, 419, 321, 193);
        g.SetFont(sansSmall.get());
        g.DrawString(u"Theora movie frame", 560, 620);

        // Draw modes over a bar.
        g.SetColor(Color(90, 90, 120));
        g.FillRect(24, 660, 976, 60);
        // The sprites stand 160 pixels apart, from x = 40 to 904, and are 64 high against the
        // bar's 60, so two pixels show above and below it.
        for (int mode = 0; mode < 6; mode++) {
            g.SetDrawMode(mode);
            g.DrawImage(sprite.get(), 40 + mode * 160, 658);
        }
        g.SetDrawMode(1);
    }
};

// The order of set-up matters: assets before anything loads them, then the window, then the host
// that the widgets code asks. The scene lives in an inner block so that its images and fonts go
// while the window and host still exist. Returns true only when the screenshot was saved.
bool Run(bool opengl, const char* path, int holdMs)
{
    if (!MakeAssets()) {
        std::fprintf(stderr, "drawdemo: cannot write the assets\n");
        return false;
    }
    std::unique_ptr<KWindow> window = demo::OpenWindow(opengl, "Harrowind drawing demo");
    if (!window) return false;
    demo::WidgetsHost host(u"res/fonts/sys/");
    host.window = window.get();
    Sexy::SetWidgetsHost(&host);
    bool saved = false;
    {
        Scene scene;
        if (!scene.Load(host)) {
            Sexy::SetWidgetsHost(nullptr);
            return false;
        }
        // Let the movie show its first frames.
        const int32_t start = KMiscTools::getMilliseconds();
        // Updates the movie until it has a picture, so the screenshot does not catch it empty.
        // After three seconds the demo goes on regardless instead of hanging.
        while (!scene.movie->GetPicture() && KMiscTools::getMilliseconds() - start < 3000) {
            scene.movie->Update();
            KMiscTools::pause(5, false);
        }
        // Shared by the screenshot and the hold loop. The movie is updated before the scene is
        // drawn, and a new Graphics each time keeps drawing state from passing between frames.
        auto draw = [&](int frame) {
            demo::BeginFrame(window.get(), 0, 0, 0);
            scene.movie->Update();
            Graphics g;
            scene.Draw(g, frame);
        };
        saved = demo::SaveThirdFrame(window.get(), path, draw);
        // SaveThirdFrame leaves the saved frame in the back buffer; this flip puts it on the
        // screen.
        window->flipBackBuffer(true);
        demo::HoldClock hold(holdMs);
        // Numbering goes on from the three frames already drawn, so the grid's wave continues
        // without a jump. With a hold time of 0 the loop does not run at all.
        for (int frame = 3; hold.Running(); frame++) {
            draw(frame);
            window->flipBackBuffer(true);
        }
        // The map's entry points at the scene's coin, so it has to go before the block ends and
        // the scene is destroyed.
        host.images.clear();
    }
    // The host is a local of this function; taking it out here keeps the widgets code from being
    // left with a pointer to a destroyed object.
    Sexy::SetWidgetsHost(nullptr);
    return saved;
}

}  // namespace

// Arguments that ReadOption does not know are ignored, and "--screenshot" without a value counts
// as not given. The exit status is 0 when the picture was saved, 1 when it was not and 2 after the
// usage line.
int main(int argc, char** argv)
{
    demo::Options options;
    for (int i = 1; i < argc; ++i) demo::ReadOption(argc, argv, i, options);
    if (!options.shot) {
        std::fprintf(stderr, "usage: drawdemo --screenshot <file.png> [--opengl] [--hold <ms>]\n");
        return 2;
    }
    return demo::Finish(Run(options.opengl, options.shot, options.hold), options.shot);
}
