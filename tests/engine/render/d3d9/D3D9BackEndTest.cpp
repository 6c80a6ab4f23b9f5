// The Direct3D 9 back end's protocols on the test device: device loss and reset with pictures, targets,
// batches and shaders; frame-rate resets; out of video memory for targets; texture formats; saving.
#include "../backends/RenderFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/TestFiles.h"
#include "engine/image/KImage.h"
#include "engine/render/d3d9/KBatchD3D9.h"
#include "engine/render/d3d9/KGraphicD3D9.h"
#include "engine/render/d3d9/KPixelShaderD3D9.h"
#include "engine/render/d3d9/KWindowD3D9.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/Display.h"

namespace {

// Drives the Direct3D 9 window and its pictures, render targets, batches and shaders on a test
// device whose failures, limits and counters are reached through the global D3D9TestHooks. A test
// typically sets a hook, runs an operation, and then compares counters, log lines, the device's
// texture pool or pixels read back from the window. Pictures find the device through their class
// and not through an argument, so a window has to be open while they load or draw. The hooks and
// the switch for storage made ahead outlive a test, so the fixture puts both back.
class D3D9BackEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Restored before the window is made, because creation itself obeys the hooks: refused
        // devices, the largest texture size and the supported formats all take effect there.
        D3D9TestHooks::restoreDefaults();
        w = std::make_unique<RenderWindow>(K_RENDERER_D3D9, 64, 48);
        ASSERT_TRUE(w->created);
        window = dynamic_cast<KWindowD3D9*>(w->window.get());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The switch is the back end's, for every test after this one.
        if (w) KGraphicD3D9().setUploadStorageAhead(false);
        // This comes after the switch is turned off, since turning it off hands unused storage
        // back to the driver through the device, and the device goes with the window.
        w.reset();
        D3D9TestHooks::restoreDefaults();
    }
    // Waits until the storage asked for ahead is made and in the device's pool.
    static void settleStorage(IDirect3DDevice9* device)
    {
        // Served once before the wait and once after it, so that storage finished during the wait
        // is taken into the pool too. Tests that count the pool call this first; without it the
        // count would depend on how far the making had got.
        device->servePreparedStorage();
        device->waitPreparingTextureStorage();
        device->servePreparedStorage();
    }
    // A side x side picture decoded from a file for a later upload (mode 1).
    static void decodeForLater(KGraphicD3D9& picture, int32_t side)
    {
        KImage source;
        // The image is handed the new array, which is not freed here, while the buffer that encode
        // makes below is freed by the caller. The empty parentheses zero the array, so the picture
        // is transparent black.
        source.setPixels(side, side, true, new uint32_t[static_cast<size_t>(side) * side]());
        unsigned char* file = nullptr;
        size_t size = 0;
        ASSERT_TRUE(source.encode(K_IMAGE_PNG, &file, &size, 0));
        EXPECT_TRUE(
            picture.loadPictureFromPtr("ahead.png", file, static_cast<uint32_t>(size), true, true, false, 1, nullptr));
        // The file's bytes are needed for the decoding alone: the later call with mode 2 passes a
        // null pointer and size 0 and works from what was decoded here.
        delete[] file;
    }
    // Makes a picture of one colour. The two flags choose the texture format: both true give
    // A8R8G8B8, both false give R5G6B5. The texels sit in a member that the next call refills,
    // while pictures from earlier calls stay in use.
    std::unique_ptr<KGraphicD3D9> array(int width, int height, uint32_t pixel, bool hq = true, bool alpha = true)
    {
        auto p = std::make_unique<KGraphicD3D9>();
        pixels.assign(static_cast<size_t>(width) * height, pixel);
        EXPECT_TRUE(p->makePictureFromArray(pixels.data(), width, height, hq, alpha, false, nullptr));
        return p;
    }

    std::unique_ptr<RenderWindow> w;
    // Points into the window that w owns. Tests that reset w and make another window must go
    // through w->window, since this pointer is not updated.
    KWindowD3D9* window = nullptr;
    std::vector<uint32_t> pixels;
};

TEST_F(D3D9BackEnd, DeviceLossRebuildsTargetsAndBatchesAndKeepsManagedPictures)
{
    auto plain = array(8, 8, KImagePixel(0, 0, 255, 255));
    KGraphicD3D9 target;
    ASSERT_TRUE(target.makeRenderTarget(16, 16, true, true, false));
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocateVertices(30, 2));
    const DWORD ps[] = {0xFFFF0200u, 0x0000FFFFu};
    KPixelShaderD3D9 shader(ps, 2);
    ASSERT_TRUE(shader.hasDeviceShader());
    EXPECT_FALSE(target.isTargetContentLost());

    D3D9TestHooks::loseDevice();
    window->flipBackBuffer(true);  // lost: nothing presented, drawing goes on into the void
    EXPECT_TRUE(window->isResetting());
    // Drawing between the loss and the reset has to be harmless. Nothing is checked on the spot,
    // but the reset below must still succeed and the same picture must draw properly afterwards.
    plain->drawRegion(0, 0, 8, 8, 0, 0, false, false);
    D3D9TestHooks::allowDeviceReset();
    const int resetsBefore = D3D9TestHooks::counters().resets;
    window->flipBackBuffer(true);
    // Direct3D 9 refuses a reset while resources in the default pool are still held, so a single
    // successful reset shows that target and batch had let go of theirs.
    EXPECT_EQ(D3D9TestHooks::counters().resets, resetsBefore + 1) << "reset succeeded: everything was released";
    EXPECT_FALSE(window->isResetting());
    EXPECT_TRUE(target.isTargetContentLost()) << "the rebuilt target reports its loss";
    EXPECT_TRUE(target.isTargetContentLost()) << "to every caller until it is drawn into again";
    target.beginRenderToTarget();
    target.endRenderToTarget();
    EXPECT_FALSE(target.isTargetContentLost());
    EXPECT_NE(target.texture(0), nullptr);
    EXPECT_TRUE(batch.hasVertexBuffer());
    EXPECT_TRUE(batch.takeStaticLost());
    // Taking the flag clears it, so a loss is told once. The target's flag above behaves
    // differently: it can be read repeatedly and stays set until the target is drawn into again.
    EXPECT_FALSE(batch.takeStaticLost());
    EXPECT_TRUE(shader.hasDeviceShader()) << "shaders with a token stream are made again";

    window->setWorldView(0, 0, 0, 1, true);
    // The 8x8 picture covers pixels 4 to 11 in both directions, so the pixel read at (5, 5) lies
    // inside it.
    plain->drawRegion(0, 0, 8, 8, 4, 4, false, false);
    auto after = w->read();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(w->at(after, 5, 5), rgb(0, 0, 255)) << "managed textures survive the reset";
}

