// The level game in the real application, offscreen at 1024 x 768, for the sample's level 1_1 and for a
// generated level of 200 x 200 cells with 2,000 items (the shared generator's terrain and item plan, its
// names mapped onto the sample's templates, the sample's 1_1 settings; written as level 1_9 of the
// sample's game-mode folder, beside the packed data, and removed afterwards). Prints:
//   opening: from the loading thread's start to its hand-back, and to the first drawn frame after
//     "StartLoadedGame" (the first open of a process, with the templates read, and the later ones); and
//     from the click (the request to the dialog manager) to that first frame, with the processor time
//     the whole process and the main thread spent meanwhile, against the goal beyond the board's three
//     60 ms construction pauses;
//   running: with every panel of the interface shown and the popup menu open on 4 rows (three script
//     calls per row per frame), the application's update step (board, managers, interface, dialogs)
//     and the frame's draw (the present excluded) apart, against the 10 ms step and a 16.7 ms frame;
//     the whole frame (from one draw's start to the next: the present and the rasterizer's work
//     included; with the processor time of all the process's threads and of the main thread alone: a
//     cost moved between the draw and the present shows there as the same) and, on the Direct3D 9 back
//     end, the device's draw calls a frame;
//   memory: the process's peak resident size in the main menu and after the running frames, and a load's
//     own peak (the peak started afresh at the load's start, read at its first frame);
//   saving and loading: Game::Save (with the compression and the file write) and the load from the
//     loading thread's start to its hand-back, with the saved file's size, and the load's click to first
//     frame as for an open;
//   the cave switch: the sample's level 1_2 opened, its running frames (the start dialog closed, nothing
//     else shown), then the fade down into its cave (location 1) and back into view: the longest whole
//     frame from the fade's start to its end against twice the running frames' median, with that frame's
//     main-thread processor time.
// Each run is a process of its own (the application's singletons live once per process) with a player
// folder of its own; medians over the runs.
//
// It lives in the run folder beside game.rfa. Run it with SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy,
// from a Release build:
//
//   level_game_bench [runs] [frames] [-opengl | -d3d8] [-sample] [-menu] [-menu-drawn] [-inline]
//
// LEVEL_GAME_BENCH_CAVE_TRACE=1 splits each frame around the cave switch into its parts on stderr.
// LEVEL_GAME_BENCH_PERF_CONTROL=<fifo>, the control fifo of `perf record --control fifo:<fifo> -D -1`,
// has perf sample the cave switch alone (from the fade's start to its end); with LEVEL_GAME_BENCH_PERF_PART=open,
// the first open alone instead (from its click to the level's first drawn frame).
// LEVEL_GAME_BENCH_THREADS=1 prints each thread's processor time and page faults over the first open on stderr.
//
// -opengl runs the OpenGL back end, -d3d8 the Direct3D 8 shaped one (which the game itself never picks),
// otherwise Direct3D 9; -sample: the sample's levels alone (1_1 and the cave switch of 1_2); -menu: each run
// ends in the main menu, once its peak is taken; -menu-drawn: the first open's click waits for the main menu's
// first drawn frame (otherwise it comes in the update that makes the menu, and the first open's figures
// include the menu's own first frame); -inline: the runs stay in the bench's own process (one run
// then, for a heap profiler that does not follow a fork).

#include "BenchLevelGame.h"
#include "engine/KRenderFactory.h"
#include "engine/render/d3d8/KBatchD3D.h"
#include "engine/render/d3d8/KGraphicD3D.h"
#include "engine/render/d3d8/KWindowD3D.h"
#include "game/hud/MainWidget.h"
#include "game/level/IGameHud.h"
#include "game/level/LevelBoard.h"
#include "game/map/MapCluster.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/system/MemoryTuning.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::kBoardPausesMs;
using bench::kGeneratedLevel;
using bench::Median;
using bench::ProcessCpuMs;
using bench::Samples;
using bench::ThreadCpuMs;
using bench::Verdict;

constexpr int32_t kEpisode = bench::kLevelEpisode;
constexpr int kOpens = 3;
constexpr int kSaves = 5;
// The sample level with a cave, its location index, and the running frames measured before the switch.
constexpr int32_t kCaveLevel = 2;
constexpr int32_t kCaveLocation = 1;
constexpr int kCaveRunningFrames = 60;

