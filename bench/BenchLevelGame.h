#pragma once
// The level game in the real application, for the benchmarks that drive it with the sample data from the
// run folder: the generated 200 x 200 level written beside the sample's levels (as level 1_9 of its
// game-mode folder, with the sample's 1_1 settings), a bench player made through the interface's script,
// the loading thread's marks taken from its log lines, an application that opens a level or a saved game
// and notes the click, the hand-back and the first drawn frame with their processor times, and the runs,
// each in a process of its own (the application's singletons live once per process) whose "name=value"
// figures the parent collects.

#include "BenchLevelGenerator.h"
#include "BenchProcess.h"
#include "BenchTiming.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "engine/EngineLogObserver.h"
#include "game/level/Game.h"
#include "game/profile/ProfileManager.h"
#include "script/bridge/NVm.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int32_t kLevelEpisode = 1;
constexpr int32_t kGeneratedLevel = 9;

// 1 headquarters + 1 main no-fog item + 300 buildings + 100 workers + 1200 trees + 98 bushes + 300 granite
// stones = 2,000 items on 200 x 200 cells.
inline const LocationPlan kGeneratedLevelPlan = {200, 200, 300, 100, 1200, 98, 300, 0, true};

// The generator's template names onto the sample's templates; the generator's variant numbers go (the
// sample's templates have one or two variants, index 0 is every template's first).
inline std::string SampleTemplateName(const std::string& name)
{
    static const char* const kBuildings[] = {"farm1", "forester1", "sawmill1", "quarry1", "well"};
    const auto number = [&](size_t prefix) { return std::atoi(name.c_str() + prefix); };
    if (name.rfind("house", 0) == 0) return kBuildings[number(5) % 5];
    if (name.rfind("worker", 0) == 0) return "worker1";
    if (name.rfind("fogtree", 0) == 0) return "bush1";
    if (name.rfind("tree", 0) == 0) return "tree";
    if (name.rfind("stone", 0) == 0) return "granite";
    return name;
}