// Asks the device, not the window object, how wide the back buffer is, so that a switch which
// changed one but not the other is noticed. Gives -1 when the device does not hand the buffer
// over.
int backBufferWidth()
{
    IDirect3DSurface9* back = nullptr;
    if (FAILED(KGraphicD3D9::device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return -1;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    // GetBackBuffer adds a reference. Were it kept, the next reset of the device would be refused.
    back->Release();
    return static_cast<int>(desc.Width);
}

TEST_F(D3D9BackEnd, AGivenUpModeSwitchGoesBackAndRestoresWhatItReleased)
{
    plat::DisplayMode desk{1280, 1024, 32, 60};
    plat::Display::setDesktopOverride(&desk);
    auto plain = array(8, 8, KImagePixel(0, 0, 255, 255));
    KGraphicD3D9 target;
    ASSERT_TRUE(target.makeRenderTarget(16, 16, true, true, false));
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocateVertices(30, 2));
    const DWORD ps[] = {0xFFFF0200u, 0x0000FFFFu};
    KPixelShaderD3D9 shader(ps, 2);
    // Checks the state after a switch that was given up: windowed presentation, resources in
    // place, a new picture loading, and drawing that shows on the window. It needs plain to be the
    // blue 8x8 picture, and it draws that picture at (4, 4) before reading (5, 5).
    auto drawsAndRestored = [&](const char* when) {
        EXPECT_FALSE(window->isFullScreen()) << when;
        EXPECT_FALSE(window->isResetting()) << when;
        EXPECT_EQ(backBufferWidth(), 64) << when << ": the windowed presentation again";
        EXPECT_NE(target.texture(0), nullptr) << when;
        EXPECT_TRUE(batch.hasVertexBuffer()) << when;
        EXPECT_TRUE(shader.hasDeviceShader()) << when;
        uint32_t pixel = 0xFFFFFFFFu;
        KGraphicD3D9 later;
        EXPECT_TRUE(later.makePictureFromArray(&pixel, 1, 1, true, true, false, nullptr)) << when;
        window->setWorldView(0, 0, 0, 1, true);
        // The counter is compared before and after the draw, because earlier steps of the test may
        // already have raised it.
        const int outside = D3D9TestHooks::counters().drawsOutsideScene;
        plain->drawRegion(0, 0, 8, 8, 4, 4, false, false);
        EXPECT_EQ(D3D9TestHooks::counters().drawsOutsideScene, outside) << when << ": a scene is open";
        const auto drawn = w->read();
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(w->at(drawn, 5, 5), rgb(0, 0, 255)) << when;
        // Ends the frame, so that calling this lambda twice in a row tests the frame of the switch
        // and then the one after it.
        window->flipBackBuffer(true);
    };

    // The display refuses the full-screen mode for longer than the switch waits: back to the window at once.
    D3D9TestHooks::settings().refuseFullScreen = true;
    EXPECT_FALSE(window->toggleFullScreen(true));
    drawsAndRestored("right after the switch");
    drawsAndRestored("a later frame");

    // Every reset fails, the old mode's too: the device is lost and the next flip resets it to the window.
    D3D9TestHooks::failReset(D3DERR_INVALIDCALL, 1 << 30);
    EXPECT_FALSE(window->toggleFullScreen(true));
    // Clears the failures that are still queued. The flip that follows has to bring the device
    // back by its own reset, without another call to toggleFullScreen.
    D3D9TestHooks::failReset(D3D_OK, 0);
    window->flipBackBuffer(true);
    drawsAndRestored("after the flip's reset");

    D3D9TestHooks::settings().refuseFullScreen = false;
    // After two switches that were given up, the same window must still be able to go to full
    // screen and back.
    EXPECT_TRUE(window->toggleFullScreen(true));
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->toggleFullScreen(false));
    // The fixture does not take the desktop override away, so the test has to do it, or later
    // tests would see a 1280x1024 desktop.
    plat::Display::setDesktopOverride(nullptr);
}

TEST_F(D3D9BackEnd, CreationRetriesInSoftwareAndNamesWhatFails)
{
    // The fixture's own window has to go first, as each case below makes a window and a device
    // under its own settings.
    w.reset();
    struct Case {
        const char* name;
        int deviceFailures;
        DWORD maxTextureSize;
        bool created;
        const char* line;
    };
    // The number is how many device creations fail in a row. One failure uses up the hardware
    // attempt and leaves the software one to succeed; two use up both. The last row refuses no
    // device, but its limit of 256 is below the 512 that the back end asks for.
    const Case cases[] = {
        {"hardware refused, software taken", 1, 8192, true, "D3D9: device created successfully"},
        {"both refused", 2, 8192, false, "D3D9: CreateDevice returned 0x80004005, ERROR"},
        {"textures below the minimum", 0, 256, false, "D3D9: minimum requirement of 512x512 textures not met, ERROR"},
    };
    for (const Case& c : cases) {
        D3D9TestHooks::restoreDefaults();
        D3D9TestHooks::failCreateDevice(E_FAIL, c.deviceFailures);
        D3D9TestHooks::settings().maxTextureSize = c.maxTextureSize;
        enginetest::LogCapture log;
        RenderWindow made(K_RENDERER_D3D9, 64, 48);
        EXPECT_EQ(made.created, c.created) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name << "\n" << log.text();
        auto* d3d = dynamic_cast<KWindowD3D9*>(made.window.get());
        // The window object is there even when creation failed, which is what allows the next
        // check to ask it for its device and find null.
        ASSERT_NE(d3d, nullptr);
        if (!c.created) {
            EXPECT_EQ(d3d->device(), nullptr) << c.name << ": nothing is left behind";
            continue;
        }
        // Of the three cases only the first comes this far. Its hardware attempt was refused, so
        // the device that exists must be the software one.
        D3DDEVICE_CREATION_PARAMETERS parameters{};
        ASSERT_EQ(d3d->device()->GetCreationParameters(&parameters), D3D_OK);
        EXPECT_TRUE(parameters.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) << c.name;
        EXPECT_FALSE(parameters.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) << c.name;
    }
}

