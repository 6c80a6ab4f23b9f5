// Saved-game file speed: streams of 1, 8 and 32 MiB (serializer records with a share of random bytes,
// assembled as the level game does) written with WriteSave and read with ReadSave, next to the bare
// liblz4 calls on the same bytes. This is the pause a player feels when leaving and resuming a level.
// ReadSave's floor is the bare read of the same file in one call plus LZ4_decompress_safe of its body into
// fresh memory (the file read alone is printed too); reads and floors take turns for --rounds <n> rounds (default 7) and the medians are printed
// with their ratio. Then the serializer's side of a level's save: a graph shaped like the generated
// 200 x 200 level's (2,000 items of 24 numbers and a name, each with 10 cell records of 8 numbers)
// written as the level game writes it (the roots, BuildObjectTable with every body, AssembleSavedGame),
// wall and processor time (alone with --records-only). Run from a release build; the file goes to the per-user data folder
// ($XDG_DATA_HOME).
//
// First, a running level's save and load in the real application, offscreen, with the sample data of the
// run folder the program lives in: level 1_1 and the generated 200 x 200 level of 2,000 items. Each run is a
// process of its own that opens the level, lets it run, then saves (Game::Save with the compression and the
// file write) and loads that save (from the request to the first drawn frame, and the loading thread's
// start to its hand-back) in turns; wall time and processor time (the whole process, the main thread, the
// loading thread), medians over every save and load of --runs <n> processes (default 3). Alone with
// --level-only; run it with SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy.

#include "bench/BenchLevelGame.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/ProfileFolderName.h"
#include "game/hud/MainWidget.h"
#include "game/profile/ProfileManager.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializePointers.h"

#include <lz4.h>
#include <lz4hc.h>

#include "framework/widgets/TextConversion.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Sexy;
using Clock = std::chrono::steady_clock;

namespace {

class BenchApp : public SexyAppBase {};

// Records like a level's: small tagged ints and strings, with every fourth kilobyte random bytes.
AvArray<unsigned char> MakeStream(size_t bytes, std::mt19937& random)
{
    SerializeContainer main;
    SerializeContainer script;
    std::vector<unsigned char> noise(1024);
    while (main.GetBuffer().size() < bytes) {
        for (int i = 0; i < 48; ++i) {
            int value = static_cast<int>(random() % 64);
            main.SerializeInt(&value);
            AvString name = "item_" + std::to_string(value);
            main.SerializeString(&name);
        }
        for (unsigned char& b : noise) b = static_cast<unsigned char>(random());
        main.WriteBytes(noise.data(), static_cast<int>(noise.size()) / 4);
    }
    std::unique_ptr<SerializeContainer> table(main.BuildObjectTable());
    AvArray<unsigned char> out;
    AssembleSavedGame(*table, script, main, &out);
    return out;
}

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The floor of a read: the whole file in one read, then its body decompressed into memory not cleared
// first. False when the file cannot be read or the body does not decompress to its stated length. The
// time of the file read alone goes to `readMs`.
bool BareRead(const std::string& path, int expected, double* readMs)
{
    const Clock::time_point start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size)]);
    const size_t got = std::fread(bytes.get(), 1, static_cast<size_t>(size), file);
    std::fclose(file);
    *readMs = Ms(start);
    if (size < 16 || got != static_cast<size_t>(size)) return false;
    std::unique_ptr<char[]> unpacked(new char[static_cast<size_t>(expected)]);
    return LZ4_decompress_safe(bytes.get() + 16, unpacked.get(), static_cast<int>(size) - 16, expected) == expected;
}

// The level-shaped graph: items with their numbers, a name and their cells.
class BenchCell : public ISerializeItem {
public:
    int values[8] = {};
    void Serialize(SerializeContainer* c) override
    {
        for (int& value : values) c->SerializeInt(&value);
    }
};

class BenchItem : public ISerializeItem {
public:
    int fields[24] = {};
    AvString name;
    AvArray<yasper::ptr<BenchCell>> cells;
    void Serialize(SerializeContainer* c) override
    {
        for (int& field : fields) c->SerializeInt(&field);
        c->SerializeString(&name);
        SerializeArrayOfSharedPtr(*c, cells);
    }
};

