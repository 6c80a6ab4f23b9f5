// Cost of the widget tree against the 10 ms update step and a 16.7 ms frame: a 1024x768 manager with 50
// top-level panels holding 1,000 buttons and text widgets (10 of each per panel), drawn through
// Sexy::Graphics on the OpenGL back end. Prints the mean time of UpdateFrame, of a full DrawScreen after
// MarkAllDirty, of a DrawScreen with one dirty widget, and of 1,000 mouse moves across the screen (hit
// tests with hover changes). The full redraw is set against its floor: the same filled rectangles (a panel's
// fill, a button's fill and eight border lines) and one glyph-sized quad per character of the text lines,
// drawn through one batch from a one-texel white picture, with the ratio of the two. --rounds <n> takes the
// median of n alternating rounds of both (default 5).
//
// Runs headless with SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/BenchWidgetsHost.h"
#include "engine/KBatch.h"
#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "engine/text/KTextFace.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/window/GlApi.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A line of text that redraws itself, as the game's text controls do.
class TextWidget : public Sexy::Widget {
public:
    explicit TextWidget(Sexy::SexyFont* font) : mFont(font) {}
    void Draw(Sexy::Graphics* g) override
    {
        g->SetFont(mFont);
        g->SetColor(Sexy::Color(255, 255, 255));
        g->DrawString(u"Gold 1250", 2, 14);
    }

private:
    Sexy::SexyFont* mFont;
};

