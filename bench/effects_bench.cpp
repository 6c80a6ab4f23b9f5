// Cost of the effects in a 1024x768 window: 1,000 running XML animations (a looping move, scale and fade
// program) and 20, 50 and 100 particle effects of about 200 live particles each, next to the same number of
// quads drawn straight through the back end's batch. Prints the time of one 10 ms game update and of one
// frame (drawing, flip and the driver's finish), each the median of --rounds <n> rounds (default 5), to set
// against the 10 ms update step and a 16.7 ms frame, and the ratio of each particle frame to its quads.
// --opengl uses the OpenGL back end instead of Direct3D 9, --d3d8 the Direct3D 8 one.
//
// Runs headless with SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run). It writes its animation and
// effect files into a temporary folder and runs there.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchEffects.h"
#include "engine/KBatch.h"
#include "engine/KGraphic.h"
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
#include "framework/widgets/SexyImage.h"
#include "platform/particles/IPyroParticleLibrary.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/window/GlApi.h"
#include "ui/NPyroEffect.h"
#include "ui/NPyroFile.h"
#include "ui/XmlEffect.h"

namespace {

constexpr int kWidth = bench::kEffectsWidth;
constexpr int kHeight = bench::kEffectsHeight;
using bench::BenchHost;
using bench::kSprite;
using bench::WriteFile;
constexpr int kParticlesPerEffect = 200;

// A coin that drifts out and back, growing and fading, for ever.
const char* const kLoopAnimation = R"(<animation>
  <commands>
    <action id="show" type="setanim" to="IMG_BENCH,0"/>
    <action id="out" params="x,y,scalex,scaley,alpha" to="40,20,1.5,1.5,80" time="500">
      <easing type="quad" subtype="inout"/>
    </action>
    <action id="back" params="x,y,scalex,scaley,alpha" to="0,0,1,1,255" time="500"/>
  </commands>
  <program>
    <block id="start"><command action="show"/><command action="out" block_on_complete="back"/></block>
    <block id="back"><command action="back" block_on_complete="out"/></block>
    <block id="out"><command action="out" block_on_complete="back"/></block>
  </program>
</animation>)";

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds per call of work, over at least `calls` calls and 300 ms.
double TimePerCall(int calls, const std::function<void()>& work)
{
    work();
    const double start = NowMs();
    int done = 0;
    while (done < calls || NowMs() - start < 300) {
        work();
        ++done;
    }
    return (NowMs() - start) / done;
}

struct Bench {
    std::unique_ptr<KWindow> window;
    BenchHost host;
    std::unique_ptr<Sexy::SexyImage> sprite;
    std::unique_ptr<KBatch> batch;

    bool Open(int type)
    {
        installRenderBackends();
        window.reset(createWindow(type, 0));
        if (!window || !window->createGameWindow(kWidth, kHeight, 32, true, "effects bench", 0)) return false;
        window->setMaxFrameRate(-1);
        host.window = window.get();
        Sexy::SetWidgetsHost(&host);
        sprite = bench::MakeDiscSprite();
        host.sprite.SetObject(sprite.get());
        batch.reset(createBatch());
        batch->allocateQuads(4096);
        Sexy::StartParticleLibrary(&host, &host.device, &host.library);
        return host.library != nullptr;
    }
    ~Bench()
    {
        Sexy::ClearParticleTextures();
        Sexy::StopParticleLibrary(&host.device, &host.library);
        Sexy::NPyroFile::ClearCache();
        Sexy::EndCurrentRenderTarget();
        batch.reset();
        host.sprite.SetObject(nullptr);
        sprite.reset();
        Sexy::SetWidgetsHost(nullptr);
        window.reset();
    }

    // Milliseconds per frame: clear, draw, flip and wait for the driver.
    double FrameMs(const std::function<void()>& draw)
    {
        return TimePerCall(20, [&] {
            window->setClearColor(0.05f, 0.05f, 0.1f, 1);
            window->setWorldView(0, 0, 0, 1, true);
            draw();
            window->flipBackBuffer(true);
            plat::gl().Finish();
        });
    }
};

struct Row {
    std::string what;
    std::vector<double> update, frame;
};

// The average live particle count of one emitter of the busy effect after 1.5 s of 40 ms steps.
int32_t LiveParticles(BenchHost& host)
{
    Sexy::NPyroFile file("res/fx/bench_busy.pyro");
    std::unique_ptr<PyroParticles::IPyroFile> pyro(host.library->LoadPyroFile(&file, "bench_busy"));
    pyro->Prepare();
    std::unique_ptr<PyroParticles::IPyroEmitter> emitter(pyro->CreateEmitter(pyro->GetFileEmitter(0)->GetHandle()));
    int32_t total = 0, samples = 0;
    for (int step = 1; step <= 75; ++step) {
        emitter->Advance(step * 0.04f, 0.04f);
        emitter->Move(step * 0.04f, 0.04f, 0, 0, 0, true);
        if (step > 37) {
            total += static_cast<PyroParticles::ParticleEmitter*>(emitter.get())->GetParticleCount();
            ++samples;
        }
    }
    emitter.reset();
    pyro->Release();
    return total / samples;
}

// The measured effects must still be running when the timing ends, or the numbers measure nothing.
template <class Effect>
void CheckAllAlive(const std::vector<std::unique_ptr<Effect>>& effects, const char* what)
{
    for (const auto& effect : effects)
        if (!effect->IsAlive()) {
            std::printf("effects_bench: %s stopped while being measured\n", what);
            std::exit(1);
        }
}

