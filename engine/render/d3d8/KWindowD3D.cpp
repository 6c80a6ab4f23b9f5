/*
 * Runs the game window on a Direct3D 8 device: it creates both, keeps the 2D and 3D transforms,
 * presents frames and recovers from mode switches and lost devices. gPresent holds the settings
 * that CreateDevice and each Reset use, so they are edited there first. A reset follows a fixed
 * path: set mResetting, close the scene, release pictures, batches and shaders, call Reset, then
 * resumeAfterReset. mInScene records whether a scene is open, and flipBackBuffer closes one
 * frame's scene and opens the next.
 */
#include "engine/render/d3d8/KWindowD3D.h"
#include "engine/render/d3d8/KPlainMatrixSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KMiscTools.h"
#include "engine/KSysThread.h"
#include "engine/image/KImage.h"
#include "engine/render/KMatrixBuilders.h"
#include "engine/render/KPixelPreparation.h"
#include "engine/render/KPlatformInput.h"
#include "engine/render/KVideoMemory.h"
#include "engine/render/d3d8/KBatchD3D.h"
#include "engine/render/d3d8/KGraphicD3D.h"
#include "engine/render/d3d8/KPixelShaderD3D.h"
#include "engine/text/KText.h"
#include "platform/d3d8/IDirect3D8.h"
#include "platform/d3d8/IDirect3DDevice8.h"
#include "platform/d3d9/IDirect3DQuery9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/Cursor.h"
#include "platform/window/Display.h"
#include "platform/window/PlatformWindow.h"

const D3DFORMAT KWindowD3D::kProbedFormats[kFormatCount] = {
    D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};

namespace {

// Names for the log, in the same order as kProbedFormats, because probeFormats uses one index for
// both. A format added to one list must be added at the same place in the other.
const char* const kFormatNames[KWindowD3D::kFormatCount] = {"X1R5G5B5", "R5G6B5",   "A1R5G5B5", "A4R4G4B4",
                                                            "R8G8B8",   "X8R8G8B8", "A8R8G8B8"};

// Process-wide values of the Direct3D 8 back end (one window at a time).
D3DPRESENT_PARAMETERS8 gPresent{};
// The desktop's format when the window was created. Windowed mode uses it for the back buffer, so
// toggleFullScreen puts it back when leaving full screen.
D3DFORMAT gDesktopFormat = D3DFMT_X8R8G8B8;
// The view as last set by setWorldView or setWorldMatrix, before the centring shift and any clip
// shift. Clipping starts from it and leaves it unchanged, so the full view can be rebuilt when the
// clip ends.
float gCurrentView[16];

// How long a mode switch may wait for the device before it gives up.
constexpr int32_t kDeviceWaitLimitMs = 5000;
// How long the CPU waits for the GPU to finish a frame.
constexpr int32_t kGpuWaitLimitMs = 2000;

constexpr float kDegrees = 0.017453292f;

// Gives 0xAARRGGBB with each channel cut to a whole number: red 1, green 0.5, blue 0 and alpha 1
// give 0xFFFF7F00. Values above 1 wrap round, as only the low byte is kept.
D3DCOLOR packColor(float red, float green, float blue, float alpha)
{
    auto channel = [](float v) { return static_cast<D3DCOLOR>(static_cast<int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

// Views the 16 floats in place without copying them, so the array must outlive the call that takes
// the pointer.
const D3DMATRIX* asMatrix(const float* m)
{
    return reinterpret_cast<const D3DMATRIX*>(m);
}

// Finds the index shared by the probe tables, for instance 1 for D3DFMT_R5G6B5. For a format
// outside the list it gives -1, which the support queries answer with false.
int formatSlot(D3DFORMAT format)
{
    for (int i = 0; i < KWindowD3D::kFormatCount; ++i) {
        if (KWindowD3D::kProbedFormats[i] == format) return i;
    }
    return -1;
}

}  // namespace

// The saved view starts as identity, so a clip set before the first world view does not start from
// undefined numbers.
KWindowD3D::KWindowD3D(int32_t depthBuffer) : KWindowCommon(depthBuffer, "D3D8: ")
{
    matrixSetIdentity(gCurrentView);
}

KWindowD3D::~KWindowD3D()
{
    // Both are cleared before the window is torn down, so that nothing cleanUpWindow sets off can
    // call into them.
    mEventHandler = nullptr;
    mMessageHook = nullptr;
    cleanUpWindow();
    // Another window may have taken the global place by now; it is emptied only when it still
    // points here.
    if (KMiscTools::getWindow() == this) KMiscTools::setWindow(nullptr);
}

// Logs the line, undoes whatever has been created so far and returns false, so a creation step can
// end with one return statement. The text goes through %s, so a percent sign in it is harmless.
bool KWindowD3D::fail(const char* line)
{
    EngineLog("%s", line);
    cleanUpWindow();
    return false;
}

// Takes everything down in reverse order of dependence: device resources, the modules' window
// pointers, the device, the interface, then the window. Each part is checked for null, so it can
// run on a half-built window, and createGameWindow calls it before building a new one.
void KWindowD3D::cleanUpWindow()
{
    plat::Cursor::clip(mWindow, nullptr);
    KText::releaseSharedBatch();
    inputShutdown();
    // The resources must go while the modules still know the device: KPixelShaderD3D::releaseAll,
    // for one, deletes its handles through it and would skip that after setDevice(nullptr).
    if (mDevice) {
        KPixelShaderD3D::releaseAll();
        KBatchD3D::releaseAll();
        KGraphicD3D::releasePicturesForReset(true);
    }
    KPixelShaderD3D::setDevice(nullptr);
    KBatchD3D::setDevice(nullptr);
    KGraphicD3D::unbindDevice();
    if (mDevice) mDevice->Release();
    mDevice = nullptr;
    if (mDirect3d) mDirect3d->Release();
    mDirect3d = nullptr;
    mInScene = false;
    mResetting = false;
    mAccelerators.reset();
    if (mWindow) {
        destroyPlatformWindow();
        EngineLog("D3D8: cleaned up");
    }
}

// Runs the creation steps in an order they depend on: the window before the device, the formats
// before the device that uses them, and the capabilities before the requirements. A step that
// returns false has already cleaned up through fail. On success a scene is open, so drawing can
// begin at once.
bool KWindowD3D::createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed, const char* title,
                                  int32_t)
{
    const uint32_t directDrawMemory = getAvailableVideoMemory();
    cleanUpWindow();
    EngineLog("D3D8: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");

    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    if (!createInterfaceAndWindow(width, height, depth, windowed, title, modeWidth, modeHeight)) return false;
    describePresentation(modeWidth, modeHeight, windowed);
    identifyAdapter();
    if (!chooseFormats()) return false;
    if (!createDevice()) return false;
    if (!readDeviceCapabilities()) return false;
    const uint32_t videoMemory = measureVideoMemory(directDrawMemory);
    probeFormats();
    if (!prepareWindowForDrawing()) return false;
    if (!checkRequirements(videoMemory)) return false;

    EngineLog("D3D8: game window successfully created, actual size is %dx%d", mActualWidth, mActualHeight);
    resetFrameTiming();
    processEvents();
    // The device is tested again because events have been handled since it was created; the return
    // value reports whether it is still there.
    if (mDevice && SUCCEEDED(mDevice->BeginScene())) mInScene = true;
    return mDevice != nullptr;
}

bool KWindowD3D::createInterfaceAndWindow(int32_t width, int32_t height, int32_t depth, bool windowed,
                                          const char* title, int32_t& modeWidth, int32_t& modeHeight)
{
    mDirect3d = Direct3DCreate8(D3D8_SDK_VERSION);
    if (!mDirect3d) return fail("D3D8: failed to initialize Direct3D8 interface, ERROR");

    startGeometry(width, height, windowed, &modeWidth, &modeHeight);
    mColorDepth = depth;
    mDisplayFrequency = plat::Display::desktop().refreshRate;
    mAccelerators = std::make_unique<plat::AcceleratorTable>(std::vector<plat::Accelerator>{
        {static_cast<uint8_t>(plat::FVIRTKEY | plat::FALT | plat::FNOINVERT), plat::VK_RETURN, 1024},
        {plat::FVIRTKEY, plat::VK_F10, 1024}});

    plat::WindowDesc desc = describeGameWindow(title);
    // In full screen the window takes the size of the display mode, which can differ from the size
    // the game asked for.
    if (mFullScreen) {
        desc.clientWidth = modeWidth;
        desc.clientHeight = modeHeight;
    }
    desc.glDepthBits = 0;  // the device keeps its own depth buffer
    mWindow = plat::PlatformWindow::create(desc, KWindowCommon::windowProcedure);
    if (!mWindow) return fail("D3D8: CreateWindowEx ERROR");
    mWindow->setUserData(this);
    return true;
}

// Starts from a zeroed structure, so no depth buffer is requested until chooseDepthFormat finds
// one. The back buffer takes the desktop format here; chooseFormats may replace it in full screen.
void KWindowD3D::describePresentation(int32_t modeWidth, int32_t modeHeight, bool windowed)
{
    D3DDISPLAYMODE desktopMode{};
    mDirect3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode);
    gDesktopFormat = desktopMode.Format;
    gPresent = D3DPRESENT_PARAMETERS8{};
    gPresent.BackBufferWidth = static_cast<UINT>(modeWidth);
    gPresent.BackBufferHeight = static_cast<UINT>(modeHeight);
    gPresent.BackBufferFormat = gDesktopFormat;
    gPresent.BackBufferCount = 1;
    gPresent.Windowed = windowed ? 1 : 0;
    // waitForGpu locks the back buffer, and Direct3D allows that only when this flag was given.
    gPresent.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    applySwapRules();
}

// Reads gPresent.Windowed, so that must be set first, and takes effect only at the next
// CreateDevice or Reset. In full screen a limit of 60 gives COPY with one blank per frame, and -1
// gives DISCARD with immediate presentation. A window uses DISCARD and the default interval 0 at
// either setting.
void KWindowD3D::applySwapRules()
{
    // Full screen with a frame limit copies the back buffer and waits for the vertical blank.
    const bool full = !gPresent.Windowed;
    gPresent.SwapEffect = (full && mMaxFrameRate >= 0) ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
    gPresent.FullScreen_PresentationInterval =
        !full ? 0u : (mMaxFrameRate < 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE);
}

void KWindowD3D::identifyAdapter()
{
    mAdapterName[0] = 0;
    D3DADAPTER_IDENTIFIER8 identifier{};
    if (SUCCEEDED(mDirect3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
        EngineLog("D3D8: display adapter is '%s': vendor 0x%04X, device 0x%04X, subsystem 0x%08X",
                  identifier.Description, identifier.VendorId, identifier.DeviceId, identifier.SubSysId);
        // strncpy does not end the text when it fills all 255 places, so the last byte is set by
        // hand. The name stays empty when the query fails, and createDevice then finds no match in
        // it.
        std::strncpy(mAdapterName, identifier.Description, 255);
        mAdapterName[255] = 0;
        EngineLog("D3D8: display driver is '%s'", identifier.Driver);
    }
}

// The back-buffer format is settled first because the depth search tests its candidates against
// it. A window keeps the desktop format.
bool KWindowD3D::chooseFormats()
{
    if (mFullScreen) chooseBackBufferFormat();
    if (mDepthBuffer && !chooseDepthFormat()) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "D3D8: couldn't find suitable depth buffer format for backbuffer format 0x%X, ERROR",
                      static_cast<unsigned>(gPresent.BackBufferFormat));
        return fail(line);
    }
    return true;
}

