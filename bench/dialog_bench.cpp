// Cost of the dialog description file and of opening dialogs from it. A generated file of 200 styles and
// 100 dialogs with 5,000 controls of every factory type is written under "dialog-bench-<pid>/res/xml/".
// Prints the time to build the dialog manager from it (read through the resource layer, parse, styles
// and descriptions) next to pugixml's own parse of the same bytes, and the time to construct, add to the
// widget manager and remove the largest dialog (500 controls) next to a small one (40 controls).
//
// The file is read once at start-up on a loading thread; dialogs open during play, so the second figure
// is the one a player can feel. The build and the parse take turns for --rounds <n> rounds (default 5); the
// medians and their ratio are printed, in elapsed time and in the thread's processor time (which a busy
// machine disturbs less: time spent waiting for a processor does not count). Runs headless with
// SDL_VIDEODRIVER=offscreen, or on a display (xvfb-run).

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench/BenchTiming.h"
#include "bench/BenchWidgetsHost.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "engine/text/KTextFace.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SharedItem.h"
#include "framework/widgets/WidgetManager.h"
#include "ui/NDialog.h"
#include "ui/XmlDialogManager.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kStyles = 200;
constexpr int kDialogs = 100;
constexpr int kLargest = 500;
constexpr int kSmall = 40;

// Every image id names one 64 x 64 picture of two rows and every font id one TrueType face, so the
// controls do the lookups and the measuring of the game without the cost of loading files.
class BenchHost : public bench::WidgetsHost {
public:
    BenchHost() : WidgetsHost(u"dialog-bench/", kWidth, kHeight) {}

    Sexy::SexyImage picture;
    Sexy::SharedItem<Sexy::SexyImage> pictureItem;
    std::unique_ptr<Sexy::SexyFont> font;
    Sexy::SharedItem<Sexy::SexyFont> fontItem;

    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string&) override
    {
        return Sexy::SharedItemRef<Sexy::SexyImage>(&pictureItem);
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string&) override
    {
        return Sexy::SharedItemRef<Sexy::SexyFont>(&fontItem);
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string&) override
    {
        return Sexy::SharedItemRef<Sexy::SexyImage>(&pictureItem);
    }
};

class BenchDialog : public Sexy::NDialog {
public:
    explicit BenchDialog(const std::string& id) : NDialog(id) { LoadFromXml(); }
};

const char* const kTypes[] = {"button", "checkbox", "text", "progressbar", "image", "list", "edit", "slider"};

std::string Style(int i)
{
    const std::string name = "S" + std::to_string(i);
    switch (i % 4) {
    case 0:
        return "<style name=\"" + name + "\" label_justify=\"0\" snd_click=\"SND_CLICK\"><images multi_image=\"IMG_" +
               std::to_string(i) +
               "\"/><font name=\"FONT_A\" text_color=\"0x3A2410\"/><rect w=\"image\" h=\"image\"/></style>";
    case 1:
        return "<style name=\"" + name + "\" halign=\"0\" valign=\"-1\"><font name=\"FONT_B\" text_color=\"0x" +
               std::to_string(100000 + i) + "\"/></style>";
    case 2:
        return "<style name=\"" + name +
               "\" margin_x=\"8\" gap=\"2\"><images image_sel=\"IMG_SEL\"/><font name=\"FONT_A\" "
               "bg_color=\"0xFBF6E8\"/><rect w=\"120\" h=\"90\"/></style>";
    default:
        return "<style name=\"" + name + "\"><images track=\"IMG_T\" thumb=\"IMG_H\" image=\"IMG_E\"/>" +
               "<rect w=\"image+20\" h=\"32\"/></style>";
    }
}

std::string Control(int dialog, int i)
{
    const std::string type = kTypes[(dialog + i) % 8];
    std::string attributes = " id=\"c" + std::to_string(i) + "\" type=\"" + type + "\"";
    if (i % 3 != 0) attributes += " style=\"S" + std::to_string((dialog * 7 + i) % kStyles) + "\"";
    if (type == "text" || type == "button") attributes += " textid=\"UI_T" + std::to_string(i % 50) + "\"";
    if (type == "image") attributes += " image=\"IMG_X\"";
    return "<control" + attributes + "><rect x=\"" + std::to_string((i * 37) % 900) + "\" y=\"" +
           std::to_string((i * 53) % 700) + "\" w=\"100\" h=\"24\"/></control>";
}

// 200 styles, then the largest dialog "D0" (500 controls), "D1" (40) and 98 dialogs that share the rest.
std::string MakeFile(int* controlCount)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><styles>";
    for (int i = 0; i < kStyles; i++) xml += Style(i);
    xml += "</styles><dialogs>";
    int total = 0;
    for (int d = 0; d < kDialogs; d++) {
        // The 98 others share the rest as evenly as whole numbers allow.
        const int others = 5000 - kLargest - kSmall, index = d - 2;
        const int count = d == 0   ? kLargest
                          : d == 1 ? kSmall
                                   : others * (index + 1) / (kDialogs - 2) - others * index / (kDialogs - 2);
        xml += "<dialog id=\"D" + std::to_string(d) +
               "\" modal=\"1\"><images background=\"IMG_BG\"/><rect x=\"center_screen\" y=\"center_screen\" "
               "w=\"960\" h=\"720\"/><controls>";
        for (int i = 0; i < count; i++) xml += Control(d, i);
        total += count;
        xml += "</controls></dialog>";
    }
    xml += "</dialogs></root>\n";
    *controlCount = total;
    return xml;
}

