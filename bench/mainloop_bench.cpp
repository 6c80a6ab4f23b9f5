// Main-loop pacing: the application runs its loop for a while (20 s by default) in the real window
// (run it with SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy, or under a display) with a widget tree
// doing a fixed amount of work per update and per draw, with vertical-sync pacing on and then off. It
// prints updates per second (the game's target is 100), presented frames per second, the 99th-percentile
// and the longest gap between two presents, and the main thread's CPU time per turn.
//
//   mainloop_bench [seconds]

#include "engine/EngineLog.h"
#include "engine/KWindow.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A tile that does a fixed amount of arithmetic per update and fills its rectangle per draw.
class WorkWidget : public Widget {
public:
    WorkWidget(int32_t x, int32_t y, int32_t size) { Resize(x, y, size, size); }
    void Update() override
    {
        Widget::Update();
        for (int32_t i = 0; i < 2000; ++i) mValue = mValue * 1.0000001 + std::sin(double(i));
        MarkDirty();
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(int32_t(mValue) & 255, 96, 160));
        g->FillRect(0, 0, mWidth, mHeight);
        for (int32_t i = 0; i < 4; ++i) g->FillRect(i * 4, i * 4, 8, 8);
    }

private:
    double mValue = 1.0;
};

class BenchApp : public SexyAppBase {
public:
    Clock::time_point start;
    double seconds = 20.0;
    int64_t updateCount = 0;
    int64_t turns = 0;
    std::vector<double> presents;

    bool ProcessEvents() override
    {
        ++turns;
        if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds) Shutdown();
        return SexyAppBase::ProcessEvents();
    }
    void UpdateFrames() override
    {
        ++updateCount;
        SexyAppBase::UpdateFrames();
    }
    void PresentFrame(int32_t& lastTime, double& accumulator) override
    {
        SexyAppBase::PresentFrame(lastTime, accumulator);
        presents.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    void InitHook() override
    {
        for (int32_t row = 0; row < 12; ++row)
            for (int32_t column = 0; column < 16; ++column) {
                mTiles.push_back(std::make_unique<WorkWidget>(column * 64, row * 64, 60));
                mWidgetManager->AddWidget(mTiles.back().get());
            }
    }
    void ShutdownHook() override
    {
        for (auto& tile : mTiles) mWidgetManager->RemoveWidget(tile.get());
        mTiles.clear();
    }
    void Pace(bool vsync)
    {
        mWaitForVSync = vsync;
        mAutoStartLoadingThreads = false;
    }

private:
    std::vector<std::unique_ptr<WorkWidget>> mTiles;
};

void Run(bool vsync, double seconds)
{
    auto app = std::make_unique<BenchApp>();
    app->SetTitle(std::string("mainloop_bench-") + (vsync ? "vsync" : "free"));
    if (!app->Init()) {
        std::fprintf(stderr, "mainloop_bench: no window\n");
        std::exit(1);
    }
    app->Pace(vsync);
    app->seconds = seconds;
    app->start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    app->RunMainLoop();
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double elapsed = std::chrono::duration<double>(Clock::now() - app->start).count();

    std::vector<double> gaps;
    for (size_t i = 1; i < app->presents.size(); ++i) gaps.push_back(app->presents[i] - app->presents[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const double p99 = gaps.empty() ? 0.0 : gaps[std::min(gaps.size() - 1, size_t(double(gaps.size()) * 0.99))];
    const double longest = gaps.empty() ? 0.0 : gaps.back();
    std::printf("| %-9s | %8.1f | %8.1f | %8.2f | %8.2f | %10.3f |\n", vsync ? "on" : "off",
                double(app->updateCount) / elapsed, double(app->presents.size()) / elapsed, p99, longest,
                app->turns ? cpu * 1000.0 / double(app->turns) : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    std::printf("main loop, %.0f s per run, 192 working widgets\n", seconds);
    std::printf("| vsync     | upd/s    | frames/s | p99 gap  | max gap  | cpu ms/turn |\n");
    std::printf("|-----------|----------|----------|----------|----------|------------|\n");
    Run(true, seconds);
    Run(false, seconds);
    return 0;
}