AvArray<yasper::ptr<BenchItem>> MakeLevelGraph(std::mt19937& random)
{
    AvArray<yasper::ptr<BenchItem>> items;
    for (int i = 0; i < 2000; ++i) {
        yasper::ptr<BenchItem> item(new BenchItem());
        for (int& field : item->fields) field = static_cast<int>(random() % 1000);
        item->name = "item_" + std::to_string(i);
        for (int k = 0; k < 10; ++k) {
            yasper::ptr<BenchCell> cell(new BenchCell());
            for (int& value : cell->values) value = static_cast<int>(random() % 200);
            item->cells.push_back(cell);
        }
        items.push_back(item);
    }
    return items;
}

// One save of the graph's records, as the level game assembles them; the saved bytes go to `out`.
void SaveLevelGraph(AvArray<yasper::ptr<BenchItem>>& items, AvArray<unsigned char>* out)
{
    SerializeContainer main;
    SerializeContainer script;
    SerializeArrayOfSharedPtr(main, items);
    std::unique_ptr<SerializeContainer> table(main.BuildObjectTable());
    out->clear();
    AssembleSavedGame(*table, script, main, out);
}

void PrintLevelGraphSave(int rounds, std::mt19937& random)
{
    AvArray<yasper::ptr<BenchItem>> items = MakeLevelGraph(random);
    std::vector<double> wall;
    std::vector<double> cpu;
    AvArray<unsigned char> bytes;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = bench::CpuMs(CLOCK_THREAD_CPUTIME_ID);
        SaveLevelGraph(items, &bytes);
        cpu.push_back(bench::CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
        wall.push_back(Ms(start));
    }
    std::printf("level-shaped save records (2,000 items, 22,000 objects, %zu bytes): median %.2f ms, processor time "
                "%.2f ms\n",
                bytes.size(), bench::Summarise(wall).median, bench::Summarise(cpu).median);
}

// ---- a running level's save and load ----

constexpr int kLevelCycles = 5;       // saves and loads a process, in turns
constexpr int kLevelRunUpdates = 30;  // updates of the running level before the first save

class SaveLoadApp : public bench::LevelGameApp {
public:
    using LevelGameApp::LevelGameApp;

    void UpdateFrames() override
    {
        GameApp::UpdateFrames();
        Step();
    }

private:
    enum class Phase { Menu, Opening, Running, Loading, Done };

    void Step()
    {
        if (failed) mPhase = Phase::Done;
        switch (mPhase) {
        case Phase::Menu:
            if (!GetDialogsMgr().IsValid()) return;
            ChooseBenchPlayer();
            mPhase = Phase::Opening;
            StartThread(false);
            return;
        case Phase::Opening:
            if (!Arrived("open")) return;
            GetDialogsMgr()->CallScript("bench_close_start");
            mPhase = Phase::Running;
            return;
        case Phase::Running:
            if (++mUpdates >= kLevelRunUpdates) SaveAndReload();
            return;
        case Phase::Loading:
            if (!Arrived("load")) return;
            if (++mLoads < kLevelCycles) {
                SaveAndReload();
                return;
            }
            NoteSaveBytes();
            mPhase = Phase::Done;
            Shutdown();
            return;
        case Phase::Done: return;
        }
    }

    // Saves the running level, closes it and starts loading that save.
    void SaveAndReload()
    {
        if (!TimedSave()) return;
        StopGame();
        mPhase = Phase::Loading;
        StartThread(true);
    }

    Phase mPhase = Phase::Menu;
    int mUpdates = 0;
    int mLoads = 0;
};

void PrintRunningLevel(const char* title, const bench::Samples& s, int runs)
{
    using bench::Median;
    std::printf("%s: %d runs, %zu saves and loads, median ms\n", title, runs,
                s.count("save") ? s.at("save").size() : size_t{0});
    std::printf("  save (Game::Save, compression and write)  wall %8.1f  processor: main thread %8.1f, process %8.1f  "
                "(%.0f bytes written)\n",
                Median(s, "save"), Median(s, "save cpu"), Median(s, "save process cpu"), Median(s, "save bytes"));
    std::printf("  load, request to first frame             wall %8.1f  processor: main thread %8.1f, process %8.1f  "
                "(beyond the board's %.0f ms of pauses %.1f)\n",
                Median(s, "load click"), Median(s, "load click main cpu"), Median(s, "load click cpu"),
                bench::kBoardPausesMs, Median(s, "load click") - bench::kBoardPausesMs);
    std::printf("  load, loading thread start to hand-back  wall %8.1f  processor: loading thread %8.1f\n",
                Median(s, "load handback"), Median(s, "load cpu"));
    if (s.count("save")) {
        const std::vector<double>& saves = s.at("save");
        std::printf("  saves, wall, fastest %.1f, slowest %.1f (the first of a process writes into fresh memory)\n",
                    *std::min_element(saves.begin(), saves.end()), *std::max_element(saves.begin(), saves.end()));
    }
}