void Round(Bench& b, std::map<std::string, Row>& rows)
{
    std::mt19937 random(7);
    auto place = [&](float& x, float& y) {
        x = float(64 + random() % (kWidth - 128));
        y = float(64 + random() % (kHeight - 128));
    };

    {
        std::vector<std::unique_ptr<Sexy::XmlEffect>> effects;
        for (int i = 0; i < 1000; ++i) {
            auto effect = std::make_unique<Sexy::XmlEffect>();
            if (!effect->Load("bench_loop")) std::exit(1);
            float x, y;
            place(x, y);
            effect->SetPos(x, y);
            effect->Restart();
            for (int t = 0; t < int(random() % 100); ++t) effect->Update(10);
            effects.push_back(std::move(effect));
        }
        Row& row = rows["1,000 XML animations"];
        row.what = "1,000 XML animations";
        row.update.push_back(TimePerCall(100, [&] {
            for (auto& effect : effects) effect->Update(10);
        }));
        row.frame.push_back(b.FrameMs([&] {
            Sexy::Graphics g;
            for (auto& effect : effects) effect->Draw(g);
        }));
        CheckAllAlive(effects, "XML animations");
    }

    for (int n : {20, 50, 100}) {
        std::vector<std::unique_ptr<Sexy::NPyroEffect>> effects;
        for (int i = 0; i < n; ++i) {
            auto effect = std::make_unique<Sexy::NPyroEffect>();
            float x, y;
            place(x, y);
            effect->Init("bench_busy", x, y);
            effect->Start();
            for (int t = 0; t < 150; ++t) effect->Update(10);  // 1.5 s: the particles reach their steady count
            effects.push_back(std::move(effect));
        }
        const std::string name = std::to_string(n) + " particle effects";
        Row& row = rows[name];
        row.what = name;
        row.update.push_back(TimePerCall(100, [&] {
            for (auto& effect : effects) effect->Update(10);
        }));
        row.frame.push_back(b.FrameMs([&] {
            Sexy::Graphics g;
            for (auto& effect : effects) effect->Draw(g);
        }));
        CheckAllAlive(effects, "particle effects");

        // The same number of quads straight through the batch, additive like the effect.
        const int quads = n * kParticlesPerEffect;
        std::vector<float> qx(static_cast<size_t>(quads)), qy(static_cast<size_t>(quads));
        for (int i = 0; i < quads; ++i) place(qx[size_t(i)], qy[size_t(i)]);
        KGraphic* picture = b.sprite->GetPicture();
        const std::string direct = std::to_string(quads) + " quads through the batch";
        Row& quadRow = rows[direct];
        quadRow.what = direct;
        quadRow.frame.push_back(b.FrameMs([&] {
            picture->setBlendMode(0);
            b.batch->beginBatch(picture);
            for (int i = 0; i < quads; ++i) {
                const float x = qx[size_t(i)], y = qy[size_t(i)];
                b.batch->addQuad(0, 0, kSprite, 0, kSprite, kSprite, 0, kSprite, x, y, x + 8, y, x + 8, y + 8, x,
                                 y + 8);
            }
            b.batch->endBatch();
            picture->setBlendMode(1);
        }));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int type = K_RENDERER_D3D9;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--opengl") == 0)
            type = K_RENDERER_GL;
        else if (std::strcmp(argv[i], "--d3d8") == 0)
            type = K_RENDERER_D3D8;
    }
    char folder[] = "/tmp/effects_bench.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) return 1;
    mkdir("res", 0755);
    mkdir("res/animations", 0755);
    mkdir("res/fx", 0755);
    WriteFile("res/animations/bench_loop.xml", kLoopAnimation);
    WriteFile("res/fx/bench_busy.pyro", bench::kBusyEffect);

    std::map<std::string, Row> rows;
    {
        Bench b;
        if (!b.Open(type)) {
            std::printf("could not open the window or the particle library\n");
            return 1;
        }
        std::printf("%s back end, live particles per effect: %d, median of %d rounds\n\n",
                    type == K_RENDERER_GL     ? "OpenGL"
                    : type == K_RENDERER_D3D8 ? "Direct3D 8"
                                              : "Direct3D 9",
                    LiveParticles(b.host), rounds);
        for (int r = 0; r < rounds; ++r) Round(b, rows);
    }
    std::printf("| what | ms per 10 ms update | ms per frame |\n|---|---|---|\n");
    for (const char* key :
         {"1,000 XML animations", "20 particle effects", "4000 quads through the batch", "50 particle effects",
          "10000 quads through the batch", "100 particle effects", "20000 quads through the batch"}) {
        const Row& row = rows[key];
        if (row.update.empty())
            std::printf("| %s | - | %.2f |\n", row.what.c_str(), Median(row.frame));
        else
            std::printf("| %s | %.3f | %.2f |\n", row.what.c_str(), Median(row.update), Median(row.frame));
    }
    // Each particle frame against its floor, the same number of quads through the batch.
    for (const auto& pair : {std::make_pair("20 particle effects", "4000 quads through the batch"),
                             std::make_pair("50 particle effects", "10000 quads through the batch"),
                             std::make_pair("100 particle effects", "20000 quads through the batch")}) {
        const double effects = Median(rows[pair.first].frame), quads = Median(rows[pair.second].frame);
        std::printf("| frame ratio of %s to %s | | %.2f |\n", pair.first, pair.second,
                    quads > 0 ? effects / quads : 0.0);
    }
    // The software rasterizer turns the particles' rotated triangles slower through OpenGL than the quads.
    std::printf("| goal for each frame ratio | | at most %.1f |\n", type == K_RENDERER_GL ? 2.2 : 1.3);
    std::remove("res/animations/bench_loop.xml");
    std::remove("res/fx/bench_busy.pyro");
    rmdir("res/animations");
    rmdir("res/fx");
    rmdir("res");
    chdir("/");
    rmdir(folder);
    return 0;
}
