// Start-up to the main menu: the game application, offscreen, from its construction to the first update
// of the dialog manager (the menu's first update), with an empty splash list. Each run is a process of
// its own (the application's singletons live once per process); the program forks five of them and
// prints the median of each step:
//   framework initialisation (construction to the initialisation hook), the INIT and LOADING_SCREEN
//   groups, loading keys 0 and 2 (key 2 by resource group, bit matrices and script precompiling), the
//   closing fade of the loading screen, the title step and the first menu update.
// The fixed waits are shown apart: the loading screen's 250 ms closing fade and the 1 ms pause after every
// resource of key 2. The loading phase (the loading screen's start to the end of the loading threads) is
// shown beside the processor time the loading threads used.
//
// Then start-up to the first present: a process that opens the game's window on each back end (Direct3D 9,
// OpenGL) and presents one frame, next to a bare SDL2 + OpenGL window that clears and swaps once; median of
// the same number of runs, alternating, with the process's processor time beside the wall time.
//
// It lives in the run folder beside game.rfa (the data path is the program's folder). Run it with
// SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy, from a Release build.
//
//   startup_bench [runs]

#include "BenchProcess.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "engine/EngineLogObserver.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "script/lib/NPrecompileTP.h"

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point gStart;
std::mutex gMarksLock;
std::vector<std::pair<std::string, double>> gMarks;

double Now()
{
    return std::chrono::duration<double, std::milli>(Clock::now() - gStart).count();
}

// The processor time of the loading threads, in microseconds.
std::atomic<int64_t> gLoadingCpuUs{0};
// The main thread, and the frames it drew.
std::thread::id gMainThread;
std::atomic<int> gFramesDrawn{0};

double CpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A mark keeps the time and the process's processor time ("cpu " + the mark's name).
void Mark(const std::string& what)
{
    const double cpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const bool main = std::this_thread::get_id() == gMainThread;
    const double mainCpu = main ? CpuMs(CLOCK_THREAD_CPUTIME_ID) : 0.0;
    std::lock_guard<std::mutex> hold(gMarksLock);
    gMarks.emplace_back(what, Now());
    gMarks.emplace_back("cpu " + what, cpu);
    gMarks.emplace_back("frames " + what, double(gFramesDrawn.load()));
    gMarks.emplace_back("presents " + what, double(D3D9TestHooks::counters().presents));
    gMarks.emplace_back("draw calls " + what, double(D3D9TestHooks::counters().drawCalls));
    if (main) gMarks.emplace_back("main cpu " + what, mainCpu);
}

// The log lines that close a step.
void OnLogLine(const char* line)
{
    static const char* const kMarks[] = {"Initialization hook",       "Resource group ",
                                         "Loading key 0 done",        "Bitmatrixes loaded",
                                         "Precompiling scripts",      "Loading key 2 done",
                                         "TitleScreenIsFinished >>>", ">>> TitleScreenIsFinished COMPLETE <<<",
                                         "Starting loading screen"};
    for (const char* mark : kMarks)
        if (std::strstr(line, mark)) {
            const char* at = std::strstr(line, mark);
            std::string text(at);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            Mark(text);
            return;
        }
}

class BenchApp : public Sexy::GameApp {
public:
    void InitHook() override
    {
        Mark("hook start");
        GameApp::InitHook();
        // An empty splash list: the logo sequence ends at once.
        if (GetLogoDlg()) StartLoadingScreen();
    }
    void LoadingThreadProc(int32_t key) override
    {
        const double before = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        GameApp::LoadingThreadProc(key);
        gLoadingCpuUs.fetch_add(int64_t((CpuMs(CLOCK_THREAD_CPUTIME_ID) - before) * 1000.0));
    }
    void DrawFrame(Sexy::Graphics* g) override
    {
        GameApp::DrawFrame(g);
        ++gFramesDrawn;
    }
    void LoadingThreadsCompleted() override
    {
        Mark("loading threads done");
        GameApp::LoadingThreadsCompleted();
    }
    void UpdateFrames() override
    {
        GameApp::UpdateFrames();
        if (!mMenuUpdated && GetDialogsMgr().IsValid()) {
            mMenuUpdated = true;
            Mark("first menu update");
            Shutdown();
        }
    }
    // The resources key 2 loads (each followed by a 1 ms pause).
    int32_t Resources() { return mLoadingStepsTotal - GetPrecompiler()->GetScriptCount(); }

private:
    bool mMenuUpdated = false;
};