class Panel : public Sexy::Widget {
public:
    void Draw(Sexy::Graphics* g) override
    {
        g->SetColor(Sexy::Color(40, 40, 60));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

bool CopyFont()
{
    std::system("mkdir -p widget-bench");
    return bench::CopyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "widget-bench/arial.ttf");
}

using bench::MeanMs;

struct FloorRect {
    float x1, y1, x2, y2;
};

// The rectangles a full redraw fills: per panel its fill, per button its fill and eight border lines,
// per text line one 7 x 10 quad for each of its nine characters.
std::vector<FloorRect> FloorRects()
{
    std::vector<FloorRect> rects;
    const auto add = [&](int x, int y, int w, int h) {
        rects.push_back({float(x), float(y), float(x + w), float(y + h)});
    };
    for (int p = 0; p < 50; p++) {
        const int px = (p % 5) * 204, py = (p / 5) * 76;
        add(px, py, 200, 74);
        for (int i = 0; i < 10; i++) {
            const int bx = px + (i % 5) * 40, by = py + (i / 5) * 18, w = 38, h = 16;
            add(bx, by, w, h);
            add(bx, by, w - 1, 1);
            add(bx, by, 1, h - 1);
            add(bx, by + h - 1, w, 1);
            add(bx + w - 1, by, 1, h);
            add(bx + 1, by + 1, w - 3, 1);
            add(bx + 1, by + 1, 1, h - 3);
            add(bx + 1, by + h - 2, w - 2, 1);
            add(bx + w - 2, by + 1, 1, h - 2);
            const int tx = px + (i % 5) * 40 + 2, ty = py + 38 + (i / 5) * 18 + 4;
            for (int c = 0; c < 9; c++) add(tx + c * 7, ty, 7, 10);
        }
    }
    return rects;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (!CopyFont()) std::printf("DejaVu Sans is missing: labels are measured without a face\n");
    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 0));
    if (!window || !window->createGameWindow(kWidth, kHeight, 32, true, "widget bench", 0)) {
        std::printf("could not open a window\n");
        return 1;
    }
    window->setMaxFrameRate(-1);
    bench::WidgetsHost host(u"widget-bench/");
    host.window = window.get();
    Sexy::SetWidgetsHost(&host);
    {
        Sexy::SexyFont font(u"BENCH", u"widget-bench/arial.ttf");
        font.SetTrueTypeSize(12);
        Sexy::WidgetManager manager(&host);
        manager.SetArea(Sexy::TRect<int32_t>(0, 0, kWidth, kHeight), Sexy::TRect<int32_t>(0, 0, kWidth, kHeight));
        std::vector<std::unique_ptr<Sexy::Widget>> widgets;
        // 50 panels of 200 x 76 in a 5 x 10 grid, each with 10 buttons and 10 text lines.
        for (int p = 0; p < 50; p++) {
            auto panel = std::make_unique<Panel>();
            panel->Resize((p % 5) * 204, (p / 5) * 76, 200, 74);
            manager.AddWidget(panel.get());
            for (int i = 0; i < 10; i++) {
                auto button = std::make_unique<Sexy::ButtonWidget>("b" + std::to_string(p * 10 + i), nullptr);
                button->mLabel = u"OK";
                button->Resize((i % 5) * 40, (i / 5) * 18, 38, 16);
                panel->AddWidget(button.get());
                auto text = std::make_unique<TextWidget>(&font);
                text->Resize((i % 5) * 40, 38 + (i / 5) * 18, 38, 16);
                panel->AddWidget(text.get());
                widgets.push_back(std::move(button));
                widgets.push_back(std::move(text));
            }
            widgets.push_back(std::move(panel));
        }
        Sexy::Graphics g;
        auto frame = [&](const std::function<void()>& draw) {
            window->setClearColor(0, 0, 0, 1);
            window->setWorldView(0, 0, 0, 1, true);
            draw();
            window->flipBackBuffer(true);
            plat::gl().Finish();
        };
        const double update = MeanMs(200, [&] { manager.UpdateFrame(); });
        const std::vector<FloorRect> rects = FloorRects();
        std::unique_ptr<KGraphic> white(createGraphic());
        const uint32_t texel = 0xFFFFFFFFu;
        white->makePictureFromArray(&texel, 1, 1, true, true, false, nullptr);
        std::unique_ptr<KBatch> batch(createBatch());
        batch->allocateQuads(4096);
        std::vector<double> fullSamples;
        std::vector<double> floorSamples;
        for (int round = 0; round < rounds; ++round) {
            fullSamples.push_back(MeanMs(20, [&] {
                frame([&] {
                    manager.MarkAllDirty();
                    manager.DrawScreen(&g);
                });
            }));
            floorSamples.push_back(MeanMs(20, [&] {
                frame([&] {
                    batch->beginBatch(white.get());
                    for (size_t i = 0; i < rects.size(); ++i)
                        batch->addRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, 0.2f + float(i % 7) * 0.1f,
                                       0.5f, 0.6f, 1.0f);
                    batch->endBatch();
                });
            }));
        }
        const double full = bench::Summarise(fullSamples).median;
        const double floor = bench::Summarise(floorSamples).median;
        Sexy::Widget* one = widgets[5].get();
        const double single = MeanMs(50, [&] {
            frame([&] {
                one->MarkDirty();
                manager.DrawScreen(&g);
            });
        });
        int step = 0;
        const double moves = MeanMs(5, [&] {
            for (int i = 0; i < 1000; i++, step++) manager.MouseMoveEvent((step * 37) % kWidth, (step * 23) % kHeight);
        });
        std::printf("| operation | mean ms | budget ms |\n|---|---|---|\n");
        std::printf("| UpdateFrame (1,050 widgets) | %.3f | 10 |\n", update);
        std::printf("| DrawScreen after MarkAllDirty (with present), median of %d | %.3f | 16.7 |\n", rounds, full);
        std::printf(
            "| floor: the same %zu quads through one batch (with present) | %.3f | ratio %.2f, goal at most 1.3 |\n",
            rects.size(), floor, full / floor);
        std::printf("| DrawScreen with one dirty widget (with present) | %.3f | 16.7 |\n", single);
        std::printf("| 1,000 mouse moves (hit tests, hover changes) | %.3f | 16.7 |\n", moves);
        manager.RemoveAllWidgets(false, true);
        batch.reset();
        white.reset();
    }
    Sexy::EndCurrentRenderTarget();
    KTextFace::releaseSharedBatch();
    Sexy::SetWidgetsHost(nullptr);
    window.reset();
    return 0;
}
