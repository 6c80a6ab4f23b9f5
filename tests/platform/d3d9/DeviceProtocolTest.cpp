// Rules of the Direct3D 9 shaped device that the window and picture code must follow: scenes, the
// reset protocol, device loss, video memory, failure injection, queries and shaders.
#include "D3D9DeviceFixture.h"

#include "platform/d3d9/IDirect3DPixelShader9.h"
#include "platform/d3d9/IDirect3DQuery9.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"
#include "platform/window/Display.h"
#include "platform/window/GlApi.h"

#include <GL/glext.h>

#include <algorithm>
#include <array>

namespace {

using DeviceProtocol = D3D9DeviceFixture;

// The fixture hands over the device with a scene already open, which is why the first BeginScene
// is refused. The test walks both states of the scene flag, and each refused call must leave the
// flag as it was, or the next expectation would fail.
TEST_F(DeviceProtocol, ScenesMustBeOpenToDrawAndClosedToPresent)
{
    set2DStates();
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL) << "already in a scene";
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const ScreenVertex point{1, 1, 0, 1, 0xFFFFFFFFu, 0, 0};
    // The draw is refused but still leaves a trace: the hook counter for draws outside a scene
    // goes to 1, so window code that draws at the wrong moment can be caught by its count.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D9TestHooks::counters().drawsOutsideScene, 1);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The Present refused at the top, inside the scene, is not counted; the successful one alone
    // makes this 1.
    EXPECT_EQ(D3D9TestHooks::counters().presents, 1);
    // Reopens the scene so that the test ends in the state it started from.
    device->BeginScene();
}

TEST_F(DeviceProtocol, APresentShowsTheBackBufferWhetherOnlyClearedOrDrawnInto)
{
    set2DStates();
    // A pixel of the window as the last present left it (x, y from the top).
    const auto shown = [this](int x, int y) {
        const plat::GlApi& gl = plat::gl();
        // Framebuffer 0 is the window's own, so ReadPixels sees what was presented and not an
        // off-screen target.
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        uint8_t rgba[4] = {};
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // OpenGL counts rows from the bottom, so the row is flipped: y = 2 from the top becomes
        // row kSize - 3.
        gl.ReadPixels(x, static_cast<GLint>(kSize) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Packs the RGBA bytes into the ARGB order of D3DCOLOR. Alpha is forced to 0xFF, so
        // whatever alpha the window holds cannot upset the comparison with the opaque colours
        // below.
        return D3DCOLOR(0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2]);
    };
    // One frame to present: the colour expected at (2, 2), which the quad covers, and at (40, 40),
    // which it does not.
    struct Case {
        const char* name;
        bool drawQuad;
        bool clearAfter;
        D3DCOLOR corner;
        D3DCOLOR middle;
    };
    const D3DCOLOR red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u;
    // The quad spans 0 to 8 in both directions. In the second case the corner is therefore blue
    // while the middle keeps the red clear, which shows that the draw did not replace the rest of
    // the frame. In the third case the later green clear must win over both.
    for (const Case& c : {Case{"cleared only", false, false, red, red}, Case{"drawn into", true, false, blue, red},
                          Case{"cleared again after drawing", true, true, green, green}}) {
        // On the first pass the scene is already open and this call is refused, which does no
        // harm, so its result is not checked. Later passes need it, because the pass before closed
        // the scene to present.
        device->BeginScene();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, red, 1.0f, 0), D3D_OK);
        if (c.drawQuad) drawQuad(0, 0, 8, 8, blue);
        if (c.clearAfter) device->Clear(0, nullptr, D3DCLEAR_TARGET, green, 1.0f, 0);
        device->EndScene();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(shown(2, 2), c.corner) << c.name;
        EXPECT_EQ(shown(40, 40), c.middle) << c.name;
    }
    device->BeginScene();
}