TEST_F(D3D9BackEnd, ABatchWithoutAVertexBufferIgnoresItsDrawing)
{
    auto p = array(8, 8, 0xFFFFFFFFu);
    enginetest::LogCapture log;
    // The failure is used up by the allocation that follows: the one at the end of the test
    // succeeds without the hook being cleared. The code 0x8876017C in the log is this same error.
    D3D9TestHooks::failCreateVertexBuffer(D3DERR_OUTOFVIDEOMEMORY);
    KBatchD3D9 batch;
    EXPECT_TRUE(batch.allocateVertices(60, 0)) << "the allocation itself succeeds";
    EXPECT_FALSE(batch.hasVertexBuffer());
    EXPECT_TRUE(log.contains("D3D9: CreateVertexBuffer returned 0x8876017C for 60 "));
    window->setWorldView(0, 0, 0, 1, true);
    const int draws = D3D9TestHooks::counters().drawCalls;
    batch.beginBatch(p.get());
    // The rectangle would cover pixel (5, 5) with white, so finding black there, with an unchanged
    // draw count, shows that the batch drew nothing.
    batch.addRect(0, 0, 20, 20, 1, 1, 1, 1);
    batch.endBatch();
    EXPECT_EQ(D3D9TestHooks::counters().drawCalls, draws);
    const auto drawn = w->read();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(w->at(drawn, 5, 5), rgb(0, 0, 0));
    EXPECT_TRUE(batch.allocateVertices(60, 0));
    EXPECT_TRUE(batch.hasVertexBuffer()) << "a later allocation makes it";
}

TEST_F(D3D9BackEnd, OnlyExactBatchesSampleWithPointFiltering)
{
    auto p = array(16, 16, 0xFFFFFFFFu);
    // Smooth filtering is asked for on the picture, so wherever the cases expect point sampling,
    // it was the batch that chose it.
    p->setFiltering(true);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocateQuads(16));
    window->setWorldView(0, 0, 0, 1, true);
    struct Case {
        const char* name;
        std::function<void()> add;
        DWORD filter;
    };
    // Point sampling is right where each texel falls on exactly one pixel. Position (3, 4) at size
    // 1 does that; 3.5 puts texels between pixels, and scaling or turning breaks the one-to-one
    // match.
    const Case cases[] = {
        {"whole pixels", [&] { batch.addBlit(0, 0, 16, 16, 3, 4, true, false); }, D3DTEXF_POINT},
        {"half a pixel", [&] { batch.addBlit(0, 0, 16, 16, 3.5f, 4, false, false); }, D3DTEXF_LINEAR},
        {"scaled", [&] { batch.addBlitScaled(0, 0, 16, 16, 3, 4, 2, 1, 0, 0); }, D3DTEXF_LINEAR},
        {"turned", [&] { batch.addBlitRotated(0, 0, 16, 16, 3, 4, 90, 1, 1, false, false, 0, 0); }, D3DTEXF_LINEAR},
        {"with a rectangle",
         [&] {
             // On whole pixels this blit alone would keep the batch exact. The rectangle after it
             // must turn the whole batch linear, as one filter serves all of its vertices.
             batch.addBlit(0, 0, 16, 16, 3, 4, false, false);
             batch.addRect(0, 0, 4, 4, 1, 1, 1, 1);
         },
         D3DTEXF_LINEAR},
    };
    for (const Case& c : cases) {
        batch.beginBatch(p.get());
        c.add();
        batch.endBatch();
        // Read after endBatch, because the sampler state is what the batch's draw leaves on the
        // device.
        EXPECT_EQ(KGraphicD3D9::device()->state().samplerStates[0][D3DSAMP_MINFILTER], c.filter) << c.name;
    }
}

// A batch covers what lies beneath without blending only when nothing could show through: opaque vertices,
// a texture without alpha, the normal draw mode. Every other batch blends, and the pixels are the same.
TEST_F(D3D9BackEnd, OnlyOpaqueBatchesOnPicturesWithoutAlphaSkipBlending)
{
    auto opaque = array(16, 16, KImagePixel(40, 80, 160, 255), true, false);
    auto translucent = array(16, 16, KImagePixel(40, 80, 160, 255), true, true);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocateQuads(16));
    struct Case {
        const char* name;
        KGraphicD3D9* picture;
        int32_t mode;
        float alpha;
        DWORD blending;
    };
    // Each row after the first breaks one condition and keeps the others: vertex alpha of 0.5,
    // draw mode 0, or a texture with an alpha channel. In the last row the texels themselves have
    // alpha 255, so it is the texture's format that decides, not its contents.
    const Case cases[] = {
        {"opaque", opaque.get(), 1, 1.0f, 0},
        {"half transparent vertices", opaque.get(), 1, 0.5f, 1},
        {"additive", opaque.get(), 0, 1.0f, 1},
        {"a texture with alpha", translucent.get(), 1, 1.0f, 1},
    };
    for (const Case& c : cases) {
        c.picture->setBlendMode(c.mode);
        // The batch calls below take no colour, so the vertex alpha of a case reaches them through
        // the picture's modulation colour.
        c.picture->setModulationColor(1, 1, 1, c.alpha);
        batch.beginBatch(c.picture);
        batch.addBlitScaled(0, 0, 16, 16, 3, 4, 2, 1, 0, 0);
        batch.endBatch();
        EXPECT_EQ(KGraphicD3D9::device()->state().renderStates[D3DRS_ALPHABLENDENABLE], c.blending) << c.name;
    }
    // The loop left this picture in additive mode, its last row with it, so the normal mode and
    // full colour are set again before the pixels are compared.
    opaque->setBlendMode(1);
    opaque->setModulationColor(1, 1, 1, 1);
    batch.beginBatch(opaque.get());
    batch.addBlit(0, 0, 16, 16, 4, 4, false, false);
    batch.endBatch();
    const auto drawn = w->read();
    ASSERT_FALSE(drawn.empty());
    // The picture covers pixels 4 to 19, so (8, 8) is inside it. The loop drew on the same spot
    // before, and an opaque draw must replace all of that. (50, 40) lies beyond everything drawn
    // here.
    EXPECT_EQ(w->at(drawn, 8, 8), rgb(40, 80, 160));
    EXPECT_EQ(w->at(drawn, 50, 40), rgb(0, 0, 0)) << "beside the pictures";
}

