// Cost of the level's effects layer: the scroll layer holding 2,000 sprite particles flying between map
// points, 200 particle-library effects of about 200 live particles each and 50 floating resource numbers,
// drawn through the OpenGL back end (or --d3d9). Prints the time of one UpdateEffects(10) and of one frame
// (the layer's draw, the flip and the driver's finish), each the median of --rounds <n> rounds (default
// 5), to set against the 10 ms game step and a 16.7 ms frame.
//
// Runs headless with SDL_VIDEODRIVER=offscreen. It writes its effect file and a copy of DejaVu Sans
// (the floating numbers' font) into a temporary folder and runs there.

#include "BenchEffects.h"
#include "BenchTiming.h"

#include "core/TPoint.h"
#include "engine/KRenderFactory.h"
#include "engine/KSysLock.h"
#include "engine/KWindow.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ParticleLibraryStartup.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "game/draw/EffectsLayer.h"
#include "game/draw/FloatingUpResEffect.h"
#include "game/draw/Particle.h"
#include "platform/window/GlApi.h"
#include "ui/NPyroEffect.h"
#include "ui/NPyroFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = bench::kEffectsWidth;
constexpr int kHeight = bench::kEffectsHeight;
using bench::BenchHost;
using bench::WriteFile;

struct FixedView : Sexy::IMapView {
    Sexy::TPoint<float> GetViewOffset() override { return offset; }
    Sexy::TPoint<float> offset{500.0f, 300.0f};
};

struct Bench {
    std::unique_ptr<KWindow> window;
    BenchHost host;
    std::unique_ptr<Sexy::SexyImage> sprite;
    std::unique_ptr<Sexy::SexyFont> font;

    bool Open(int type)
    {
        installRenderBackends();
        window.reset(createWindow(type, 0));
        if (!window || !window->createGameWindow(kWidth, kHeight, 32, true, "level effects bench", 0)) return false;
        window->setMaxFrameRate(-1);
        host.window = window.get();
        Sexy::SetWidgetsHost(&host);
        sprite = bench::MakeDiscSprite();
        host.sprite.SetObject(sprite.get());
        if (bench::CopyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fly.ttf") ||
            bench::CopyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fly.ttf")) {
            font = std::make_unique<Sexy::SexyFont>(u"FLY", u"fly.ttf");
            font->SetTrueTypeSize(20);
        }
        Sexy::StartParticleLibrary(&host, &host.device, &host.library);
        return host.library != nullptr && font != nullptr;
    }
    ~Bench()
    {
        Sexy::ClearParticleTextures();
        Sexy::StopParticleLibrary(&host.device, &host.library);
        Sexy::NPyroFile::ClearCache();
        Sexy::EndCurrentRenderTarget();
        font.reset();
        host.sprite.SetObject(nullptr);
        sprite.reset();
        Sexy::SetWidgetsHost(nullptr);
        window.reset();
    }
};

// A particle that flies between two map points for ever: each time it arrives it turns round.
class ShuttleParticle : public Sexy::TargetParticle {
public:
    void Update(int32_t dt) override
    {
        TargetParticle::Update(dt);
        if (!dead) return;
        std::swap(startX, targetX);
        std::swap(startY, targetY);
        Begin();
    }
};

struct Counts {
    int particles = 0, effects = 0, numbers = 0;
};

Counts Count(Sexy::EffectsScrollLayer& layer)
{
    Counts c;
    std::vector<Sexy::IMoveItem*> items;
    layer.particles.CollectLive(items);
    for (Sexy::IMoveItem* item : items) c.particles += item->IsAlive();
    layer.effects.CollectLive(items);
    for (Sexy::IMoveItem* item : items) {
        if (!item->IsAlive()) continue;
        if (dynamic_cast<Sexy::FloatingUpResEffect*>(item))
            ++c.numbers;
        else
            ++c.effects;
    }
    return c;
}

void Fill(Sexy::EffectsScrollLayer& layer, Bench& b, std::mt19937& random)
{
    // Spread over the view and 400 pixels around it, so some items are culled.
    auto place = [&](float& x, float& y) {
        x = float(100 + random() % (kWidth + 800));
        y = float(-100 + random() % (kHeight + 800));
    };
    for (int i = 0; i < 2000; ++i) {
        auto* p = new ShuttleParticle();
        p->image = b.sprite.get();
        float sx, sy, tx, ty;
        place(sx, sy);
        place(tx, ty);
        p->SetPos(sx, sy);
        p->targetX = tx;
        p->targetY = ty;
        p->homingAcceleration = 1500.0f;
        p->damping = 0.98f;
        p->startVelocityX = float(int(random() % 400) - 200);
        p->startVelocityY = float(int(random() % 400) - 200);
        p->swingAmplitude = 8.0f;
        p->swingFrequency = 16.0f;
        p->Start();
        layer.particles.Add(p);
    }
    for (int i = 0; i < 200; ++i) {
        float x, y;
        place(x, y);
        layer.AddPyroEffect("bench_busy", x, y);
    }
    layer.UpdateEffects(0);
    for (int t = 0; t < 150; ++t) layer.UpdateEffects(10);  // 1.5 s: the particles reach their steady count
}