TEST_F(DeviceProtocol, ResetNeedsDefaultPoolResourcesAndBackBufferReferencesReleased)
{
    // Three references are held at once: a default pool target, a managed texture and the back
    // buffer. They are let go one at a time, with a Reset after each step, to show which of them
    // stand in the way.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // The scene is closed first, so that the refusals below come from the held resources and not
    // from an open scene.
    device->EndScene();
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    target->Release();
    // The target is gone by now, so the back buffer reference alone accounts for this refusal.
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL) << "the back buffer is still held";
    back->Release();
    EXPECT_EQ(device->Reset(&params), D3D_OK) << "managed textures do not block a reset";
    EXPECT_EQ(D3D9TestHooks::counters().resets, 1);
    EXPECT_EQ(D3D9TestHooks::counters().failedResets, 2);
    // Starts at 0, the opposite of the expected default, so a GetRenderState that wrote nothing
    // would fail the check.
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 1u) << "a reset restores the default states";
    managed->Release();
    device->BeginScene();
}

TEST_F(DeviceProtocol, LostDeviceAnswersLostUntilItMayBeReset)
{
    // From here TestCooperativeLevel moves through three answers: D3DERR_DEVICELOST now,
    // D3DERR_DEVICENOTRESET once the hook allows a reset, and D3D_OK only after Reset has
    // succeeded.
    D3D9TestHooks::loseDevice();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // A reset attempted too early reports the loss, not an invalid call, so a caller can tell that
    // it should wait and try again.
    EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
    // Scenes and state calls go on working while the device is lost, so a frame that is under way
    // when the loss happens can run to its end.
    device->BeginScene();
    set2DStates();
    drawQuad(0, 0, 4, 4, 0xFFFFFFFFu);  // accepted, shows nothing
    // Draws made on a lost device are left out of the counter.
    EXPECT_EQ(D3D9TestHooks::counters().drawCalls, 0);
    device->EndScene();
    // Stands for the moment the system gives the device back. It does not restore the device by
    // itself: the Reset below is still needed.
    D3D9TestHooks::allowDeviceReset();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    device->BeginScene();
}

TEST_F(DeviceProtocol, VideoMemoryIsAccountedAndDefaultPoolCanRunOut)
{
    // The later check uses the difference from this value, so it does not depend on how much
    // memory the device starts with.
    const UINT before = device->GetAvailableTextureMem();
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    // One level of 64 x 64 texels at 4 bytes is 16384 bytes. A managed texture is charged when it
    // is created, before anything is written to it.
    EXPECT_EQ(before - device->GetAvailableTextureMem(), 64u * 64 * 4);
    // Back buffer and texture use 32 KB of a 40 KB budget: no room for a 16 KB target.
    D3D9TestHooks::settings().videoMemoryBytes = 40 * 1024;
    IDirect3DTexture9* target = nullptr;
    // 40 KB less the 32 KB in use leaves 8 KB, and the target needs 16 KB.
    EXPECT_EQ(
        device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3DERR_OUTOFVIDEOMEMORY);
    // A failed creation leaves the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(target, nullptr);
    managed->Release();
    ASSERT_EQ(
        device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK)
        << "freeing the managed texture made room";
    // The target took the place of the managed texture, so 32 KB are in use again and 8 KB remain.
    // The failed attempt must not have been charged, or less would be left.
    EXPECT_EQ(device->GetAvailableTextureMem(), 40u * 1024 - 32u * 1024);
    target->Release();
}

