// Resource manager benchmark: a manifest of 5,000 records in 50 groups over 200 generated PNG images of
// mixed sizes. Prints the time to parse the manifest; the first LoadGroup of a process next to its floor;
// the manager's own time per resource when stepping a 1,000-record group whose files are already loaded;
// and the time of 1,000,000 getter lookups while a loading thread steps a group.
//
// The first LoadGroup and its floor each run in a fresh process of their own (same set-up: window, manager,
// parsed manifest), alternating, and the medians of their wall and processor times are compared. The
// floor reads the same files through the same resource layer, decodes them with the same decoder and keeps
// every decoded picture, as the group keeps its pictures until their upload: what lies above it is the
// manager's own. Two forms of the group: loose files named with their extension, and the game's form, an
// encrypted archive with names given without extension (the manager finds the extension).
//
// Usage: resource_bench [rounds] [only], rounds of the first-load comparison (default 7); with only
// "loose-group", "loose-floor", "archive-group" or "archive-floor", one such run in this process (for a
// profiler) and nothing else. With RESBENCH_PERF_CONTROL=<fd>, that run tells `perf record -D -1 --control
// fd:<fd>` to record only the timed load.
//
// Runs headless with SDL_VIDEODRIVER=offscreen (the images upload into the OpenGL back end's pictures).
// Build in a release configuration for meaningful numbers.

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchProcess.h"
#include "bench/BenchTiming.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "engine/resource/KResource.h"
#include "framework/ResourceManager.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "tools/RfaPacker.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kImages = 200;
constexpr const char* kArchivePassword = "resource bench";

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

class BenchApp : public Sexy::SexyAppBase {
public:
    BenchApp() { mResourceManager = new Sexy::ResourceManager(this); }
    ~BenchApp() override
    {
        delete mResourceManager;
        mResourceManager = nullptr;
    }
};

// Where the generated data lives: loose files under dir + "/res", the same files packed into the archive
// (members "res/img<n>.png"), and two manifests whose G0 lists the 200 images, loose with their extension
// or archived without it.
struct BenchData {
    std::string dir;
    std::string archive;
    std::string looseManifest;
    std::string archiveManifest;
    std::string LoosePath(int i) const { return dir + "/res/img" + std::to_string(i) + ".png"; }
    static std::string ArchivedPath(int i) { return "res/img" + std::to_string(i) + ".png"; }
};

std::string Manifest(const std::string& folder, const char* extension)
{
    // 50 groups, 5,000 records: G0 the 200 images, G1 and G2 1,000 records each over the same files,
    // the other 47 groups 2,800 records that are only parsed.
    std::string xml = "<?xml version=\"1.0\"?><ResourceManifest>";
    int records = 0;
    auto image = [&](const std::string& id, int file) {
        xml += "<Image id=\"" + id + "\" path=\"img" + std::to_string(file) + extension + "\" rows=\"2\" cols=\"2\"/>";
        ++records;
    };
    xml += "<Resources id=\"G0\"><SetDefaults path=\"" + folder + "\"/>";
    for (int i = 0; i < kImages; ++i) image("A" + std::to_string(i), i);
    xml += "</Resources>";
    for (int g = 1; g <= 2; ++g) {
        xml += "<Resources id=\"G" + std::to_string(g) + "\">";
        for (int i = 0; i < 1000; ++i) image("G" + std::to_string(g) + "_" + std::to_string(i), i % kImages);
        xml += "</Resources>";
    }
    for (int g = 3; g < 50; ++g) {
        xml += "<Resources id=\"G" + std::to_string(g) + "\">";
        for (int i = 0; records < 5000 && i < (5000 - 2200) / 47 + 1; ++i) {
            const std::string id = "P" + std::to_string(g) + "_" + std::to_string(i);
            if (i % 4 == 0)
                xml += "<Sound id=\"" + id + "\" path=\"snd\" volume=\"50\"/>";
            else
                xml += "<Image id=\"" + id + "\" path=\"!program\" anim=\"loop\" cols=\"4\" framedelay=\"50\"/>";
            ++records;
        }
        xml += "</Resources>";
    }
    xml += "</ResourceManifest>";
    return xml;
}