TEST_F(D3D9BackEnd, LoadsWaitForALostDeviceWithALimit)
{
    D3D9TestHooks::loseDevice();
    window->flipBackBuffer(true);
    // Nothing will allow the reset: the wait gives up instead of hanging.
    KGraphicD3D9 picture;
    uint32_t pixel = 0xFFFFFFFFu;
    EXPECT_FALSE(picture.makePictureFromArray(&pixel, 1, 1, true, true, false, nullptr));
    D3D9TestHooks::allowDeviceReset();
    // There is no flip between allowing the reset and this call, so loading has to work again
    // without one. The same picture object is used, which shows that the failed attempt did not
    // spoil it.
    EXPECT_TRUE(picture.makePictureFromArray(&pixel, 1, 1, true, true, false, nullptr));
}

// The sign of the rate decides: negative values stand on one side, zero and positive ones on the
// other. Going to 30 stays on the starting side and resets nothing, -1 crosses over (one reset),
// -5 stays there, and 0 crosses back (two resets).
TEST_F(D3D9BackEnd, FrameRateChangesResetOnlyWhenVerticalSyncFlips)
{
    const int before = D3D9TestHooks::counters().resets;
    window->setMaxFrameRate(30);
    EXPECT_EQ(D3D9TestHooks::counters().resets, before);
    window->setMaxFrameRate(-1);
    EXPECT_EQ(D3D9TestHooks::counters().resets, before + 1);
    window->setMaxFrameRate(-5);
    EXPECT_EQ(D3D9TestHooks::counters().resets, before + 1);
    window->setMaxFrameRate(0);
    EXPECT_EQ(D3D9TestHooks::counters().resets, before + 2);
    EXPECT_EQ(D3D9TestHooks::counters().failedResets, 0);
}

TEST_F(D3D9BackEnd, FormatChoiceFollowsQualityAlphaAndTheDeviceTable)
{
    EXPECT_EQ(array(4, 4, 0xFFFFFFFFu, true, true)->textureFormat(0), D3DFMT_A8R8G8B8);
    EXPECT_EQ(array(4, 4, 0xFFFFFFFFu, true, false)->textureFormat(0), D3DFMT_X8R8G8B8) << "no R8G8B8 textures";
    EXPECT_EQ(array(4, 4, 0xFFFFFFFFu, false, false)->textureFormat(0), D3DFMT_R5G6B5);
    EXPECT_EQ(array(4, 4, 0xFFFFFFFFu, false, true)->textureFormat(0), D3DFMT_A4R4G4B4);
    auto oneBit = std::make_unique<KGraphicD3D9>();
    // This has to be set before the picture is made, because the format is chosen then. With the
    // same flags and without this call, the texture would be A4R4G4B4, as checked above.
    oneBit->setOneBitAlpha(true);
    uint32_t pixel = 0xFFFFFFFFu;
    ASSERT_TRUE(oneBit->makePictureFromArray(&pixel, 1, 1, false, true, false, nullptr));
    EXPECT_EQ(oneBit->textureFormat(0), D3DFMT_A1R5G5B5);
}

// A picture decoded now and uploaded later while a level opens has the storage of its textures made
// meanwhile, of the very shapes its upload makes: the upload takes every one (an alpha channel the file
// lacks is dropped first).
TEST_F(D3D9BackEnd, ADecodedPictureHasTheStorageItsUploadTakesMadeAhead)
{
    // The switch belongs to the class and not to one picture, so a temporary object can turn it on
    // for all of them. TearDown turns it off.
    KGraphicD3D9().setUploadStorageAhead(true);
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        bool fileAlpha;
        bool split;
        size_t textures;
    };
    // In the second row alpha is asked for but the texels are all opaque and the file says so;
    // storage made for a format with alpha would not fit its upload. The 0 in the tiled row means
    // that no count is fixed: the number made is compared with the picture's own texture count
    // instead.
    const Case cases[] = {
        {"untiled, with alpha", 40, 20, true, false, 1},
        {"untiled, alpha asked for but the file has none", 40, 20, false, false, 1},
        {"tiled", 300, 70, true, true, 0},
    };
    IDirect3DDevice9* device = window->device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KImage source;
        auto* texels = new uint32_t[static_cast<size_t>(c.width) * c.height];
        for (int32_t i = 0; i < c.width * c.height; ++i)
            texels[i] = KImagePixel(static_cast<uint32_t>(i & 255), 40, 80, c.fileAlpha ? 128u : 255u);
        source.setPixels(c.width, c.height, c.fileAlpha, texels);
        unsigned char* file = nullptr;
        size_t size = 0;
        ASSERT_TRUE(source.encode(K_IMAGE_PNG, &file, &size, 0));
        // Read anew for each case, because the picture of the case before is released at the end
        // of its round and can leave its storage in the pool.
        const size_t kept = device->texturePool().size();
        KGraphicD3D9 picture;
        ASSERT_TRUE(picture.loadPictureFromPtr("ahead.png", file, static_cast<uint32_t>(size), true, true, c.split, 1,
                                               nullptr));
        delete[] file;
        settleStorage(device);
        const size_t made = device->texturePool().size() - kept;
        if (c.textures) {
            EXPECT_EQ(made, c.textures);
        }
        EXPECT_GT(made, 0u);
        ASSERT_TRUE(picture.loadPictureFromPtr("ahead.png", nullptr, 0, true, true, c.split, 2, nullptr));
        // The two checks belong together: the picture has as many textures as were made ahead, and
        // the pool is back at its old size, so each came from the pool and none was left over.
        EXPECT_EQ(picture.textureCount(), static_cast<int32_t>(made));
        EXPECT_EQ(device->texturePool().size(), kept);
    }
}

