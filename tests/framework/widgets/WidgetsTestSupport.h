#pragma once
// Shared set-up of the drawing tests: the recording render fakes installed as the back end (with a
// window made, so pictures and batches can be created), and small image files written into the test's
// working folder, where the resource layer finds them by relative path.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "engine/KRenderFactory.h"
#include "engine/KSysLock.h"
#include "engine/image/KImage.h"
#include "engine/text/KTextFace.h"
#include "fakes/render/FakeRenderBackends.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WindowlessWidgetsHost.h"

namespace widgets_test {

// Tests of one executable run at once in one folder and write the same fixture files: each writes a file of
// its own and renames it into place, so no test reads a file another is still writing.
inline void WriteFileInPlace(const std::string& path, const void* data, size_t size)
{
    // Every folder on the way is made (a fresh build has none of them yet).
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (slash > 0) mkdir(path.substr(0, slash).c_str(), 0755);
    const std::string partial = path + "." + std::to_string(::getpid()) + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::rename(partial.c_str(), path.c_str());
}

// Writes a PNG of the given engine pixels (red in the low byte).
inline void WritePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) mkdir(path.substr(0, slash).c_str(), 0755);
    KImage image;
    image.copyPixels(width, height, true, pixels.data());
    unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(image.encode(K_IMAGE_PNG, &data, &size, 90));
    WriteFileInPlace(path, data, size);
    delete[] data;
}

inline void WriteSolidPng(const std::string& path, int32_t width, int32_t height, uint32_t enginePixel)
{
    WritePng(path, width, height, std::vector<uint32_t>(size_t(width) * size_t(height), enginePixel));
}

// The numbers of a recorded call such as "drawMappedQuad(0,0,16,0,...)", in order.
inline std::vector<float> CallNumbers(const std::string& call)
{
    std::vector<float> numbers;
    size_t at = call.find('(');
    while (at != std::string::npos && at + 1 < call.size()) {
        const char* start = call.c_str() + at + 1;
        char* end = nullptr;
        const float value = std::strtof(start, &end);
        if (end != start) numbers.push_back(value);
        at = call.find(',', at + 1);
    }
    return numbers;
}

// An application stand-in: the fake window, a display-mode counter and images by identifier.
class FakeWidgetsHost : public Sexy::WindowlessWidgetsHost {
public:
    KWindow* window = nullptr;
    int32_t displayModeCounter = 0;
    std::map<std::u16string, std::unique_ptr<Sexy::SharedItem<Sexy::SexyImage>>> images;
    int32_t imageLookups = 0;
    Sexy::ImageManager imageManager;

    // The image stays the caller's; null stands for a resource whose getter gives an empty handle.
    void AddImage(const std::u16string& id, Sexy::SexyImage* image)
    {
        images[id] = std::make_unique<Sexy::SharedItem<Sexy::SexyImage>>();
        images[id]->SetObject(image);
    }

    int32_t GetAppWidth() override { return 1024; }
    int32_t GetAppHeight() override { return 768; }
    KWindow* GetWindow() override { return window; }
    int32_t GetDisplayModeCounter() override { return displayModeCounter; }
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string& id) override
    {
        ++imageLookups;
        auto found = images.find(id);
        if (found == images.end()) throw Sexy::ResourceManagerException(u"Image resource not found: " + id);
        return Sexy::SharedItemRef<Sexy::SexyImage>(found->second.get());
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string& id) override
    {
        auto found = images.find(id);
        if (found == images.end()) return Sexy::SharedItemRef<Sexy::SexyImage>();
        return Sexy::SharedItemRef<Sexy::SexyImage>(found->second.get());
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        throw Sexy::ResourceManagerException(u"Font resource not found: " + id);
    }
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        return std::u16string(name.begin(), name.end());
    }
    Sexy::ImageManager* GetImageManager() override { return &imageManager; }
    std::u16string GetSystemFontsFolder() override { return u"res/fonts/sys/"; }
    void CopyToClipboard(const std::u16string&) override {}
};

// A host that owns the particle lock and holds the particle library and device the application makes at
// start-up, as the application's two fields do.
class ParticleHost : public FakeWidgetsHost {
public:
    KSysLock* GetParticleLock() override { return &particleLock; }
    PyroParticles::IPyroParticleLibrary* GetParticleLibrary() override { return library; }
    PyroParticles::CGraphics_RurAze* GetParticleDevice() override { return device; }

