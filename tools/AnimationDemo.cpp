// animdemo: opens a 1024x768 game window, plays XML animations through Sexy::XmlEffect and particle
// effects through Sexy::NPyroEffect, and saves the back buffer. Each named animation or effect gets one row
// of copies started one step apart, so the screenshot shows it as a film strip from its start (left)
// onwards; with --at a single copy plays at that point instead.
//
//   animdemo --screenshot <file.png> [--opengl] [--step <ms>] [--at <x>,<y> --time <ms>] [--hold <ms>]
//            [--fx <effect>]... [name ...]
//
// With --hold the window stays open that long after the screenshot, the copies play on, and each left
// click starts the first named animation (or, without one, the first effect) at the mouse position (to
// look at new animations and effects).
//
// Run it in a folder that holds "res/animations/", "res/fx/" and the sample pictures (the build's run
// folder; without names it plays ui_pop and star_burst). Until the game's resource manager exists, image ids resolve
// through the small table below; a picture that cannot be read is replaced by a plain disc.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/KInput.h"
#include "engine/KSysLock.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ParticleLibraryStartup.h"
#include "framework/widgets/SexyImage.h"
#include "tools/DemoHarness.h"
#include "ui/NPyroEffect.h"
#include "ui/NPyroFile.h"
#include "ui/XmlEffect.h"

namespace {

using Sexy::SexyImage;

using demo::kHeight;
using demo::kWidth;

struct ImageEntry {
    const char* id;
    const char* path;
    int32_t columns;
    int32_t rows;
};

// The sample pictures the sample animations name (paths and grids as data/assets.xml makes them).
const ImageEntry kImages[] = {
    {"IMG_FLY_COIN", "res/images/items/fly_coin.png", 1, 1},
    {"IMG_I_BONUS_ICONS", "res/images/interface/bonus_icons.png", 4, 1},
    {"IMG_FX_CROSS", "res/images/items/fx_cross.png", 1, 1},
    {"IMG_SUN_RAY", "res/images/items/sun_ray.png", 1, 1},
};

// The demo's host with the image table's pictures and the particle library.
class DemoHost : public demo::WidgetsHost {
public:
    DemoHost() : WidgetsHost(u"res/fonts/sys/") {}

    std::vector<std::unique_ptr<SexyImage>> owned;
    KSysLock particleLock;
    PyroParticles::IPyroParticleLibrary* particleLibrary = nullptr;
    PyroParticles::CGraphics_RurAze* particleDevice = nullptr;

    KSysLock* GetParticleLock() override { return &particleLock; }
    PyroParticles::IPyroParticleLibrary* GetParticleLibrary() override { return particleLibrary; }
    PyroParticles::CGraphics_RurAze* GetParticleDevice() override { return particleDevice; }

    void LoadTable()
    {
        for (const ImageEntry& entry : kImages) {
            auto image = std::make_unique<SexyImage>();
            if (!image->Load(entry.path, false, true, false)) {
                std::fprintf(stderr, "animdemo: cannot read %s, drawing a disc instead\n", entry.path);
                image = Disc(32 * entry.columns, 32 * entry.rows);
            }
            image->SetColumns(entry.columns);
            image->SetRows(entry.rows);
            const std::string id = entry.id;
            auto item = std::make_unique<Sexy::SharedItem<SexyImage>>();
            item->SetObject(image.get());
            images[std::u16string(id.begin(), id.end())] = std::move(item);
            owned.push_back(std::move(image));
        }
    }

    static std::unique_ptr<SexyImage> Disc(int width, int height)
    {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const int dx = x % 32 - 16, dy = y % 32 - 16;
                if (dx * dx + dy * dy < 14 * 14) pixels[size_t(y) * width + x] = KImagePixel(240, 200, 60, 255);
            }
        auto image = std::make_unique<SexyImage>();
        image->SetPixels(pixels.data(), width, height);
        return image;
    }
};

// The shared options, with --time the lead of the single copy that --at places.
struct Options : demo::Options {
    Options() { time = 300; }

    int step = 150;
    bool at = false;
    float x = 512, y = 384;
    std::vector<std::string> names;
    std::vector<std::string> fx;
};