// Floating numbers last 1.5 s: the set is topped up to 50 before each timed call.
void TopUpNumbers(Sexy::EffectsScrollLayer& layer, Bench& b, std::mt19937& random, int alive)
{
    for (int i = alive; i < 50; ++i) {
        auto* number = new Sexy::FloatingUpResEffect(b.font.get());
        number->Setup("IMG_BENCH", 1 + int(random() % 500));
        number->SetPos(float(500 + random() % kWidth), float(300 + random() % kHeight));
        number->Start();
        layer.AddEffect(number);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int type = K_RENDERER_GL;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--d3d9") == 0)
            type = K_RENDERER_D3D9;
    }
    char folder[] = "/tmp/level_effects_bench.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) return 1;
    mkdir("res", 0755);
    mkdir("res/fx", 0755);
    WriteFile("res/fx/bench_busy.pyro", bench::kBusyEffect);

    // Per round: the median and mean of single updates (the particle-library effects step every 40 ms, so
    // three updates in four are light), the slowest update, the layer's draw alone and the whole frame.
    std::vector<double> updateMedians, updateMeans, updateMaxima, draws, frames;
    Counts seen;
    {
        Bench b;
        if (!b.Open(type)) {
            std::printf("could not open the window, the particle library or the font\n");
            return 1;
        }
        std::mt19937 random(11);
        for (int r = 0; r < rounds; ++r) {
            FixedView view;
            Sexy::EffectsScrollLayer layer;
            layer.SetView(&view);
            Fill(layer, b, random);
            std::vector<double> u, d, f;
            for (int i = 0; i < 200; ++i) {
                TopUpNumbers(layer, b, random, Count(layer).numbers);
                auto start = std::chrono::steady_clock::now();
                layer.UpdateEffects(10);
                u.push_back(bench::MillisSince(start));
            }
            seen = Count(layer);
            for (int i = 0; i < 40; ++i) {
                auto start = std::chrono::steady_clock::now();
                b.window->setClearColor(0.05f, 0.05f, 0.1f, 1);
                b.window->setWorldView(0, 0, 0, 1, true);
                auto drawStart = std::chrono::steady_clock::now();
                Sexy::Graphics g;
                layer.Draw(&g);
                d.push_back(bench::MillisSince(drawStart));
                b.window->flipBackBuffer(true);
                plat::gl().Finish();
                f.push_back(bench::MillisSince(start));
            }
            const bench::Stats us = bench::Summarise(u);
            updateMedians.push_back(us.median);
            updateMeans.push_back(us.mean);
            updateMaxima.push_back(us.max);
            draws.push_back(bench::Summarise(d).median);
            frames.push_back(bench::Summarise(f).median);
        }
    }
    auto median = [](const std::vector<double>& v) { return bench::Summarise(v).median; };
    std::printf("%s back end; alive at the end: %d sprite particles, %d particle-library effects, %d floating "
                "numbers; medians of %d rounds\n",
                type == K_RENDERER_GL ? "OpenGL" : "Direct3D 9", seen.particles, seen.effects, seen.numbers, rounds);
    std::printf("  UpdateEffects(10): median %.3f ms, mean %.3f ms, slowest %.3f ms (mean %.1f%% of the 10 ms step)\n",
                median(updateMedians), median(updateMeans), median(updateMaxima), 10.0 * median(updateMeans));
    std::printf("  Draw (the layer's calls):   %.3f ms (%.1f%% of a 16.7 ms frame)\n", median(draws),
                100.0 * median(draws) / 16.7);
    std::printf("  frame (draw, flip, finish): %.3f ms (%.1f%% of a 16.7 ms frame)\n", median(frames),
                100.0 * median(frames) / 16.7);
    std::remove("res/fx/bench_busy.pyro");
    std::remove("fly.ttf");
    rmdir("res/fx");
    rmdir("res");
    if (chdir("/") != 0) return 1;
    rmdir(folder);
    return 0;
}