// Tries hardware vertex processing when the adapter reports any, and falls back to software once
// if that attempt fails. A device that cannot be made either way ends the creation.
bool KWindowD3D::createDevice()
{
    D3DCAPS8 caps{};
    HRESULT hr = mDirect3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "D3D8: GetDeviceCaps returned 0x%X, ERROR", static_cast<unsigned>(hr));
        return fail(line);
    }
    bool hardware = caps.VertexProcessingCaps != 0;
    // One adapter, recognised by its name, is given software vertex processing whatever its
    // capabilities say. This relies on identifyAdapter having filled the name.
    if (std::strstr(mAdapterName, "Mobile Intel(R) 965")) hardware = false;
    DWORD flags = hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    hr = mDirect3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow, flags, &gPresent, &mDevice);
    if (FAILED(hr) && hardware) {
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        hr = mDirect3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow, flags, &gPresent, &mDevice);
    }
    if (FAILED(hr)) {
        mDevice = nullptr;
        char line[96];
        std::snprintf(line, sizeof line, "D3D8: CreateDevice returned 0x%08X for pixel format %d, ERROR",
                      static_cast<unsigned>(hr), static_cast<int>(gPresent.BackBufferFormat));
        return fail(line);
    }
    EngineLog("D3D8: device created successfully");
    // The depth asked for may not be the one obtained, so it is set again from the final format:
    // 32 for the two 8-bit-per-channel formats, 16 for the others.
    mColorDepth =
        (gPresent.BackBufferFormat == D3DFMT_R8G8B8 || gPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    if (mFullScreen) {
        EngineLog("D3D8: switched to fullscreen mode, %dx%dx%d", gPresent.BackBufferWidth, gPresent.BackBufferHeight,
                  mColorDepth);
    }
    if (gPresent.EnableAutoDepthStencil) {
        // The three D24 formats fall through to the last case and are logged as 24 bits.
        const int bits = gPresent.AutoDepthStencilFormat == D3DFMT_D16     ? 16
                         : gPresent.AutoDepthStencilFormat == D3DFMT_D32   ? 32
                         : gPresent.AutoDepthStencilFormat == D3DFMT_D15S1 ? 15
                                                                           : 24;
        EngineLog("D3D8: created %d bits depth buffer", bits);
    }
    D3DDEVICE_CREATION_PARAMETERS creation{};
    // The log reports the flags the device itself names, so it stays right after a fallback to
    // software.
    if (SUCCEEDED(mDevice->GetCreationParameters(&creation))) {
        if (creation.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            EngineLog("D3D8: display adapter uses hardware vertex processing");
        if (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
            EngineLog("D3D8: display adapter uses software vertex processing");
    }
    return true;
}

// Stores the texture limits of the created device, which checkRequirements compares with the
// game's minimum.
bool KWindowD3D::readDeviceCapabilities()
{
    D3DCAPS8 caps{};
    HRESULT hr = mDevice->GetDeviceCaps(&caps);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "D3D8: GetDeviceCaps returned 0x%X, ERROR", static_cast<unsigned>(hr));
        return fail(line);
    }
    mNonSquareTextures = !(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
    mMaxTextureWidth = static_cast<int32_t>(caps.MaxTextureWidth);
    mMaxTextureHeight = static_cast<int32_t>(caps.MaxTextureHeight);
    EngineLog("D3D8: non-square textures are %s", mNonSquareTextures ? "supported" : "NOT supported");
    EngineLog("D3D8: display adapter supports %dx%d textures", mMaxTextureWidth, mMaxTextureHeight);
    return true;
}

// Prefers the figure passed in and uses the device's own only when that is 0. The device's figure
// is stored in either case, as getVideoMemoryKb answers from it. Megabytes are rounded up: 1048577
// bytes are logged as 2 MB.
uint32_t KWindowD3D::measureVideoMemory(uint32_t directDrawMemory)
{
    mVideoMemoryAtCreation = mDevice->GetAvailableTextureMem();
    const uint32_t judged = directDrawMemory != 0 ? directDrawMemory : mVideoMemoryAtCreation;
    EngineLog("D3D8: %u bytes (%u MB) of VRAM available", judged, (judged + 0xFFFFFu) >> 20);
    return judged;
}

// Asks the adapter about each listed format in combination with the current back-buffer format, so
// chooseFormats must have run. The answers serve textureFormatSupported and
// renderTargetFormatSupported.
void KWindowD3D::probeFormats()
{
    for (int i = 0; i < kFormatCount; ++i) {
        mTextureFormats[i] = SUCCEEDED(mDirect3d->CheckDeviceFormat(
            D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gPresent.BackBufferFormat, 0, D3DRTYPE_TEXTURE, kProbedFormats[i]));
        EngineLog("D3D8: %s textures are %s", kFormatNames[i], mTextureFormats[i] ? "supported" : "NOT supported");
    }
    // Not a copy slip: the render-target table is probed exactly as the texture table above (usage 0 and
    // the texture resource type, not D3DUSAGE_RENDERTARGET), so a format counts for render targets
    // whenever it counts for textures.
    for (int i = 0; i < kFormatCount; ++i) {
        mRenderTargetFormats[i] = SUCCEEDED(mDirect3d->CheckDeviceFormat(
            D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gPresent.BackBufferFormat, 0, D3DRTYPE_TEXTURE, kProbedFormats[i]));
        EngineLog("D3D8: %s render targets are %s", kFormatNames[i],
                  mRenderTargetFormats[i] ? "supported" : "NOT supported");
    }
}

// Makes the window visible and brings the device to its first drawable state. States and render
// size come before the view is reset, and the modules are bound to the device before input starts
// and before checkRequirements tries a render target.
bool KWindowD3D::prepareWindowForDrawing()
{
    if (mFullScreen) {
        mWindow->setPosition(0, 0);
        mWindow->setClientSize(static_cast<int>(gPresent.BackBufferWidth), static_cast<int>(gPresent.BackBufferHeight));
    }
    mWindow->show();
    mWindow->setFocus();

    setDefaultRenderStates();
    // Render sizes are in the game's own units and start at the requested size; the actual size in
    // pixels is kept separately and goes into the viewport.
    mRenderWidth = mSavedRenderWidth = mRequestedWidth;
    mRenderHeight = mSavedRenderHeight = mRequestedHeight;
    mRenderToTarget = false;
    drawBlackFrames();

    D3DVIEWPORT8 viewport{static_cast<DWORD>(mOffsetX),
                          static_cast<DWORD>(mOffsetY),
                          static_cast<DWORD>(mActualWidth),
                          static_cast<DWORD>(mActualHeight),
                          0.0f,
                          1.0f};
    HRESULT hr = mDevice->SetViewport(&viewport);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "D3D8: SetViewport returned 0x%X, ERROR", static_cast<unsigned>(hr));
        return fail(line);
    }
    resetWorldView();
    plat::Cursor::clip(mWindow, nullptr);
    bindModules();
    inputSetSystemInput(&KPlatformInput::instance());
    inputInit(this);
    if (mFullScreen) clipCursorForFullScreen();
    KMiscTools::setWindow(this);
    return true;
}