bool MakeData(BenchData& data)
{
    data.dir = "resbench-" + std::to_string(getpid());
    mkdir(data.dir.c_str(), 0755);
    mkdir((data.dir + "/res").c_str(), 0755);

    // 200 PNG images from 16 x 16 to 512 x 512.
    std::mt19937 random(7);
    for (int i = 0; i < kImages; ++i) {
        const int32_t w = 16 << (i % 6), h = 16 << ((i / 6) % 6);
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (uint32_t& p : pixels) p = random() | 0xFF000000u;
        KImage image;
        image.copyPixels(w, h, true, pixels.data());
        unsigned char* bytes = nullptr;
        size_t size = 0;
        image.encode(K_IMAGE_PNG, &bytes, &size, 90);
        WriteFile(data.LoosePath(i), bytes, size);
        delete[] bytes;
    }
    data.archive = data.dir + "/bench.rfa";
    RfaPacker packer(data.dir, kArchivePassword, false);
    if (!packer.Pack(data.archive)) {
        std::fprintf(stderr, "archive: %s\n", packer.Error().c_str());
        return false;
    }
    // The manifests stay out of the archive: it was packed before they were written.
    data.looseManifest = data.dir + "/res/manifest.xml";
    const std::string loose = Manifest(data.dir + "/res", ".png");
    WriteFile(data.looseManifest, loose.data(), loose.size());
    data.archiveManifest = data.dir + "/archive-manifest.xml";
    const std::string archived = Manifest("res", "");
    WriteFile(data.archiveManifest, archived.data(), archived.size());
    return true;
}

// One timed piece of work: wall and processor time (every thread of the process), and whether it worked.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
    bool ok = false;
};

// Tells a profiler that waits on the control descriptor of RESBENCH_PERF_CONTROL to start or stop.
void ProfilerControl(const char* command)
{
    const char* fd = std::getenv("RESBENCH_PERF_CONTROL");
    if (!fd) return;
    if (write(std::atoi(fd), command, std::strlen(command)) < 0) std::perror("profiler control");
}

Timing Time(const std::function<bool()>& work)
{
    Timing timing;
    ProfilerControl("enable\n");
    const double cpu = bench::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point wall = Clock::now();
    timing.ok = work();
    timing.wallMs = Ms(wall);
    timing.cpuMs = bench::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    ProfilerControl("disable\n");
    return timing;
}