inline std::string SampleTemplateNames(const std::string& map)
{
    std::string out;
    size_t at = 0;
    for (size_t found; (found = map.find(" name=\"", at)) != std::string::npos;) {
        const size_t begin = found + 7;
        const size_t end = map.find('"', begin);
        out.append(map, at, begin - at);
        out += SampleTemplateName(map.substr(begin, end - begin));
        at = end;
    }
    out.append(map, at, std::string::npos);
    const std::string variant = " variant=\"";
    for (size_t found; (found = out.find(variant)) != std::string::npos;)
        out.erase(found, out.find('"', found + variant.size()) + 1 - found);
    return out;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run folder (the program's own) made the working folder, with the generated level written into the
// sample's campaign folder while the object lives. `ok` is false when the sample's 1_1 settings are not
// beside the program. Benchmarks running at the same time in one folder share the generated files (they are
// the same bytes): each holds a shared lock on a lock file beside them while it lives, and the last one to
// end, the only one that can take the lock exclusively, removes them.
class SampleRunFolder {
public:
    SampleRunFolder()
    {
        folder = std::filesystem::canonical("/proc/self/exe").parent_path();
        std::filesystem::current_path(folder);
        const std::string campaign = "res/xml/campaign/";
        mLock = open((campaign + ".generated-level.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (mLock >= 0) flock(mLock, LOCK_SH);
        const std::string settings = ReadText(campaign + "level_settings1_1.xml");
        if (settings.empty()) {
            std::fprintf(stderr, "no %slevel_settings1_1.xml beside the program\n", campaign.c_str());
            return;
        }
        mLevelPath = campaign + "level1_" + std::to_string(kGeneratedLevel) + ".xml";
        mSettingsPath = campaign + "level_settings1_" + std::to_string(kGeneratedLevel) + ".xml";
        std::mt19937 rng(2026);
        WriteFile(mLevelPath, SampleTemplateNames(MapFile(kGeneratedLevelPlan, rng)));
        WriteFile(mSettingsPath, settings);
        ok = true;
    }
    ~SampleRunFolder()
    {
        if (ok && (mLock < 0 || flock(mLock, LOCK_EX | LOCK_NB) == 0)) {
            std::remove(mLevelPath.c_str());
            std::remove(mSettingsPath.c_str());
        }
        if (mLock >= 0) close(mLock);
    }
    SampleRunFolder(const SampleRunFolder&) = delete;
    SampleRunFolder& operator=(const SampleRunFolder&) = delete;

    // A player folder for one run of the level; removed by RunLevelProcess unless the run failed.
    std::string PlayerFolder(const char* bench, int32_t level, int run) const
    {
        return (folder / (std::string(bench) + "." + std::to_string(getpid()) + "." + std::to_string(level) + "." +
                          std::to_string(run)))
            .string();
    }

    std::filesystem::path folder;
    bool ok = false;

private:
    std::string mLevelPath;
    std::string mSettingsPath;
    int mLock = -1;
};

// What the user-interface script gets for the benchmark: a player, and the level-start dialog closed the
// way its button does.
inline const char* const kBenchUiModule = R"(
ui = MODULES['ui_dialogs']
def bench_player(self):
    name = ui['text_codes']('Bench')
    if not self.profiles.IsUserExist(name):
        self.profiles.AddUser(name)
    self.profiles.select(name)
    self.close('PlayersDlg')
def bench_close_start(self):
    if self.is_open('LevelStartDlg'):
        self.dialogs['LevelStartDlg'].on_button('ID_OK')
cls = MODULES['dlg_mgr']['DlgMgr']
cls.bench_player = bench_player
cls.bench_close_start = bench_close_start
)";

inline void ImportScriptModule(Sexy::NVm* vm, const char* name, const char* source)
{
    const std::string code = tinypy::ScriptCompiler::Compile(source, std::string(name) + ".py", false);
    tinypy::tp_import_cstr(vm->GetMachine(), nullptr, name, code.data(), static_cast<int32_t>(code.size()));
}

// ---- marks, taken on the main thread and from log lines of the loading thread ----

struct LoadingMarks {
    std::chrono::steady_clock::time_point start;
    std::mutex lock;
    double threadStarted = -1;
    double handedBack = -1;
    // The loading thread's own processor time from its start to its hand-back: the thread runs at the
    // lowest priority, so on a busy machine its wall time mostly waits.
    double threadCpuStart = -1;
    double threadCpu = -1;
};

inline LoadingMarks gMarks;

inline double ThreadCpuMs()
{
    return CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// The processor time of every thread of the process (the software rasterizer's threads included).
inline double ProcessCpuMs()
{
    return CpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// LEVEL_GAME_BENCH_THREADS=1 prints each thread's processor time and page faults over the first open, at
// its first frame (a profile of where the process's time went, thread by thread).
struct ThreadUse {
    std::string name;
    double cpuMs = 0;
    long minorFaults = 0;
};

inline const bool gThreadUseAsked = std::getenv("LEVEL_GAME_BENCH_THREADS") != nullptr;

// Every thread of the process now, by its kernel id.
inline std::map<long, ThreadUse> ThreadUseNow()
{
    std::map<long, ThreadUse> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const long tid = std::atol(entry.path().filename().c_str());
        ThreadUse use;
        std::getline(std::ifstream(entry.path() / "comm"), use.name);
        // The thread's own processor-time clock, made from its id as the kernel encodes it.
        const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned long>(tid) << 3) | 6);
        timespec time{};
        if (clock_gettime(clock, &time) != 0) continue;
        use.cpuMs = time.tv_sec * 1000.0 + time.tv_nsec / 1e6;
        // The tenth field of the thread's stat line is its minor faults; the name before it may hold spaces.
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd != std::string::npos) {
            std::istringstream fields(stat.substr(nameEnd + 1));
            std::string field;
            for (int i = 3; i <= 10 && fields >> field; ++i)
                if (i == 10) use.minorFaults = std::atol(field.c_str());
        }
        threads[tid] = use;
    }
    return threads;
}

inline std::map<long, ThreadUse> gThreadUseAtClick;

// The threads' use since gThreadUseAtClick, given the process's processor time meanwhile (what the threads
// that ended meanwhile took is the rest).
inline void PrintThreadUse(double processCpuMs)
{
    double running = 0;
    std::fprintf(stderr, "first open, each thread from the click to the first frame (main thread %ld):\n",
                 static_cast<long>(getpid()));
    for (const auto& [tid, now] : ThreadUseNow()) {
        const auto before = gThreadUseAtClick.find(tid);
        const ThreadUse was = before == gThreadUseAtClick.end() ? ThreadUse{} : before->second;
        const double cpuMs = now.cpuMs - was.cpuMs;
        running += cpuMs;
        if (cpuMs > 0.05)
            std::fprintf(stderr, "  thread %ld %-16s %8.2f ms %7ld page faults\n", tid, now.name.c_str(), cpuMs,
                         now.minorFaults - was.minorFaults);
    }
    std::fprintf(stderr, "  threads that ended   %8.2f ms\n", processCpuMs - running);
}

// Milliseconds since the run's start.
inline double RunMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gMarks.start).count();
}