using bench::MeanMs;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The mean elapsed time of `runs` runs after one warm-up, and their mean processor time beside it.
double MeanMsWithCpu(int runs, const std::function<void()>& work, double* cpuMs)
{
    work();
    const double cpuStart = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) work();
    const double elapsed = bench::MillisSince(start);
    *cpuMs = (ThreadCpuMs() - cpuStart) / runs;
    return elapsed / runs;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    const std::string folder = "dialog-bench-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0755);
    if (chdir(folder.c_str()) != 0) return 1;
    mkdir("res", 0755);
    mkdir("res/xml", 0755);
    mkdir("dialog-bench", 0755);
    int controls = 0;
    const std::string xml = MakeFile(&controls);
    if (!WriteFile("res/xml/dialogs.xml", xml)) return 1;
    const bool haveFont = bench::CopyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "dialog-bench/face.ttf");

    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 0));
    if (!window || !window->createGameWindow(kWidth, kHeight, 32, true, "dialog bench", 0)) {
        std::printf("could not open a window\n");
        return 1;
    }
    BenchHost host;
    host.window = window.get();
    std::vector<uint32_t> pixels(64 * 64, 0xFF806040u);
    host.picture.SetPixels(pixels.data(), 64, 64);
    host.picture.SetRows(2);
    host.pictureItem.SetObject(&host.picture);
    host.font = std::make_unique<Sexy::SexyFont>(u"BENCH", haveFont ? u"dialog-bench/face.ttf" : u"");
    host.font->SetTrueTypeSize(14);
    host.fontItem.SetObject(host.font.get());
    Sexy::SetWidgetsHost(&host);
    {
        std::vector<double> parseSamples, parseCpuSamples;
        std::vector<double> buildSamples, buildCpuSamples;
        for (int round = 0; round < rounds; ++round) {
            double cpu = 0;
            parseSamples.push_back(MeanMsWithCpu(
                10,
                [&] {
                    pugi::xml_document document;
                    document.load_buffer(xml.data(), xml.size());
                },
                &cpu));
            parseCpuSamples.push_back(cpu);
            buildSamples.push_back(MeanMsWithCpu(
                10, [&] { Sexy::XmlDialogManager manager(&host, "res/xml/dialogs.xml"); }, &cpu));
            buildCpuSamples.push_back(cpu);
        }
        const double parse = bench::Summarise(parseSamples).median;
        const double build = bench::Summarise(buildSamples).median;
        const double parseCpu = bench::Summarise(parseCpuSamples).median;
        const double buildCpu = bench::Summarise(buildCpuSamples).median;

        Sexy::XmlDialogManager manager(&host, "res/xml/dialogs.xml");
        Sexy::WidgetManager widgets(&host);
        widgets.SetArea(Sexy::TRect<int32_t>(0, 0, kWidth, kHeight), Sexy::TRect<int32_t>(0, 0, kWidth, kHeight));
        auto open = [&](const char* id) {
            BenchDialog dialog(id);
            widgets.AddWidget(&dialog);
            widgets.RemoveWidget(&dialog);
        };
        size_t built = 0;
        {
            BenchDialog largest("D0");
            built = largest.controlList.size();
        }
        const double largest = MeanMs(50, [&] { open("D0"); });
        const double small = MeanMs(200, [&] { open("D1"); });

        std::printf("dialog file: %zu bytes, %d styles, %d dialogs, %d controls (%zu built in the largest)\n",
                    xml.size(), kStyles, kDialogs, controls, built);
        std::printf("| operation | mean ms | processor ms |\n|---|---|---|\n");
        std::printf("| pugixml parse of the same bytes | %.3f | %.3f |\n", parse, parseCpu);
        std::printf("| XmlDialogManager from the file (read, parse, styles, dialogs) | %.3f | %.3f |\n", build,
                    buildCpu);
        std::printf("| ratio of the manager to the parse | %.2f | %.2f |\n", build / parse, buildCpu / parseCpu);
        std::printf("| goal for the ratio | at most 4 | at most 4 |\n");
        std::printf("| construct, add and remove the largest dialog (%d controls) | %.3f | |\n", kLargest, largest);
        std::printf("| construct, add and remove a small dialog (%d controls) | %.3f | |\n", kSmall, small);
    }
    Sexy::EndCurrentRenderTarget();
    KTextFace::releaseSharedBatch();
    Sexy::SetWidgetsHost(nullptr);
    host.fontItem.SetObject(nullptr);
    host.pictureItem.SetObject(nullptr);
    window.reset();
    return 0;
}