// False when the sample data is missing or a run failed.
bool PrintRunningLevels(int runs)
{
    const bench::SampleRunFolder runFolder;
    if (!runFolder.ok) return false;
    bool ok = true;
    for (const int32_t level : {1, bench::kGeneratedLevel}) {
        bench::Samples samples;
        for (int i = 0; i < runs; ++i) {
            const auto run = [&](bench::Results& results) {
                Sexy::MainWidget::Install();
                auto app = std::make_unique<SaveLoadApp>(level, results);
                if (app->Init()) app->RunMainLoop();
                return app->failed;
            };
            if (!bench::RunLevelProcess(run, false, runFolder.PlayerFolder("profile_save_bench", level, i), samples)) {
                std::fprintf(stderr, "run %d of level 1_%d failed\n", i + 1, level);
                ok = false;
            }
        }
        PrintRunningLevel(level == 1 ? "running sample level 1_1" : "running generated level 200 x 200 (2,000 items)",
                          samples, runs);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 7;
    int runs = 3;
    bool recordsOnly = false;
    bool levelOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--records-only") == 0) recordsOnly = true;
        if (std::strcmp(argv[i], "--level-only") == 0) levelOnly = true;
    }
    std::mt19937 random(1);
    if (recordsOnly) {
        PrintLevelGraphSave(rounds, random);
        return 0;
    }
    // The level's processes are forked before this process makes an application of its own.
    const bool levelsRan = PrintRunningLevels(runs);
    if (levelOnly) return levelsRan ? 0 : 1;
    SetProfileFolderName(u"HarrowindSaveBench");
    BenchApp app;
    app.ReadSettings();
    ProfileManager manager;
    manager.StoreCurrentUserName(u"bench");

    std::printf("LZ4 high-compression level %d (LZ4HC_CLEVEL_DEFAULT)\n", LZ4HC_CLEVEL_DEFAULT);
    std::printf("%8s %12s %10s %10s %12s %12s %12s %12s %7s\n", "MiB", "body bytes", "WriteSave", "ReadSave", "LZ4_HC",
                "LZ4_safe", "file read", "read+safe", "ratio");
    const std::string path = WStringToString(manager.GetSaveFileName());
    for (size_t mib : {1, 8, 32}) {
        const AvArray<unsigned char> stream = MakeStream(mib << 20, random);
        const int size = static_cast<int>(stream.size());

        Clock::time_point start = Clock::now();
        const bool written = manager.WriteSave(stream, 1, 2);
        const double writeMs = Ms(start);
        bool read = written;
        std::vector<double> readSamples;
        std::vector<double> floorSamples;
        std::vector<double> fileReadSamples;
        for (int round = 0; round < rounds && read; ++round) {
            AvArray<unsigned char> loaded;
            start = Clock::now();
            read = manager.ReadSave(loaded);
            readSamples.push_back(Ms(start));
            read = read && loaded == stream;
            start = Clock::now();
            double fileReadMs = 0;
            read = read && BareRead(path, size, &fileReadMs);
            floorSamples.push_back(Ms(start));
            fileReadSamples.push_back(fileReadMs);
        }
        const double readMs = bench::Summarise(readSamples).median;
        const double floorMs = bench::Summarise(floorSamples).median;
        const double fileReadMs = bench::Summarise(fileReadSamples).median;

        std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(size)));
        start = Clock::now();
        const int packedSize = LZ4_compress_HC(reinterpret_cast<const char*>(stream.data()), packed.data(), size,
                                               static_cast<int>(packed.size()), LZ4HC_CLEVEL_DEFAULT);
        const double hcMs = Ms(start);
        std::vector<char> unpacked(stream.size());
        start = Clock::now();
        const int unpackedSize = LZ4_decompress_safe(packed.data(), unpacked.data(), packedSize, size);
        const double safeMs = Ms(start);

        if (!written || !read || unpackedSize != size) {
            std::printf("round trip failed at %zu MiB\n", mib);
            return 1;
        }
        std::printf("%8zu %12d %8.1fms %8.1fms %10.1fms %10.1fms %10.1fms %10.1fms %7.2f\n", mib, packedSize, writeMs,
                    readMs, hcMs, safeMs, fileReadMs, floorMs, readMs / floorMs);
    }
    std::printf("goal: ReadSave at most 1.25 times read+safe\n");
    PrintLevelGraphSave(rounds, random);
    manager.RemoveSave();
    return levelsRan ? 0 : 1;
}