// One start-up in this process: writes "name=ms" lines to fd.
void RunOnce(int fd)
{
    EngineLogSetObserver(&OnLogLine);
    gMainThread = std::this_thread::get_id();
    gStart = Clock::now();
    {
        auto app = std::make_unique<BenchApp>();
        app->ParseCommandLine("");
        if (app->Init()) app->RunMainLoop();
        std::string out;
        std::lock_guard<std::mutex> hold(gMarksLock);
        for (const auto& mark : gMarks) out += mark.first + "=" + std::to_string(mark.second) + "\n";
        out += "steps=" + std::to_string(app->Resources()) + "\n";
        out += "loading cpu=" + std::to_string(double(gLoadingCpuUs.load()) / 1000.0) + "\n";
        out += "process cpu=" + std::to_string(CpuMs(CLOCK_PROCESS_CPUTIME_ID)) + "\n";
        if (write(fd, out.data(), out.size()) < 0) std::perror("write");
        EngineLogSetObserver(nullptr);
    }
}

void WriteTimes(int fd, double wallMs)
{
    const std::string out =
        "wall=" + std::to_string(wallMs) + "\ncpu=" + std::to_string(CpuMs(CLOCK_PROCESS_CPUTIME_ID)) + "\n";
    if (write(fd, out.data(), out.size()) < 0) std::perror("write");
}