// Storage is made ahead for decoded pictures only while a level opens (switched on): the start-up's
// pictures, many drawn much later or never, have none made. Switched off, what was made ahead and taken by
// no picture or target goes back to the driver at once; storage a released texture left stays kept.
TEST_F(D3D9BackEnd, DecodedPicturesHaveStorageMadeAheadOnlyWhileSwitchedOnAndWhatNoneTookGoesBack)
{
    IDirect3DDevice9* device = window->device();
    // A released picture's storage, kept for the next of its shape.
    array(8, 8, 0xFF00FF00u).reset();
    const size_t kept = device->texturePool().size();
    ASSERT_EQ(kept, 1u);

    KGraphicD3D9 atStartUp;
    decodeForLater(atStartUp, 32);
    settleStorage(device);
    EXPECT_EQ(device->texturePool().size(), kept) << "storage made ahead with the switch off";

    KGraphicD3D9 switcher;
    // Any picture can serve as the switch; this one is never loaded itself.
    switcher.setUploadStorageAhead(true);
    KGraphicD3D9 taken;
    decodeForLater(taken, 16);
    KGraphicD3D9 notTaken;
    decodeForLater(notTaken, 64);
    ASSERT_TRUE(switcher.prepareRenderTarget(32, 32, true, true));
    settleStorage(device);
    // The three are the storage for the 16x16 picture, for the 64x64 picture and for the 32x32
    // render target, which no one goes on to make.
    ASSERT_EQ(device->texturePool().size(), kept + 3);
    ASSERT_TRUE(taken.loadPictureFromPtr("ahead.png", nullptr, 0, true, true, false, 2, nullptr));
    EXPECT_EQ(device->texturePool().size(), kept + 2);

    switcher.setUploadStorageAhead(false);
    // Two of the three were still unused, the 64x64 picture's and the target's, and both are gone.
    // What remains is the 8x8 storage from the start, which came from a released picture and not
    // from a request.
    EXPECT_EQ(device->texturePool().size(), kept) << "storage made ahead and not taken was kept";
    // Off again: a picture decoded now has none made.
    KGraphicD3D9 later;
    decodeForLater(later, 128);
    settleStorage(device);
    EXPECT_EQ(device->texturePool().size(), kept);
    // The pictures whose storage went back still upload, on storage of their own.
    ASSERT_TRUE(notTaken.loadPictureFromPtr("ahead.png", nullptr, 0, true, true, false, 2, nullptr));
    // Its storage had gone back to the driver, so the upload had to make its own from the pixels
    // that were kept since the decoding.
    EXPECT_EQ(notTaken.textureCount(), 1);
}

// A picture decoded at start-up (the switch off) that the open wants has its storage asked for then, once,
// of the shape its upload takes; a picture whose decode asked already, or that is uploaded, asks nothing.
TEST_F(D3D9BackEnd, APictureDecodedBeforeTheOpenAsksForItsStorageOnceWhenWanted)
{
    IDirect3DDevice9* device = window->device();
    KGraphicD3D9 atStartUp;
    decodeForLater(atStartUp, 32);
    KGraphicD3D9 uploaded;
    decodeForLater(uploaded, 16);
    // Uploaded before the pool is counted below, so that anything this upload does to the pool is
    // already part of the starting number.
    ASSERT_TRUE(uploaded.loadPictureFromPtr("ahead.png", nullptr, 0, true, true, false, 2, nullptr));
    settleStorage(device);
    const size_t kept = device->texturePool().size();
    // Being refused must not count as having asked: the same picture asks again below, with the
    // switch on, and succeeds.
    EXPECT_FALSE(atStartUp.prepareDecodedUpload()) << "asked with the switch off";

    KGraphicD3D9 switcher;
    switcher.setUploadStorageAhead(true);
    KGraphicD3D9 duringOpen;
    decodeForLater(duringOpen, 64);
    EXPECT_TRUE(atStartUp.prepareDecodedUpload());
    EXPECT_FALSE(atStartUp.prepareDecodedUpload()) << "asked twice";
    EXPECT_FALSE(duringOpen.prepareDecodedUpload()) << "asked again after its decode asked";
    EXPECT_FALSE(uploaded.prepareDecodedUpload()) << "asked for a picture already uploaded";
    settleStorage(device);
    // One for the picture decoded at start-up, asked for just now, and one for the picture decoded
    // during the open. The three refused requests must have added nothing.
    ASSERT_EQ(device->texturePool().size(), kept + 2);
    ASSERT_TRUE(atStartUp.loadPictureFromPtr("ahead.png", nullptr, 0, true, true, false, 2, nullptr));
    // The upload takes its own picture's storage. The one left belongs to the 64x64 picture, which
    // is not uploaded in this test.
    EXPECT_EQ(device->texturePool().size(), kept + 1) << "the upload did not take the storage asked for";
    EXPECT_FALSE(atStartUp.prepareDecodedUpload()) << "asked after its upload";
    switcher.setUploadStorageAhead(false);
}

// A loading thread decodes pictures and asks for their storage ahead while the drawing thread loses its
// device and resets it, binding the pictures to it again: each request reaches the device as it is bound,
// and the pictures upload afterwards. (The ThreadSanitizer run holds the binding's writes and the
// requests' reads apart.)
TEST_F(D3D9BackEnd, PicturesDecodedOnALoadingThreadAskForStorageWhileTheDeviceIsReset)
{
    KGraphicD3D9().setUploadStorageAhead(true);
    KImage source;
    source.setPixels(16, 16, true, new uint32_t[16 * 16]());
    unsigned char* file = nullptr;
    size_t size = 0;
    ASSERT_TRUE(source.encode(K_IMAGE_PNG, &file, &size, 0));
    // All hundred pictures are made on this thread before the loader starts, so they exist while
    // the device is reset, and the loader does nothing but decode into them.
    std::vector<std::unique_ptr<KGraphicD3D9>> decoded(100);
    for (auto& picture : decoded) picture = std::make_unique<KGraphicD3D9>();
    std::atomic<bool> started{false};
    std::thread loader([&] {
        // Tells the main thread that decoding is about to begin. Without this the three resets
        // could be over before the loader had run at all.
        started.store(true);
        for (auto& picture : decoded)
            EXPECT_TRUE(picture->loadPictureFromPtr("thread.png", file, static_cast<uint32_t>(size), true, true, false,
                                                    1, nullptr));
    });
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 3; ++i) {
        D3D9TestHooks::loseDevice();
        window->flipBackBuffer(true);
        D3D9TestHooks::allowDeviceReset();
        window->flipBackBuffer(true);
        EXPECT_FALSE(window->isResetting());
    }
    // The loader reads the file buffer until its last picture, so it has to be joined before the
    // buffer is freed. After the join, the uploads run with no other thread of this test at work.
    loader.join();
    delete[] file;
    settleStorage(window->device());
    for (const std::unique_ptr<KGraphicD3D9>& picture : decoded)
        EXPECT_TRUE(picture->loadPictureFromPtr("thread.png", nullptr, 0, true, true, false, 2, nullptr));
}

