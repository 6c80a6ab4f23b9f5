// Cost of item drawing: 2,000 items of a generated template, each drawn by a layered drawer of four image
// members (one animated, one tinted, one shaded, one plain), 10 % of them blinking and every fifth a tree
// swaying in tree mode, in layers 2 to 13 of a 1024x768 OpenGL window. Prints the median time of one
// tick of every drawer's Update(10), the median time of one frame of drawing them, and the frame time
// of the same number of 64x64 sprites straight through the back end's batch, with their ratio.
//
// Runs headless with SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "engine/KBatch.h"
#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SharedItem.h"
#include "framework/widgets/Transform.h"
#include "framework/widgets/WindowlessWidgetsHost.h"
#include "game/draw/LayeredDrawer.h"
#include "game/draw/NImg.h"
#include "game/draw/TreeShearModifier.h"
#include "game/draw/TweenedModifiers.h"
#include "platform/window/GlApi.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprite = 64;
constexpr int kItems = 2000;
// These sample counts decide what the printed p99 means. bench::Summarise takes the sorted sample
// at index n * 99 / 100, which is 198 of 200 ticks (the second slowest) but 59 of 60 frames, so
// for frames the p99 is simply the slowest one.
constexpr int kTicks = 200;
constexpr int kFrames = 60;

// The bench's pictures by identifier.
class BenchHost : public Sexy::WindowlessWidgetsHost {
public:
    KWindow* window = nullptr;
    Sexy::ImageManager images;
    // Each SharedItem lives behind its own pointer so that its address stays put when the vector
    // grows; Find builds its references from that address.
    std::vector<std::pair<std::string, std::unique_ptr<Sexy::SharedItem<Sexy::SexyImage>>>> items;

    // Linear search that widens each stored name byte by byte, which is enough for the plain ASCII
    // names used here. An unknown id gives an empty reference: GetLoadedImage passes that on,
    // while GetImageThrow turns it into an exception.
    Sexy::SharedItemRef<Sexy::SexyImage> Find(const std::u16string& id)
    {
        for (auto& entry : items)
            if (std::u16string(entry.first.begin(), entry.first.end()) == id)
                return Sexy::SharedItemRef<Sexy::SexyImage>(entry.second.get());
        return {};
    }
    int32_t GetAppWidth() override { return kWidth; }
    int32_t GetAppHeight() override { return kHeight; }
    KWindow* GetWindow() override { return window; }
    int32_t GetDisplayModeCounter() override { return 0; }
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string& id) override
    {
        Sexy::SharedItemRef<Sexy::SexyImage> found = Find(id);
        if (!found.Get()) throw Sexy::ResourceManagerException(id);
        return found;
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        // No font is registered in this bench, so every font lookup ends as a missing resource.
        throw Sexy::ResourceManagerException(id);
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string& id) override { return Find(id); }
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        return std::u16string(name.begin(), name.end());
    }
    Sexy::ImageManager* GetImageManager() override { return &images; }
    std::u16string GetSystemFontsFolder() override { return u""; }
    void CopyToClipboard(const std::u16string&) override {}
};

// A stationary owner that is never in fog and offers no message queue, so a drawer's work depends
// only on its own state and this position.
class Owner : public Sexy::IDrawerOwner {
public:
    Sexy::TPoint<float> position;
    Sexy::TPoint<float> GetDrawerPosition() const override { return position; }
    bool IsFullyInFog() const override { return false; }
    bool IsPartiallyInFog() const override { return false; }
    Sexy::NMsgSystem* GetDrawerMessageQueue() override { return nullptr; }
};

std::vector<uint32_t> SpritePixels(int cels)
{
    std::vector<uint32_t> pixels(size_t(kSprite) * kSprite * size_t(cels));
    // Repeatable noise from the pixel index. The OR keeps the top byte at 0xC0 or more whatever
    // the product gives: index 0 becomes 0xC0000000 and index 1 becomes 0xC09E3779.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xC0000000u | uint32_t(i * 2654435761u >> 8);
    return pixels;
}

