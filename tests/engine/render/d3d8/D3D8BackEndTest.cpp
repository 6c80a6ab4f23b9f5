// The Direct3D 8 back end where it differs from the Direct3D 9 one: its presentation parameters, the
// seven probed formats and its log lines, device creation, pixel shaders as handles, reading render
// targets back through CopyRects, and a lost device rebuilt at the flip.
#include "../backends/RenderFixture.h"

#include <cstdio>
#include <string>

#include "engine/TestFiles.h"
#include "engine/render/d3d8/KBatchD3D.h"
#include "engine/render/d3d8/KGraphicD3D.h"
#include "engine/render/d3d8/KPixelShaderD3D.h"
#include "engine/render/d3d8/KWindowD3D.h"
#include "platform/d3d8/IDirect3DDevice8.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"

namespace {

// Checks the Direct3D 8 back end, first the plain conversion of presentation parameters and then a
// 64x48 window on a device that wraps a Direct3D 9 one. The fixture's tests look at the log
// captured since before the window was made, at the wrapped device's state and at pixels saved to
// a file. Failures and device loss come from the global D3D9TestHooks, which are therefore reset
// on both sides of each test. A loss runs in a set order: lose the device, flip so that the window
// notices, allow the reset, flip again to rebuild.
TEST(D3D8Device, PresentationParametersBecomeDirect3D9Ones)
{
    struct Case {
        BOOL windowed;
        D3DSWAPEFFECT swap;
        UINT interval;
        UINT expectedInterval;
    };
    // The windowed row passes interval 0, which Direct3D 9 takes as its default interval, so a
    // conversion that just copied the field would fail there. The two full-screen rows must come
    // through unchanged.
    const Case cases[] = {
        {1, D3DSWAPEFFECT_DISCARD, 0, D3DPRESENT_INTERVAL_IMMEDIATE},  // windowed presents at once
        {0, D3DSWAPEFFECT_COPY, D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_ONE},
        {0, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_IMMEDIATE},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS8 p{};
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = c.swap;
        p.Windowed = c.windowed;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        p.FullScreen_PresentationInterval = c.interval;
        const D3DPRESENT_PARAMETERS q = IDirect3DDevice8::convert(p);
        EXPECT_EQ(q.BackBufferWidth, 640u);
        EXPECT_EQ(q.SwapEffect, c.swap);
        EXPECT_EQ(q.Windowed, c.windowed);
        EXPECT_EQ(q.AutoDepthStencilFormat, D3DFMT_D16);
        EXPECT_EQ(q.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
        EXPECT_EQ(q.PresentationInterval, c.expectedInterval) << "windowed " << c.windowed;
    }
}

class D3D8BackEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        D3D9TestHooks::restoreDefaults();
        // The capture has to exist before the window, because the creation test looks for lines
        // that are written while the window is being made.
        log = std::make_unique<enginetest::LogCapture>();
        w = std::make_unique<RenderWindow>(K_RENDERER_D3D8, 64, 48);
        ASSERT_TRUE(w->created);
        window = dynamic_cast<KWindowD3D*>(w->window.get());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, so that anything it logs on its way out still meets the capture.
        // The hooks come last, so that a failure or loss set by one test does not reach the next.
        w.reset();
        log.reset();
        D3D9TestHooks::restoreDefaults();
    }

    std::unique_ptr<enginetest::LogCapture> log;
    std::unique_ptr<RenderWindow> w;
    // Points into the window that w owns, so it must not be used once w has been reset.
    KWindowD3D* window = nullptr;
};

TEST_F(D3D8BackEnd, CreationProbesSevenFormatsAndSpeaksDirect3D8)
{
    const std::string text = log->text();
    for (const char* present :
         {"D3D8: display adapter is 'Harrowind OpenGL adapter': vendor 0x", "D3D8: R8G8B8 textures are NOT supported",
          "D3D8: A8R8G8B8 render targets are supported", "D3D8: game window successfully created"})
        EXPECT_NE(text.find(present), std::string::npos) << present;
    // The wrapped device is a Direct3D 9 one, so the "D3D9: " prefix would show that the other
    // back end's code had done the talking.
    for (const char* absent : {"DXT1", "DXT5", "NPOT", "driver version", "D3D9: "})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    D3DDEVICE_CREATION_PARAMETERS parameters{};
    ASSERT_EQ(window->device()->GetCreationParameters(&parameters), D3D_OK);
    EXPECT_FALSE(parameters.BehaviorFlags & D3DCREATE_MULTITHREADED);
    EXPECT_TRUE(parameters.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING);

    w.reset();
    // Two failures are queued so that a second attempt at a device is refused as well. The
    // 0x80004005 in the expected line is this E_FAIL.
    D3D9TestHooks::failCreateDevice(E_FAIL, 2);
    RenderWindow failed(K_RENDERER_D3D8, 64, 48);
    EXPECT_FALSE(failed.created);
    EXPECT_TRUE(log->contains("D3D8: CreateDevice returned 0x80004005 for pixel format 22, ERROR")) << log->text();
}