    KSysLock particleLock;
    PyroParticles::IPyroParticleLibrary* library = nullptr;
    PyroParticles::CGraphics_RurAze* device = nullptr;
};

// Writes a bitmap font description and its page: printable ASCII in 8 x 8 cells on one 128 x 48 page
// (white glyph boxes), every advance 6 except A (8) and B (10); ascent 6, descent 2, height 10.
// `extra` is appended inside the root element. Returns the description's path.
inline std::string WriteBitmapFont(const std::string& folder, const std::string& extra = std::string())
{
    mkdir(folder.c_str(), 0755);
    std::vector<uint32_t> page(128 * 48, 0);
    for (int code = 32; code < 127; code++) {
        const int cell = code - 32, cx = (cell % 16) * 8, cy = (cell / 16) * 8;
        for (int y = 1; y < 7; y++)
            for (int x = 1; x < 6; x++) page[size_t(cy + y) * 128 + size_t(cx + x)] = 0xFFFFFFFFu;
    }
    WritePng(folder + "/page0.png", 128, 48, page);
    std::string xml = "<VizidFont ascent=\"6\" descent=\"2\" height=\"10\" name=\"Fixture\" size=\"8\">\n";
    xml += "<ImagePlanes><Plane id=\"0\" path=\"page0.png\"/></ImagePlanes>\n<FontTable>\n";
    for (int code = 32; code < 127; code++) {
        const int cell = code - 32, cx = (cell % 16) * 8, cy = (cell / 16) * 8;
        std::string text(1, char(code));
        if (text == "\"") text = "&quot;";
        if (text == "&") text = "&amp;";
        if (text == "<") text = "&lt;";
        const int advance = code == 'A' ? 8 : code == 'B' ? 10 : 6;
        xml += "<Char code=\"" + text + "\" graphic_id=\"0\" sx1=\"" + std::to_string(cx) + "\" sy1=\"" +
               std::to_string(cy) + "\" sx2=\"" + std::to_string(cx + 8) + "\" sy2=\"" + std::to_string(cy + 8) +
               "\" advance=\"" + std::to_string(advance) + "\"/>\n";
    }
    xml += "</FontTable>\n" + extra + "</VizidFont>\n";
    const std::string path = folder + "/font.xml";
    WriteFileInPlace(path, xml.data(), xml.size());
    return path;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    WriteFileInPlace(path, text.data(), text.size());
}

// Copies DejaVu Sans into the working folder (the resource layer reads relative paths only); false
// when the font package is missing.
inline bool CopyDejaVu(const std::string& to)
{
    FILE* in = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
    if (!in) return false;
    std::vector<char> bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    WriteText(to, std::string(bytes.begin(), bytes.end()));
    return true;
}

// A white picture of width x height pixels, uploaded to the render back end.
inline std::unique_ptr<Sexy::SexyImage> UploadedImage(int32_t width, int32_t height)
{
    auto image = std::make_unique<Sexy::SexyImage>();
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
    image->SetPixels(pixels.data(), width, height);
    image->GetPicture();
    return image;
}

class FakeRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTextFace::releaseSharedBatch();  // a batch of an earlier test's back end
        setRenderBackends(&mBackends);
        mWindow = createWindow(K_RENDERER_GL, 0);
        mHost.window = mWindow;
        Sexy::SetWidgetsHost(&mHost);
    }
    void TearDown() override
    {
        Sexy::SetWidgetsHost(nullptr);
        // The text's shared batch was made on these back ends: it goes with the window, as the real
        // windows let it go, so that a later test's back end draws text through a batch of its own.
        KTextFace::releaseSharedBatch();
        delete mWindow;
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }
    fakes::FakeGraphic* LastGraphic() { return mBackends.graphics.back(); }
    // The recording fake behind an uploaded image.
    static fakes::FakeGraphic* Fake(Sexy::SexyImage* image)
    {
        return static_cast<fakes::FakeGraphic*>(image->PeekPicture());
    }

    fakes::FakeWindow* Window() { return mBackends.windows.back(); }

    fakes::FakeRenderBackends mBackends;
    KWindow* mWindow = nullptr;
    FakeWidgetsHost mHost;
};

}  // namespace widgets_test