// A bare SDL2 + OpenGL window: open it, clear it, swap once, wait for the frame.
void RunBareWindow(int fd)
{
    const Clock::time_point start = Clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return;
    auto clearColor = reinterpret_cast<void (*)(float, float, float, float)>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<void (*)(unsigned)>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    clear(0x00004000u);  // GL_COLOR_BUFFER_BIT
    SDL_GL_SwapWindow(window);
    finish();
    WriteTimes(fd, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

// The game's window on one back end, as the application opens it, and its first frame presented.
void RunBackEndWindow(int fd, int32_t renderer)
{
    const Clock::time_point start = Clock::now();
    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(renderer, 0));
    if (!window) return;
    window->setAspectCorrection(true);
    if (!window->createGameWindow(1024, 768, 32, true, "startup bench", 0)) return;
    window->setWorldView(0.0f, 0.0f, 0.0f, 1.0f, false);
    window->flipBackBuffer(true);
    WriteTimes(fd, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

std::map<std::string, double> Parse(const std::string& text)
{
    std::map<std::string, double> marks;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const size_t eq = line.rfind('=');
        if (eq != std::string::npos && !marks.count(line.substr(0, eq)))
            marks[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return marks;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::map<std::string, double>> results;
    for (int i = 0; i < runs; ++i) {
        bool exited = false;
        const auto marks = Parse(bench::RunForked(RunOnce, &exited));
        if (!marks.count("first menu update")) {
            std::fprintf(stderr, "run %d did not reach the menu\n", i + 1);
            return 1;
        }
        results.push_back(marks);
    }

    // A step is the time from one mark to another, median over the runs.
    const auto step = [&](const char* from, const char* to) {
        std::vector<double> v;
        for (const auto& r : results)
            if (r.count(from) && r.count(to)) v.push_back(r.at(to) - r.at(from));
        return Median(v);
    };
    const auto at = [&](const char* what) {
        std::vector<double> v;
        for (const auto& r : results)
            if (r.count(what)) v.push_back(r.at(what));
        return Median(v);
    };
    std::printf("Start-up to the menu's first update, median of %d offscreen runs, empty splash list (ms):\n", runs);
    std::printf("  framework initialisation          %8.1f\n", at("hook start"));
    std::printf("  INIT group (with the manifest)    %8.1f\n", step("hook start", "Resource group INIT loaded"));
    std::printf("  LOADING_SCREEN group              %8.1f\n",
                step("Resource group INIT loaded", "Resource group LOADING_SCREEN loaded"));
    std::printf("  rest of the hook, loading starts  %8.1f\n",
                step("Resource group LOADING_SCREEN loaded", "Starting loading screen"));
    std::printf("  key 0 (dialog descriptions)       %8.1f\n", step("Starting loading screen", "Loading key 0 done"));
    const char* previous = "Starting loading screen";
    std::vector<std::string> groups;
    for (const std::u16string& g : Sexy::GameApp::ResourceGroups())
        groups.push_back("Resource group " + std::string(g.begin(), g.end()) + " loaded");
    for (const std::string& g : groups) {
        std::printf("  key 2 %-28s%8.1f\n", g.substr(15, g.size() - 22).c_str(), step(previous, g.c_str()));
        previous = g.c_str();
    }
    std::printf("  key 2 bit matrices                %8.1f\n", step(previous, "Bitmatrixes loaded."));
    std::printf("  key 2 precompiling                %8.1f\n", step("Precompiling scripts", "Loading key 2 done"));
    std::printf("  loading done to title step        %8.1f  (the loading screen's 250 ms closing fade)\n",
                step("loading threads done", "TitleScreenIsFinished >>>"));
    std::printf("  title step                        %8.1f\n",
                step("TitleScreenIsFinished >>>", ">>> TitleScreenIsFinished COMPLETE <<<"));
    std::printf("  to the first menu update          %8.1f\n",
                step(">>> TitleScreenIsFinished COMPLETE <<<", "first menu update"));
    const double total = at("first menu update");
    const double pauses = Median([&] {
        std::vector<double> v;
        for (const auto& r : results) v.push_back(r.count("steps") ? r.at("steps") : 0);
        return v;
    }());
    std::printf("  total                             %8.1f\n", total);
    std::printf("  fixed waits: closing fade 250 ms, about %.0f ms of 1 ms pauses (one per resource)\n", pauses);
    std::printf("  total without the fixed waits     %8.1f  (goal: under 1000)\n", total - 250.0 - pauses);
    const double loadingPhase = step("Starting loading screen", "loading threads done");
    const double loadingCpu = at("loading cpu");
    std::printf("  loading phase                     %8.1f  (the loading threads' processor time %.1f: %.2f times)\n",
                loadingPhase, loadingCpu, loadingCpu > 0 ? loadingPhase / loadingCpu : 0.0);
    const double loadingProcessCpu = step("cpu Starting loading screen", "cpu loading threads done");
    std::printf("  the process's processor time in the loading phase %.1f (%.2f times the loading threads')\n",
                loadingProcessCpu, loadingCpu > 0 ? loadingProcessCpu / loadingCpu : 0.0);
    std::printf("  of which the main thread %.1f, the rasterizer's threads and the rest %.1f; %.0f frames drawn\n",
                step("main cpu Starting loading screen", "main cpu loading threads done"),
                loadingProcessCpu - loadingCpu -
                    step("main cpu Starting loading screen", "main cpu loading threads done"),
                step("frames Starting loading screen", "frames loading threads done"));
    std::printf("  presents in the loading phase %.0f, device draw calls %.0f\n",
                step("presents Starting loading screen", "presents loading threads done"),
                step("draw calls Starting loading screen", "draw calls loading threads done"));
    std::printf("  processor time of the process     %8.1f\n", at("process cpu"));

    // Start-up to the first present, the bare window and the two back ends in turn.
    struct Window {
        const char* name;
        std::function<void(int)> run;
        std::vector<double> wall, cpu;
    };
    std::vector<Window> windows;
    windows.push_back({"bare SDL2 + GL window", RunBareWindow, {}, {}});
    windows.push_back({"Direct3D 9 back end", [](int fd) { RunBackEndWindow(fd, K_RENDERER_D3D9); }, {}, {}});
    windows.push_back({"OpenGL back end", [](int fd) { RunBackEndWindow(fd, K_RENDERER_GL); }, {}, {}});
    for (int i = 0; i < runs; ++i)
        for (Window& w : windows) {
            bool exited = false;
            const auto marks = Parse(bench::RunForked(w.run, &exited));
            if (!marks.count("wall")) {
                std::fprintf(stderr, "%s: run %d presented nothing\n", w.name, i + 1);
                return 1;
            }
            w.wall.push_back(marks.at("wall"));
            w.cpu.push_back(marks.at("cpu"));
        }
    std::printf("Start-up to the first present, median of %d runs each (ms, processor time beside):\n", runs);
    const double bare = Median(windows[0].wall);
    for (const Window& w : windows)
        std::printf("  %-28s %8.1f  cpu %8.1f  (%.2f times the bare window)\n", w.name, Median(w.wall), Median(w.cpu),
                    bare > 0 ? Median(w.wall) / bare : 0.0);
    return 0;
}