// How long an open or a load may take before the run fails: 60 s, or LEVEL_GAME_BENCH_WAIT_S seconds (a run
// under valgrind opens the generated level far more slowly).
inline double WaitLimitMs()
{
    const char* seconds = std::getenv("LEVEL_GAME_BENCH_WAIT_S");
    return seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) * 1000.0 : 60000.0;
}

// LEVEL_GAME_BENCH_TRACE=1 prints every log line with its time and thread, to follow an open step by step.
inline const bool gTraceLog = std::getenv("LEVEL_GAME_BENCH_TRACE") != nullptr;

inline void NoteLoadingLogLine(const char* line)
{
    std::lock_guard<std::mutex> hold(gMarks.lock);
    if (gTraceLog)
        std::fprintf(stderr, "%10.2f %6ld %8.2f  %s\n", RunMs(), static_cast<long>(syscall(SYS_gettid)), ThreadCpuMs(),
                     line);
    if (std::strstr(line, "LoadingGameThread started")) {
        gMarks.threadStarted = RunMs();
        gMarks.threadCpuStart = ThreadCpuMs();
    } else if (std::strstr(line, "DialogsMgr::OnThreadComplete >>>")) {
        gMarks.handedBack = RunMs();
        gMarks.threadCpu = ThreadCpuMs() - gMarks.threadCpuStart;
    }
}

// One process's figures, written to the parent as "name=value" lines.
struct Results {
    std::vector<std::pair<std::string, double>> values;
    void Add(const std::string& name, double value) { values.emplace_back(name, value); }
};

// The application for one run on a level: skips the logos, makes the bench player, and opens the level
// or its saved game on the loading thread, noting each open's figures. A subclass drives the run from
// Step, called after every update.
class LevelGameApp : public Sexy::GameApp {
public:
    LevelGameApp(int32_t level, Results& results) : mLevel(level), mResults(results) {}

    void InitHook() override
    {
        GameApp::InitHook();
        // An empty splash list: the logo sequence ends at once.
        if (GetLogoDlg()) StartLoadingScreen();
    }

    void StartLoadedGame() override
    {
        GameApp::StartLoadedGame();
        mStartedAt = RunMs();
    }

    // A subclass that times the draw calls this one inside its own.
    void DrawFrame(Sexy::Graphics* g) override
    {
        GameApp::DrawFrame(g);
        if (mStartedAt >= 0 && mFirstFrame < 0) {
            mFirstFrame = RunMs();
            mFirstFrameCpu = ProcessCpuMs() - mRequestedCpu;
            mFirstFrameMainCpu = ThreadCpuMs() - mRequestedMainCpu;
            if (gThreadUseAsked && !mThreadUsePrinted) PrintThreadUse(mFirstFrameCpu);
            mThreadUsePrinted = true;
        }
    }

    bool failed = false;

protected:
    bool FirstFrameDrawn() const { return mFirstFrame >= 0; }

    void Fail(const char* what)
    {
        std::fprintf(stderr, "level %d_%d: %s\n", kLevelEpisode, mLevel, what);
        failed = true;
        Shutdown();
    }

    // Once the main menu is up (the dialog manager is made): the bench player, chosen as the players' dialog
    // does, and what an open needs first readied as the level choice readies it when it opens (a player's
    // click on a level comes from there).
    void ChooseBenchPlayer()
    {
        ImportScriptModule(GetDialogsMgr()->GetVm(), "bench_ui", kBenchUiModule);
        GetDialogsMgr()->CallScript("bench_player");
        ReadyForLevelOpen();
    }

