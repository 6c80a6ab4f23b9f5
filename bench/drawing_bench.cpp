// Cost of the 2D drawing context over the back end: a 1024x768 window draws N items per frame through
// Sexy::Graphics, and the same number of quads straight through the back end's picture or batch, for
// N = 1,000 and 10,000, on both back ends; prints frames per second and the ratio.
//
//   plain      DrawImage of 64x64 sprites        / the picture's mapped quad per sprite
//   rotated    DrawImageRotated                   / the picture's transformed blit per sprite
//   box        DrawImageBox (nine cells)          / nine quads through a batch
//   triangles  DrawTrianglesTex, two per quad     / the same quads through a batch
//   text       WriteString, two colour codes      / the face's drawString of the same three runs
//
// Runs headless with SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run).

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchWidgetsHost.h"
#include "engine/KBatch.h"
#include "engine/KGraphic.h"
#include "engine/KMiscTools.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTextFace.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "platform/window/GlApi.h"

namespace {

// Times pairs of drawing routines that aim at the same picture, one through the widget layer and
// one through the engine's own calls. main first puts a font file in place, then calls Run for
// each back end and item count. Run opens a Setup, which owns the window, sprite, font, batch and
// item positions, and passes pairs of lambdas to Fps, whose two results become one table row. The
// lambdas share the Setup's positions and picture, so it must outlive them, and its destructor
// also clears the globally registered widgets host.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprite = 64;

using BenchHost = bench::WidgetsHost;

// Builds a round blob: d is the distance from the centre, scaled to reach 1 at the middle of an
// edge, and alpha falls off as 1 - d * d. Near the centre, at x = y = 32, d is about 0.022 and
// alpha 254; in the corners d is about 1.39 and alpha 0.
std::vector<uint32_t> SpritePixels()
{
    std::vector<uint32_t> pixels(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            const float dx = (x + 0.5f) / kSprite - 0.5f, dy = (y + 0.5f) / kSprite - 0.5f;
            const float d = 2 * std::sqrt(dx * dx + dy * dy);
            // Beyond the circle 1 - d * d is negative, and converting a negative float to an
            // unsigned integer is undefined, so the test has to come first.
            const uint32_t a = d >= 1 ? 0 : uint32_t(255 * (1 - d * d));
            // Alpha goes in the top byte. The largest coordinate, 63, gives 63 * 4 = 252, so
            // neither gradient spills into the neighbouring byte.
            pixels[size_t(y) * kSprite + size_t(x)] = a << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 200u;
        }
    return pixels;
}

// Owns all that one Run needs. The host is registered by the address of a member, so a Setup has
// to stay where it is until its destructor has run.
struct Setup {
    std::unique_ptr<KWindow> window;
    BenchHost host;
    std::unique_ptr<Sexy::SexyImage> sprite;
    std::unique_ptr<Sexy::SexyFont> font;
    std::unique_ptr<KBatch> batch;
    std::vector<float> xs, ys;