// What the level script gets: four actions in every building's popup menu, and every panel shown.
const char* const kLevelModule = R"(
lb = MODULES['level_board']
def menu_ids(self):
    return ['upgrade', 'repair', 'remove', 'restore_eff']
def menu_header(self):
    return 'Headquarters'
def menu_text(self, id, over, measure=False):
    return 'do ' + id
def menu_res_text(self, id, over):
    return 'costs 10 boards'
def menu_green(self, id):
    return 1
def menu_click(self, id):
    pass
def menu_position(self, point, size):
    return {'x': point['x'], 'y': point['y']}
cls = lb['BuildingObject']
cls._Get_menu_items_id_int = menu_ids
cls.Get_menu_item_header_text = menu_header
cls.Get_menu_item_text = menu_text
cls.Get_menu_item_res_text = menu_res_text
cls.Is_menu_item_green = menu_green
cls.On_menu_item_click = menu_click
cls.get_popup_position = menu_position
def show_panels():
    for entry in lb['HUD_PANELS']:
        UI.ShowSlide(entry[0], 1)
    UI.ShowCompetitorSlide(1)
)";

// The process's peak resident size so far, in MiB (VmHWM).
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// Starts the peak resident size afresh from the present size, so that the next PeakResidentMiB gives the
// peak of what ran in between (a load's own peak, below the running level's that came before it).
void RestartPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The application, driven from its own update: player, opens, frames, saves and loads, then shutdown.
// The Direct3D 8 shaped back end in place of whichever one the application asks for.
class D3D8ShapeBackends : public KRenderBackends {
public:
    KWindow* makeWindow(int32_t, int32_t argument) override { return new KWindowD3D(argument); }
    KGraphic* makeGraphic(int32_t) override { return new KGraphicD3D(); }
    KBatch* makeBatch(int32_t) override { return new KBatchD3D(); }
};

enum class BackEnd { D3D9, D3D8, OpenGL };

struct Options {
    int frames = 1000;
    BackEnd backEnd = BackEnd::D3D9;
    bool menuOnly = false;
    bool clickAfterMenuFrame = false;
    bool inProcess = false;
};

class BenchApp : public bench::LevelGameApp {
public:
    BenchApp(int32_t level, const Options& options, bench::Results& results)
        : LevelGameApp(level, results),
          mFrames(options.frames),
          mMenuOnly(options.menuOnly),
          mClickAfterMenuFrame(options.clickAfterMenuFrame),
          mCave(level == kCaveLevel)
    {}

    void UpdateFrames() override
    {
        const auto begin = Clock::now();
        const double cpu = ThreadCpuMs();
        if (mCaveTrace.drawn && mCaveTrace.updates == 0)
            mCaveTrace.present = std::chrono::duration<double, std::milli>(begin - mCaveTrace.drawEnd).count();
        GameApp::UpdateFrames();
        if (mCaveTrace.drawn) {
            ++mCaveTrace.updates;
            mCaveTrace.updateMs += bench::MillisSince(begin);
            mCaveTrace.updateCpu += ThreadCpuMs() - cpu;
        }
        if (mPhase == Phase::Frames) {
            mUpdates.push_back(bench::MillisSince(begin));
            mUpdatesCpu.push_back(ThreadCpuMs() - cpu);
        }
        // An update that took the main thread a millisecond or more, while a level opens.
        if (bench::gTraceLog && mPhase == Phase::Opening && ThreadCpuMs() - cpu >= 1)
            std::fprintf(stderr, "%10.2f update, main thread %.2f ms\n", bench::RunMs(), ThreadCpuMs() - cpu);
        Step();
    }

