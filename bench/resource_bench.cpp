// Resource manager benchmark: a manifest of 5,000 records in 50 groups over 200 generated PNG images of
// mixed sizes. Prints the time to parse the manifest; the time to load a group of the 200 images through
// LoadGroup next to decoding the same files with the bare engine decoder (dropping each image, and keeping
// them all as LoadGroup does); the manager's own time per resource when stepping a 1,000-record group whose
// files are already loaded; and the time of 1,000,000 getter lookups while a loading thread steps a group.
//
// Runs headless with SDL_VIDEODRIVER=offscreen (the images upload into the OpenGL back end's pictures).
// Build in a release configuration for meaningful numbers.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/ResourceManager.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"

namespace {

using Clock = std::chrono::steady_clock;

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

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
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

}  // namespace

int main()
{
    const std::string dir = "resbench-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/res").c_str(), 0755);

    // 200 PNG images from 16 x 16 to 512 x 512.
    std::mt19937 random(7);
    constexpr int kImages = 200;
    for (int i = 0; i < kImages; ++i) {
        const int32_t w = 16 << (i % 6), h = 16 << ((i / 6) % 6);
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (uint32_t& p : pixels) p = random() | 0xFF000000u;
        KImage image;
        image.copyPixels(w, h, true, pixels.data());
        unsigned char* data = nullptr;
        size_t size = 0;
        image.encode(K_IMAGE_PNG, &data, &size, 90);
        WriteFile(dir + "/res/img" + std::to_string(i) + ".png", data, size);
        delete[] data;
    }

    // 50 groups, 5,000 records: G0 the 200 images, G1 and G2 1,000 records each over the same files,
    // the other 47 groups 2,800 records that are only parsed.
    std::string xml = "<?xml version=\"1.0\"?><ResourceManifest>";
    int records = 0;
    auto image = [&](const std::string& id, int file) {
        xml += "<Image id=\"" + id + "\" path=\"img" + std::to_string(file) + ".png\" rows=\"2\" cols=\"2\"/>";
        ++records;
    };
    xml += "<Resources id=\"G0\"><SetDefaults path=\"" + dir + "/res\"/>";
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
    const std::string manifest = dir + "/res/manifest.xml";
    WriteFile(manifest, xml.data(), xml.size());

    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 0));
    if (!window || !window->createGameWindow(1024, 768, 32, true, "resource bench", 0)) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    BenchApp app;
    Sexy::ResourceManager* manager = app.GetResourceManager();

    Clock::time_point t = Clock::now();
    const bool parsed = manager->ParseResourcesFile(Sexy::StringToWString(manifest));
    std::printf("parse of %d records in 50 groups: %.2f ms (%s)\n", records, Ms(t), parsed ? "ok" : "FAILED");

    t = Clock::now();
    const bool loaded = manager->LoadGroup(u"G0");
    const double loadMs = Ms(t);
    t = Clock::now();
    for (int i = 0; i < kImages; ++i) {
        const std::vector<unsigned char> bytes = ReadFile(dir + "/res/img" + std::to_string(i) + ".png");
        KImage decoded;
        decoded.decode(K_IMAGE_PNG, bytes.data(), bytes.size());
    }
    const double decodeMs = Ms(t);
    // The floor of a load that keeps what it decoded, as LoadGroup keeps its pictures until their upload.
    std::vector<std::unique_ptr<KImage>> kept;
    kept.reserve(kImages);
    t = Clock::now();
    for (int i = 0; i < kImages; ++i) {
        const std::vector<unsigned char> bytes = ReadFile(dir + "/res/img" + std::to_string(i) + ".png");
        kept.push_back(std::make_unique<KImage>());
        kept.back()->decode(K_IMAGE_PNG, bytes.data(), bytes.size());
    }
    const double keepMs = Ms(t);
    kept.clear();
    std::printf("LoadGroup of %d PNG images: %.2f ms (%s); bare KImage read and decode: %.2f ms, keeping the images: "
                "%.2f ms (LoadGroup %.2f times that)\n",
                kImages, loadMs, loaded ? "ok" : "FAILED", decodeMs, keepMs, keepMs > 0 ? loadMs / keepMs : 0.0);

    Sexy::ResourceManager::ResourceGroupCursor cursor;
    cursor.mName = u"G1";
    t = Clock::now();
    manager->BeginGroupLoad(cursor);
    int steps = 0;
    while (manager->LoadNextGroupResource(cursor)) ++steps;
    const double stepMs = Ms(t);
    std::printf("stepping %d records over loaded files: %.2f ms, %.1f us per resource\n", steps, stepMs,
                stepMs * 1000.0 / (steps ? steps : 1));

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
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