// Pictures: a 64x64 still and an animation of eight 64x64 cels over 800 ms.
void AddPictures(BenchHost& host, std::vector<std::unique_ptr<Sexy::SexyImage>>& owned)
{
    // The still comes first, and main relies on that order when it takes pictures[0] for the plain
    // batch run.
    for (int cels : {1, 8}) {
        auto image = std::make_unique<Sexy::SexyImage>();
        const std::vector<uint32_t> pixels = SpritePixels(cels);
        // The cels lie side by side in one strip, so the animation is 512 x 64 pixels cut into 8
        // columns.
        image->SetPixels(pixels.data(), kSprite * cels, kSprite);
        image->SetColumns(cels);
        image->SetTotalCels(cels);
        Sexy::ImageAnimInfo info;
        info.mCelCount = cels;
        if (cels > 1) {
            info.mType = Sexy::kAnimLoop;
            info.mFrameDelay = 100;
        }
        image->SetAnimInfo(info);
        // Both calls are made here so that anything they prepare on first use stays out of the
        // timed frames.
        image->EnsureFrames();
        image->GetPicture();
        auto item = std::make_unique<Sexy::SharedItem<Sexy::SexyImage>>();
        // The item gets the raw pointer while `owned` keeps the image. Moving the unique_ptr below
        // does not move the image itself, so the pointer stays good.
        item->SetObject(image.get());
        host.items.emplace_back(cels > 1 ? "BENCH_ANIM" : "BENCH_STILL", std::move(item));
        owned.push_back(std::move(image));
    }
}

// The generated template variant: four image members in layers 2 to 13.
Sexy::LayeredDrawer::ImageDict MakeVariant()
{
    Sexy::LayeredDrawer::ImageDict images;
    // main addresses the members by name: "roof" is tinted, "wall" shaded, "flag" blinks and
    // "body", the animated one, takes the tree mode. A renamed entry needs the same change there.
    const struct {
        const char* uid;
        const char* name;
        const char* image;
        bool animated;
        int layer;
        int x, y;
    } entries[] = {
        {"a", "body", "BENCH_ANIM", true, Sexy::kLayerNormal, 0, 0},
        {"b", "roof", "BENCH_STILL", false, Sexy::kLayerNormalOver, 0, -24},
        {"c", "wall", "BENCH_STILL", false, Sexy::kLayerBottom, 8, 8},
        {"d", "flag", "BENCH_STILL", false, Sexy::kLayerItemsUi, 16, -40},
    };
    for (const auto& e : entries) {
        yasper::ptr<Sexy::NImg> img(new Sexy::NImg());
        img->uid = e.uid;
        img->name = e.name;
        img->image = e.image;
        img->animated = e.animated;
        img->layer = e.layer;
        img->pos = Sexy::TPoint<int>(e.x, e.y);
        images.Insert(img->uid, img);
    }
    return images;
}

}  // namespace