TEST_F(DeviceProtocol, PlannedFailuresAndCapabilityLimits)
{
    IDirect3DTexture9* texture = nullptr;
    // The planned failure is used up by one call: the same creation just below succeeds without
    // the hook being cleared.
    D3D9TestHooks::failCreateTexture(E_OUTOFMEMORY);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    texture->Release();
    // One setting drives both the behaviour and the report: the 16 x 8 texture is refused and the
    // caps carry the square-only flag, so code that reads the caps first sees the same limit.
    D3D9TestHooks::settings().squareOnly = true;
    EXPECT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
    // Formats are switched off one by one through their slot in the settings, and
    // CheckDeviceFormat then answers from that table.
    D3D9TestHooks::settings().formatSupported[D3D9DeviceSettings::slot(D3DFMT_A8R8G8B8)] = false;
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8),
              D3DERR_NOTAVAILABLE)
        << "24-bit textures are not offered";
    // Depth formats are asked for as surfaces with the depth-stencil usage. D16 is offered and
    // D15S1 is not, so a caller needs to go by the answer for each format.
    EXPECT_EQ(
        d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16),
        D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D15S1),
              D3DERR_NOTAVAILABLE);
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Vertex buffers have a planned failure of their own, separate from the one for textures.
    D3D9TestHooks::failCreateVertexBuffer(D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
}

TEST_F(DeviceProtocol, VertexBuffersDrawWhenUnlocked)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x144,
                                         D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    // The buffer is the one default pool resource this test creates. The count must be back at 0
    // at the end, since a live one would block a reset.
    EXPECT_EQ(device->liveDefaultPoolResources(), 1);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    // Two triangles form a square from 1.5 to 9.5. Direct3D 9 puts pixel centres at whole
    // coordinates, so pixels 2 to 9 are covered in each direction: the checks below expect red at
    // 2 and 9 and the clear colour at 10.
    const ScreenVertex triangles[6] = {{1.5f, 1.5f, 0, 1, 0xFFFF0000u, 0, 0}, {9.5f, 1.5f, 0, 1, 0xFFFF0000u, 0, 0},
                                       {1.5f, 9.5f, 0, 1, 0xFFFF0000u, 0, 0}, {9.5f, 1.5f, 0, 1, 0xFFFF0000u, 0, 0},
                                       {9.5f, 9.5f, 0, 1, 0xFFFF0000u, 0, 0}, {1.5f, 9.5f, 0, 1, 0xFFFF0000u, 0, 0}};
    std::memcpy(data, triangles, sizeof triangles);
    set2DStates();
    device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
    // A draw from a buffer that is still locked is refused, and the same call succeeds after
    // Unlock.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL) << "still locked";
    buffer->Unlock();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // Two triangles starting at vertex 3 need vertices 3 to 8, but the buffer holds 0 to 5.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 2), D3DERR_INVALIDCALL) << "past the end";
    // The pixels are indexed row by row as y * kSize + x.
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixels[2 * kSize + 2], 0xFFFF0000u);
    EXPECT_EQ(pixels[9 * kSize + 9], 0xFFFF0000u);
    EXPECT_EQ(pixels[10 * kSize + 10], 0xFF000000u);
    // In Direct3D 9 a device may hold a reference to its stream source, so the buffer is unbound
    // before the release; otherwise it could outlive it and the count would not reach 0.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    EXPECT_EQ(device->liveDefaultPoolResources(), 0);
}

TEST_F(DeviceProtocol, EventQueryCompletesAndShadersNeedAVersionToken)
{
    // A null result pointer only asks whether the query type is supported; no query is created.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK);
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    BOOL done = 0;
    HRESULT hr = S_FALSE;
    // GetData answers S_FALSE until the GPU has reached the event, and the flush flag pushes out
    // pending commands so that it can get there. The bound on the loop turns an event that does
    // not complete into a failed check instead of a hang.
    for (int i = 0; i < 100000 && hr == S_FALSE; ++i) hr = query->GetData(&done, sizeof done, D3DGETDATA_FLUSH);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(done, 1);
    query->Release();

    // The streams differ in their first token, the version. CreatePixelShader accepts the one that
    // opens with 0xFFFF0200 and refuses the one that opens with 0xFFFE0200.
    const DWORD good[] = {0xFFFF0200u, 0x00000001u, 0x0000FFFFu};
    const DWORD bad[] = {0xFFFE0200u, 0x0000FFFFu};
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device->CreatePixelShader(bad, &shader), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreatePixelShader(good, &shader), D3D_OK);
    // The shader keeps the whole stream, its last token included.
    EXPECT_EQ(shader->tokens().size(), 3u);
    device->SetPixelShader(shader);
    const float constant[4] = {1, 2, 3, 4};
    EXPECT_EQ(device->SetPixelShaderConstantF(5, constant, 1), D3D_OK);
    // Constants lie flat, four floats to a register: register 5, component 2 is index 22, which
    // holds the third value, 3.
    EXPECT_EQ(device->pixelShaderConstants()[5 * 4 + 2], 3.0f);
    // Register 224 is past the end, so 223 is the highest that can be set.
    EXPECT_EQ(device->SetPixelShaderConstantF(224, constant, 1), D3DERR_INVALIDCALL);
    device->SetPixelShader(nullptr);
    shader->Release();
}