// A render target's storage asked for ahead (a location's map targets, while the screen fades out) is of
// the very shape the target's making then takes: its texture size, one level, its format by quality and alpha.
TEST_F(D3D9BackEnd, ARenderTargetTakesTheStorageAskedForItAhead)
{
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        bool highQuality;
        bool alpha;
    };
    // Each row changes something that goes into the texture's shape. The 300x200 target, for one,
    // sits on a 512x256 texture, so storage asked for at the bare picture size would not be found
    // again.
    const Case cases[] = {
        {"a map's square target with alpha", 64, 64, true, true},
        {"a size that is no power of two", 300, 200, true, true},
        {"without alpha", 40, 40, true, false},
        {"low quality", 40, 40, false, true},
    };
    IDirect3DDevice9* device = window->device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken again in each round, since the target of the round before has been released and
        // may have left storage of its own.
        const size_t kept = device->texturePool().size();
        KGraphicD3D9 asking;
        ASSERT_TRUE(asking.prepareRenderTarget(c.width, c.height, c.highQuality, c.alpha));
        settleStorage(device);
        ASSERT_EQ(device->texturePool().size(), kept + 1);
        KGraphicD3D9 target;
        ASSERT_TRUE(target.makeRenderTarget(c.width, c.height, c.highQuality, c.alpha, false));
        // Asking raised the pool by one and making the target must lower it again. If the two
        // disagreed on size, levels or format, the storage would stay behind and the count would
        // be one too high.
        EXPECT_EQ(device->texturePool().size(), kept) << "the target made fresh storage of its own";
    }
}

TEST_F(D3D9BackEnd, ThreeByteTexturesHoldAndGiveBackTheirPixels)
{
    // The formats are probed while a window is created, so the fixture's window is closed, R8G8B8
    // is switched on, and a new window is made that finds it. From here on the window member is
    // out of date, hence w->window below.
    w.reset();
    D3D9TestHooks::settings().formatSupported[D3D9DeviceSettings::slot(D3DFMT_R8G8B8)] = true;
    w = std::make_unique<RenderWindow>(K_RENDERER_D3D9, 64, 48);
    ASSERT_TRUE(w->created);
    // An odd width leaves rows that are no multiple of four bytes.
    const int width = 5, height = 3;
    // The three channels change by different steps (17, -13 and 7 for each pixel), so swapped
    // channels or shifted pixels show up. With 15 pixels the values stay within a byte: the last
    // is 238, 73, 101.
    std::vector<uint32_t> source;
    for (int i = 0; i < width * height; ++i)
        source.push_back(KImagePixel(static_cast<uint32_t>(i * 17), static_cast<uint32_t>(255 - i * 13),
                                     static_cast<uint32_t>(i * 7 + 3), 255));
    KGraphicD3D9 picture;
    ASSERT_TRUE(picture.makePictureFromArray(source.data(), width, height, true, false, false, nullptr));
    // High quality without alpha gets three-byte texels once the device has them; with the default
    // settings the same flags give X8R8G8B8.
    ASSERT_EQ(picture.textureFormat(0), D3DFMT_R8G8B8);

    w->window->setWorldView(0, 0, 0, 1, true);
    picture.drawRegion(0, 0, width, height, 10, 10, false, false);
    const auto drawn = w->read();
    ASSERT_FALSE(drawn.empty());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) EXPECT_EQ(w->at(drawn, 10 + x, 10 + y), source[y * width + x]) << x << "," << y;

    ASSERT_TRUE(picture.savePicture("rgb24.png", K_IMAGE_PNG));
    std::ifstream in("rgb24.png", std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove("rgb24.png");
    KImage saved;
    ASSERT_TRUE(saved.decode(K_IMAGE_PNG, file.data(), file.size()));
    // The saved image may be wider than the picture, so the lower bound is checked here and the
    // loop steps through rows by the image's own width.
    ASSERT_GE(saved.getWidth(), width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(saved.GetPixels()[y * saved.getWidth() + x] | 0xFF000000u, source[y * width + x])
                << "read back " << x << "," << y;
}

// A picture whose rectangle takes more bytes than one lock of an upload covers is written a band of rows
// at a time, each band locked alone: every texel arrives at its place, and the texture beyond the picture
// holds zeros, on new storage and on the storage a released picture of the same texture shape left.
TEST_F(D3D9BackEnd, ALargePictureIsWrittenInBandsAndTheRestOfItsTextureHoldsZeros)
{
    const int32_t width = 600, height = 500;  // rows of 2,400 bytes: three bands
    // The third channel tells which 256x256 square a pixel is in: (300, 260) gives 1 + 4 + 1 = 6.
    // Texels misplaced by a multiple of 256 are therefore noticed, and the added 1 keeps the
    // picture's texels from being zero.
    std::vector<uint32_t> source;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            source.push_back(KImagePixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                         static_cast<uint32_t>(x / 256 + 4 * (y / 256) + 1), 255));
    for (const bool onKeptStorage : {false, true}) {
        SCOPED_TRACE(onKeptStorage ? "on kept storage" : "on new storage");
        if (onKeptStorage) {
            // A picture of the same texture shape, white all through, released: its storage is kept.
            std::vector<uint32_t> white(static_cast<size_t>(1000) * 400, 0xFFFFFFFFu);
            // Both 1000x400 and 600x500 need a 1024x512 texture, so the storage fits. This picture
            // is released at the end of the block and leaves white texels, for instance right of
            // column 600, which the next upload has to clear.
            KGraphicD3D9 earlier;
            ASSERT_TRUE(earlier.makePictureFromArray(white.data(), 1000, 400, true, false, false, nullptr));
        }
        const size_t kept = window->device()->texturePool().size();
        KGraphicD3D9 picture;
        ASSERT_TRUE(picture.makePictureFromArray(source.data(), width, height, true, false, false, nullptr));
        // With kept storage the pool shrinks by one as the picture takes it. On new storage the
        // pool stays as it was, which shows that the two rounds really go different ways.
        ASSERT_EQ(window->device()->texturePool().size(), onKeptStorage ? kept - 1 : kept);
        IDirect3DTexture9* texture = picture.texture(0);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(picture.textureFormat(0), D3DFMT_X8R8G8B8);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        int32_t wrong = 0;
        int32_t notZero = 0;
        for (UINT y = 0; y < texture->height(); ++y) {
            // Rows are stepped by the pitch that the lock reports, as a row in memory may be
            // longer than its texels.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                static_cast<size_t>(y) * locked.Pitch);
            for (UINT x = 0; x < texture->width(); ++x) {
                if (static_cast<int32_t>(x) >= width || static_cast<int32_t>(y) >= height) {
                    // The top byte is masked off because an X8R8G8B8 texel gives it no meaning.
                    // Texels outside the picture are checked for zero and then skipped, as they
                    // have no source pixel.
                    notZero += (row[x] & 0xFFFFFFu) != 0;
                    continue;
                }
                const uint32_t pixel = source[y * width + x];
                // Picture pixels keep red in the lowest byte and the texture keeps blue there, so
                // the outer two bytes change places: 0x030201 becomes 0x010203.
                const uint32_t texel = ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
                wrong += (row[x] & 0xFFFFFFu) != texel;
            }
        }
        texture->UnlockRect(0);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(notZero, 0);
    }
}

