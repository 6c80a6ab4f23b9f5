// A screenshot of a real offscreen window on both back ends: the file is a PNG of the window's size
// holding what was drawn, the right way up.

#include "engine/image/KImage.h"
#include "engine/text/KTextFace.h"
#include "framework/SexyAppBase.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/BackEndTestSupport.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/TextConversion.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Borrows the fixture's window. SetUp passes a plain pointer and the fixture keeps ownership, so
// the destructor clears mWindow before the base class destructor runs.
class ScreenshotApp : public SexyAppBase {
public:
    explicit ScreenshotApp(KWindow* window) { mWindow = window; }
    ~ScreenshotApp() override { mWindow = nullptr; }  // the test's window
};

class RealScreenshot : public widgets_test::BackEndTest {
protected:
    void SetUp() override
    {
        widgets_test::BackEndTest::SetUp();
        // A fatal failure inside the base SetUp returns from that function only, so it has to be
        // looked for here before the window is used.
        if (HasFatalFailure()) return;
        mApp = std::make_unique<ScreenshotApp>(mWindow.get());
        mApp->SetScreenSize(kWidth, kHeight);
        // Both back ends' processes run at once: each keeps its screenshots in a folder of its own.
        SetCompanyFolderName(StringToWString("screenshots-" + std::to_string(getpid())));
        // GetUserDataFolder depends on the company folder name, so the path is built after the
        // name is set.
        mFolder = WStringToString(GetUserDataFolder()) + "_screenshots";
        // Screenshots left from an earlier run would shift the numbering, and the test expects to
        // start at image0.
        std::system(("rm -rf '" + mFolder + "'").c_str());
    }
    void TearDown() override
    {
        // The render target and the shared text batch are let go while the window still exists;
        // the application goes before the base TearDown. The back end choice is global, so it is
        // reset for the next parameter.
        EndCurrentRenderTarget();
        KTextFace::releaseSharedBatch();
        mApp.reset();
        widgets_test::BackEndTest::TearDown();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
        std::system(("rm -rf '" + mFolder + "'").c_str());
    }

    std::unique_ptr<ScreenshotApp> mApp;
    std::string mFolder;
};

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers need
// to check just for emptiness.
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

}  // namespace

TEST_P(RealScreenshot, SavesTheDrawnBackBufferAsPng)
{
    {
        // Blue over the screen, an orange block in the top left corner.
        Graphics g;
        g.SetColor(Color(0, 64, 255));
        g.FillRect(0, 0, kWidth, kHeight);
        g.SetColor(Color(255, 128, 0));
        g.FillRect(0, 0, 40, 30);
    }
    // Taken after the scope of the Graphics object has closed, so the drawing is finished.
    mApp->TakeScreenshot();

    const std::vector<unsigned char> bytes = ReadFile(mFolder + "/image0.png");
    ASSERT_FALSE(bytes.empty()) << mFolder << "/image0.png";
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, bytes.data(), bytes.size()));
    ASSERT_EQ(image.getWidth(), kWidth);
    ASSERT_EQ(image.getHeight(), kHeight);
    const uint32_t* pixels = image.GetPixels();
    ASSERT_NE(pixels, nullptr);
    struct Probe {
        const char* what;
        int32_t x, y;
        int r, g, b;
    };
    // The block covers x 0 to 39 and y 0 to 29, so (39, 29) is its last pixel while (40, 10) and
    // (10, 30) are the first ones outside. An upside-down picture would fail the very first probe.
    const Probe probes[] = {
        {"block, top left", 0, 0, 255, 128, 0},
        {"block, its far corner", 39, 29, 255, 128, 0},
        {"right of the block", 40, 10, 0, 64, 255},
        {"below the block", 10, 30, 0, 64, 255},
        {"bottom right", kWidth - 1, kHeight - 1, 0, 64, 255},
    };
    for (const Probe& p : probes) {
        // Rows follow each other without padding, top row first: (10, 30) is at index 30 * kWidth
        // + 10.
        const uint32_t pixel = pixels[size_t(p.y) * kWidth + size_t(p.x)];
        // Red is in the lowest byte, so the orange block reads 0x0080FF in its low 24 bits. Each
        // channel may be off by 3.
        EXPECT_NEAR(int(pixel & 0xFF), p.r, 3) << p.what;
        EXPECT_NEAR(int((pixel >> 8) & 0xFF), p.g, 3) << p.what;
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), p.b, 3) << p.what;
    }

    // The next one is numbered past it.
    mApp->TakeScreenshot();
    EXPECT_FALSE(ReadFile(mFolder + "/image1.png").empty());
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, RealScreenshot, testing::Values(K_RENDERER_D3D9, K_RENDERER_GL),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == K_RENDERER_D3D9 ? "Direct3D9" : "OpenGL");
                         });