int main()
{
    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 0));
    if (!window || !window->createGameWindow(kWidth, kHeight, 32, true, "drawer bench", 0)) {
        std::printf("drawer_bench: could not open an OpenGL window\n");
        return 1;
    }
    // The buffer flip lies inside the timed span, so any waiting for a frame rate would be counted
    // as drawing time.
    window->setMaxFrameRate(-1);
    BenchHost host;
    host.window = window.get();
    // Set before any picture or drawer exists, so that image lookups made through the host find
    // this one.
    Sexy::SetWidgetsHost(&host);
    std::vector<std::unique_ptr<Sexy::SexyImage>> pictures;
    AddPictures(host, pictures);

    // Every drawer is built from a pointer to this one dictionary, so it is declared before them
    // and outlives them.
    const Sexy::LayeredDrawer::ImageDict variant = MakeVariant();
    // Sized once and never grown, because each drawer is given the address of its owner.
    std::vector<Owner> owners(kItems);
    std::vector<std::unique_ptr<Sexy::LayeredDrawer>> drawers;
    std::mt19937 random(7);
    for (int i = 0; i < kItems; ++i) {
        // Centres fall in 32 to 991 across and 32 to 735 down, so a 64-pixel sprite centred there
        // stays inside the window.
        owners[size_t(i)].position = Sexy::TPoint<float>(float(random() % (kWidth - kSprite) + kSprite / 2),
                                                         float(random() % (kHeight - kSprite) + kSprite / 2));
        auto drawer = std::make_unique<Sexy::LayeredDrawer>();
        drawer->Build(&variant, nullptr);
        drawer->SetOwner(&owners[size_t(i)]);
        drawer->ColorizeImages("roof", 0xFF80C0FFu, false);
        drawer->SetShaded("wall", true);
        // 200 items blink and 400 sway; every multiple of ten does both.
        if (i % 10 == 0) {
            auto* blink = new Sexy::BlinkModifier(1000000, -1, 0.5f, 250.0f);
            drawer->AttachModifier("", "flag", blink, "");
            drawer->AddModifier(blink);
        }
        if (i % 5 == 0) {
            auto* shear = new Sexy::TreeShearModifier();
            // The modifier is handed to the drawer only if the tree mode was accepted; otherwise
            // it is still main's and must be deleted here.
            if (drawer->SetTreeMode("body", 48.0f, shear))
                drawer->AddModifier(shear);
            else
                delete shear;
        }
        drawers.push_back(std::move(drawer));
    }

    std::vector<double> ticks;
    for (int t = 0; t < kTicks; ++t) {
        const auto start = std::chrono::steady_clock::now();
        // One sample covers all 2,000 drawers. The frames timed later never call Update, so they
        // draw the state the last tick left.
        for (auto& drawer : drawers) drawer->Update(10);
        ticks.push_back(bench::MillisSince(start));
    }

    // Times whole frames, from clearing to the finished flip, around the given drawing. Both runs
    // share this fixed cost, so it is part of both sides of the final ratio.
    auto timeFrames = [&](const std::function<void()>& draw) {
        std::vector<double> frames;
        for (int f = 0; f <= kFrames; ++f) {
            const auto start = std::chrono::steady_clock::now();
            window->setClearColor(0.05f, 0.05f, 0.1f, 1);
            window->setWorldView(0, 0, 0, 1, true);
            draw();
            window->flipBackBuffer(true);
            plat::gl().Finish();  // a frame counts once the driver has finished it
            // Frame 0 is a warm-up and is dropped, which is why the loop runs 61 times for 60
            // samples.
            if (f > 0) frames.push_back(bench::MillisSince(start));
        }
        return bench::Summarise(frames);
    };
    const bench::Stats drawn = timeFrames([&] {
        Sexy::Graphics g;
        Sexy::Transform t;
        // The layer loop is the outer one, so a lower layer of every item is drawn before a higher
        // layer of any. DrawLayer is called for each drawer in each layer, including layers where
        // the item has no image.
        for (int32_t layer = 2; layer < Sexy::kLayerCount; ++layer)
            for (auto& drawer : drawers) drawer->DrawLayer(&g, Sexy::TPoint<float>(0.0f, 0.0f), &t, layer);
    });
    std::unique_ptr<KBatch> batch(createBatch());
    batch->allocateQuads(4096);
    KGraphic* picture = pictures[0]->GetPicture();
    // One sprite per image member, 8,000 in all, to match the drawers' count.
    const int sprites = kItems * 4;
    const bench::Stats straight = timeFrames([&] {
        batch->beginBatch(picture);
        for (int i = 0; i < sprites; ++i) {
            const Sexy::TPoint<float>& p = owners[size_t(i % kItems)].position;
            // The integer division numbers the four copies at each owner's position and shifts
            // each by 8 pixels: sprite 4500 uses owner 500 and copy 2, so it lands 16 pixels to
            // the right.
            batch->addBlit(0, 0, kSprite, kSprite, p.x - kSprite / 2 + float(i / kItems) * 8, p.y - kSprite / 2, false,
                           false);
        }
        batch->endBatch();
    });

    const bench::Stats tick = bench::Summarise(ticks);
    std::printf("drawer_bench: %d items, 4 image members each (%d sprites), 10%% blinking, 20%% trees\n", kItems,
                sprites);
    std::printf("  Update(10) of every drawer      median %8.3f ms per tick   (p99 %.3f ms)\n", tick.median, tick.p99);
    std::printf("  drawing layers 2-13            median %8.3f ms per frame  (p99 %.3f ms)\n", drawn.median, drawn.p99);
    std::printf("  same sprites through the batch  median %8.3f ms per frame  (p99 %.3f ms)\n", straight.median,
                straight.p99);
    // Compares medians, so a few slow frames hardly move it; 1.00 would mean the drawers cost no
    // more than the bare batch.
    std::printf("  overhead ratio (drawers / batch): %.2f\n", drawn.median / straight.median);

    // Teardown runs from users to what they use: drawers, batch and pictures go while the window
    // still exists, and the host is unregistered before it leaves scope.
    drawers.clear();
    batch.reset();
    Sexy::EndCurrentRenderTarget();
    pictures.clear();
    Sexy::SetWidgetsHost(nullptr);
    window.reset();
    return 0;
}