TEST_F(D3D9BackEnd, RenderTargetSizesFollowTheNonSquareCapability)
{
    KGraphicD3D9 target;
    ASSERT_TRUE(target.makeRenderTarget(300, 200, true, true, false));
    EXPECT_EQ(target.getTextureWidth(), 512);
    EXPECT_EQ(target.getTextureHeight(), 256);
    EXPECT_EQ(target.getPictureWidth(), 300);
    ASSERT_TRUE(target.makeRenderTarget(10, 10, true, true, false));
    // Rounding 10 up to a power of two would give 16, so the 64 shows a smallest texture size. The
    // same object is made a target twice, and the second making must replace the first one's
    // sizes.
    EXPECT_EQ(target.getTextureWidth(), 64);
}

TEST_F(D3D9BackEnd, OutOfVideoMemoryForATargetFlushesAndReloadsFilePictures)
{
    // Three pictures loaded from PNG files of 64x64 (16 KB of texture each).
    std::vector<std::unique_ptr<KGraphicD3D9>> pictures;
    std::vector<uint32_t> texels(64 * 64, KImagePixel(200, 100, 50, 255));
    KImage source;
    source.copyPixels(64, 64, true, texels.data());
    unsigned char* png = nullptr;
    size_t size = 0;
    ASSERT_TRUE(source.encode(K_IMAGE_PNG, &png, &size, 94));
    {
        // The block closes the stream, so the whole file is on disk before the pictures are loaded
        // from it.
        std::ofstream file("flush.png", std::ios::binary);
        file.write(reinterpret_cast<const char*>(png), static_cast<std::streamsize>(size));
    }
    delete[] png;
    for (int i = 0; i < 3; ++i) {
        pictures.push_back(std::make_unique<KGraphicD3D9>());
        ASSERT_TRUE(pictures.back()->loadPicture("flush.png", true, true, false, 0, nullptr));
    }
    // Budget: what is in use now plus room for a 64x64 target once two pictures are gone.
    IDirect3DDevice9* device = window->device();
    // The device reports what is free, so what is in use is the budget less that.
    const uint64_t used = D3D9TestHooks::settings().videoMemoryBytes - device->GetAvailableTextureMem();
    // One texture of 64x64 texels at four bytes takes 16,384 bytes. The new budget leaves 32,767
    // bytes free, one short of two such textures.
    D3D9TestHooks::settings().videoMemoryBytes = used + 64 * 64 * 4 * 2 - 1;
    KGraphicD3D9 target;
    EXPECT_TRUE(target.makeRenderTarget(64, 64, true, true, false));
    for (auto& p : pictures) EXPECT_NE(p->texture(0), nullptr) << "flushed pictures come back";
    // The file has to stay until now, because a flushed picture comes back by being loaded from it
    // again.
    std::remove("flush.png");
}

TEST_F(D3D9BackEnd, SavingReportsFilesThatCannotBeWritten)
{
    window->setWorldView(0, 0, 0, 1, true);
    EXPECT_TRUE(window->saveBackBuffer("back.png", K_IMAGE_PNG, 0, 0));
    // The folder is not made by this test, so the file cannot be opened. The call must report that
    // with false, and the window must stay usable for what follows.
    EXPECT_FALSE(window->saveBackBuffer("missing-folder/back.png", K_IMAGE_PNG, 0, 0));
    auto p = array(4, 4, 0xFF00FF00u);
    EXPECT_TRUE(p->savePicture("picture.png", K_IMAGE_PNG));
    EXPECT_FALSE(p->savePicture("missing-folder/picture.png", K_IMAGE_PNG));
    std::remove("back.png");
    std::remove("picture.png");
}