    void DrawFrame(Sexy::Graphics* g) override
    {
        const auto begin = Clock::now();
        const double cpu = ThreadCpuMs();
        const int drawCalls = D3D9TestHooks::counters().drawCalls;
        const int glDraws = D3D9TestHooks::counters().glDraws;
        if (mPhase == Phase::Frames && mLastDrawStart >= 0) {
            mFrameIntervals.push_back(std::chrono::duration<double, std::milli>(begin - mLastDrawStartTime).count());
            mFrameCpu.push_back(ProcessCpuMs() - mLastDrawStartCpu);
            mFrameMainCpu.push_back(cpu - mLastDrawStartMainCpu);
            mDrawCalls.push_back(drawCalls - mLastDrawCalls);
            mGlDraws.push_back(glDraws - mLastGlDraws);
        }
        if ((mPhase == Phase::CaveRunning || mPhase == Phase::CaveSwitch) && mLastDrawStart >= 0) {
            const double interval = std::chrono::duration<double, std::milli>(begin - mLastDrawStartTime).count();
            if (mCaveTraceOn) TraceCaveFrame(interval, cpu - mLastDrawStartMainCpu);
            if (mPhase == Phase::CaveRunning) {
                mCaveRunning.push_back(interval);
            } else if (interval > mCaveLongest) {
                mCaveLongest = interval;
                mCaveLongestMainCpu = cpu - mLastDrawStartMainCpu;
                mCaveLongestCpu = ProcessCpuMs() - mLastDrawStartCpu;
            }
        }
        mLastDrawStart =
            mPhase == Phase::Frames || mPhase == Phase::CaveRunning || mPhase == Phase::CaveSwitch ? 1 : -1;
        mLastDrawStartTime = begin;
        mLastDrawStartCpu = ProcessCpuMs();
        mLastDrawStartMainCpu = cpu;
        mLastDrawCalls = drawCalls;
        mLastGlDraws = glDraws;
        const CaveTrace::Usage usage = CaveTrace::Take();
        LevelGameApp::DrawFrame(g);
        if (mPhase == Phase::Menu && GetDialogsMgr().IsValid()) mMenuDrawn = true;
        if (mPerfOnOpen && mPhase == Phase::Opening && FirstFrameDrawn()) {
            mPerfOnOpen = false;
            TellPerf("disable");
        }
        const double spent = bench::MillisSince(begin);
        if (mCaveTraceOn && (mPhase == Phase::CaveRunning || mPhase == Phase::CaveSwitch))
            mCaveTrace.Drawn(spent, ThreadCpuMs() - cpu, usage, ScreenFade());
        // The draw's span in the system's monotonic seconds too, to match a profiler's samples.
        if (bench::gTraceLog)
            std::fprintf(stderr, "%10.2f draw %.2f ms, main thread %.2f ms (monotonic %.6f to %.6f)\n", bench::RunMs(),
                         spent, ThreadCpuMs() - cpu, std::chrono::duration<double>(begin.time_since_epoch()).count(),
                         std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        if (mPhase == Phase::Frames) {
            mDraws.push_back(spent);
            mDrawsCpu.push_back(ThreadCpuMs() - cpu);
        }
    }

private:
    enum class Phase { Menu, Opening, Frames, Saving, Loading, CaveRunning, CaveSwitch, Done };

    // LEVEL_GAME_BENCH_CAVE_TRACE=1 prints each frame around the cave switch split into its parts: the
    // draw, the present (from the draw's end to the next update), the updates, and the main thread's and
    // the process's page faults and context switches over the frame.
    struct CaveTrace {
        struct Usage {
            long threadMinor = 0, threadMajor = 0, processMinor = 0, voluntary = 0, involuntary = 0;
            double queuedMs = 0;  // runnable but waiting for a processor
        };
        static Usage Take()
        {
            rusage thread{};
            rusage process{};
            getrusage(RUSAGE_THREAD, &thread);
            getrusage(RUSAGE_SELF, &process);
            double runNs = 0;
            double queuedNs = 0;
            std::ifstream("/proc/thread-self/schedstat") >> runNs >> queuedNs;
            return {thread.ru_minflt, thread.ru_majflt, process.ru_minflt,
                    thread.ru_nvcsw,  thread.ru_nivcsw, queuedNs / 1e6};
        }
        void Drawn(double ms, double cpu, const Usage& at, float fade)
        {
            drawn = true;
            drawEnd = Clock::now();
            drawMs = ms;
            drawCpu = cpu;
            drawFade = fade;
            usage = at;
            updates = 0;
            updateMs = 0;
            updateCpu = 0;
            present = 0;
        }
        bool drawn = false;
        Clock::time_point drawEnd;
        double drawMs = 0, drawCpu = 0, present = 0, updateMs = 0, updateCpu = 0;
        float drawFade = 0;
        int updates = 0;
        Usage usage;
    };

    void TraceCaveFrame(double interval, double mainCpu)
    {
        if (!mCaveTrace.drawn) return;
        const CaveTrace::Usage now = CaveTrace::Take();
        const CaveTrace::Usage& was = mCaveTrace.usage;
        std::fprintf(
            stderr,
            "cave %s frame %7.1f main cpu %6.1f | draw %6.1f (cpu %6.1f, fade %3.0f) present %6.1f updates %d "
            "%6.1f (cpu %6.1f) rest %6.1f | faults main %ld/%ld process %ld | switches %ld/%ld queued %6.1f\n",
            mPhase == Phase::CaveRunning ? "run" : "SW ", interval, mainCpu, mCaveTrace.drawMs, mCaveTrace.drawCpu,
            mCaveTrace.drawFade, mCaveTrace.present, mCaveTrace.updates, mCaveTrace.updateMs, mCaveTrace.updateCpu,
            interval - mCaveTrace.drawMs - mCaveTrace.present - mCaveTrace.updateMs, now.threadMinor - was.threadMinor,
            now.threadMajor - was.threadMajor, now.processMinor - was.processMinor, now.voluntary - was.voluntary,
            now.involuntary - was.involuntary, now.queuedMs - was.queuedMs);
    }

    void Step()
    {
        if (failed) mPhase = Phase::Done;
        switch (mPhase) {
        case Phase::Menu:
            if (!GetDialogsMgr().IsValid()) return;
            if (!mMenuPeakTaken) {
                mMenuPeakTaken = true;
                mResults.Add("menu peak", PeakResidentMiB());
                if (mMenuOnly) {
                    mPhase = Phase::Done;
                    Shutdown();
                    return;
                }
            }
            if (mClickAfterMenuFrame && !mMenuDrawn) return;
            ChooseBenchPlayer();
            mPhase = Phase::Opening;
            if (mPerfOnOpen) TellPerf("enable");
            StartThread(false);
            return;
        case Phase::Opening:
            if (!Arrived(mOpens == 0 ? "first open" : "later open")) return;
            if (mCave) {
                GetDialogsMgr()->CallScript("bench_close_start");
                mPhase = Phase::CaveRunning;
                return;
            }
            if (++mOpens < kOpens) {
                StopGame();
                StartThread(false);
                return;
            }
            GetDialogsMgr()->CallScript("bench_close_start");
            ShowEverything();
            mPhase = Phase::Frames;
            return;
        case Phase::Frames:
            if (static_cast<int>(mDraws.size()) < mFrames) return;
            RecordFrames();
            mPhase = Phase::Saving;
            return;
        case Phase::Saving:
            SaveLevel();
            StopGame();
            mPhase = Phase::Loading;
            RestartPeakResident();
            StartThread(true);
            return;
        case Phase::Loading:
            if (!Arrived("load")) return;
            mResults.Add("load peak", PeakResidentMiB());
            if (++mLoads < kSaves) {
                StopGame();
                RestartPeakResident();
                StartThread(true);
                return;
            }
            mPhase = Phase::Done;
            Shutdown();
            return;
        case Phase::CaveRunning:
            if (static_cast<int>(mCaveRunning.size()) < kCaveRunningFrames) return;
            mPhase = Phase::CaveSwitch;
            if (!PerfOnOpenAsked()) TellPerf("enable");
            StartSublevelFade(kCaveLocation);
            return;
        case Phase::CaveSwitch:
            if (IsSwitchingLevels()) return;
            if (!PerfOnOpenAsked()) TellPerf("disable");
            RecordCaveSwitch();
            mPhase = Phase::Done;
            Shutdown();
            return;
        case Phase::Done: return;
        }
    }

    static bool PerfOnOpenAsked()
    {
        const char* part = std::getenv("LEVEL_GAME_BENCH_PERF_PART");
        return part && std::strcmp(part, "open") == 0;
    }

    // Writes a command to perf's control fifo, when one is named.
    static void TellPerf(const char* command)
    {
        const char* fifo = std::getenv("LEVEL_GAME_BENCH_PERF_CONTROL");
        if (!fifo) return;
        std::ofstream(fifo) << command << std::endl;
    }

    void RecordCaveSwitch()
    {
        Sexy::LevelBoard* board = GetLevelBoard();
        mResults.Add("cave entered", board && board->GetCurrentLocation() == kCaveLocation ? 1 : 0);
        for (double interval : mCaveRunning) mResults.Add("cave running frame", interval);
        mResults.Add("cave switch longest frame", mCaveLongest);
        mResults.Add("cave switch longest frame main cpu", mCaveLongestMainCpu);
        mResults.Add("cave switch longest frame cpu", mCaveLongestCpu);
    }

    // Every panel slides in, the headquarters' popup menu opens in the middle of the screen.
    void ShowEverything()
    {
        Sexy::Game* game = GetLevelGameObject();
        Sexy::LevelBoard& board = *game->GetBoard();
        bench::ImportScriptModule(board.GetVm(), "bench_hud", kLevelModule);
        board.GetVm()->Call("bench_hud", "show_panels", ">");
        for (const yasper::ptr<Sexy::CoreItem>& item : board.allItems->items)
            if (item->name == "hq1") {
                game->GetGameHud()->ShowPopupMenu(item, Sexy::TPoint<float>(512.0f, 384.0f));
                break;
            }
        auto* hud = dynamic_cast<Sexy::MainWidget*>(game->GetGameHud());
        mResults.Add("popup rows", hud ? static_cast<double>(hud->GetPopupMenu()->GetRows().size()) : 0.0);
        mResults.Add("items", static_cast<double>(board.allItems->items.size()));
    }

    void RecordFrames()
    {
        Sexy::Game* game = GetLevelGameObject();
        mResults.Add("popup shown", game->GetGameHud()->IsPopupMenuVisible() ? 1 : 0);
        mResults.Add("paused", game->IsPaused() ? 1 : 0);
        for (double update : mUpdates) mResults.Add("update", update);
        for (double draw : mDraws) mResults.Add("draw", draw);
        for (double update : mUpdatesCpu) mResults.Add("update cpu", update);
        for (double draw : mDrawsCpu) mResults.Add("draw cpu", draw);
        for (double interval : mFrameIntervals) mResults.Add("frame", interval);
        for (double cpu : mFrameCpu) mResults.Add("frame cpu", cpu);
        for (double cpu : mFrameMainCpu) mResults.Add("frame main cpu", cpu);
        for (double calls : mDrawCalls) mResults.Add("draw calls", calls);
        for (double calls : mGlDraws) mResults.Add("gl draws", calls);
        mResults.Add("level peak", PeakResidentMiB());
    }

    void SaveLevel()
    {
        // The saves' span in the system's monotonic seconds, to match a profiler's samples.
        if (bench::gTraceLog)
            std::fprintf(stderr, "saves from %.6f\n",
                         std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        for (int i = 0; i < kSaves; ++i)
            if (!TimedSave()) return;
        if (bench::gTraceLog)
            std::fprintf(stderr, "saves to %.6f\n",
                         std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        NoteSaveBytes();
    }

    const int mFrames;
    const bool mMenuOnly;
    const bool mClickAfterMenuFrame;
    bool mMenuPeakTaken = false;
    bool mMenuDrawn = false;               // a frame drawn since the menu was made
    bool mPerfOnOpen = PerfOnOpenAsked();  // perf samples the first open, until its first frame
    const bool mCave;
    Phase mPhase = Phase::Menu;
    int mOpens = 0;
    int mLoads = 0;
    std::vector<double> mUpdates;
    std::vector<double> mDraws;
    std::vector<double> mUpdatesCpu;
    std::vector<double> mDrawsCpu;
    std::vector<double> mFrameIntervals;
    std::vector<double> mFrameCpu;
    std::vector<double> mFrameMainCpu;
    std::vector<double> mDrawCalls;
    std::vector<double> mGlDraws;
    int mLastDrawStart = -1;
    Clock::time_point mLastDrawStartTime;
    double mLastDrawStartCpu = 0;
    double mLastDrawStartMainCpu = 0;
    int mLastDrawCalls = 0;
    int mLastGlDraws = 0;
    std::vector<double> mCaveRunning;
    double mCaveLongest = 0;
    double mCaveLongestMainCpu = 0;
    double mCaveLongestCpu = 0;
    const bool mCaveTraceOn = std::getenv("LEVEL_GAME_BENCH_CAVE_TRACE") != nullptr;
    CaveTrace mCaveTrace;
};

// One run, in a player folder of its own; false when it failed.
bool RunProcess(int32_t level, const Options& options, const std::string& home, Samples& samples)
{
    const auto run = [&](bench::Results& results) {
        static D3D8ShapeBackends d3d8;
        if (options.backEnd == BackEnd::D3D8) setRenderBackends(&d3d8);
        bool failed = true;
        {
            Sexy::MainWidget::Install();
            auto app = std::make_unique<BenchApp>(level, options, results);
            app->ParseCommandLine(options.backEnd == BackEnd::OpenGL ? "-opengl" : "");
            if (app->Init()) app->RunMainLoop();
            failed = app->failed;
        }
        if (options.backEnd == BackEnd::D3D8) setRenderBackends(nullptr);
        return failed;
    };
    return bench::RunLevelProcess(run, options.inProcess, home, samples);
}

void PrintOpen(const char* what, const Samples& s, const std::string& key, double goal, double beyond)
{
    std::printf("  %-26s to hand-back %8.1f  to first frame %8.1f  (goal < %.0f: %s)  thread's processor time %8.1f "
                "(%s)\n",
                what, Median(s, key + " handback"), Median(s, key + " frame"), goal,
                Verdict(Median(s, key + " frame"), goal), Median(s, key + " cpu"),
                Verdict(Median(s, key + " cpu"), goal));
    std::printf("  %-26s click to first frame %8.1f  (beyond the board's 180 ms of pauses %8.1f, goal < %.0f: %s)  "
                "processor time: process %8.1f, main thread %8.1f\n",
                "", Median(s, key + " click"), Median(s, key + " click") - kBoardPausesMs, beyond,
                Verdict(Median(s, key + " click") - kBoardPausesMs, beyond), Median(s, key + " click cpu"),
                Median(s, key + " click main cpu"));
}

void PrintLevel(const char* title, int32_t level, const Samples& s, int runs)
{
    std::printf("%s: %d runs, %.0f items, median ms\n", title, runs, Median(s, "items"));
    const double beyond = level == 1 ? 100 : 300;
    PrintOpen("open, first of a process:", s, "first open", 200, beyond);
    PrintOpen("open, later ones:", s, "later open", 200, beyond);
    std::printf("  (thread made to thread running: %.2f ms)\n", Median(s, "first open request"));
    if (s.count("update")) {
        const bench::Stats update = bench::Summarise(s.at("update"));
        const bench::Stats draw = bench::Summarise(s.at("draw"));
        std::printf("  running, every panel shown, popup menu on %.0f rows (%s at the end), %zu frames, %zu updates:\n",
                    Median(s, "popup rows"), Median(s, "popup shown") > 0 ? "shown" : "NOT shown", s.at("draw").size(),
                    s.at("update").size());
        std::printf("  (game %s at the end)\n", Median(s, "paused") > 0 ? "PAUSED" : "running");
        bench::PrintBudgetRow(34, "update step", update, 10.0);
        bench::PrintBudgetRow(34, "update step, processor time", bench::Summarise(s.at("update cpu")), 10.0);
        bench::PrintBudgetRow(34, "frame draw (present excluded)", draw, 1000.0 / 60.0);
        bench::PrintBudgetRow(34, "frame draw, main thread's time", bench::Summarise(s.at("draw cpu")), 1000.0 / 60.0);
        if (s.count("frame")) {
            bench::PrintBudgetRow(34, "whole frame (present included)", bench::Summarise(s.at("frame")), 25.0);
            bench::PrintBudgetRow(34, "whole frame, all threads' time", bench::Summarise(s.at("frame cpu")), 25.0);
            bench::PrintBudgetRow(34, "whole frame, main thread's time", bench::Summarise(s.at("frame main cpu")),
                                  25.0);
            std::printf("  device draw calls a frame (Direct3D 9): median %.0f, OpenGL draws they took %.0f\n",
                        Median(s, "draw calls"), Median(s, "gl draws"));
        }
    }
    std::printf("  peak resident memory: main menu %.1f MiB, after the running frames %.1f MiB, a load (from its start "
                "to its first frame) %.1f MiB\n",
                Median(s, "menu peak"), Median(s, "level peak"), Median(s, "load peak"));
    std::printf("  Game::Save with compression and write %8.1f  (goal < 50: %s), processor time %.1f, saved file %.0f "
                "bytes\n",
                Median(s, "save"), Verdict(Median(s, "save"), 50), Median(s, "save cpu"), Median(s, "save bytes"));
    std::printf("  load, thread start to hand-back       %8.1f  (goal < 50: %s), thread's processor time %.1f (%s), to "
                "first frame %.1f\n",
                Median(s, "load handback"), Verdict(Median(s, "load handback"), 50), Median(s, "load cpu"),
                Verdict(Median(s, "load cpu"), 50), Median(s, "load frame"));
    std::printf("  load, click to first frame            %8.1f  (beyond the board's pauses %.1f, goal < 50: %s), "
                "processor time: process %.1f, main thread %.1f\n",
                Median(s, "load click"), Median(s, "load click") - kBoardPausesMs,
                Verdict(Median(s, "load click") - kBoardPausesMs, 50), Median(s, "load click cpu"),
                Median(s, "load click main cpu"));
}

// The cave switch's longest frame against the running frames before it, each figure a median over the runs.
void PrintCaveSwitch(const Samples& s, int runs)
{
    std::printf("sample level 1_2, the switch into its cave: %d runs, median ms\n", runs);
    if (Median(s, "cave entered") <= 0) std::printf("  the cave was NOT entered\n");
    const double running = Median(s, "cave running frame");
    const double longest = Median(s, "cave switch longest frame");
    std::printf("  running frame %8.1f  switch's longest frame %8.1f (processor time: main thread %.1f, all threads "
                "%.1f; goal at most twice the running frame: %.2fx, %s)\n",
                running, longest, Median(s, "cave switch longest frame main cpu"),
                Median(s, "cave switch longest frame cpu"), longest / running,
                longest <= 2 * running ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    // The allocator set up as the game's main sets it up, before any thread starts.
    plat::MemoryTuning::apply();
    // Each level's table is printed as soon as it is complete.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (argc > 2) options.frames = std::max(1, std::atoi(argv[2]));
    bool sampleOnly = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "-opengl") == 0) options.backEnd = BackEnd::OpenGL;
        if (std::strcmp(argv[i], "-d3d8") == 0) options.backEnd = BackEnd::D3D8;
        sampleOnly = sampleOnly || std::strcmp(argv[i], "-sample") == 0;
        options.menuOnly = options.menuOnly || std::strcmp(argv[i], "-menu") == 0;
        options.clickAfterMenuFrame = options.clickAfterMenuFrame || std::strcmp(argv[i], "-menu-drawn") == 0;
        options.inProcess = options.inProcess || std::strcmp(argv[i], "-inline") == 0;
    }
    // The application's singletons live once per process.
    const int runs = options.inProcess ? 1 : std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    // The program's folder is the data folder.
    const bench::SampleRunFolder runFolder;
    if (!runFolder.ok) return 1;

    int status = 0;
    for (const int32_t level : {1, kCaveLevel, kGeneratedLevel}) {
        if (sampleOnly && level == kGeneratedLevel) continue;
        Samples samples;
        for (int i = 0; i < runs; ++i) {
            const std::string home = runFolder.PlayerFolder("level_game_bench", level, i);
            if (!RunProcess(level, options, home, samples)) {
                std::fprintf(stderr, "run %d of level 1_%d failed\n", i + 1, level);
                status = 1;
            }
        }
        if (level == kCaveLevel)
            PrintCaveSwitch(samples, runs);
        else
            PrintLevel(level == 1 ? "sample level 1_1" : "generated level 200 x 200", level, samples, runs);
    }
    return status;
}