// A started copy of an animation or a particle effect at (x, y); null when it cannot play.
std::unique_ptr<Sexy::IMoveItem> Play(const std::string& name, bool particle, float x, float y)
{
    if (particle) {
        auto effect = std::make_unique<Sexy::NPyroEffect>();
        effect->Init(name, x, y);
        effect->Start();
        if (!effect->IsAlive()) {
            std::fprintf(stderr, "animdemo: effect '%s' failed to load\n", name.c_str());
            return nullptr;
        }
        return effect;
    }
    auto effect = std::make_unique<Sexy::XmlEffect>();
    if (!effect->Load(name)) {
        std::fprintf(stderr, "animdemo: animation '%s' failed to load\n", name.c_str());
        return nullptr;
    }
    effect->SetPos(x, y);
    effect->Restart();
    return effect;
}

bool Run(const Options& options)
{
    std::unique_ptr<KWindow> window = demo::OpenWindow(options.opengl, "Harrowind animation demo");
    if (!window) return false;
    DemoHost host;
    host.window = window.get();
    Sexy::SetWidgetsHost(&host);
    host.LoadTable();
    Sexy::StartParticleLibrary(&host, &host.particleDevice, &host.particleLibrary);

    // Each copy is advanced by its own lead time in 10 ms updates, as the game's main loop does.
    std::vector<std::pair<std::string, bool>> rows;
    for (const std::string& name : options.names) rows.emplace_back(name, false);
    for (const std::string& name : options.fx) rows.emplace_back(name, true);
    std::vector<std::unique_ptr<Sexy::IMoveItem>> effects;
    const int columns = options.at ? 1 : 6;
    for (size_t row = 0; row < rows.size(); row++) {
        for (int column = 0; column < columns; column++) {
            const float x = options.at ? options.x : 110.0f + 160.0f * float(column);
            const float y = options.at ? options.y : 120.0f + 160.0f * float(row);
            std::unique_ptr<Sexy::IMoveItem> effect = Play(rows[row].first, rows[row].second, x, y);
            if (!effect) break;
            const int lead = options.at ? options.time : options.step * column;
            for (int elapsed = 0; elapsed < lead; elapsed += 10) effect->Update(10);
            effects.push_back(std::move(effect));
        }
    }

    auto draw = [&](int) {
        demo::BeginFrame(window.get(), 0.25f, 0.3f, 0.35f);
        Sexy::Graphics g;
        for (auto& effect : effects) effect->Draw(g);
    };
    const bool saved = demo::SaveThirdFrame(window.get(), options.shot, draw);
    // Plays on in 10 ms updates; a left click starts the first animation at the pointer; finished effects
    // are dropped as an effects layer drops them.
    demo::HoldClock hold(options.hold);
    bool wasDown = false;
    while (hold.Running()) {
        window->processEvents();
        const bool down = inputIsLeftButtonDown();
        if (down && !wasDown && !rows.empty()) {
            auto effect =
                Play(rows.front().first, rows.front().second, float(inputGetPointerX()), float(inputGetPointerY()));
            if (effect) effects.push_back(std::move(effect));
        }
        wasDown = down;
        hold.Steps([&] {
            for (auto& effect : effects) effect->Update(10);
            for (size_t i = effects.size(); i-- > 0;)
                if (!effects[i]->IsAlive()) effects.erase(effects.begin() + std::ptrdiff_t(i));
        });
        draw(0);
        window->flipBackBuffer(true);
    }
    effects.clear();
    // The application's shutdown order: the texture table while the window exists, then the library, and
    // the cached effect files last.
    Sexy::ClearParticleTextures();
    Sexy::StopParticleLibrary(&host.particleDevice, &host.particleLibrary);
    Sexy::NPyroFile::ClearCache();
    host.images.clear();
    Sexy::SetWidgetsHost(nullptr);
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (demo::ReadOption(argc, argv, i, options)) continue;
        if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc)
            options.step = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--fx") == 0 && i + 1 < argc)
            options.fx.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc)
            options.at = std::sscanf(argv[++i], "%f,%f", &options.x, &options.y) == 2;
        else
            options.names.push_back(argv[i]);
    }
    if (!options.shot) {
        std::fprintf(stderr,
                     "usage: animdemo --screenshot <file.png> [--opengl] [--step <ms>] [--at <x>,<y> --time <ms>] "
                     "[--hold <ms>] [--fx <effect>]... [name ...]\n");
        return 2;
    }
    if (options.names.empty() && options.fx.empty()) options.names = {"ui_pop", "star_burst"};
    return demo::Finish(Run(options), options.shot);
}