    // Starts the loading thread for the level or the saved game.
    void StartThread(bool fromSave)
    {
        {
            std::lock_guard<std::mutex> hold(gMarks.lock);
            gMarks.threadStarted = gMarks.handedBack = gMarks.threadCpuStart = gMarks.threadCpu = -1;
        }
        mStartedAt = mFirstFrame = -1;
        mRequested = RunMs();
        mRequestedCpu = ProcessCpuMs();
        mRequestedMainCpu = ThreadCpuMs();
        if (gThreadUseAsked && !mThreadUsePrinted) gThreadUseAtClick = ThreadUseNow();
        // The click in the system's monotonic seconds too, to match a profiler's samples.
        if (gTraceLog)
            std::fprintf(stderr, "%10.2f click (monotonic %.6f)\n", mRequested,
                         std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
        if (!GetDialogsMgr()->OnThreadStart(kLevelEpisode, mLevel, fromSave)) Fail("the loading thread did not start");
    }

    // The open or load in flight is done once its first frame is drawn; its figures are recorded under
    // `what`. False while it is still on its way (or failed: see `failed`).
    bool Arrived(const std::string& what)
    {
        if (mFirstFrame < 0) {
            if (RunMs() - mRequested > WaitLimitMs()) Fail("no level after the time allowed");
            return false;
        }
        if (!GetLevelGameObject()) {
            Fail("the level did not open");
            return false;
        }
        std::lock_guard<std::mutex> hold(gMarks.lock);
        mResults.Add(what + " handback", gMarks.handedBack - gMarks.threadStarted);
        mResults.Add(what + " frame", mFirstFrame - gMarks.threadStarted);
        mResults.Add(what + " request", gMarks.threadStarted - mRequested);
        mResults.Add(what + " cpu", gMarks.threadCpu);
        mResults.Add(what + " click", mFirstFrame - mRequested);
        mResults.Add(what + " click cpu", mFirstFrameCpu);
        mResults.Add(what + " click main cpu", mFirstFrameMainCpu);
        return true;
    }

    // One Game::Save of the running level: its wall time and the processor time of the main thread (which
    // saves) and of the whole process go to "save", "save cpu" and "save process cpu". False, with the run
    // failed, when nothing was saved.
    bool TimedSave()
    {
        Sexy::Game* game = GetLevelGameObject();
        const auto begin = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuMs();
        const double processCpu = ProcessCpuMs();
        const bool saved = game && game->Save(kLevelEpisode, mLevel);
        mResults.Add("save", MillisSince(begin));
        mResults.Add("save cpu", ThreadCpuMs() - cpu);
        mResults.Add("save process cpu", ProcessCpuMs() - processCpu);
        if (!saved) Fail("the level was not saved");
        return saved;
    }

    // The saved file's size, as "save bytes".
    void NoteSaveBytes()
    {
        const std::u16string path = GetProfileManager()->GetSaveFileName();
        struct stat info {};
        if (stat(std::string(path.begin(), path.end()).c_str(), &info) == 0)
            mResults.Add("save bytes", static_cast<double>(info.st_size));
    }

    const int32_t mLevel;
    Results& mResults;

private:
    double mRequested = -1;
    double mStartedAt = -1;
    double mFirstFrame = -1;
    // The process's and the main thread's processor time at the request, and spent by the first frame.
    double mRequestedCpu = 0;
    double mRequestedMainCpu = 0;
    double mFirstFrameCpu = -1;
    double mFirstFrameMainCpu = -1;
    bool mThreadUsePrinted = false;  // LEVEL_GAME_BENCH_THREADS: the first open only
};

using Samples = std::map<std::string, std::vector<double>>;

// The body of one run in this process: it adds the run's figures to `results` and answers true when the
// run failed.
using LevelRun = std::function<bool(Results& results)>;

// Runs `run` with the loading marks observed and XDG_DATA_HOME at `home`, and writes its figures to fd.
inline void RunLevelOnce(const LevelRun& run, const std::string& home, int fd)
{
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    EngineLogSetObserver(&NoteLoadingLogLine);
    gMarks.start = std::chrono::steady_clock::now();
    Results results;
    const bool failed = run(results);
    EngineLogSetObserver(nullptr);
    std::string out = failed ? "failed=1\n" : "";
    for (const auto& value : results.values) out += value.first + "=" + std::to_string(value.second) + "\n";
    if (write(fd, out.data(), out.size()) < 0) std::perror("write");
}

// Runs one process (or, with `inProcess`, this one) and adds its figures to samples; false when it failed.
inline bool RunLevelProcess(const LevelRun& run, bool inProcess, const std::string& home, Samples& samples)
{
    bool exited = false;
    const auto child = [&](int fd) { RunLevelOnce(run, home, fd); };
    const std::string text = inProcess ? RunInPipe(child, &exited) : RunForked(child, &exited);
    std::istringstream lines(text);
    bool failed = !exited || text.empty();
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.rfind('=');
        if (eq == std::string::npos) continue;
        if (line.compare(0, eq, "failed") == 0) failed = true;
        samples[line.substr(0, eq)].push_back(std::atof(line.c_str() + eq + 1));
    }
    // A failed run keeps its player folder with the log.
    if (failed) {
        std::fprintf(stderr, "the log of the failed run stays in %s\n", home.c_str());
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return true;
}

inline double Median(const Samples& samples, const std::string& name)
{
    const auto found = samples.find(name);
    return found == samples.end() ? -1 : Summarise(found->second).median;
}

inline const char* Verdict(double value, double goal)
{
    return value >= 0 && value < goal ? "met" : "MISSED";
}

// The level board's construction pauses three times for 60 ms by design.
constexpr double kBoardPausesMs = 180;

}  // namespace bench