// The first load of a process, after the same set-up for the group and its floor: the window, the
// application with its manager, the archive (for the archive form) and the parsed manifest.
Timing FirstLoad(const BenchData& data, bool archived, bool floor)
{
    Timing failed;
    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 0));
    if (!window || !window->createGameWindow(1024, 768, 32, true, "resource bench", 0)) return failed;
    if (archived && KResource::addArchive(data.archive.c_str(), 0, kArchivePassword) != K_RES_OK) return failed;
    BenchApp app;
    Sexy::ResourceManager* manager = app.GetResourceManager();
    if (!manager->ParseResourcesFile(Sexy::StringToWString(archived ? data.archiveManifest : data.looseManifest)))
        return failed;
    if (!floor) {
        const Timing timing = Time([&] { return manager->LoadGroup(u"G0"); });
        manager->UnloadGroup(u"");
        return timing;
    }
    std::vector<std::unique_ptr<KImage>> kept;
    kept.reserve(kImages);
    return Time([&] {
        bool ok = true;
        for (int i = 0; i < kImages; ++i) {
            const std::string path = archived ? BenchData::ArchivedPath(i) : data.LoosePath(i);
            unsigned char* bytes = nullptr;
            uint32_t size = 0;
            if (!KResource::loadFile(path.c_str(), bytes, size)) {
                ok = false;
                continue;
            }
            kept.push_back(std::make_unique<KImage>());
            ok = kept.back()->decode(KImage::detectFormat(path.c_str()), bytes, size) && ok;
            delete[] bytes;
        }
        return ok;
    });
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rounds of the group and its floor, each in a fresh process, alternating which goes first.
void CompareFirstLoads(const BenchData& data, bool archived, int rounds)
{
    std::vector<double> groupWall, groupCpu, floorWall, floorCpu;
    bool allOk = true;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool floor = (turn == 0) == (round % 2 == 1);
            bool exited = false;
            const std::string text = bench::RunForked(
                [&](int fd) {
                    const Timing t = FirstLoad(data, archived, floor);
                    const std::string line =
                        std::to_string(t.wallMs) + " " + std::to_string(t.cpuMs) + " " + (t.ok ? "1" : "0");
                    if (write(fd, line.data(), line.size()) < 0) _exit(1);
                },
                &exited);
            Timing t;
            int ok = 0;
            if (!exited || std::sscanf(text.c_str(), "%lf %lf %d", &t.wallMs, &t.cpuMs, &ok) != 3 || !ok) {
                allOk = false;
                continue;
            }
            (floor ? floorWall : groupWall).push_back(t.wallMs);
            (floor ? floorCpu : groupCpu).push_back(t.cpuMs);
        }
    }
    const double gw = Median(groupWall), gc = Median(groupCpu), fw = Median(floorWall), fc = Median(floorCpu);
    std::printf("first LoadGroup of %d PNG images, %s, median of %d fresh processes each%s:\n", kImages,
                archived ? "archive, names without extension" : "loose files", rounds, allOk ? "" : " (FAILURES)");
    std::printf("  LoadGroup         wall %8.2f ms  processor %8.2f ms\n", gw, gc);
    std::printf("  floor (read, decode, keep)  wall %8.2f ms  processor %8.2f ms\n", fw, fc);
    std::printf("  LoadGroup / floor wall %.2f  processor %.2f\n", fw > 0 ? gw / fw : 0.0, fc > 0 ? gc / fc : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string only = argc > 2 ? argv[2] : "";
    BenchData data;
    if (!MakeData(data)) return 1;
    const auto cleanUp = [&] { std::system(("rm -rf '" + data.dir + "'").c_str()); };

    if (!only.empty()) {
        const bool archived = only.rfind("archive", 0) == 0;
        const bool floor = only.find("floor") != std::string::npos;
        const Timing t = FirstLoad(data, archived, floor);
        std::printf("%s: wall %.2f ms, processor %.2f ms (%s)\n", only.c_str(), t.wallMs, t.cpuMs,
                    t.ok ? "ok" : "FAILED");
        cleanUp();
        return t.ok ? 0 : 1;
    }

    // Before this process opens a window: the children must not inherit one.
    CompareFirstLoads(data, false, rounds);
    CompareFirstLoads(data, true, rounds);

    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 0));
    if (!window || !window->createGameWindow(1024, 768, 32, true, "resource bench", 0)) {
        std::fprintf(stderr, "no window\n");
        cleanUp();
        return 1;
    }
    BenchApp app;
    Sexy::ResourceManager* manager = app.GetResourceManager();

    Clock::time_point t = Clock::now();
    const bool parsed = manager->ParseResourcesFile(Sexy::StringToWString(data.looseManifest));
    std::printf("parse of 5000 records in 50 groups: %.2f ms (%s)\n", Ms(t), parsed ? "ok" : "FAILED");

    const bool loaded = manager->LoadGroup(u"G0");
    Sexy::ResourceManager::ResourceGroupCursor cursor;
    cursor.mName = u"G1";
    t = Clock::now();
    manager->BeginGroupLoad(cursor);
    int steps = 0;
    while (manager->LoadNextGroupResource(cursor)) ++steps;
    const double stepMs = Ms(t);
    std::printf("stepping %d records over loaded files: %.2f ms, %.1f us per resource%s\n", steps, stepMs,
                stepMs * 1000.0 / (steps ? steps : 1), loaded ? "" : " (G0 FAILED)");

    std::atomic<bool> done{false};
    std::thread loader([&] {
        Sexy::ResourceManager::ResourceGroupCursor other;
        other.mName = u"G2";
        manager->BeginGroupLoad(other);
        while (manager->LoadNextGroupResource(other)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done = true;
    });
    std::vector<std::u16string> ids;
    for (int i = 0; i < kImages; ++i) ids.push_back(u"A" + Sexy::StringToWString(std::to_string(i)));
    t = Clock::now();
    size_t found = 0;
    for (int i = 0; i < 1000000; ++i) found += manager->GetImageThrow(ids[size_t(i) % ids.size()]).Get() != nullptr;
    const double lookupMs = Ms(t);
    const bool loaderStillRunning = !done.load();
    loader.join();
    std::printf("1,000,000 getter lookups while a loading thread steps a group: %.2f ms (%.3f us each, %zu found, "
                "loader %s)\n",
                lookupMs, lookupMs * 1000.0 / 1e6, found, loaderStillRunning ? "still running at the end" : "done");

    manager->UnloadGroup(u"");
    cleanUp();
    return 0;
}