TEST_F(DeviceProtocol, FullScreenResetTakesTheModeAndBackBufferSize)
{
    // The override makes the test independent of the real desktop. It points at a local variable
    // and is taken back at the end, before that variable goes away.
    plat::DisplayMode desk{1280, 1024, 32, 60};
    plat::Display::setDesktopOverride(&desk);
    device->EndScene();
    // Works on a copy, so the fixture's windowed parameters stay intact for the way back.
    D3DPRESENT_PARAMETERS full = params;
    full.Windowed = 0;
    full.BackBufferWidth = 1280;
    full.BackBufferHeight = 1024;
    ASSERT_EQ(device->Reset(&full), D3D_OK);
    int width = 0;
    int height = 0;
    // The window itself must have been resized by the Reset, not just the back buffer that is
    // checked further down.
    window->clientSize(&width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_TRUE(window->isFullScreen());
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Height, 1024u);
    // Must come before the next Reset, which is refused while a back buffer reference is held.
    back->Release();
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_FALSE(window->isFullScreen());
    plat::Display::setDesktopOverride(nullptr);
    device->BeginScene();
}

TEST(Direct3DCreate, OnlyTheKnownSdkVersionAndRealWindows)
{
    // Any caller built for another SDK version gets null instead of an object, so the result has
    // to be checked before use.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Zeroed parameters name no device window, and the focus window passed below is null as well,
    // so CreateDevice has no window to draw to and refuses.
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = 1;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3DERR_INVALIDCALL);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STRNE(id.Description, "");
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    d3d->Release();
}

}  // namespace

// A managed texture keeps no system-memory copy between locks: a later lock reads the level back from the
// device, so a picture uploaded tile by tile (one lock per tile, each writing its own rectangle) keeps
// every tile, in each format's own bytes, and a reset keeps them too.
TEST_F(DeviceProtocol, AManagedTextureLockedAgainHoldsWhatWasWritten)
{
    // Each format comes with its bytes per texel, which the loops use to address single bytes
    // whatever the channel layout.
    const struct {
        D3DFORMAT format;
        UINT bytes;
    } formats[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_R5G6B5, 2}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_A1R5G5B5, 2}};
    for (const auto& f : formats) {
        IDirect3DTexture9* texture = nullptr;
        // Two levels are created, but only level 0 is written; level 1 is left alone for the check
        // at the end of the loop.
        ASSERT_EQ(device->CreateTexture(8, 4, 2, 0, f.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        // Two tiles: the left half, then the right half, each in a lock of its own.
        for (int tile = 0; tile < 2; ++tile) {
            D3DLOCKED_RECT locked;
            // The lock passes no discard flag, so the second one must bring back the left half
            // written by the first.
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            // The values run from 1 to 65 (y = 3, x = 7, b = 3 gives 48 + 7 + 9 + 1), so none is
            // zero and none wraps. A lost tile that reads as zeros is therefore wrong in every
            // byte.
            for (int y = 0; y < 4; ++y)
                for (int x = tile * 4; x < tile * 4 + 4; ++x)
                    for (UINT b = 0; b < f.bytes; ++b)
                        static_cast<uint8_t*>(locked.pBits)[y * locked.Pitch + x * int(f.bytes) + int(b)] =
                            static_cast<uint8_t>(y * 16 + x + b * 3 + 1);
            ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        }
        // One format goes through a reset between writing and reading, with the scene closed
        // around it.
        if (f.format == D3DFMT_A8R8G8B8) {
            device->EndScene();
            ASSERT_EQ(device->Reset(&params), D3D_OK);
            device->BeginScene();
        }
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Mismatches are counted so that a broken format gives one failure and not one per byte.
        int wrong = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                for (UINT b = 0; b < f.bytes; ++b)
                    wrong += static_cast<const uint8_t*>(locked.pBits)[y * locked.Pitch + x * int(f.bytes) + int(b)] !=
                             static_cast<uint8_t>(y * 16 + x + b * 3 + 1);
        EXPECT_EQ(wrong, 0) << "format " << f.format;
        texture->UnlockRect(0);
        // A level never written reads as zeros.
        ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[0], 0) << "format " << f.format;
        texture->UnlockRect(1);
        texture->Release();
    }
}

