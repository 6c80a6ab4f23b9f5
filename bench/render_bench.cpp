// Sprite throughput of the rendering back ends: a 1024x768 window draws N textured, alpha-blended 64x64
// sprites per frame through the back end's vertex batch, for N = 1,000, 10,000 and 50,000, and prints
// frames per second, one column per back end (Direct3D 9, OpenGL, Direct3D 8) and one for SDL2's own
// renderer (opengl driver) drawing the same scene, with the ratios to it; every cell is the median of
// --rounds <n> rounds (default 3) in which they take turns; --only <type> runs one of them (renderer type,
// or -1 for the peer). With --screenshot
// <file.png> it instead draws one demonstration scene and saves the back buffer (add --opengl or --d3d8
// for those back ends, --hold <ms> to keep showing the scene afterwards). --sprites <n> measures one
// sprite count only.
//
// Runs headless with SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/KBatch.h"
#include "engine/KGraphic.h"
#include "engine/KMiscTools.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "platform/window/GlApi.h"

#include <SDL2/SDL.h>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprite = 64;

// A soft-edged coloured ball with alpha falling off to the rim.
std::vector<uint32_t> spritePixels()
{
    std::vector<uint32_t> pixels(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const float dx = (x + 0.5f - kSprite / 2.0f) / (kSprite / 2.0f);
            const float dy = (y + 0.5f - kSprite / 2.0f) / (kSprite / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = d >= 1.0f ? 0.0f : 1.0f - d * d;
            pixels[y * kSprite + x] = KImagePixel(
                static_cast<uint32_t>(255 * (1 - dy) / 2), static_cast<uint32_t>(200 * std::max(0.0f, 1 - d)),
                static_cast<uint32_t>(255 * (1 + dx) / 2), static_cast<uint32_t>(255 * a));
        }
    }
    return pixels;
}

// The sprites' top-left corners inside the window, the same for every renderer measured.
struct SpritePlaces {
    explicit SpritePlaces(int sprites) : xs(size_t(sprites)), ys(size_t(sprites))
    {
        std::mt19937 random(7);
        for (size_t i = 0; i < xs.size(); ++i) {
            xs[i] = static_cast<float>(random() % (kWidth - kSprite));
            ys[i] = static_cast<float>(random() % (kHeight - kSprite));
        }
    }
    std::vector<float> xs;
    std::vector<float> ys;
};

// The sprite picture, bilinear filtered.
std::unique_ptr<KGraphic> makeSprite()
{
    const std::vector<uint32_t> pixels = spritePixels();
    std::unique_ptr<KGraphic> sprite(createGraphic());
    sprite->setFiltering(true);
    sprite->makePictureFromArray(pixels.data(), kSprite, kSprite, true, true, false, nullptr);
    return sprite;
}

// A ring of turned and scaled sprites through the batch.
void drawSpriteRing(KBatch* batch, KGraphic* sprite)
{
    batch->beginBatch(sprite);
    for (int i = 0; i < 24; ++i) {
        const float a = i * 6.2831853f / 24;
        batch->addBlitRotated(0, 0, kSprite, kSprite, 512 + 220 * std::cos(a) - 32, 470 + 200 * std::sin(a) - 32,
                              i * 15.0f, 0.6f + 0.4f * (i % 3), 1, false, false, 0, 0);
    }
    batch->endBatch();
}

struct Window {
    std::unique_ptr<KWindow> window;
    explicit Window(int type)
    {
        installRenderBackends();
        window.reset(createWindow(type, 0));
        if (window && !window->createGameWindow(kWidth, kHeight, 32, true, "Harrowind render benchmark", 0))
            window.reset();
        if (window) window->setMaxFrameRate(-1);  // no vertical sync: measure drawing
    }
};

double measure(int type, int sprites)
{
    Window w(type);
    if (!w.window) return -1;
    const std::unique_ptr<KGraphic> picture = makeSprite();
    std::unique_ptr<KBatch> batch(createBatch());
    batch->allocateQuads(4096);
    const SpritePlaces places(sprites);
    const std::vector<float>& xs = places.xs;
    const std::vector<float>& ys = places.ys;
    auto frame = [&](int n) {
        w.window->setClearColor(0.05f, 0.05f, 0.1f, 1);
        w.window->setWorldView(0, 0, 0, 1, true);
        batch->beginBatch(picture.get());
        for (int i = 0; i < sprites; ++i) {
            const float x = xs[i] + static_cast<float>((n + i) % 7);
            batch->addBlit(0, 0, kSprite, kSprite, x, ys[i], false, false);
        }
        batch->endBatch();
        w.window->flipBackBuffer(true);
        // Both back ends draw through the same OpenGL driver, which may queue work: a frame counts once
        // the driver has finished it.
        plat::gl().Finish();
    };
    frame(0);  // warm-up
    const int32_t start = KMiscTools::getMilliseconds();
    int frames = 0;
    while (frames < 3 || KMiscTools::getMilliseconds() - start < 2000) frame(++frames);
    const double seconds = (KMiscTools::getMilliseconds() - start) / 1000.0;
    return frames / seconds;
}