TEST_F(D3D8BackEnd, PixelShadersAreHandlesThatSurviveAResetAndTakeNoConstants)
{
    const DWORD tokens[] = {0xFFFF0101u, 0x0000FFFFu};
    KPixelShaderD3D shader(tokens, 2);
    ASSERT_TRUE(shader.hasDeviceShader());
    IDirect3DDevice9* inner = window->device()->inner();
    window->setPixelShader(&shader);
    EXPECT_NE(inner->pixelShader(), nullptr);
    const float before = inner->pixelShaderConstants()[0];
    // The first value differs from the present constant by 1, so a constant that did reach the
    // inner device would show in the comparison below.
    const float values[4] = {before + 1, 2, 3, 4};
    window->setPixelShaderConstant(0, values);
    EXPECT_EQ(inner->pixelShaderConstants()[0], before) << "Direct3D 8 constants are not set";

    D3D9TestHooks::loseDevice();
    window->flipBackBuffer(true);
    D3D9TestHooks::allowDeviceReset();
    window->flipBackBuffer(true);
    EXPECT_TRUE(shader.hasDeviceShader()) << "made again from its tokens";
    EXPECT_EQ(window->device()->inner()->pixelShader(), nullptr) << "nothing is bound after a reset";
    window->setPixelShader(nullptr);
}

TEST_F(D3D8BackEnd, RenderTargetsAreReadBackThroughCopyRects)
{
    KGraphicD3D target;
    ASSERT_TRUE(target.makeRenderTarget(16, 16, true, true, false));
    target.beginRenderToTarget();
    target.fillRectangle(0, 0, 16, 16, 0, 1, 0, 1);
    target.endRenderToTarget();
    // The process id in the name keeps test processes that run side by side in one folder from
    // overwriting each other's file.
    const std::string saved = "target-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(target.savePicture(saved.c_str(), K_IMAGE_PNG));
    const std::string bytes = enginetest::readText(saved);
    std::remove(saved.c_str());
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    // Texel (5, 5), stepped by the decoded image's own width. The alpha byte is forced to 255 so
    // that the comparison covers the colour alone.
    EXPECT_EQ(image.GetPixels()[5 * image.getWidth() + 5] | 0xFF000000u, rgb(0, 255, 0));

    // A 4-4-4-4 target cannot be read back.
    KGraphicD3D low;
    // Low quality with alpha gives the 4-4-4-4 format, whose number, 26, is the 0x1A in the log
    // line. The result of saving is not looked at; the log line is what counts, and the removal
    // clears any file that was left.
    ASSERT_TRUE(low.makeRenderTarget(4, 4, false, true, false));
    ASSERT_EQ(low.textureFormat(0), D3DFMT_A4R4G4B4);
    low.savePicture(saved.c_str(), K_IMAGE_PNG);
    std::remove(saved.c_str());
    EXPECT_TRUE(log->contains("D3D8: unsupported texture format 0x1A in getPixels, ERROR"));
}

TEST_F(D3D8BackEnd, LostDeviceRebuildsTargetsAndBatches)
{
    KGraphicD3D target;
    ASSERT_TRUE(target.makeRenderTarget(16, 16, true, true, false));
    KBatchD3D batch;
    ASSERT_TRUE(batch.allocateVertices(30, 2));
    D3D9TestHooks::loseDevice();
    window->flipBackBuffer(true);
    EXPECT_TRUE(window->isResetting());
    D3D9TestHooks::allowDeviceReset();
    window->flipBackBuffer(true);
    EXPECT_FALSE(window->isResetting());
    EXPECT_TRUE(target.isTargetContentLost());
    EXPECT_NE(target.texture(0), nullptr);
    EXPECT_TRUE(batch.hasVertexBuffer());
    // A frame-rate change of sign class resets with the new presentation.
    const int resets = D3D9TestHooks::counters().resets;
    // The count was taken after the recovery above, which reset the device itself, so the one
    // reset expected here can come from the rate change alone.
    window->setMaxFrameRate(-1);
    EXPECT_EQ(D3D9TestHooks::counters().resets, resets + 1);
    EXPECT_EQ(D3D9TestHooks::counters().failedResets, 0);
}

}  // namespace