// A limit or memory size of 0 means unknown and passes. Bit 0 of the flags asks for render
// targets, which are tested by really making one of 256 by 256 and deleting it again.
bool KWindowD3D::checkRequirements(uint32_t videoMemory)
{
    if (mMaxTextureWidth > 0 && mMaxTextureHeight > 0 &&
        (mMaxTextureWidth < mMinTextureSize || mMaxTextureHeight < mMinTextureSize)) {
        char line[128];
        std::snprintf(line, sizeof line, "D3D8: minimum requirement of %dx%d textures not met, ERROR", mMinTextureSize,
                      mMinTextureSize);
        return fail(line);
    }
    if (videoMemory != 0 && videoMemory < mMinVideoMemory) {
        char line[128];
        std::snprintf(line, sizeof line, "D3D8: minimum requirement of %d MB of VRAM not met, ERROR",
                      static_cast<int>((mMinVideoMemory + 0xFFFFFu) >> 20));
        return fail(line);
    }
    if (mRequirementFlags & 1) {
        auto* test = new KGraphicD3D();
        const bool made = test->makeRenderTarget(256, 256, true, true, false);
        delete test;
        EngineLog("D3D8: render targets are %s", made ? "supported" : "NOT supported");
        if (!made) return fail("D3D8: minimum requirement of render targets support not met, ERROR");
    }
    return true;
}

// Takes the first usable format for the wanted depth: 24 and 32 try the two 8-bit-per-channel
// formats before the 16-bit ones, while other depths start at R5G6B5. X1R5G5B5 is the last resort
// and is set without asking the adapter.
void KWindowD3D::chooseBackBufferFormat()
{
    auto usable = [&](D3DFORMAT format) {
        return SUCCEEDED(
            mDirect3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, 0, D3DRTYPE_SURFACE, format));
    };
    if ((mColorDepth == 24 || mColorDepth == 32) && usable(D3DFMT_X8R8G8B8)) {
        gPresent.BackBufferFormat = D3DFMT_X8R8G8B8;
    } else if ((mColorDepth == 24 || mColorDepth == 32) && usable(D3DFMT_R8G8B8)) {
        gPresent.BackBufferFormat = D3DFMT_R8G8B8;
    } else if (usable(D3DFMT_R5G6B5)) {
        gPresent.BackBufferFormat = D3DFMT_R5G6B5;
    } else {
        gPresent.BackBufferFormat = D3DFMT_X1R5G5B5;
    }
}

bool KWindowD3D::chooseDepthFormat()
{
    // Searched again at every mode switch: the back-buffer format may have changed.
    gPresent.EnableAutoDepthStencil = 0;
    gPresent.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    if (!mDepthBuffer) return false;
    // The first format that passes wins, so D16 is taken wherever it works. A candidate must both
    // exist as a depth surface and match the back buffer, since an adapter can support a format
    // yet refuse the pair.
    const D3DFORMAT candidates[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4};
    for (D3DFORMAT candidate : candidates) {
        if (SUCCEEDED(mDirect3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gPresent.BackBufferFormat,
                                                   D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)) &&
            SUCCEEDED(mDirect3d->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gPresent.BackBufferFormat,
                                                        gPresent.BackBufferFormat, candidate))) {
            gPresent.EnableAutoDepthStencil = 1;
            gPresent.AutoDepthStencilFormat = candidate;
            return true;
        }
    }
    return false;
}

