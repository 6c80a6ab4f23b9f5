// Cost of the widget tree against the 10 ms update step and a 16.7 ms frame: a 1024x768 manager with 50
// top-level panels holding 1,000 buttons and text widgets (10 of each per panel), drawn through
// Sexy::Graphics on the OpenGL back end. Prints the mean time of UpdateFrame, of a full DrawScreen after
// MarkAllDirty, of a DrawScreen with one dirty widget, and of 1,000 mouse moves across the screen (hit
// tests with hover changes).
//
// Runs headless with SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run).

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/BenchWidgetsHost.h"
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

}  // namespace

int main()
{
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
        const double full = MeanMs(50, [&] {
            frame([&] {
                manager.MarkAllDirty();
                manager.DrawScreen(&g);
            });
        });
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
        std::printf("| DrawScreen after MarkAllDirty (with present) | %.3f | 16.7 |\n", full);
        std::printf("| DrawScreen with one dirty widget (with present) | %.3f | 16.7 |\n", single);
        std::printf("| 1,000 mouse moves (hit tests, hover changes) | %.3f | 16.7 |\n", moves);
        manager.RemoveAllWidgets(false, true);
    }
    Sexy::EndCurrentRenderTarget();
    KTextFace::releaseSharedBatch();
    Sexy::SetWidgetsHost(nullptr);
    window.reset();
    return 0;
}