// A lock of a rectangle: a managed level that OpenGL holds hands out a copy of the rectangle alone (rows of
// its width, in the device's lock memory once a level went back), read back or zeros unless discarded, and
// uploads that rectangle alone; the rest of the level keeps what it held, zeros on a level never written and
// on storage another texture left. A level held whole in memory hands out the rectangle inside it.
// Rectangles outside the level, empty ones and rectangles of compressed levels are refused.
TEST_F(DeviceProtocol, ARectangleLockWritesThatRectangleAlone)
{
    constexpr int kSide = 64;
    const D3DRECT rect{8, 16, 40, 48};  // 32 x 32 texels: 4 KiB
    // What the level has behind it when the rectangle is locked: nothing written, a fill of 0x11,
    // storage left by a released texture full of 0xEE, or a system memory texture.
    enum class Start { New, Written, KeptStorage, SystemMemory };
    const struct {
        const char* what;
        Start start;
        DWORD flags;
    } cases[] = {
        {"new level, discarding", Start::New, D3DLOCK_DISCARD},
        {"new level, plain", Start::New, 0},
        {"written level, plain", Start::Written, 0},
        {"written level, discarding", Start::Written, D3DLOCK_DISCARD},
        {"kept storage, discarding", Start::KeptStorage, D3DLOCK_DISCARD},
        {"system memory", Start::SystemMemory, 0},
    };
    // Every texture here has the same size and format, so storage and lock memory from one can
    // serve another. The lambda returns a value, so it has to use EXPECT: the ASSERT macros need a
    // function returning void.
    const auto make = [this](D3DPOOL pool) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
        return texture;
    };
    const auto fillWhole = [](IDirect3DTexture9* texture, uint8_t value) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        for (int y = 0; y < kSide; ++y)
            std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, value, kSide * 4);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier texture is released before the tested one is created, so its storage is free
        // to be taken over. Any 0xEE that shows up outside the rectangle later is a leftover that
        // was not cleared.
        if (c.start == Start::KeptStorage) {
            IDirect3DTexture9* earlier = make(D3DPOOL_MANAGED);
            fillWhole(earlier, 0xEE);
            earlier->Release();
        }
        IDirect3DTexture9* texture = make(c.start == Start::SystemMemory ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED);
        // What the level must hold wherever the rectangle does not reach, and also inside it
        // before the caller writes, unless the lock discards.
        const uint8_t before = c.start == Start::Written ? 0x11 : 0;
        if (c.start == Start::Written) fillWhole(texture, before);
        // A level of 16 KiB locked whole and given back: its memory serves the rectangle's lock.
        const void* memory = nullptr;
        if (c.start != Start::SystemMemory) {
            // Created after the tested texture, so it cannot take the storage the earlier one
            // left. The address is kept only for comparison and is not read through after the
            // unlock.
            IDirect3DTexture9* other = make(D3DPOOL_MANAGED);
            D3DLOCKED_RECT whole;
            ASSERT_EQ(other->LockRect(0, &whole, nullptr, D3DLOCK_DISCARD), D3D_OK);
            memory = whole.pBits;
            other->UnlockRect(0);
            other->Release();
        }
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, &rect, c.flags), D3D_OK);
        if (c.start == Start::SystemMemory) {
            // The pointer leads into the whole level, so rows are a full 256 bytes apart. The copy
            // handed out in the other cases has rows of 128 bytes, so callers must step by Pitch.
            EXPECT_EQ(locked.Pitch, kSide * 4);
        } else {
            EXPECT_EQ(locked.Pitch, 32 * 4);
            EXPECT_EQ(locked.pBits, memory);
        }
        // After a discard the old contents are unspecified, so they are only checked without it.
        if (!(c.flags & D3DLOCK_DISCARD)) {
            int wrong = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32 * 4; ++x)
                    wrong += static_cast<const uint8_t*>(locked.pBits)[y * locked.Pitch + x] != before;
            EXPECT_EQ(wrong, 0) << "the rectangle's old contents";
        }
        // Each texel stores its own position within the rectangle, so an upload that is shifted,
        // flipped or uses the wrong row length shows up. Level texel (10, 20) is rectangle texel
        // (2, 4) and gets the bytes 2, 4, 0x5A, 0xFF.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4,
                            std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 0x5A, 0xFF}.data(), 4);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        int wrong = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const uint8_t* texel = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4;
                // The right and bottom edges are exclusive: columns 8 to 39 and rows 16 to 47 are
                // inside.
                const bool inside = x >= rect.x1 && x < rect.x2 && y >= rect.y1 && y < rect.y2;
                const std::array<uint8_t, 4> expected =
                    inside ? std::array<uint8_t, 4>{uint8_t(x - rect.x1), uint8_t(y - rect.y1), 0x5A, 0xFF}
                           : std::array<uint8_t, 4>{before, before, before, before};
                wrong += std::memcmp(texel, expected.data(), 4) != 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        texture->UnlockRect(0);
        texture->Release();
    }

    IDirect3DTexture9* texture = make(D3DPOOL_MANAGED);
    D3DLOCKED_RECT locked;
    // In turn: left of the level, one texel too wide, one texel too tall (65 against 64), no
    // width, and no height. None of these locks succeeds, so none is unlocked.
    for (const D3DRECT& refused : {D3DRECT{-1, 0, 4, 4}, D3DRECT{0, 0, kSide + 1, 4}, D3DRECT{0, 60, 4, kSide + 1},
                                   D3DRECT{4, 4, 4, 8}, D3DRECT{4, 8, 8, 8}})
        EXPECT_EQ(texture->LockRect(0, &locked, &refused, 0), D3DERR_INVALIDCALL)
            << refused.x1 << "," << refused.y1 << "," << refused.x2 << "," << refused.y2;
    texture->Release();
    IDirect3DTexture9* compressed = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &compressed, nullptr), D3D_OK);
    // Even a rectangle that matches one whole 4 x 4 block is refused, so alignment makes no
    // difference.
    const D3DRECT block{0, 0, 4, 4};
    EXPECT_EQ(compressed->LockRect(0, &locked, &block, 0), D3DERR_INVALIDCALL);
    compressed->Release();
}