// Reset puts the device back to Direct3D's own defaults, so these are applied after each one as
// well as at creation. They suit flat 2D drawing: no lighting, depth test or culling, with texture
// alpha multiplied by vertex alpha and the second stage off.
void KWindowD3D::setDefaultRenderStates()
{
    if (!mDevice) return;
    mDisplayFrequency = plat::Display::desktop().refreshRate;
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    mDevice->SetRenderState(D3DRS_DITHERENABLE, 0);
    mDevice->SetRenderState(D3DRS_SPECULARENABLE, 0);
    mDevice->SetRenderState(D3DRS_LIGHTING, 0);
    mDevice->SetRenderState(D3DRS_COLORVERTEX, 1);
    mDevice->SetRenderState(D3DRS_ZENABLE, 0);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    mDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    mDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    mDevice->SetPixelShader(0);
}

// Opens and closes its own scenes, so none may be open when it is called. The depth flag is added
// only when a depth buffer exists, because Clear fails if asked to clear one that is not there.
void KWindowD3D::drawBlackFrames()
{
    for (int i = 0; i < 2; ++i) {
        mDevice->BeginScene();
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | (gPresent.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0u),
                       0xFF000000u, 1.0f, 0);
        mDevice->EndScene();
        mDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

// Negative values become 0 first; cast straight to DWORD, -1 would turn into 4294967295.
void KWindowD3D::setViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!mDevice) return;
    D3DVIEWPORT8 viewport{static_cast<DWORD>(std::max(x, 0)),
                          static_cast<DWORD>(std::max(y, 0)),
                          static_cast<DWORD>(std::max(width, 0)),
                          static_cast<DWORD>(std::max(height, 0)),
                          0.0f,
                          1.0f};
    mDevice->SetViewport(&viewport);
}