TEST_F(D3D9BackEnd, TextureCreationOutOfMemoryEndsTheProgramWithAFailure)
{
    // In this style the child process runs the test binary afresh up to this point, instead of
    // going on from a plain fork, which is unreliable once other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If making the picture returned, the child would leave with status 0. The predicate refuses
    // just that outcome, so either a non-zero status or an end by a signal passes.
    EXPECT_EXIT(
        {
            D3D9TestHooks::failCreateTexture(E_OUTOFMEMORY);
            KGraphicD3D9 picture;
            uint32_t pixel = 0;
            picture.makePictureFromArray(&pixel, 1, 1, true, true, false, nullptr);
            std::_Exit(0);
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

TEST_F(D3D9BackEnd, BatchRingFlushBoundariesAndStaticOrder)
{
    auto p = array(8, 8, 0xFFFFFFFFu);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocateVertices(12, 1));
    batch.beginBatch(p.get());
    batch.addRect(0, 0, 1, 1, 1, 1, 1, 1);
    batch.addRect(0, 0, 1, 1, 1, 1, 1, 1);
    // A rectangle is two triangles, so two of them make 12 vertices, the whole capacity.
    EXPECT_EQ(batch.pending(), 12) << "a primitive that exactly fills the buffer does not flush";
    batch.addTriangle(0, 0, 1, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(batch.pending(), 3) << "one short: flushed first";
    // The 12 flushed vertices reached the end of the buffer, so the ring goes back to its
    // beginning and the 3 new vertices are written from 0.
    EXPECT_EQ(batch.ringStart(), 0);
    batch.addTriangle(0, 0, 1, 0, 0, 1, 1, 1, 1, 0);
    EXPECT_EQ(batch.pending(), 3) << "alpha 0 adds nothing";
    batch.endBatch();
    // Ending the batch drew the 3 pending vertices, and the next batch starts behind them.
    EXPECT_EQ(batch.ringStart(), 3);
    batch.beginBatch(p.get());
    batch.endBatch();
    EXPECT_TRUE(batch.isBegun()) << "nothing pending: stays begun";
    batch.beginBatch(p.get());
    batch.addRect(0, 0, 1, 1, 1, 1, 1, 1);
    batch.beginBatch(p.get());
    EXPECT_EQ(batch.pending(), 0) << "a second begin drops what was added";
    // The dropped vertices were not drawn, so they must not move the start of the ring either.
    EXPECT_EQ(batch.ringStart(), 3);
    // A call on the class reaches existing batches, this one included, and puts their rings back
    // to the start for the new frame.
    KBatchD3D9::newFrame();
    EXPECT_EQ(batch.ringStart(), 0);

    KBatchD3D9 quads;
    ASSERT_TRUE(quads.allocateQuads(200));
    // Each quad takes 6 vertices, so 200 quads make 1200.
    EXPECT_EQ(quads.capacity(), 1200);
    quads.beginBatch(p.get());
    quads.addTexturedTriangle(0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1);
    EXPECT_EQ(quads.pending(), 3) << "quad batches take perspective triangles too";

    // The static mesh goes through the device transforms: world y grows upwards from the game area's top
    // edge. One white triangle over the top-left corner, and a fourth vertex whose reversed place lies
    // past the buffer.
    KBatchD3D9 stat;
    ASSERT_TRUE(stat.allocateVertices(4, 2));
    stat.lockStatic();
    const float corners[4][2] = {{0, 0}, {40, 0}, {0, -40}, {60, -45}};
    // Each triangle's vertices are stored in reverse order: 0, 1 and 2 go to places 2, 1 and 0.
    // Index 3 opens the second triangle and would go to place 5, while the buffer ends at 3.
    for (int i = 0; i < 4; ++i) stat.setStaticVertex(i, corners[i][0], corners[i][1], 0, 0, 0, 1, 0.5f, 0.5f);
    stat.unlockStatic();  // index 3 would land on position 5, past the buffer: skipped
    window->setClearColor(0, 0, 0, 1);
    window->setWorldView(0, 0, 0, 1, true);
    const int draws = D3D9TestHooks::counters().drawCalls;
    // Both arguments are out of range on purpose: the start of -5 must become 0, and the count of
    // 100 must shrink to what the buffer holds. Its four vertices make one whole triangle.
    stat.drawStatic(-5, 100, p.get());
    EXPECT_EQ(D3D9TestHooks::counters().drawCalls, draws + 1) << "one triangle list from the first vertex";
    const std::vector<uint32_t> drawn = w->read();
    ASSERT_EQ(drawn.size(), 64u * 48u);
    EXPECT_EQ(w->at(drawn, 2, 2), rgb(255, 255, 255)) << "inside the triangle";
    EXPECT_EQ(w->at(drawn, 15, 20), rgb(255, 255, 255));
    // The long side runs where x + y is 40. The point (15, 20) adds up to 35 and is inside; (30,
    // 30) adds up to 60 and is outside.
    EXPECT_EQ(w->at(drawn, 30, 30), rgb(0, 0, 0)) << "beyond its long side";
    EXPECT_EQ(w->at(drawn, 58, 44), rgb(0, 0, 0)) << "the fourth vertex makes no triangle";
    const int drawnPixels =
        static_cast<int>(std::count_if(drawn.begin(), drawn.end(), [](uint32_t q) { return q != rgb(0, 0, 0); }));
    // The expected area is 800 pixels. The tolerance of 40, one pixel for each row of the
    // triangle, leaves room for how its edges are rounded.
    EXPECT_NEAR(drawnPixels, 40 * 40 / 2, 40) << "half of a 40x40 square";
    stat.drawStatic(2, 100, p.get());
    // Starting at 2 leaves vertices 2 and 3 of the four, which is less than a triangle, so no draw
    // call may be made.
    EXPECT_EQ(D3D9TestHooks::counters().drawCalls, draws + 1) << "two vertices left make no triangle";
}

TEST_F(D3D9BackEnd, PreTransformedBatchVerticesFollowTheLetterboxCorrection)
{
    auto p = array(8, 8, 0xFFFFFFFFu);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocateVertices(60, 0));
    batch.beginBatch(p.get());
    batch.addRect(0, 0, 100, 50, 1, 1, 1, 1);
    float xyzw[4];
    DWORD colour = 0;
    float uv[2];
    // Of the rectangle's six vertices, number 0 is the corner at (0, 0) and number 4, read further
    // down, is the opposite one at (100, 50). They are read while the batch is still open.
    batch.vertexAt(0, xyzw, &colour, uv);
    EXPECT_FLOAT_EQ(xyzw[0], -0.5f) << "windowed: the half-pixel shift only";
    EXPECT_FLOAT_EQ(xyzw[3], 1.0f);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    batch.vertexAt(4, xyzw, &colour, uv);
    EXPECT_FLOAT_EQ(xyzw[0], 99.5f);
    EXPECT_FLOAT_EQ(xyzw[1], 49.5f);
    batch.endBatch();

    // Full screen on a stand-in 1280x1024 desktop: the 64x48 game is narrow there, scale 20, bars of 32.
    plat::DisplayMode desk{1280, 1024, 32, 60};
    plat::Display::setDesktopOverride(&desk);
    window->setAspectCorrection(true);
    ASSERT_TRUE(window->toggleFullScreen(true));
    EXPECT_TRUE(window->isLetterboxed());
    // The scale is the smaller of 1280 / 64 = 20 and 1024 / 48, about 21.3. At 20 the game is 960
    // lines high, and the 64 lines left over are split into two bars of 32.
    EXPECT_EQ(window->offsetY(), 32);
    batch.beginBatch(p.get());
    // The batch before has moved the ring on, so the new vertices are found from the ring's
    // present start and not from 0.
    const int base = batch.ringStart();
    batch.addRect(0, 0, 100, 50, 1, 1, 1, 1);
    batch.vertexAt(base, xyzw, &colour, uv);
    // The half-pixel shift is scaled along with the position: (0 - 0.5) * 20 = -10 across, and
    // downwards the same -10 plus the bar of 32 gives 22.
    EXPECT_FLOAT_EQ(xyzw[0], -10.0f);
    EXPECT_FLOAT_EQ(xyzw[1], 22.0f);
    batch.endBatch();
    window->setWorldView(0, 0, 0, 1, true);
    window->flipBackBuffer(true);
    ASSERT_TRUE(window->toggleFullScreen(false));
    EXPECT_FALSE(window->isLetterboxed());
    // Taken away here because the fixture does not touch the desktop override.
    plat::Display::setDesktopOverride(nullptr);
}

}  // namespace
