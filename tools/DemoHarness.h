// The demo programs' shared frame: the options they all read, the assets' files they write, the 1024x768
// game window, the application's part the widgets ask for, the start of a frame, the screenshot of the third
// frame, the timed hold after it and the closing line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/KMiscTools.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WindowlessWidgetsHost.h"

namespace demo {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The options every demo reads: the back end, the screenshot's path, the 10 ms updates run before it (each
// demo sets its own default) and the time the window stays open after it.
struct Options {
    const char* shot = nullptr;
    bool opengl = false;
    int time = 0;
    int hold = 0;
};

// Takes argv[i] when it is one of the shared options ("--opengl", "--screenshot <file>", "--time <ms>",
// "--hold <ms>"), moving i past its value; false for any other argument, which the demo reads itself.
inline bool ReadOption(int argc, char** argv, int& i, Options& options)
{
    const bool valued = i + 1 < argc;
    if (std::strcmp(argv[i], "--opengl") == 0)
        options.opengl = true;
    else if (std::strcmp(argv[i], "--screenshot") == 0 && valued)
        options.shot = argv[++i];
    else if (std::strcmp(argv[i], "--time") == 0 && valued)
        options.time = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--hold") == 0 && valued)
        options.hold = std::atoi(argv[++i]);
    else
        return false;
    return true;
}

inline bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// Engine pixels (red in the low byte) written as a PNG.
inline bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    KImage image;
    image.copyPixels(width, height, true, pixels.data());
    unsigned char* data = nullptr;
    size_t size = 0;
    if (!image.encode(K_IMAGE_PNG, &data, &size, 90)) return false;
    const bool ok = WriteBytes(path, data, size);
    delete[] data;
    return ok;
}

// The system's DejaVu Sans copied to the path; false when it cannot be read or written.
inline bool CopySansFont(const std::string& path)
{
    FILE* in = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
    if (!in) return false;
    std::vector<char> font;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) font.insert(font.end(), buffer, buffer + n);
    std::fclose(in);
    return WriteBytes(path, font.data(), font.size());
}

inline uint32_t Px(int r, int g, int b, int a = 255)
{
    return KImagePixel(uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a));
}

// Installs the render back ends and opens the game window (OpenGL or Direct3D 9) with the title; null when
// the window cannot be made.
inline std::unique_ptr<KWindow> OpenWindow(bool opengl, const char* title)
{
    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(opengl ? K_RENDERER_GL : K_RENDERER_D3D9, 0));
    if (!window || !window->createGameWindow(kWidth, kHeight, 32, true, title, 0)) return nullptr;
    return window;
}

// The application's part for a demo: the window, the screen size, images by identifier (inline images, the
// pictures animations name), an image manager and the system fonts folder. Fonts are not looked up by
// identifier. A demo with more to answer (sounds, the particle library) derives.
class WidgetsHost : public Sexy::WindowlessWidgetsHost {
public:
    explicit WidgetsHost(std::u16string systemFontsFolder) : mSystemFontsFolder(std::move(systemFontsFolder)) {}

    KWindow* window = nullptr;
    std::map<std::u16string, std::unique_ptr<Sexy::SharedItem<Sexy::SexyImage>>> images;
    Sexy::ImageManager imageManager;

    int32_t GetAppWidth() override { return kWidth; }
    int32_t GetAppHeight() override { return kHeight; }
    KWindow* GetWindow() override { return window; }
    int32_t GetDisplayModeCounter() override { return 0; }
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string& id) override
    {
        auto found = images.find(id);
        if (found == images.end()) throw Sexy::ResourceManagerException(u"Image resource not found: " + id);
        return Sexy::SharedItemRef<Sexy::SexyImage>(found->second.get());
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        throw Sexy::ResourceManagerException(u"Font resource not found: " + id);
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string& id) override
    {
        auto found = images.find(id);
        return found == images.end() ? Sexy::SharedItemRef<Sexy::SexyImage>()
                                     : Sexy::SharedItemRef<Sexy::SexyImage>(found->second.get());
    }
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        return std::u16string(name.begin(), name.end());
    }
    Sexy::ImageManager* GetImageManager() override { return &imageManager; }
    std::u16string GetSystemFontsFolder() override { return mSystemFontsFolder; }
    void CopyToClipboard(const std::u16string&) override {}

private:
    std::u16string mSystemFontsFolder;
};

// Starts a frame: the back buffer cleared to the colour, the world view reset.
inline void BeginFrame(KWindow* window, float red, float green, float blue)
{
    window->setClearColor(red, green, blue, 1);
    window->setWorldView(0, 0, 0, 1, true);
}

// Draws frames 0, 1 and 2 with draw(frame), showing the first two so the back end has settled, and saves the
// third one's back buffer as a PNG at the path; the saved frame is left unflipped. True when it was saved.
template <class Draw>
bool SaveThirdFrame(KWindow* window, const char* path, Draw draw)
{
    for (int frame = 0; frame < 2; frame++) {
        draw(frame);
        window->flipBackBuffer(true);
    }
    draw(2);
    return window->saveBackBuffer(path, K_IMAGE_PNG, 0, 0);
}

// The time a demo stays open after its screenshot, and the game loop's 10 ms updates within it.
class HoldClock {
public:
    explicit HoldClock(int ms) : mMs(ms), mStart(KMiscTools::getMilliseconds()), mUpdated(mStart) {}

    bool Running() const { return KMiscTools::getMilliseconds() - mStart < mMs; }

    // Calls step() once for every 10 ms update that has come due since the last call.
    template <class Step>
    void Steps(Step step)
    {
        for (; KMiscTools::getMilliseconds() - mUpdated >= 10; mUpdated += 10) step();
    }

private:
    int mMs;
    int32_t mStart;
    int32_t mUpdated;
};

// Prints the demo's closing line and gives its exit status.
inline int Finish(bool saved, const char* shot)
{
    std::printf("%s %s\n", saved ? "saved" : "could not save", shot);
    return saved ? 0 : 1;
}

}  // namespace demo