// The offsets leave room for bars around the picture in the back buffer. A render target has no
// bars, so its viewport starts at 0, 0.
void KWindowD3D::setGameViewport()
{
    if (mRenderToTarget)
        setViewport(0, 0, mActualWidth, mActualHeight);
    else
        setViewport(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
}

void KWindowD3D::bindModules()
{
    KGraphicD3D::bindPicturesToDevice(this);
    KBatchD3D::setDevice(this);
    KPixelShaderD3D::setDevice(this);
}

// After a reset, render targets, vertex buffers and shader handles are created again from what
// their objects kept. Binding alone is enough when nothing was released.
void KWindowD3D::restoreAndBindModules(bool afterReset)
{
    if (afterReset) {
        KGraphicD3D::restoreRenderTargets();
        KBatchD3D::restoreAll();
        KPixelShaderD3D::restoreAll();
    }
    bindModules();
}

// Finishes a successful Reset. The viewport first covers the whole back buffer so that the black
// frames also reach the area outside the game picture, and only then narrows to it.
void KWindowD3D::resumeAfterReset()
{
    setDefaultRenderStates();
    setViewport(0, 0, static_cast<int32_t>(gPresent.BackBufferWidth), static_cast<int32_t>(gPresent.BackBufferHeight));
    drawBlackFrames();
    setGameViewport();
    // Cleared before the modules are restored, because batches treat a resetting window as a lost
    // device and setClipRect ignores calls while it is set.
    mResetting = false;
    resetWorldView();
    restoreAndBindModules(true);
}

// Frees what the device holds in its default pool, without which Reset fails. The objects
// themselves stay and are filled again by resumeAfterReset.
void KWindowD3D::releaseForModeChange()
{
    KPixelShaderD3D::releaseAll();
    KBatchD3D::releaseAll();
    KGraphicD3D::releasePicturesForReset(false);
}

void KWindowD3D::releaseForDeviceLoss()
{
    KGraphicD3D::releasePicturesForReset(false);
    KBatchD3D::releaseAll();
    KPixelShaderD3D::releaseAll();
}

bool KWindowD3D::waitForDevice(const char* step)
{
    // Direct3D answers "not yet" while another program owns the display; the wait is bounded so that a
    // device that never comes back cannot hang the game.
    bool logged = false;
    const int32_t start = KMiscTools::getMilliseconds();
    for (;;) {
        const HRESULT hr = mDevice->TestCooperativeLevel();
        // DEVICENOTRESET counts as success here: it means the device is back and is waiting for
        // the Reset that the caller is about to make.
        if (SUCCEEDED(hr) || hr == D3DERR_DEVICENOTRESET) return true;
        if (!logged) {
            EngineLog("D3D8: waiting for device in %s, TestCooperativeLevel returned 0x%X", step,
                      static_cast<unsigned>(hr));
            logged = true;
        }
        if (KMiscTools::getMilliseconds() - start > kDeviceWaitLimitMs) {
            EngineLog("D3D8: device did not come back in %s, giving up, ERROR", step);
            return false;
        }
        // Messages are still handled during the wait, so the window keeps answering the system.
        processEvents();
        KSysThread::sleep(3);
    }
}

// Switches mode by resetting the existing device. The new settings go into gPresent, resources are
// released, and Reset is retried for up to kDeviceWaitLimitMs. Only after it succeeds are the
// window's style and size changed and the resources restored. If the wait or the retries run out,
// returnToPreviousMode takes over and the result is false. Asking for the current mode succeeds
// without doing anything.
bool KWindowD3D::toggleFullScreen(bool fullScreen)
{
    if (fullScreen == mFullScreen) return true;
    if (!mDevice || !mWindow) return false;
    const uint32_t style = fullScreen ? plat::WS_POPUP : (plat::WS_VISIBLE | plat::WS_WINDOWED_GAME);
    mFullScreen = fullScreen;
    // The pointer is remembered in game coordinates and put back at the end, since the change of
    // window size and pointer scale would otherwise move it.
    const int32_t pointerX = static_cast<int16_t>(inputGetPointerX());
    const int32_t pointerY = static_cast<int16_t>(inputGetPointerY());
    plat::Cursor::clip(mWindow, nullptr);

    // Copied before anything in gPresent is edited, as returnToPreviousMode needs the complete old
    // settings to reset the device to them.
    const D3DPRESENT_PARAMETERS8 previousPresent = gPresent;
    const int32_t previousFrequency = mDisplayFrequency;
    int32_t modeWidth = mRequestedWidth;
    int32_t modeHeight = mRequestedHeight;
    if (fullScreen) {
        classifyDesktop(false, &modeWidth, &modeHeight);
        mDisplayFrequency = plat::Display::desktop().refreshRate;
    }
    gPresent.BackBufferWidth = static_cast<UINT>(modeWidth);
    gPresent.BackBufferHeight = static_cast<UINT>(modeHeight);
    // Must precede applySwapRules, which reads it. Likewise the back-buffer format below is chosen
    // before the depth format that has to match it.
    gPresent.Windowed = fullScreen ? 0 : 1;
    applySwapRules();
    if (fullScreen)
        chooseBackBufferFormat();
    else
        gPresent.BackBufferFormat = gDesktopFormat;
    chooseDepthFormat();

    // From here on batches see the device as lost and hold back their draws, also when events
    // handled during the waits lead to drawing.
    mResetting = true;
    if (mInScene) {
        mDevice->EndScene();
        mInScene = false;
    }
    releaseForModeChange();
    if (!waitForDevice("toggleFullScreen")) {
        returnToPreviousMode(previousPresent, previousFrequency, !fullScreen);
        return false;
    }
    mColorDepth =
        (gPresent.BackBufferFormat == D3DFMT_R8G8B8 || gPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    EngineLog("D3D8: toggling display mode to %s, depth %d", fullScreen ? "fullscreen" : "windowed", mColorDepth);
    bool logged = false;
    const int32_t start = KMiscTools::getMilliseconds();
    // Reset can fail for a while although the device said it was ready, so it is repeated every
    // few milliseconds. Only the first failure is logged, to keep the log short.
    for (;;) {
        const HRESULT hr = mDevice->Reset(&gPresent);
        if (SUCCEEDED(hr)) break;
        if (!logged) {
            EngineLog("D3D8: waiting for device in toggleFullScreen, Reset returned 0x%X", static_cast<unsigned>(hr));
            logged = true;
        }
        if (KMiscTools::getMilliseconds() - start > kDeviceWaitLimitMs) {
            EngineLog("D3D8: Reset did not succeed in toggleFullScreen, giving up, ERROR");
            returnToPreviousMode(previousPresent, previousFrequency, !fullScreen);
            return false;
        }
        processEvents();
        KSysThread::sleep(3);
    }
    if (fullScreen) {
        EngineLog("D3D8: toggled to fullscreen mode, %dx%d", gPresent.BackBufferWidth, gPresent.BackBufferHeight);
        mWindow->setStyle(style);
        mWindow->setPosition(0, 0);
        mWindow->setClientSize(static_cast<int>(gPresent.BackBufferWidth), static_cast<int>(gPresent.BackBufferHeight));
        mWindow->show();
    } else {
        returnToCentredWindow(style);
    }
    mRenderWidth = mSavedRenderWidth = mRequestedWidth;
    mRenderHeight = mSavedRenderHeight = mRequestedHeight;
    mRenderToTarget = false;
    mResetting = false;
    resumeAfterReset();
    // Gives input the position of the picture and the size of a pixel in game units: a requested
    // height of 600 shown on 1200 pixels gives 0.5. Letterboxed full screen is left out.
    if (!(mLetterboxed && mFullScreen)) {
        inputSetPointerTransform(mOffsetX, mOffsetY,
                                 static_cast<float>(mRequestedHeight) / static_cast<float>(mActualHeight));
    }
    inputMovePointer(pointerX, pointerY);
    hideSystemCursorAgain();
    resetFrameTiming();
    processEvents();
    if (SUCCEEDED(mDevice->BeginScene())) mInScene = true;
    return true;
}

void KWindowD3D::returnToPreviousMode(const D3DPRESENT_PARAMETERS8& previousPresent, int32_t previousFrequency,
                                      bool previousFullScreen)
{
    // The mode switch was given up after everything of the default pool had been released: the window
    // goes back to the settings it had, and the device is reset to them so that pictures, batches and
    // shaders come back and a scene opens. A device that refuses even that is lost; the next flip resets it.
    gPresent = previousPresent;
    mFullScreen = previousFullScreen;
    mDisplayFrequency = previousFrequency;
    mColorDepth =
        (gPresent.BackBufferFormat == D3DFMT_R8G8B8 || gPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    // Stays set on both early returns below, so batches keep from drawing while the device is
    // unusable.
    mResetting = true;
    // Only a working device or one waiting for a reset can take the Reset below. In another state
    // it would fail, so the attempt is left to a later flip.
    const HRESULT cooperation = mDevice->TestCooperativeLevel();
    if (cooperation != D3D_OK && cooperation != D3DERR_DEVICENOTRESET) return;
    const HRESULT hr = mDevice->Reset(&gPresent);
    if (FAILED(hr)) {
        EngineLog("D3D8: Reset returned 0x%X for the previous display mode, ERROR", static_cast<unsigned>(hr));
        return;
    }
    resumeAfterReset();
    resetFrameTiming();
    if (SUCCEEDED(mDevice->BeginScene())) mInScene = true;
}

// The device cares only whether there is a limit, that is, whether the rate is negative. Going
// from 60 to 30 just stores the number; going from 60 to -1 changes the swap rules and needs a
// full release, Reset and restore.
void KWindowD3D::setMaxFrameRate(int32_t rate)
{
    const int32_t old = mMaxFrameRate;
    mMaxFrameRate = rate;
    if ((old < 0) == (rate < 0) || !mDevice) return;
    applySwapRules();
    mResetting = true;
    if (mInScene) {
        mDevice->EndScene();
        mInScene = false;
    }
    releaseForModeChange();
    const HRESULT hr = mDevice->Reset(&gPresent);
    if (FAILED(hr)) EngineLog("D3D8: Reset returned 0x%X for setMaxFrameRate, ERROR", static_cast<unsigned>(hr));
    resumeAfterReset();
    if (SUCCEEDED(mDevice->BeginScene())) mInScene = true;
}

bool KWindowD3D::hasFocus()
{
    return mWindow && plat::PlatformWindow::isWindow(mWindow) && mWindow->isForeground();
}

// Answers with the amount measured at creation, rounded up to whole kilobytes: 1025 bytes give 2.
// getFreeTextureMemoryKb rounds alike but asks the device anew.
int32_t KWindowD3D::getVideoMemoryKb()
{
    return static_cast<int32_t>((mVideoMemoryAtCreation + 1023u) / 1024u);
}

int32_t KWindowD3D::getFreeTextureMemoryKb()
{
    if (!mDevice) return 0;
    return static_cast<int32_t>((mDevice->GetAvailableTextureMem() + 1023u) / 1024u);
}

bool KWindowD3D::getMaxTextureSize(int32_t& width, int32_t& height)
{
    width = mMaxTextureWidth;
    height = mMaxTextureHeight;
    return true;
}

bool KWindowD3D::textureFormatSupported(D3DFORMAT format) const
{
    const int slot = formatSlot(format);
    return slot >= 0 && mTextureFormats[slot];
}

bool KWindowD3D::renderTargetFormatSupported(D3DFORMAT format) const
{
    const int slot = formatSlot(format);
    return slot >= 0 && mRenderTargetFormats[slot];
}

void KWindowD3D::setClearColor(float red, float green, float blue, float alpha)
{
    mClearColor = packColor(red, green, blue, alpha);
}

// Builds the 2D camera. The first shift moves the middle of the requested size to the origin,
// (-400, 300) for 800 by 600, so that rotation and zoom turn about the picture's centre; x and y
// then move the result. Vertical shifts have the opposite sign because y points up here. An active
// clip ends, since the new projection covers the whole render size.
void KWindowD3D::setWorldView(float x, float y, float angleDegrees, float zoom, bool clear)
{
    if (!mDevice) return;
    // Whole pixels survive only without rotation or zoom and with whole-number shifts. Batches ask
    // for this through drawsPixelExact when they bind their picture.
    notePlainView(angleDegrees == 0.0f && zoom == 1.0f && x == std::floor(x) && y == std::floor(y));
    if (mClipActive) {
        // The viewport is changed between two scenes, and only a scene that was open is opened
        // again, so mInScene stays true to the device.
        if (mInScene) mDevice->EndScene();
        setGameViewport();
        if (mInScene) mDevice->BeginScene();
        mClipActive = false;
    }
    float projection[16];
    plainsteps::ortho(projection, static_cast<float>(mRenderWidth), static_cast<float>(mRenderHeight), 0.0f, 1.0f);
    float step[16];
    float view[16];
    plainsteps::translation(view, -static_cast<float>(mRequestedWidth / 2), static_cast<float>(mRequestedHeight / 2),
                            0.0f);
    plainsteps::multiply(view, view, plainsteps::rotationZ(step, angleDegrees * kDegrees));
    plainsteps::multiply(view, view, plainsteps::scaling(step, zoom, zoom, 1.0f));
    plainsteps::multiply(view, view, plainsteps::translation(step, x, y, 0.0f));
    // Saved before the centring shift, because the methods that read it add their own shift for
    // the render size or clip in force.
    std::memcpy(gCurrentView, view, sizeof view);
    // Lines the requested area up with the top left of the render area when the sizes differ. With
    // 800 by 600 requested and 1024 by 768 rendered the shift is (-112, 84), which takes the
    // corner from (-400, 300) to (-512, 384).
    plainsteps::translation(step, static_cast<float>(mRequestedWidth / 2 - mRenderWidth / 2),
                            static_cast<float>(mRenderHeight / 2 - mRequestedHeight / 2), 0.0f);
    plainsteps::multiply(view, view, step);
    float world[16];
    matrixSetIdentity(world);
    mDevice->SetTransform(D3DTS_PROJECTION, asMatrix(projection));
    mDevice->SetTransform(D3DTS_VIEW, asMatrix(view));
    mDevice->SetTransform(D3DTS_WORLD, asMatrix(world));
    if (clear) mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, mClearColor, 1.0f, 0);
}

// Sends the saved view again with the same centring shift as setWorldView. It is used when a clip
// ends, since the clip had put its own view on the device.
void KWindowD3D::applyCurrentViewWithCentring()
{
    float view[16];
    float step[16];
    std::memcpy(view, gCurrentView, sizeof view);
    plainsteps::translation(step, static_cast<float>(mRequestedWidth / 2 - mRenderWidth / 2),
                            static_cast<float>(mRenderHeight / 2 - mRequestedHeight / 2), 0.0f);
    plainsteps::multiply(view, view, step);
    mDevice->SetTransform(D3DTS_VIEW, asMatrix(view));
}

// Replaces the rotation, zoom and shift of setWorldView with the caller's matrix, followed by the
// move of the requested centre to the origin. The result becomes the saved view, so a later clip
// builds on it.
void KWindowD3D::setWorldMatrix(const float matrix[16])
{
    notePlainView(false);
    if (!mDevice) return;
    float step[16];
    plainsteps::translation(step, -static_cast<float>(mRequestedWidth / 2), static_cast<float>(mRequestedHeight / 2),
                            0.0f);
    plainsteps::multiply(gCurrentView, matrix, step);
    float view[16];
    std::memcpy(view, gCurrentView, sizeof view);
    // A clip has its own projection, centred on the clip, so the view must bring the clip's middle
    // there. For a render width of 800 and a clip from 100 to 300 the shift is (800 - 300) / 2 -
    // 50 = 200, which is the distance from the clip's middle at 200 to the screen's at 400.
    if (mClipActive) {
        plainsteps::translation(step, (static_cast<float>(mRenderWidth) - mClip[2]) * 0.5f - mClip[0] * 0.5f,
                                mClip[1] * 0.5f - (static_cast<float>(mRenderHeight) - mClip[3]) * 0.5f, 0.0f);
        plainsteps::multiply(view, view, step);
    }
    plainsteps::translation(step, static_cast<float>(mRequestedWidth / 2 - mRenderWidth / 2),
                            static_cast<float>(mRenderHeight / 2 - mRequestedHeight / 2), 0.0f);
    plainsteps::multiply(view, view, step);
    mDevice->SetTransform(D3DTS_VIEW, asMatrix(view));
}

// Limits drawing by shrinking the viewport to the rectangle, then adjusts projection and view so
// that things inside it keep their place and size. Coordinates are in render units and are clamped
// to the render area. Disabling restores the full viewport, projection and saved view, and does
// nothing when no clip is active.
void KWindowD3D::setClipRect(bool enable, float x1, float y1, float x2, float y2)
{
    if (!mDevice || mResetting) return;
    if (enable) {
        const float w = static_cast<float>(mRenderWidth);
        const float h = static_cast<float>(mRenderHeight);
        x1 = std::clamp(x1, 0.0f, w);
        x2 = std::clamp(x2, 0.0f, w);
        y1 = std::clamp(y1, 0.0f, h);
        y2 = std::clamp(y2, 0.0f, h);
        int32_t px1 = static_cast<int32_t>(x1);
        int32_t py1 = static_cast<int32_t>(y1);
        int32_t px2 = static_cast<int32_t>(x2);
        int32_t py2 = static_cast<int32_t>(y2);
        // The back buffer needs real pixels: with 800 units shown on 1600 pixels and an offset of
        // 160, x = 100 becomes 1600 * 100 / 800 + 160 = 360. A render target is used without
        // scaling or offset.
        if (!mRenderToTarget && mRenderWidth > 0 && mRenderHeight > 0) {
            px1 = mActualWidth * px1 / mRenderWidth + mOffsetX;
            px2 = mActualWidth * px2 / mRenderWidth + mOffsetX;
            py1 = mActualHeight * py1 / mRenderHeight + mOffsetY;
            py2 = mActualHeight * py2 / mRenderHeight + mOffsetY;
        }
        if (mInScene) mDevice->EndScene();
        if (px2 - px1 != 0 && py2 - py1 != 0) setViewport(px1, py1, px2 - px1, py2 - py1);
        if (mInScene) mDevice->BeginScene();
        mClip[0] = x1;
        mClip[1] = y1;
        mClip[2] = x2;
        mClip[3] = y2;
        float projection[16];
        // The projection spans the clip's own size in render units, which matches the smaller
        // viewport and so keeps the scale unchanged.
        plainsteps::ortho(projection, x2 - x1, y2 - y1, 0.0f, 1.0f);
        mDevice->SetTransform(D3DTS_PROJECTION, asMatrix(projection));
        float view[16];
        float step[16];
        std::memcpy(view, gCurrentView, sizeof view);
        // These two shifts put the clip's middle at the origin. The half of the requested size
        // cancels the one already in the saved view, so the centring for the render size is not
        // needed: x = 100 in a clip from 100 to 300 ends at -100, the left edge of the 200 wide
        // projection.
        plainsteps::multiply(view, view, plainsteps::translation(step, -x1, y1, 0.0f));
        plainsteps::multiply(view, view,
                             plainsteps::translation(step, static_cast<float>(mRequestedWidth / 2) - (x2 - x1) * 0.5f,
                                                     (y2 - y1) * 0.5f - static_cast<float>(mRequestedHeight / 2),
                                                     0.0f));
        mDevice->SetTransform(D3DTS_VIEW, asMatrix(view));
        mClipActive = true;
    } else if (mClipActive) {
        if (mInScene) mDevice->EndScene();
        setGameViewport();
        if (mInScene) mDevice->BeginScene();
        float projection[16];
        plainsteps::ortho(projection, static_cast<float>(mRenderWidth), static_cast<float>(mRenderHeight), 0.0f, 1.0f);
        mDevice->SetTransform(D3DTS_PROJECTION, asMatrix(projection));
        applyCurrentViewWithCentring();
        mClipActive = false;
    }
}

// Sets the projection, view or world matrix for kinds 0, 1 and 2 and returns the device's result,
// or -1 without a device. The 2D camera is overwritten on the device, so it must be set again
// before flat drawing.
int32_t KWindowD3D::set3DTransform(int32_t kind, const float matrix[16])
{
    if (kind >= 0 && kind <= 2) notePlainView(false);
    if (!mDevice) return -1;
    switch (kind) {
    case 0: {
        float shifted[16];
        float step[16];
        // Half a unit left and up comes before the caller's projection, the same direction in
        // which writeVertex moves batch vertices.
        plainsteps::multiply(shifted, plainsteps::translation(step, -0.5f, 0.5f, 0.0f), matrix);
        return mDevice->SetTransform(D3DTS_PROJECTION, asMatrix(shifted));
    }
    case 1: return mDevice->SetTransform(D3DTS_VIEW, asMatrix(matrix));
    case 2: return mDevice->SetTransform(D3DTS_WORLD, asMatrix(matrix));
    default: return kind - 2;
    }
}

// Switches on depth testing for solid drawing; end3D switches it off again. Testing and writing
// are separate, so without depthWrite an object is hidden by nearer ones but hides nothing itself.
// Cull modes other than 1 and 2 draw both sides.
void KWindowD3D::begin3D(bool clearDepth, bool depthWrite, int32_t cullMode)
{
    notePlainView(false);
    if (!mDevice) return;
    mDevice->SetRenderState(D3DRS_ZENABLE, 1);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, depthWrite ? 1 : 0);
    mDevice->SetRenderState(D3DRS_CULLMODE, cullMode == 1 ? D3DCULL_CW : cullMode == 2 ? D3DCULL_CCW : D3DCULL_NONE);
    if (clearDepth) mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

// Uses the device without checking it, so callers must have done that. Only the diffuse colour
// varies; ambient is white, so ambient light reaches the object at full strength.
void KWindowD3D::sendMaterial(float red, float green, float blue, float alpha)
{
    D3DMATERIAL9 material{};
    material.Diffuse = D3DCOLORVALUE{red, green, blue, alpha};
    material.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
    material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    material.Emissive = D3DCOLORVALUE{0, 0, 0, 0};
    material.Power = 0.0f;
    mDevice->SetMaterial(&material);
}

// Switches lighting on and sets the material back to white, so a colour from setMaterialColor has
// to be given after this call.
void KWindowD3D::setAmbientLight(float red, float green, float blue, float alpha)
{
    if (!mDevice) return;
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
    mDevice->SetRenderState(D3DRS_AMBIENT, packColor(red, green, blue, alpha));
    sendMaterial(1, 1, 1, 1);
}

// Fills one of eight light slots and switches it on, together with lighting as a whole. A null
// light switches off just that slot and leaves lighting on for the others.
void KWindowD3D::setLight(int32_t index, const KLight* light)
{
    if (!mDevice || index < 0 || index > 7) return;
    if (!light) {
        mDevice->LightEnable(static_cast<DWORD>(index), 0);
        return;
    }
    D3DLIGHT9 d{};
    d.Type = light->type == 1 ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
    d.Diffuse = D3DCOLORVALUE{light->color[0], light->color[1], light->color[2], light->color[3]};
    d.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    d.Ambient = D3DCOLORVALUE{0, 0, 0, 0};
    d.Position = D3DVECTOR{light->position[0], light->position[1], light->position[2]};
    // Direct3D wants the direction in which the light travels, so the caller's vector points
    // towards the source: (0, 1, 0) becomes (0, -1, 0).
    d.Direction = D3DVECTOR{-light->direction[0], -light->direction[1], -light->direction[2]};
    // The largest range Direct3D accepts, so that only the attenuation factors limit how far the
    // light reaches.
    d.Range = std::sqrt(std::numeric_limits<float>::max());
    d.Falloff = 1.0f;
    d.Attenuation0 = light->attenuation[0];
    d.Attenuation1 = light->attenuation[1];
    d.Attenuation2 = light->attenuation[2];
    mDevice->SetLight(static_cast<DWORD>(index), &d);
    mDevice->LightEnable(static_cast<DWORD>(index), 1);
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
}

void KWindowD3D::setMaterialColor(float red, float green, float blue, float alpha)
{
    if (mDevice) sendMaterial(red, green, blue, alpha);
}

// Puts back the flat drawing states that begin3D and the light methods changed. Slots enabled by
// setLight stay enabled but have no effect while lighting is off, and come back with the next call
// that turns it on.
void KWindowD3D::end3D()
{
    if (!mDevice) return;
    mDevice->SetRenderState(D3DRS_ZENABLE, 0);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_LIGHTING, 0);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0);
    sendMaterial(1, 1, 1, 1);
}