// Locks of managed levels share the device's lock memory once a level went back to OpenGL: a level never
// written still reads as zeros where that memory held another picture, a discarding write lock keeps only
// what its caller wrote (of a level written before too), and a lock while another one holds the memory gets
// memory of its own.
TEST_F(DeviceProtocol, LocksOfManagedLevelsShareMemoryAndKeepTheirContents)
{
    const auto make = [this] {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        return texture;
    };
    // Every byte of the level as a lock shows it.
    const auto bytesOf = [](const D3DLOCKED_RECT& locked) {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < 8; ++y) {
            const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            bytes.insert(bytes.end(), row, row + 32);
        }
        return bytes;
    };
    const auto readBack = [&](IDirect3DTexture9* texture) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Copied out before the unlock, because the locked pointer is only valid until then.
        std::vector<uint8_t> bytes = bytesOf(locked);
        texture->UnlockRect(0);
        return bytes;
    };
    const auto fill = [](const D3DLOCKED_RECT& locked, int rows, uint8_t value) {
        for (int y = 0; y < rows; ++y) std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, value, 32);
    };

    IDirect3DTexture9* first = make();
    D3DLOCKED_RECT locked;
    ASSERT_EQ(first->LockRect(0, &locked, nullptr, 0), D3D_OK);
    fill(locked, 8, 0xAB);
    // Remembered to show below that the next lock is handed the same memory, still full of 0xAB
    // unless the device clears it.
    const void* memory = locked.pBits;
    ASSERT_EQ(first->UnlockRect(0), D3D_OK);

    // A plain write lock of a new level: zeros, in the memory the first picture was written in.
    IDirect3DTexture9* second = make();
    // This lock stays open until after the third texture has been locked, written and unlocked, so
    // two write locks overlap.
    ASSERT_EQ(second->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.pBits, memory);
    EXPECT_EQ(bytesOf(locked), std::vector<uint8_t>(8 * 32, 0));
    fill(locked, 1, 0x11);  // the first row only
    // Another lock meanwhile gets memory of its own, zeroed as well.
    IDirect3DTexture9* third = make();
    D3DLOCKED_RECT other;
    ASSERT_EQ(third->LockRect(0, &other, nullptr, 0), D3D_OK);
    EXPECT_NE(other.pBits, locked.pBits);
    EXPECT_EQ(bytesOf(other), std::vector<uint8_t>(8 * 32, 0));
    fill(other, 8, 0x33);
    // Unlocked in the opposite order to a stack's usual nesting partner: the third lock ends while
    // the second is still open, and the second's memory must not be disturbed by that upload.
    ASSERT_EQ(third->UnlockRect(0), D3D_OK);
    ASSERT_EQ(second->UnlockRect(0), D3D_OK);
    // The first 32 bytes are the row that was written; the other 224 stay zero, since the caller
    // left them alone.
    std::vector<uint8_t> expected(8 * 32, 0);
    std::fill(expected.begin(), expected.begin() + 32, uint8_t(0x11));
    EXPECT_EQ(readBack(second), expected);
    EXPECT_EQ(readBack(third), std::vector<uint8_t>(8 * 32, 0x33));

    // Discarding write locks, of a new level and of one written before: what the caller wrote.
    IDirect3DTexture9* fourth = make();
    // The fourth texture is new, while the first still holds 0xAB from the start of the test,
    // which the discarding lock must replace entirely.
    for (IDirect3DTexture9* texture : {fourth, first}) {
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        fill(locked, 8, 0x5C);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        EXPECT_EQ(readBack(texture), std::vector<uint8_t>(8 * 32, 0x5C));
    }
    EXPECT_EQ(readBack(second), expected) << "the other pictures keep theirs";

    // A new level larger than the lock memory, which holds what the last lock read: zeros all through.
    IDirect3DTexture9* larger = nullptr;
    // 16 x 16 texels take 1024 bytes against 256 for the textures before, so the old memory is too
    // small, and its contents must not show at the start of the new level either.
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &larger, nullptr), D3D_OK);
    ASSERT_EQ(larger->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const auto* level = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(std::count(level, level + 16 * locked.Pitch, uint8_t(0)), 16 * locked.Pitch);
    ASSERT_EQ(larger->UnlockRect(0), D3D_OK);
    for (IDirect3DTexture9* texture : {first, second, third, fourth, larger}) texture->Release();
}