// The same scene through SDL2's own renderer on its OpenGL driver: the peer the back ends are compared
// with. Each sprite is one SDL_RenderCopyF of the same blended 64x64 texture.
double measureSdlRenderer(int sprites)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    SDL_Window* window = SDL_CreateWindow("SDL2 renderer peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    double fps = -1;
    if (renderer) {
        const std::vector<uint32_t> pixels = spritePixels();  // red in the lowest byte: ABGR8888
        SDL_Texture* texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSprite, kSprite);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kSprite * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        const SpritePlaces places(sprites);
        const std::vector<float>& xs = places.xs;
        const std::vector<float>& ys = places.ys;
        auto frame = [&](int n) {
            SDL_SetRenderDrawColor(renderer, 13, 13, 26, 255);
            SDL_RenderClear(renderer);
            for (int i = 0; i < sprites; ++i) {
                const SDL_FRect to{xs[i] + static_cast<float>((n + i) % 7), ys[i], kSprite, kSprite};
                SDL_RenderCopyF(renderer, texture, nullptr, &to);
            }
            SDL_RenderPresent(renderer);
            if (finish) finish();
        };
        frame(0);
        const uint32_t start = SDL_GetTicks();
        int frames = 0;
        while (frames < 3 || SDL_GetTicks() - start < 2000) frame(++frames);
        fps = frames / ((SDL_GetTicks() - start) / 1000.0);
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
    }
    if (window) SDL_DestroyWindow(window);
    return fps;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

bool screenshot(int type, const char* path, int holdMs)
{
    Window w(type);
    if (!w.window) return false;
    const std::unique_ptr<KGraphic> sprite = makeSprite();
    std::unique_ptr<KGraphic> shapes(createGraphic());
    std::unique_ptr<KGraphic> target(createGraphic());
    target->makeRenderTarget(256, 128, true, true, false);
    std::unique_ptr<KBatch> batch(createBatch());
    batch->allocateQuads(500);
    for (int f = 0; f < 3; ++f) {
        w.window->setClearColor(0.08f, 0.1f, 0.18f, 1);
        w.window->setWorldView(0, 0, 0, 1, true);
        // A render target with stripes, drawn back twice (once turned).
        target->beginRenderToTarget();
        for (int i = 0; i < 8; ++i)
            shapes->fillRectangle(i * 32.0f, 0, i * 32.0f + 16, 128, i / 8.0f, 1 - i / 8.0f, 0.5f, 0.9f);
        target->endRenderToTarget();
        target->drawRegionBlended(0, 0, 256, 128, 40, 40, false, false);
        target->drawRegionTransformedBlended(0, 0, 256, 128, 360, 60, 15, 0.8f, 1, false, false, 0, 0);
        drawSpriteRing(batch.get(), sprite.get());
        shapes->drawLineSegment(40, 700, 984, 700, 1, 1, 1, 1);
        shapes->fillQuad(440, 400, 600, 420, 580, 540, 420, 520, 0.9f, 0.6f, 0.1f, 0.8f);
        sprite->drawStretchedRotated(0, 0, 64, 64, 820, 560, 980, 720, 1, 30, false, false, 0, 0);
        if (f == 2) break;
        w.window->flipBackBuffer(true);
    }
    const bool saved = w.window->saveBackBuffer(path, K_IMAGE_PNG, 0, 0);
    w.window->flipBackBuffer(true);
    // Keeps the scene on the display for a while, so that it can be captured from outside.
    const int32_t start = KMiscTools::getMilliseconds();
    while (KMiscTools::getMilliseconds() - start < holdMs) {
        w.window->setClearColor(0.08f, 0.1f, 0.18f, 1);
        w.window->setWorldView(0, 0, 0, 1, true);
        target->drawRegionBlended(0, 0, 256, 128, 40, 40, false, false);
        drawSpriteRing(batch.get(), sprite.get());
        shapes->fillQuad(440, 400, 600, 420, 580, 540, 420, 520, 0.9f, 0.6f, 0.1f, 0.8f);
        w.window->flipBackBuffer(true);
    }
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    bool opengl = false;
    bool d3d8 = false;
    const char* shot = nullptr;
    int holdMs = 0;
    std::vector<int> counts = {1000, 10000, 50000};
    int rounds = 3;
    int only = -2;  // every back end and the peer
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--opengl") == 0) opengl = true;
        if (std::strcmp(argv[i], "--d3d8") == 0) d3d8 = true;
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) shot = argv[++i];
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) holdMs = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--sprites") == 0 && i + 1 < argc) counts = {std::atoi(argv[++i])};
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    }
    if (shot) {
        const bool ok = screenshot(opengl ? K_RENDERER_GL : d3d8 ? K_RENDERER_D3D8 : K_RENDERER_D3D9, shot, holdMs);
        std::printf("%s %s\n", ok ? "saved" : "could not save", shot);
        return ok ? 0 : 1;
    }
    // The back ends and the peer take turns, round after round, so that a busy machine slows them alike;
    // each cell is the median of its rounds.
    std::printf("| sprites per frame | Direct3D 9 (fps) | OpenGL (fps) | Direct3D 8 (fps) | SDL2 renderer, opengl "
                "(fps) | Direct3D 9 / SDL2 | OpenGL / SDL2 | Direct3D 8 / SDL2 |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (int sprites : counts) {
        std::vector<double> runs[4];
        for (int round = 0; round < rounds; ++round) {
            int column = 0;
            for (int type : {K_RENDERER_D3D9, K_RENDERER_GL, K_RENDERER_D3D8})
                runs[column++].push_back(only == -2 || only == type ? measure(type, sprites) : -1);
            runs[3].push_back(only == -2 || only == -1 ? measureSdlRenderer(sprites) : -1);
        }
        double m[4];
        for (int c = 0; c < 4; ++c) m[c] = median(runs[c]);
        std::printf("| %d | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f |\n", sprites, m[0], m[1], m[2], m[3],
                    m[0] / m[3], m[1] / m[3], m[2] / m[3]);
        std::fflush(stdout);
    }
    return 0;
}