// Adds the edges, the bars around a centred picture and the brightness layer over the finished
// frame. Brightness comes last and so covers what was drawn inside the game viewport before it.
void KWindowD3D::drawLetterboxAndBrightness()
{
    drawLetterboxEdges(KGraphicD3D::fillScreenRect);
    // The bars lie outside the game viewport, so it is opened to the whole back buffer, with a
    // projection of one unit per pixel. Afterwards the viewport and the world view are put back
    // for the brightness layer.
    if (mOffsetX > 0 || mOffsetY > 0) {
        const int32_t bbWidth = static_cast<int32_t>(gPresent.BackBufferWidth);
        const int32_t bbHeight = static_cast<int32_t>(gPresent.BackBufferHeight);
        if (mInScene) mDevice->EndScene();
        setViewport(0, 0, bbWidth, bbHeight);
        // Opened whether or not a scene was open before, because the bars need one. That is why
        // mInScene is set to true at the end.
        mDevice->BeginScene();
        float matrix[16];
        plainsteps::ortho(matrix, static_cast<float>(bbWidth), static_cast<float>(bbHeight), 0.0f, 1.0f);
        mDevice->SetTransform(D3DTS_PROJECTION, asMatrix(matrix));
        plainsteps::translation(matrix, -static_cast<float>(gPresent.BackBufferWidth / 2),
                                static_cast<float>(gPresent.BackBufferHeight / 2), 0.0f);
        mDevice->SetTransform(D3DTS_VIEW, asMatrix(matrix));
        matrixSetIdentity(matrix);
        mDevice->SetTransform(D3DTS_WORLD, asMatrix(matrix));
        drawCentringBars(KGraphicD3D::fillScreenRect);
        mDevice->EndScene();
        setViewport(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
        mDevice->BeginScene();
        mInScene = true;
        resetWorldView();
    }
    drawBrightness(KGraphicD3D::fillScreenRect);
}

void KWindowD3D::waitForGpu()
{
    // Without an event query, reading the finished back buffer waits for the frame: its top-left corner
    // first, the whole buffer when the corner cannot be locked.
    IDirect3DSurface8* back = nullptr;
    if (FAILED(mDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
    D3DLOCKED_RECT locked{};
    const int32_t corner[4] = {0, 0, 32, 32};  // left, top, right, bottom
    const DWORD flags = D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE;
    // Read-only access without a dirty mark keeps the lock from changing the buffer; its purpose
    // is the wait, and the pixels are not looked at.
    if (SUCCEEDED(back->LockRect(&locked, corner, flags)) || SUCCEEDED(back->LockRect(&locked, nullptr, flags)))
        back->UnlockRect();
    // GetBackBuffer adds a reference. If it were kept, the next Reset would fail because the back
    // buffer was still in use.
    back->Release();
}

void KWindowD3D::waitWhileMinimised()
{
    // The game pauses while its window is behind another one; each wait is bounded so that closing the
    // game or a window system without focus events cannot hang it.
    const int32_t start = KMiscTools::getMilliseconds();
    while (mWindow && plat::PlatformWindow::isWindow(mWindow) && !mWindow->isForeground() && !mQuitRequested) {
        // The limit covers the whole pause and not each message: the time left shrinks with every
        // pass, so a stream of messages cannot extend it.
        const int32_t left = kInactiveWaitLimitMs - (KMiscTools::getMilliseconds() - start);
        if (left <= 0) break;
        waitAndDispatchOneMessage(left);
        // Keeps the time spent paused from counting as one very long frame.
        resetFrameTiming();
    }
}

void KWindowD3D::leaveFullScreenWhenBehind()
{
    // A full-screen game that lost the foreground gives the display back: its device is reset, its
    // taskbar entry stops flashing and the window is minimised until it is brought back.
    if (!mFullScreen || !mWindow || mWindow->isForeground()) return;
    // Still set after this method returns, also on the way out for a quit, which makes
    // flipBackBuffer return before it opens a new scene.
    mResetting = true;
    if (mQuitRequested) return;
    releaseForDeviceLoss();
    const HRESULT hr = mDevice->Reset(&gPresent);
    if (FAILED(hr)) EngineLog("D3D8: Reset returned 0x%X for flipBackBuffer, ERROR", static_cast<unsigned>(hr));
    mWindow->stopFlashing();
    mWindow->minimize();
}

// Ends the frame and prepares the next one. Overlays are drawn while the scene is open; then it is
// closed, the frame is presented, messages are handled, and the frame rate is held before a new
// scene begins. If the device is lost on the way, it returns with no scene open and a later call
// tries again.
void KWindowD3D::flipBackBuffer(bool waitWhileInactive)
{
    if (!mDevice) return;
    // The clip must go first, or the pointer and the overlays would be cut off by it.
    if (mClipActive) setClipRect(false, 0, 0, 0, 0);
    if (mDrawPointer && shouldDrawPointer()) inputDrawPointer();
    resetWorldView();
    drawLetterboxAndBrightness();
    if (mInScene) {
        mDevice->EndScene();
        mInScene = false;
    }
    KGraphicD3D::finishFrameTargets();
    // Batches restart their rings only after the scene has ended, when this frame's draws have
    // been issued.
    KBatchD3D::newFrame();

    const HRESULT cooperation = mDevice->TestCooperativeLevel();
    // Nothing is presented on a lost device. DEVICENOTRESET allows an attempt to reset it now;
    // other failures mean it is still taken, so only mResetting is set and the next flip asks
    // again.
    if (FAILED(cooperation)) {
        mResetting = true;
        if (cooperation == D3DERR_DEVICENOTRESET) {
            EngineLog("D3D8: device lost, resetting");
            releaseForDeviceLoss();
            const HRESULT hr = mDevice->Reset(&gPresent);
            if (FAILED(hr)) {
                EngineLog("D3D8: Reset returned 0x%X for flipBackBuffer, ERROR", static_cast<unsigned>(hr));
            } else {
                mResetting = false;
                resumeAfterReset();
            }
        }
    } else {
        mDevice->Present(nullptr, nullptr, nullptr, nullptr);
        if (mFullScreen) waitForGpu();
    }
    processEvents();
    leaveFullScreenWhenBehind();
    if (waitWhileInactive) {
        // The flag skips the pause for one frame and is used up by doing so; the following flip
        // waits as usual if the window is still behind.
        if (mFocusLostInWindow)
            mFocusLostInWindow = false;
        else
            waitWhileMinimised();
    }
    // Asked again because handling messages and leaving full screen may have removed or reset the
    // device since the check above.
    if (mResetting || !mDevice || mDevice->TestCooperativeLevel() != D3D_OK) return;
    if (mFullScreen) clipCursorForFullScreen();
    paceFrame();
    setGameViewport();
    if (FAILED(mDevice->BeginScene())) return;
    mInScene = true;
    if (mReturnToFullScreen) {
        // Done with the new scene already open; toggleFullScreen closes it itself and opens
        // another after the reset.
        toggleFullScreen(true);
        mReturnToFullScreen = false;
    }
}

// Copies the back buffer into a system-memory texture, unpacks the game's part of it to 32-bit
// pixels and scales that to the wanted size. Bars are left out. Each failing step releases what it
// holds, logs and returns false, and the image is then untouched.
bool KWindowD3D::getBackBufferAsImage(int32_t width, int32_t height, KImage* image)
{
    if (!mDevice || !image) return false;
    IDirect3DSurface8* back = nullptr;
    HRESULT hr = mDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (FAILED(hr) || !back) {
        EngineLog("D3D8: GetBackBuffer returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        return false;
    }
    D3DSURFACE_DESC desc{};
    hr = back->GetDesc(&desc);
    if (FAILED(hr)) {
        EngineLog("D3D8: GetDesc returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        back->Release();
        return false;
    }
    IDirect3DTexture8* copy = nullptr;
    hr = mDevice->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy);
    if (FAILED(hr)) {
        EngineLog("D3D8: CreateTexture returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        back->Release();
        return false;
    }
    IDirect3DSurface8* level = nullptr;
    copy->GetSurfaceLevel(0, &level);
    hr = mDevice->CopyRects(back, nullptr, 0, level, nullptr);
    // Both surfaces are given back before the result is checked, so success and failure share the
    // same release. The texture keeps its level alive for the lock below.
    level->Release();
    back->Release();
    if (FAILED(hr)) {
        EngineLog("D3D8: LockRect returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        copy->Release();
        return false;
    }
    D3DLOCKED_RECT locked{};
    hr = copy->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) {
        EngineLog("D3D8: LockRect returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        copy->Release();
        return false;
    }
    const int format = desc.Format;
    // Checked before the pixel helpers are used, so they are only asked about formats in this
    // range. The texture is unlocked and released on this way out too.
    if (format < 20 || format > 25) {
        EngineLog("D3D8: unsupported backbuffer format 0x%X in getBackBufferAsImage, ERROR",
                  static_cast<unsigned>(format));
        copy->UnlockRect(0);
        copy->Release();
        return false;
    }
    const int bytes = KPixelPreparation::bytesPerTexel(format);
    auto* pixels = new uint32_t[static_cast<std::size_t>(mActualWidth) * mActualHeight];
    for (int32_t y = 0; y < mActualHeight; ++y) {
        // Skips the bars on the left and at the top. Rows are found through Pitch because the
        // driver may pad them beyond width times bytes.
        const auto* row = static_cast<const uint8_t*>(locked.pBits) +
                          static_cast<std::ptrdiff_t>(mOffsetY + y) * locked.Pitch + mOffsetX * bytes;
        for (int32_t x = 0; x < mActualWidth; ++x) {
            uint32_t pixel = 0;
            KPixelPreparation::unpackTexel(format, row + x * bytes, &pixel);
            // Alpha is forced to opaque, since a back-buffer pixel may hold no meaningful value
            // there.
            pixels[static_cast<std::size_t>(y) * mActualWidth + x] = pixel | 0xFF000000u;
        }
    }
    copy->UnlockRect(0);
    copy->Release();
    image->setPixels(mActualWidth, mActualHeight, false, pixels);
    // A width or height of 0 or less stands for the requested game size, each on its own.
    image->resample(width > 0 ? width : mRequestedWidth, height > 0 ? height : mRequestedHeight);
    return true;
}

// Null returns the device to its fixed texture stages by unbinding the shader. The pointer is kept
// but not owned here, so the shader must outlive its use.
void KWindowD3D::setPixelShader(KPixelShader* shader)
{
    mPixelShader = shader;
    if (shader)
        shader->bind();
    else
        KPixelShaderD3D::unbind();
}

// Ignores its arguments, in step with KPixelShaderD3D::setConstant, which does nothing either.
void KWindowD3D::setPixelShaderConstant(int32_t, const float*) {}