    // Returns false when the window cannot be made or the font yields no face. Members may then be
    // only partly filled, so the caller must not draw; the destructor still runs.
    bool Open(int type, int n)
    {
        installRenderBackends();
        window.reset(createWindow(type, 0));
        if (!window || !window->createGameWindow(kWidth, kHeight, 32, true, "drawing bench", 0)) return false;
        window->setMaxFrameRate(-1);
        host.window = window.get();
        Sexy::SetWidgetsHost(&host);
        sprite = std::make_unique<Sexy::SexyImage>();
        const std::vector<uint32_t> pixels = SpritePixels();
        sprite->SetPixels(pixels.data(), kSprite, kSprite);
        sprite->GetPicture();
        font = std::make_unique<Sexy::SexyFont>(u"SANS", u"drawing-bench/sans.ttf");
        font->SetTrueTypeSize(12);
        batch.reset(createBatch());
        batch->allocateQuads(4096);
        // The fixed seed gives both back ends and repeated runs the same positions, so their rows
        // can be compared.
        std::mt19937 random(7);
        for (int i = 0; i < n; ++i) {
            // The remainder is 0 to 959, and 959 + 64 = 1023, so an unshifted sprite stays inside
            // the window's width; the next line does the same for the height.
            xs.push_back(float(random() % (kWidth - kSprite)));
            ys.push_back(float(random() % (kHeight - kSprite)));
        }
        return font->GetTextFace() != nullptr;
    }
    // Tears down in dependency order: the render target and the batch shared by text faces go
    // first, then the objects made for the window, then the host registration that points at it,
    // and the window last.
    ~Setup()
    {
        Sexy::EndCurrentRenderTarget();
        KTextFace::releaseSharedBatch();
        batch.reset();
        font.reset();
        sprite.reset();
        Sexy::SetWidgetsHost(nullptr);
        window.reset();
    }
};

// Calls draw with a growing frame number for at least three frames and at least 1.5 seconds, so
// slow cases still get several samples and fast ones a long enough span for a millisecond clock.
double Fps(KWindow* window, const std::function<void(int)>& draw)
{
    auto frame = [&](int n) {
        window->setClearColor(0.05f, 0.05f, 0.1f, 1);
        window->setWorldView(0, 0, 0, 1, true);
        draw(n);
        window->flipBackBuffer(true);
        plat::gl().Finish();  // a frame counts once the driver has finished it
    };
    // An untimed first frame keeps one-off work, such as first-use uploads, out of the
    // measurement.
    frame(0);
    const int32_t start = KMiscTools::getMilliseconds();
    int frames = 0;
    while (frames < 3 || KMiscTools::getMilliseconds() - start < 1500) frame(++frames);
    // The clock is read again after the last frame, so that frame's full time counts: 306 frames
    // in 1530 ms give 200. The loop ends only after 1500 ms, so the divisor is not zero.
    return frames / ((KMiscTools::getMilliseconds() - start) / 1000.0);
}

void Run(int type, int n)
{
    Setup s;
    // A back end that fails to open costs one table row; main carries on with the next
    // combination.
    if (!s.Open(type, n)) {
        std::printf("| %s | %d | could not open |\n", type == K_RENDERER_D3D9 ? "Direct3D 9" : "OpenGL", n);
        return;
    }
    KGraphic* picture = s.sprite->GetPicture();
    KWindow* w = s.window.get();
    const char* backEnd = type == K_RENDERER_D3D9 ? "Direct3D 9" : "OpenGL";
    // Both values are frame rates, so a ratio below 1 means the context is slower: 150 against 200
    // prints 0.75. The two Fps calls are arguments of one report call, so C++ leaves open which is
    // timed first.
    auto report = [&](const char* what, double context, double direct) {
        std::printf("| %s | %s | %d | %.1f | %.1f | %.2f |\n", backEnd, what, n, context, direct, context / direct);
        // A case takes at least three seconds, so flushing shows rows as they come, even through a
        // pipe.
        std::fflush(stdout);
    };

    report("plain",
           Fps(w,
               [&](int f) {
                   Sexy::Graphics g;
                   // The shift of 0 to 6 pixels moves sprites from frame to frame: frame 1, item 9
                   // gives 10 % 7 = 3. The direct version uses the same formula.
                   for (int i = 0; i < n; ++i) g.DrawImage(s.sprite.get(), int(s.xs[i]) + (f + i) % 7, int(s.ys[i]));
               }),
           Fps(w, [&](int f) {
               picture->setModulationColor(1, 1, 1, 1);
               picture->setBlendMode(1);
               picture->setFiltering(true);
               for (int i = 0; i < n; ++i) {
                   const float x = s.xs[i] + float((f + i) % 7), y = s.ys[i];
                   // The first eight numbers are the source corners in pixels, clockwise from the
                   // top left; the last eight are the window corners in the same order.
                   picture->drawMappedQuad(0, 0, kSprite, 0, kSprite, kSprite, 0, kSprite, x, y, x + kSprite, y,
                                           x + kSprite, y + kSprite, x, y + kSprite);
               }
           }));

    report("rotated",
           Fps(w,
               [&](int f) {
                   Sexy::Graphics g;
                   for (int i = 0; i < n; ++i)
                       g.DrawImageRotated(s.sprite.get(), int(s.xs[i]), int(s.ys[i]), float((f + i) % 360), nullptr);
               }),
           Fps(w, [&](int f) {
               picture->setModulationColor(1, 1, 1, 1);
               for (int i = 0; i < n; ++i)
                   picture->drawRegionTransformedBlended(0, 0, kSprite, kSprite, int(s.xs[i]), int(s.ys[i]),
                                                         float((f + i) % 360), 1, 1, false, false, 0, 0);
           }));

    report("box",
           Fps(w,
               [&](int) {
                   Sexy::Graphics g;
                   for (int i = 0; i < n; ++i)
                       g.DrawImageBox(Sexy::TRect<int32_t>(0, 0, kSprite, kSprite),
                                      Sexy::TRect<int32_t>(int(s.xs[i]), int(s.ys[i]), 100, 60), s.sprite.get());
               }),
           Fps(w, [&](int) {
               const float c = kSprite / 3.0f;
               for (int i = 0; i < n; ++i) {
                   const float x = s.xs[i], y = s.ys[i];
                   // Four cut lines per axis bound the three cells. With x = 100 they fall at 100,
                   // 121.33, 178.67 and 200, so corner cells keep their source size and only the
                   // middle ones are stretched or squeezed.
                   const float dx[4] = {x, x + c, x + 100 - c, x + 100}, dy[4] = {y, y + c, y + 60 - c, y + 60};
                   const float sx[4] = {0, c, kSprite - c, kSprite}, sy[4] = {0, c, kSprite - c, kSprite};
                   // Each box gets its own batch of nine quads, unlike the triangles case below,
                   // which puts all its quads in one.
                   s.batch->beginBatch(picture);
                   for (int r = 0; r < 3; ++r)
                       for (int k = 0; k < 3; ++k)
                           s.batch->addQuad(sx[k], sy[r], sx[k + 1], sy[r], sx[k + 1], sy[r + 1], sx[k], sy[r + 1],
                                            dx[k], dy[r], dx[k + 1], dy[r], dx[k + 1], dy[r + 1], dx[k], dy[r + 1]);
                   s.batch->endBatch();
               }
           }));

    // Built once outside the timed lambdas, so filling the list does not count against the
    // context.
    std::vector<Sexy::SexyTriVertex> triangles;
    for (int i = 0; i < n; ++i) {
        const float x = s.xs[i], y = s.ys[i];
        const Sexy::SexyTriVertex a{x, y, 0, 0, 0xFFFFFFFFu}, b{x + kSprite, y, 1, 0, 0xFFFFFFFFu},
            c{x + kSprite, y + kSprite, 1, 1, 0xFFFFFFFFu}, d{x, y + kSprite, 0, 1, 0xFFFFFFFFu};
        // The two triangles share the diagonal from b to d. Six vertices per item make 1,000 items
        // 6,000 vertices, or 2,000 triangles.
        triangles.insert(triangles.end(), {a, b, d, b, c, d});
    }
    report("triangles",
           Fps(w,
               [&](int) {
                   Sexy::Graphics g;
                   // The cast views the flat vertex list as rows of three, which holds because
                   // vertices are added six at a time.
                   g.DrawTrianglesTex(s.sprite.get(),
                                      reinterpret_cast<const Sexy::SexyTriVertex(*)[3]>(triangles.data()),
                                      int32_t(triangles.size() / 3));
               }),
           Fps(w, [&](int) {
               s.batch->beginBatch(picture);
               for (int i = 0; i < n; ++i) {
                   const float x = s.xs[i], y = s.ys[i];
                   s.batch->addQuad(0, 0, kSprite, 0, kSprite, kSprite, 0, kSprite, x, y, x + kSprite, y, x + kSprite,
                                    y + kSprite, x, y + kSprite);
               }
               s.batch->endBatch();
           }));

    const std::u16string coded = u"Gold ^FFD040^1250^oldclr^ wood ^80FF80^340";
    // Joined, the runs spell "Gold 1250 wood 340", the coded string without its ^ marks; the
    // direct version draws them all in white.
    const std::u16string runs[3] = {u"Gold ", u"1250 wood ", u"340"};
    KTextFace* face = s.font->GetTextFace();
    report("text",
           Fps(w,
               [&](int) {
                   Sexy::Graphics g;
                   g.SetFont(s.font.get());
                   g.SetColor(Sexy::Color(255, 255, 255));
                   g.SetColorCodes(true);
                   for (int i = 0; i < n; ++i)
                       g.WriteString(coded, int(s.xs[i]), int(s.ys[i]), -1, -1, true, 0, -1, -1);
               }),
           Fps(w, [&](int) {
               for (int i = 0; i < n; ++i) {
                   float x = s.xs[i];
                   for (const std::u16string& run : runs) {
                       face->setColor(1, 1, 1, 1);
                       face->drawString(run.c_str(), x, s.ys[i], 0, K_ENCODING_UTF16);
                       // Each run starts where the previous one's measured width ends, so the
                       // direct figure includes the cost of measuring.
                       x += face->getStringWidth(run.c_str(), 0, 1, K_ENCODING_UTF16);
                   }
               }
           }));
}

// Copies the system font to the relative path that Setup::Open names, so it must run before the
// first Open and in the same working directory.
bool CopyFont()
{
    FILE* in = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
    if (!in) return false;
    // With -p an existing folder is no error, so reruns work. If the folder cannot be made, the
    // fopen below fails and reports it.
    std::system("mkdir -p drawing-bench");
    FILE* out = std::fopen("drawing-bench/sans.ttf", "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    // Buffered bytes may reach the disk only on closing, so the result of fclose decides success.
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts = {1000, 10000};
    // "--count 500" replaces both default counts with the single value 500; a trailing --count
    // without a number is ignored.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) counts = {std::atoi(argv[++i])};
    if (!CopyFont()) {
        std::fprintf(stderr, "drawing_bench: DejaVu Sans is missing (fonts-dejavu-core)\n");
        return 1;
    }
    std::printf("| back end | case | N | context fps | direct fps | ratio |\n|---|---|---|---|---|---|\n");
    // Each combination gets a fresh window and Setup. With the defaults that is four runs of five
    // cases, timed twice for 1.5 seconds or more, so at least a minute in all.
    for (int type : {K_RENDERER_D3D9, K_RENDERER_GL})
        for (int n : counts) Run(type, n);
    return 0;
}
