/*
 * Runs a game window on a Direct3D 9 device: it creates both, sets up the 2D and 3D transforms,
 * presents the frames and carries the device through mode switches and losses. createGameWindow
 * builds the interface, the window and the device in that order, and a step that fails undoes
 * everything through cleanUpWindow. gPresent describes the back buffer for creation and for every
 * later Reset. A Reset needs a fixed order: close the scene, release the device resources, Reset,
 * resumeAfterReset, open a scene again. Between two flips a scene normally stays open, and
 * inScene_ records this so that each EndScene has its BeginScene. gCurrentView keeps the game's
 * view without the shift for the render size, so clipping can rebuild the device's view from it.
 */
#include "engine/render/KWindowD3D9.h"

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
#include "engine/render/KBatchD3D9.h"
#include "engine/render/KGraphicD3D9.h"
#include "engine/render/KMatrixBuilders.h"
#include "engine/render/KPixelPreparation.h"
#include "engine/render/KPixelShaderD3D9.h"
#include "engine/render/KPlatformInput.h"
#include "engine/render/KVideoMemory.h"
#include "engine/text/KText.h"
#include "platform/d3d9/IDirect3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DQuery9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/Cursor.h"
#include "platform/window/Display.h"
#include "platform/window/PlatformWindow.h"

// The order is shared with kFormatNames, textureFormats_ and renderTargetFormats_, which use the
// same index. A format added or moved here has to change in all of them, along with the loops that
// count to 10.
const D3DFORMAT KWindowD3D9::kProbedFormats[10] = {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                                                   D3DFMT_R8G8B8,   D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_DXT1,
                                                   D3DFMT_DXT3,     D3DFMT_DXT5};

namespace {

// Parallel to kProbedFormats, for the log lines only: entry i must name format i there.
const char* const kFormatNames[10] = {"X1R5G5B5", "R5G6B5", "A1R5G5B5", "A4R4G4B4", "R8G8B8",
                                      "X8R8G8B8", "A8R8G8B8", "DXT1",   "DXT3",     "DXT5"};

// Process-wide values of the Direct3D 9 back end (one window at a time).
D3DPRESENT_PARAMETERS gPresent{};
// Format of the desktop as read in createGameWindow. toggleFullScreen goes back to it for windowed
// mode, where the back buffer follows the desktop instead of a format of its own.
D3DFORMAT gDesktopFormat = D3DFMT_X8R8G8B8;
// View of the last setWorldView or setWorldMatrix, before the clip and centring shifts.
// setClipRect and applyCurrentViewWithCentring start from this copy, so their shifts never add up
// over several calls.
float gCurrentView[16];

// How long a mode switch may wait for the device before it gives up.
constexpr std::int32_t kDeviceWaitLimitMs = 5000;
// How long the CPU waits for the GPU to finish a frame.
constexpr std::int32_t kGpuWaitLimitMs = 2000;

// Pi divided by 180, from degrees to radians.
constexpr float kDegrees = 0.017453292f;

// Packs four channels as ARGB, the layout of D3DCOLOR. The product is truncated, not rounded: (1,
// 0.5, 0, 1) gives 0xFFFF7F00, since 127.5 becomes 127.
D3DCOLOR packColor(float red, float green, float blue, float alpha) {
    // The mask wraps instead of saturating, so channels have to lie within 0 to 1: 1.01 becomes
    // 257 and comes out as 1, almost black.
    auto channel = [](float v) { return static_cast<D3DCOLOR>(static_cast<std::int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

// Reinterprets the 16 floats in place without a copy, so the result is valid only as long as the
// array it points to.
const D3DMATRIX* asMatrix(const float* m) { return reinterpret_cast<const D3DMATRIX*>(m); }

// Index of a format in the probed tables, or -1 for one that was never probed; callers must test
// the sign before they index.
int formatSlot(D3DFORMAT format) {
    for (int i = 0; i < 10; ++i) {
        if (KWindowD3D9::kProbedFormats[i] == format) return i;
    }
    return -1;
}

} // namespace

// The identity gives setClipRect a usable view even when it runs before the first setWorldView;
// the zero-filled static array would collapse every point to the origin.
KWindowD3D9::KWindowD3D9(std::int32_t depthBuffer) : KWindowCommon(depthBuffer, "D3D9: ") {
    matrixSetIdentity(gCurrentView);
}

// The game's handlers are dropped before the clean-up, so messages that arrive while the window is
// destroyed no longer reach a game that is shutting down. The global window pointer is cleared
// only if it still names this object, which leaves a window registered later in place.
KWindowD3D9::~KWindowD3D9() {
    eventHandler_ = nullptr;
    messageHook_ = nullptr;
    cleanUpWindow();
    if (KMiscTools::getWindow() == this) KMiscTools::setWindow(nullptr);
}

// Common exit of createGameWindow: logs the line, tears down whatever exists so far and returns
// false, so a failing step can simply return its result. The text goes through "%s", so a percent
// sign in it is not taken as a format.
bool KWindowD3D9::fail(const char* line) {
    EngineLog("%s", line);
    cleanUpWindow();
    return false;
}

// Works from any stage of creation, because device_, direct3d_ and window_ are each tested first;
// createGameWindow also calls it before it starts. The order runs against creation: resources,
// device, interface and last the window the device draws into.
void KWindowD3D9::cleanUpWindow() {
    plat::Cursor::clip(window_, nullptr);
    KText::releaseSharedBatch();
    inputShutdown();
    // Shaders, batches and pictures must let go of their device objects while the device still
    // exists. The modules are detached from it afterwards, before the final Release.
    if (device_) {
        KPixelShaderD3D9::releaseAll();
        KBatchD3D9::releaseAll();
        KGraphicD3D9::releasePicturesForReset(true);
    }
    KPixelShaderD3D9::setDevice(nullptr);
    KBatchD3D9::setDevice(nullptr);
    KGraphicD3D9::unbindDevice();
    if (device_) device_->Release();
    device_ = nullptr;
    if (direct3d_) direct3d_->Release();
    direct3d_ = nullptr;
    inScene_ = false;
    resetting_ = false;
    accelerators_.reset();
    if (window_) {
        destroyPlatformWindow();
        EngineLog("D3D9: cleaned up");
    }
}

// Creates everything the window needs and returns true with a scene already open, unless
// BeginScene fails. The requirements set by setRequirements are judged near the end, on the
// finished device, so an adapter that is too weak is turned down only after the window was shown.
bool KWindowD3D9::createGameWindow(std::int32_t width, std::int32_t height, std::int32_t depth, bool windowed,
                                   const char* title, std::int32_t) {
    // Measured before cleanUpWindow and before the new device exists. It takes part in the memory
    // requirement further down.
    const std::uint32_t directDrawMemory = getAvailableVideoMemory();
    cleanUpWindow();
    EngineLog("D3D9: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");

    direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d_) return fail("D3D9: failed to initialize Direct3D9 interface, ERROR");

    std::int32_t modeWidth = 0;
    std::int32_t modeHeight = 0;
    startGeometry(width, height, windowed, &modeWidth, &modeHeight);
    // The requested depth only steers chooseBackBufferFormat; once the device exists, colorDepth_
    // is replaced by the depth really in use.
    colorDepth_ = depth;
    displayFrequency_ = plat::Display::desktop().refreshRate;
    accelerators_ = std::make_unique<plat::AcceleratorTable>(std::vector<plat::Accelerator>{
        {static_cast<std::uint8_t>(plat::FVIRTKEY | plat::FALT | plat::FNOINVERT), plat::VK_RETURN, 1024}});

    plat::WindowDesc desc = describeGameWindow(title);
    // In full screen the window covers the whole display mode, which can be larger than the game
    // area when there are bars around it.
    if (fullScreen_) {
        desc.clientWidth = modeWidth;
        desc.clientHeight = modeHeight;
    }
    desc.glDepthBits = 0;  // the device keeps its own depth buffer
    window_ = plat::PlatformWindow::create(desc, KWindowCommon::windowProcedure);
    if (!window_) return fail("D3D9: CreateWindowEx ERROR");
    // The window procedure finds its object through the user data, so this comes right after
    // creation, before the window is shown or messages are pumped.
    window_->setUserData(this);

    D3DDISPLAYMODE desktopMode{};
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode);
    gDesktopFormat = desktopMode.Format;
    // A fresh structure also clears EnableAutoDepthStencil. Otherwise chooseDepthFormat would keep
    // the format of an earlier window instead of probing again.
    gPresent = D3DPRESENT_PARAMETERS{};
    gPresent.BackBufferWidth = static_cast<UINT>(modeWidth);
    gPresent.BackBufferHeight = static_cast<UINT>(modeHeight);
    gPresent.BackBufferFormat = gDesktopFormat;
    gPresent.BackBufferCount = 1;
    gPresent.SwapEffect = D3DSWAPEFFECT_DISCARD;
    gPresent.Windowed = windowed ? 1 : 0;
    // A negative frame rate limit means no waiting for the display; zero and positive limits
    // present in step with its refresh.
    gPresent.PresentationInterval = maxFrameRate_ < 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;

    adapterName_[0] = 0;
    D3DADAPTER_IDENTIFIER9 identifier{};
    if (SUCCEEDED(direct3d_->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
        EngineLog("D3D9: display adapter is '%s': vendor 0x%04X, device 0x%04X, subsystem 0x%08X, driver version: "
                  "0x%08X ",
                  identifier.Description, identifier.VendorId, identifier.DeviceId, identifier.SubSysId,
                  static_cast<unsigned>(identifier.DriverVersion & 0xFFFFFFFF));
        // strncpy writes no terminator when the source fills the count, so the last byte is set by
        // hand.
        std::strncpy(adapterName_, identifier.Description, 255);
        adapterName_[255] = 0;
        EngineLog("D3D9: display driver is '%s'", identifier.Driver);
    }

    // The back buffer format has to be final before the depth format is chosen, because
    // chooseDepthFormat tests each candidate against it. In a window the desktop format stays.
    if (fullScreen_) chooseBackBufferFormat();
    if (depthBuffer_ && !chooseDepthFormat()) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "D3D9: couldn't find suitable depth buffer format for backbuffer format 0x%X, ERROR",
                      static_cast<unsigned>(gPresent.BackBufferFormat));
        return fail(line);
    }

    D3DCAPS9 caps{};
    HRESULT hr = direct3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "D3D9: GetDeviceCaps returned 0x%X, ERROR", static_cast<unsigned>(hr));
        return fail(line);
    }
    // Vertex processing on the GPU is tried only if the adapter reports it.
    bool hardware = caps.VertexProcessingCaps != 0;
    // Adapters with this name always get software vertex processing, whatever their caps claim.
    // The test needs adapterName_ filled above; when the identifier could not be read, the name is
    // empty and does not match.
    if (std::strstr(adapterName_, "Mobile Intel(R) 965")) hardware = false;
    DWORD flags = (hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
                  D3DCREATE_MULTITHREADED;
    hr = direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, flags, &gPresent, &device_);
    // Second chance for a driver that reports hardware vertex processing but refuses the device.
    // When the first attempt was already in software, the same request is not repeated.
    if (FAILED(hr) && hardware) {
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        hr = direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, flags, &gPresent, &device_);
    }
    if (FAILED(hr)) {
        device_ = nullptr;
        char line[96];
        std::snprintf(line, sizeof line, "D3D9: CreateDevice returned 0x%08X, ERROR", static_cast<unsigned>(hr));
        return fail(line);
    }
    EngineLog("D3D9: device created successfully");
    // The two formats with 8 bits per channel count as 32, every other one as 16. From here on
    // colorDepth_ describes the real back buffer and not the request.
    colorDepth_ = (gPresent.BackBufferFormat == D3DFMT_R8G8B8 || gPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    if (fullScreen_) {
        EngineLog("D3D9: switched to fullscreen mode, %dx%dx%d", gPresent.BackBufferWidth, gPresent.BackBufferHeight,
                  colorDepth_);
    }
    if (gPresent.EnableAutoDepthStencil) {
        const int bits = gPresent.AutoDepthStencilFormat == D3DFMT_D16 ? 16
                         : gPresent.AutoDepthStencilFormat == D3DFMT_D32 ? 32
                         : gPresent.AutoDepthStencilFormat == D3DFMT_D15S1 ? 15
                                                                            : 24;
        EngineLog("D3D9: created %d bits depth buffer", bits);
    }
    D3DDEVICE_CREATION_PARAMETERS creation{};
    if (SUCCEEDED(device_->GetCreationParameters(&creation))) {
        if (creation.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            EngineLog("D3D9: display adapter uses hardware vertex processing");
        if (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
            EngineLog("D3D9: display adapter uses software vertex processing");
    }

    // The caps are read again from the device itself, since the texture limits below should
    // describe what was created and not just the adapter.
    hr = device_->GetDeviceCaps(&caps);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "D3D9: GetDeviceCaps returned 0x%X, ERROR", static_cast<unsigned>(hr));
        return fail(line);
    }
    nonSquareTextures_ = !(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
    maxTextureWidth_ = static_cast<std::int32_t>(caps.MaxTextureWidth);
    maxTextureHeight_ = static_cast<std::int32_t>(caps.MaxTextureHeight);
    EngineLog("D3D9: non-square textures are %s", nonSquareTextures_ ? "supported" : "NOT supported");
    EngineLog("D3D9: display adapter supports %dx%d textures", maxTextureWidth_, maxTextureHeight_);
    EngineLog("D3D9: NPOT textures are %s", !(caps.TextureCaps & D3DPTEXTURECAPS_POW2) ? "supported"
                                            : (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL)
                                                ? "conditional supported"
                                                : "NOT supported");

    videoMemoryAtCreation_ = device_->GetAvailableTextureMem();
    // The figure taken at the start wins when there is one; zero means it is unknown, and the
    // device's own estimate stands in. getVideoMemoryKb still reports the device's estimate.
    const std::uint32_t judged = directDrawMemory != 0 ? directDrawMemory : videoMemoryAtCreation_;
    // Rounded up to whole megabytes: 4194304 bytes give 4, and one byte more gives 5.
    EngineLog("D3D9: %u bytes (%u MB) of VRAM available", judged, (judged + 0xFFFFFu) >> 20);

    for (int i = 0; i < 10; ++i) {
        textureFormats_[i] = SUCCEEDED(direct3d_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                                    gPresent.BackBufferFormat, 0, D3DRTYPE_TEXTURE,
                                                                    kProbedFormats[i]));
        EngineLog("D3D9: %s textures are %s", kFormatNames[i], textureFormats_[i] ? "supported" : "NOT supported");
    }
    for (int i = 0; i < 10; ++i) {
        renderTargetFormats_[i] = SUCCEEDED(direct3d_->CheckDeviceFormat(
            D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gPresent.BackBufferFormat, 0, D3DRTYPE_TEXTURE, kProbedFormats[i]));
        EngineLog("D3D9: %s render targets are %s", kFormatNames[i],
                  renderTargetFormats_[i] ? "supported" : "NOT supported");
    }

    if (fullScreen_) {
        window_->setPosition(0, 0);
        window_->setClientSize(static_cast<int>(gPresent.BackBufferWidth), static_cast<int>(gPresent.BackBufferHeight));
    }
    window_->show();
    window_->setFocus();

    setDefaultRenderStates();
    // The render size must be set before resetWorldView further down, because setWorldView builds
    // its projection from it.
    renderWidth_ = savedRenderWidth_ = requestedWidth_;
    renderHeight_ = savedRenderHeight_ = requestedHeight_;
    renderToTarget_ = false;
    // Runs before the game viewport is set. Clear only reaches the viewport, and a new device
    // starts with one that covers the whole back buffer, so the bars become black too.
    drawBlackFrames();

    D3DVIEWPORT9 viewport{static_cast<DWORD>(offsetX_), static_cast<DWORD>(offsetY_),
                          static_cast<DWORD>(actualWidth_), static_cast<DWORD>(actualHeight_), 0.0f, 1.0f};
    hr = device_->SetViewport(&viewport);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "D3D9: SetViewport returned 0x%X, ERROR", static_cast<unsigned>(hr));
        return fail(line);
    }
    resetWorldView();
    plat::Cursor::clip(window_, nullptr);
    // Pictures, batches and shaders receive the device here, ahead of the test render target
    // below.
    bindModules();
    inputSetSystemInput(&KPlatformInput::instance());
    inputInit(this);
    if (fullScreen_) clipCursorForFullScreen();
    KMiscTools::setWindow(this);

    // Limits of zero are taken as unknown and pass.
    if (maxTextureWidth_ > 0 && maxTextureHeight_ > 0 &&
        (maxTextureWidth_ < minTextureSize_ || maxTextureHeight_ < minTextureSize_)) {
        char line[128];
        std::snprintf(line, sizeof line, "D3D9: minimum requirement of %dx%d textures not met, ERROR", minTextureSize_,
                      minTextureSize_);
        return fail(line);
    }
    // Skipped when no memory figure could be obtained, so an adapter that reports nothing is not
    // turned away.
    if (judged != 0 && judged < minVideoMemory_) {
        char line[128];
        std::snprintf(line, sizeof line, "D3D9: minimum requirement of %d MB of VRAM not met, ERROR",
                      static_cast<int>((minVideoMemory_ + 0xFFFFFu) >> 20));
        return fail(line);
    }
    // Bit 0 of the flags asks for render targets. The support is proved by really making one of
    // 256x256 and deleting it, instead of trusting the format table.
    if (requirementFlags_ & 1) {
        auto* test = new KGraphicD3D9();
        const bool made = test->makeRenderTarget(256, 256, true, true, false);
        delete test;
        EngineLog("D3D9: render targets are %s", made ? "supported" : "NOT supported");
        if (!made) return fail("D3D9: minimum requirement of render targets support not met, ERROR");
    }

    EngineLog("D3D9: game window successfully created, actual size is %dx%d", actualWidth_, actualHeight_);
    resetFrameTiming();
    // Dispatching messages can run code that tears the window down, which is why device_ is tested
    // again for the scene and for the result.
    processEvents();
    if (device_ && SUCCEEDED(device_->BeginScene())) inScene_ = true;
    return device_ != nullptr;
}

// Picks the full-screen format from colorDepth_, best first, and stores it in gPresent. At
// creation that is the requested depth, in toggleFullScreen the depth of the format used last.
// With 32, a display that offers neither 8-bit-per-channel format falls through to R5G6B5;
// X1R5G5B5 is the last resort and is taken without a probe.
void KWindowD3D9::chooseBackBufferFormat() {
    auto usable = [&](D3DFORMAT format) {
        return SUCCEEDED(direct3d_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, 0, D3DRTYPE_SURFACE,
                                                      format));
    };
    if ((colorDepth_ == 24 || colorDepth_ == 32) && usable(D3DFMT_X8R8G8B8)) {
        gPresent.BackBufferFormat = D3DFMT_X8R8G8B8;
    } else if ((colorDepth_ == 24 || colorDepth_ == 32) && usable(D3DFMT_R8G8B8)) {
        gPresent.BackBufferFormat = D3DFMT_R8G8B8;
    } else if (usable(D3DFMT_R5G6B5)) {
        gPresent.BackBufferFormat = D3DFMT_R5G6B5;
    } else {
        gPresent.BackBufferFormat = D3DFMT_X1R5G5B5;
    }
}

// Takes the first candidate the adapter can use as a depth surface and also combine with the
// current back buffer format, so D16 wins over deeper formats whenever it passes. On success it
// switches on the automatic depth surface in gPresent, which the device then creates and replaces
// on each Reset. False leaves gPresent unchanged.
bool KWindowD3D9::chooseDepthFormat() {
    if (gPresent.EnableAutoDepthStencil) return true;  // a mode switch keeps the format chosen at creation
    const D3DFORMAT candidates[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4};
    for (D3DFORMAT candidate : candidates) {
        if (SUCCEEDED(direct3d_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gPresent.BackBufferFormat,
                                                   D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)) &&
            SUCCEEDED(direct3d_->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gPresent.BackBufferFormat,
                                                        gPresent.BackBufferFormat, candidate))) {
            gPresent.EnableAutoDepthStencil = 1;
            gPresent.AutoDepthStencilFormat = candidate;
            return true;
        }
    }
    return false;
}

// Base state for 2D drawing. Direct3D starts with lighting and culling on, and a Reset returns to
// those defaults, so resumeAfterReset has to call this again.
void KWindowD3D9::setDefaultRenderStates() {
    if (!device_) return;
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device_->SetRenderState(D3DRS_DITHERENABLE, 0);
    device_->SetRenderState(D3DRS_SPECULARENABLE, 0);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_COLORVERTEX, 1);
    device_->SetRenderState(D3DRS_ZENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Texture alpha times the incoming alpha, which at stage 0 is the vertex colour's. The default
    // takes only the texture's alpha, and pictures could then not be faded through their vertices.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // Ends the texture cascade after stage 0, so a texture left in stage 1 has no effect.
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device_->SetPixelShader(nullptr);
}

// Clears and presents twice, for the one back buffer and the image on screen. It opens its own
// scenes, so it must be called with none open and with the viewport on the full back buffer.
void KWindowD3D9::drawBlackFrames() {
    for (int i = 0; i < 2; ++i) {
        device_->BeginScene();
        // The depth flag is only allowed when a depth surface exists; without one the whole Clear
        // would fail and the colour would stay too.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | (gPresent.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0u),
                       0xFF000000u, 1.0f, 0);
        device_->EndScene();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

// Negative values become 0 because the viewport fields are unsigned: -5 would turn into
// 4294967291. The size is not reduced when the origin is moved this way.
void KWindowD3D9::setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!device_) return;
    D3DVIEWPORT9 viewport{static_cast<DWORD>(std::max(x, 0)), static_cast<DWORD>(std::max(y, 0)),
                          static_cast<DWORD>(std::max(width, 0)), static_cast<DWORD>(std::max(height, 0)), 0.0f, 1.0f};
    device_->SetViewport(&viewport);
}

// On the back buffer the game area starts after the bars, while a render target has no bars and
// starts at its own corner.
void KWindowD3D9::setGameViewport() {
    if (renderToTarget_)
        setViewport(0, 0, actualWidth_, actualHeight_);
    else
        setViewport(offsetX_, offsetY_, actualWidth_, actualHeight_);
}

void KWindowD3D9::bindModules() {
    KGraphicD3D9::bindPicturesToDevice(this);
    KBatchD3D9::setDevice(this);
    KPixelShaderD3D9::setDevice(this);
}

// After a Reset the released resources are made again before the modules are bound.
void KWindowD3D9::restoreAndBindModules(bool afterReset) {
    if (afterReset) {
        KGraphicD3D9::restoreRenderTargets();
        KBatchD3D9::restoreAll();
        KPixelShaderD3D9::restoreAll();
    }
    bindModules();
}

// Second half of a Reset, shared by mode switches, frame rate changes and lost devices. The caller
// must have no scene open and opens the next one itself.
void KWindowD3D9::resumeAfterReset() {
    setDefaultRenderStates();
    // Clear is limited to the viewport, so it spans the whole back buffer for the black frames and
    // is narrowed to the game area afterwards; otherwise the bars could keep old content.
    setViewport(0, 0, static_cast<std::int32_t>(gPresent.BackBufferWidth),
                static_cast<std::int32_t>(gPresent.BackBufferHeight));
    drawBlackFrames();
    setGameViewport();
    resetting_ = false;
    resetWorldView();
    restoreAndBindModules(true);
}

// A Reset fails while resources in the default pool are still alive, so everything the modules
// hold there is released first. Pictures get false here, where the final clean-up passes true.
void KWindowD3D9::releaseForModeChange() {
    KPixelShaderD3D9::releaseAll();
    KBatchD3D9::releaseAll();
    KGraphicD3D9::releasePicturesForReset(false);
}

void KWindowD3D9::releaseForDeviceLoss() {
    KGraphicD3D9::releasePicturesForReset(false);
    KBatchD3D9::releaseAll();
    KPixelShaderD3D9::releaseAll();
}

// Blocks until Reset may be called. Both a working device and one that reports
// D3DERR_DEVICENOTRESET qualify; any other answer is polled again about every 3 ms, and false
// comes back after more than kDeviceWaitLimitMs.
bool KWindowD3D9::waitForDevice(const char* step) {
    // Direct3D answers "not yet" while another program owns the display; the wait is bounded so that a
    // device that never comes back cannot hang the game.
    bool logged = false;
    const std::int32_t start = KMiscTools::getMilliseconds();
    for (;;) {
        const HRESULT hr = device_->TestCooperativeLevel();
        if (SUCCEEDED(hr) || hr == D3DERR_DEVICENOTRESET) return true;
        if (!logged) {
            EngineLog("D3D9: waiting for device in %s, TestCooperativeLevel returned 0x%X", step,
                      static_cast<unsigned>(hr));
            logged = true;
        }
        if (KMiscTools::getMilliseconds() - start > kDeviceWaitLimitMs) {
            EngineLog("D3D9: device did not come back in %s, giving up, ERROR", step);
            return false;
        }
        // Messages keep flowing during the wait, so the window still answers the system.
        processEvents();
        KSysThread::sleep(3);
    }
}

// Switches between window and full screen by resetting the same device, so textures and shaders go
// through release and restore instead of a new window. True also when the mode is already right;
// false without a device or when the device does not come back in time.
bool KWindowD3D9::toggleFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_) return true;
    if (!device_ || !window_) return false;
    const std::uint32_t style = fullScreen ? plat::WS_POPUP : (plat::WS_VISIBLE | plat::WS_WINDOWED_GAME);
    fullScreen_ = fullScreen;
    // The position is taken in game pixels before the geometry changes and put back at the end, so
    // the pointer stays over the same spot of the game. The cast keeps the low 16 bits with their
    // sign: 0xFFFF is -1.
    const std::int32_t pointerX = static_cast<std::int16_t>(inputGetPointerX());
    const std::int32_t pointerY = static_cast<std::int16_t>(inputGetPointerY());
    plat::Cursor::clip(window_, nullptr);

    std::int32_t modeWidth = requestedWidth_;
    std::int32_t modeHeight = requestedHeight_;
    if (fullScreen) {
        classifyDesktop(false, &modeWidth, &modeHeight);
        displayFrequency_ = plat::Display::desktop().refreshRate;
    }
    // In a window the back buffer has the requested size; in full screen it has the size of the
    // display mode, and the game area lies inside it.
    gPresent.BackBufferWidth = static_cast<UINT>(modeWidth);
    gPresent.BackBufferHeight = static_cast<UINT>(modeHeight);
    gPresent.Windowed = fullScreen ? 0 : 1;
    gPresent.PresentationInterval = maxFrameRate_ < 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;
    if (fullScreen)
        chooseBackBufferFormat();
    else
        gPresent.BackBufferFormat = gDesktopFormat;
    chooseDepthFormat();

    // While this is set, setClipRect does nothing, so a callback run by processEvents cannot
    // change viewport or matrices in the middle of the switch.
    resetting_ = true;
    if (inScene_) {
        device_->EndScene();
        inScene_ = false;
    }
    releaseForModeChange();
    if (!waitForDevice("toggleFullScreen")) {
        fullScreen_ = !fullScreen;
        resetting_ = false;
        return false;
    }
    colorDepth_ = (gPresent.BackBufferFormat == D3DFMT_R8G8B8 || gPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    EngineLog("D3D9: toggling display mode to %s, depth %d", fullScreen ? "fullscreen" : "windowed", colorDepth_);
    bool logged = false;
    const std::int32_t start = KMiscTools::getMilliseconds();
    // A device that is ready can still refuse a Reset for a while, so this is retried with a time
    // limit of its own, separate from the one in waitForDevice.
    for (;;) {
        const HRESULT hr = device_->Reset(&gPresent);
        if (SUCCEEDED(hr)) break;
        if (!logged) {
            EngineLog("D3D9: waiting for device in toggleFullScreen, Reset returned 0x%X", static_cast<unsigned>(hr));
            logged = true;
        }
        if (KMiscTools::getMilliseconds() - start > kDeviceWaitLimitMs) {
            EngineLog("D3D9: Reset did not succeed in toggleFullScreen, giving up, ERROR");
            fullScreen_ = !fullScreen;
            return false;
        }
        processEvents();
        KSysThread::sleep(3);
    }
    if (fullScreen) {
        EngineLog("D3D9: toggled to fullscreen mode, %dx%d", gPresent.BackBufferWidth, gPresent.BackBufferHeight);
        // The window is changed only after the Reset succeeded, so a switch that gives up leaves
        // its style and position alone.
        window_->setStyle(style);
        window_->setPosition(0, 0);
        window_->setClientSize(static_cast<int>(gPresent.BackBufferWidth), static_cast<int>(gPresent.BackBufferHeight));
        window_->show();
    } else {
        returnToCentredWindow(style);
    }
    // A Reset makes the back buffer the render target again, so the sizes return to the game's
    // before resumeAfterReset builds the matrices from them.
    renderWidth_ = savedRenderWidth_ = requestedWidth_;
    renderHeight_ = savedRenderHeight_ = requestedHeight_;
    renderToTarget_ = false;
    resetting_ = false;
    resumeAfterReset();
    // Maps screen pixels to game pixels: with 600 requested and 1200 actual lines the factor is
    // 0.5. In letterboxed full screen clipCursorForFullScreen does this mapping instead, called
    // from flipBackBuffer.
    if (!(letterboxed_ && fullScreen_)) {
        inputSetPointerTransform(offsetX_, offsetY_,
                                 static_cast<float>(requestedHeight_) / static_cast<float>(actualHeight_));
    }
    inputMovePointer(pointerX, pointerY);
    hideSystemCursorAgain();
    // Without this the time spent on the switch would count as one very long frame.
    resetFrameTiming();
    processEvents();
    if (SUCCEEDED(device_->BeginScene())) inScene_ = true;
    return true;
}

// Only a change of sign reaches the device, as it decides whether presenting waits for the
// display. From 60 to 120 just the number is stored; from 60 to -1 the device is reset. Without a
// device the value waits for createGameWindow.
void KWindowD3D9::setMaxFrameRate(std::int32_t rate) {
    const std::int32_t old = maxFrameRate_;
    maxFrameRate_ = rate;
    if ((old < 0) == (rate < 0) || !device_) return;
    gPresent.PresentationInterval = rate < 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;
    resetting_ = true;
    if (inScene_) {
        device_->EndScene();
        inScene_ = false;
    }
    releaseForModeChange();
    const HRESULT hr = device_->Reset(&gPresent);
    if (FAILED(hr)) EngineLog("D3D9: Reset returned 0x%X for setMaxFrameRate, ERROR", static_cast<unsigned>(hr));
    resumeAfterReset();
    if (SUCCEEDED(device_->BeginScene())) inScene_ = true;
}

// waiting_ is set while waitWhileMinimised blocks, so a focus callback that runs from there sees
// the window as inactive.
bool KWindowD3D9::hasFocus() { return KWindowCommon::hasFocus() && !waiting_; }

// The amount measured at creation, not the current one, rounded up: 1025 bytes give 2.
std::int32_t KWindowD3D9::getVideoMemoryKb() {
    return static_cast<std::int32_t>((videoMemoryAtCreation_ + 1023u) / 1024u);
}

// Asks the device each time, unlike getVideoMemoryKb; 0 without a device.
std::int32_t KWindowD3D9::getFreeTextureMemoryKb() {
    if (!device_) return 0;
    return static_cast<std::int32_t>((device_->GetAvailableTextureMem() + 1023u) / 1024u);
}

bool KWindowD3D9::getMaxTextureSize(std::int32_t& width, std::int32_t& height) {
    width = maxTextureWidth_;
    height = maxTextureHeight_;
    return true;
}

// Answers from the table filled at creation; a format that was not probed counts as unsupported.
bool KWindowD3D9::textureFormatSupported(D3DFORMAT format) const {
    const int slot = formatSlot(format);
    return slot >= 0 && textureFormats_[slot];
}

bool KWindowD3D9::renderTargetFormatSupported(D3DFORMAT format) const {
    const int slot = formatSlot(format);
    return slot >= 0 && renderTargetFormats_[slot];
}

void KWindowD3D9::setClearColor(float red, float green, float blue, float alpha) {
    clearColor_ = packColor(red, green, blue, alpha);
}

// Sets the 2D camera: the view is turned and zoomed about the middle of the requested size, then
// moved by x and y. An active clip rectangle ends here, since its projection and viewport would
// not fit the new matrices.
void KWindowD3D9::setWorldView(float x, float y, float angleDegrees, float zoom, bool clear) {
    if (!device_) return;
    if (clipActive_) {
        if (inScene_) device_->EndScene();
        setGameViewport();
        if (inScene_) device_->BeginScene();
        clipActive_ = false;
    }
    float projection[16];
    matrixOrthoD3D9(projection, static_cast<float>(renderWidth_), static_cast<float>(renderHeight_), 0.0f, 1.0f);
    float step[16];
    float view[16];
    // Moves the middle of the game area to the origin before turning and zooming. For 800x600 a
    // vertex at (400, -300) lands on (0, 0), so game y runs downwards as negative values. The
    // products below write into one of their own operands, which matrixMultiplyD3D9 has to allow.
    matrixTranslationD3D9(view, -static_cast<float>(requestedWidth_ / 2), static_cast<float>(requestedHeight_ / 2),
                          0.0f);
    matrixMultiplyD3D9(view, view, matrixRotationZD3D9(step, angleDegrees * kDegrees));
    matrixMultiplyD3D9(view, view, matrixScalingD3D9(step, zoom, zoom, 1.0f));
    matrixMultiplyD3D9(view, view, matrixTranslationD3D9(step, x, y, 0.0f));
    // Saved before the centring step, because that step depends on the render size, which changes
    // with the target.
    std::memcpy(gCurrentView, view, sizeof view);
    // Aligns the top left corners when the render size differs from the requested one. For 800x600
    // and a 256x256 target the shift is (272, -172): the corner at (-400, 300) moves to (-128,
    // 128), the target's own corner. With equal sizes it is zero.
    matrixTranslationD3D9(step, static_cast<float>(requestedWidth_ / 2 - renderWidth_ / 2),
                          static_cast<float>(renderHeight_ / 2 - requestedHeight_ / 2), 0.0f);
    matrixMultiplyD3D9(view, view, step);
    float world[16];
    matrixSetIdentity(world);
    device_->SetTransform(D3DTS_PROJECTION, asMatrix(projection));
    device_->SetTransform(D3DTS_VIEW, asMatrix(view));
    device_->SetTransform(D3DTS_WORLD, asMatrix(world));
    if (clear) device_->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor_, 1.0f, 0);
}

// Puts the game's view back on the device after clipping, with the centring shift worked out from
// the current render size.
void KWindowD3D9::applyCurrentViewWithCentring() {
    float view[16];
    float step[16];
    std::memcpy(view, gCurrentView, sizeof view);
    matrixTranslationD3D9(step, static_cast<float>(requestedWidth_ / 2 - renderWidth_ / 2),
                          static_cast<float>(renderHeight_ / 2 - requestedHeight_ / 2), 0.0f);
    matrixMultiplyD3D9(view, view, step);
    device_->SetTransform(D3DTS_VIEW, asMatrix(view));
}

// Replaces the 2D view by the caller's matrix, which works in coordinates with the origin at the
// top left corner; the shift to the middle is applied after it. The projection is left alone, so
// an active clip rectangle stays in force.
void KWindowD3D9::setWorldMatrix(const float matrix[16]) {
    if (!device_) return;
    float step[16];
    matrixTranslationD3D9(step, -static_cast<float>(requestedWidth_ / 2), static_cast<float>(requestedHeight_ / 2),
                          0.0f);
    matrixMultiplyD3D9(gCurrentView, matrix, step);
    float view[16];
    std::memcpy(view, gCurrentView, sizeof view);
    if (clipActive_) {
        // Together with the centring step below this equals the shift setClipRect applies. For 800
        // wide and a clip from 100 to 300 it gives 250 - 50 = 200, and setClipRect gets -100 + 400
        // - 100 = 200. Change both places together, or the picture jumps when a matrix is set
        // while clipping.
        matrixTranslationD3D9(step, (static_cast<float>(renderWidth_) - clip_[2]) * 0.5f - clip_[0] * 0.5f,
                              clip_[1] * 0.5f - (static_cast<float>(renderHeight_) - clip_[3]) * 0.5f, 0.0f);
        matrixMultiplyD3D9(view, view, step);
    }
    matrixTranslationD3D9(step, static_cast<float>(requestedWidth_ / 2 - renderWidth_ / 2),
                          static_cast<float>(renderHeight_ / 2 - requestedHeight_ / 2), 0.0f);
    matrixMultiplyD3D9(view, view, step);
    device_->SetTransform(D3DTS_VIEW, asMatrix(view));
}

// Clips through the viewport: it shrinks to the rectangle, and projection and view are adjusted so
// that the drawing keeps its place and size. Coordinates are game pixels, limited to the render
// area. A new rectangle may replace an active one directly, since each starts from gCurrentView.
void KWindowD3D9::setClipRect(bool enable, float x1, float y1, float x2, float y2) {
    if (!device_ || resetting_) return;
    if (enable) {
        const float w = static_cast<float>(renderWidth_);
        const float h = static_cast<float>(renderHeight_);
        x1 = std::clamp(x1, 0.0f, w);
        x2 = std::clamp(x2, 0.0f, w);
        y1 = std::clamp(y1, 0.0f, h);
        y2 = std::clamp(y2, 0.0f, h);
        std::int32_t px1 = static_cast<std::int32_t>(x1);
        std::int32_t py1 = static_cast<std::int32_t>(y1);
        std::int32_t px2 = static_cast<std::int32_t>(x2);
        std::int32_t py2 = static_cast<std::int32_t>(y2);
        // From game pixels to back-buffer pixels, multiplying before dividing to keep the
        // precision of integers. With 1600 actual on 800 render pixels and an offset of 160, x =
        // 100 becomes 360. A render target is used in its own pixels and needs no conversion.
        if (!renderToTarget_ && renderWidth_ > 0 && renderHeight_ > 0) {
            px1 = actualWidth_ * px1 / renderWidth_ + offsetX_;
            px2 = actualWidth_ * px2 / renderWidth_ + offsetX_;
            py1 = actualHeight_ * py1 / renderHeight_ + offsetY_;
            py2 = actualHeight_ * py2 / renderHeight_ + offsetY_;
        }
        if (inScene_) device_->EndScene();
        // A rectangle without width or height leaves the viewport as it was.
        if (px2 - px1 != 0 && py2 - py1 != 0) setViewport(px1, py1, px2 - px1, py2 - py1);
        if (inScene_) device_->BeginScene();
        // Kept in game pixels, after clamping, for setWorldMatrix.
        clip_[0] = x1;
        clip_[1] = y1;
        clip_[2] = x2;
        clip_[3] = y2;
        float projection[16];
        matrixOrthoD3D9(projection, x2 - x1, y2 - y1, 0.0f, 1.0f);
        device_->SetTransform(D3DTS_PROJECTION, asMatrix(projection));
        float view[16];
        float step[16];
        std::memcpy(view, gCurrentView, sizeof view);
        // Moves the rectangle's corner to the game's corner, then to the corner of the smaller
        // projection. With 800 requested pixels and a clip from 100 to 300, a vertex at x = 100
        // ends at -400 - 100 + 300 = -200 + 100, the left edge of a projection 200 wide.
        matrixMultiplyD3D9(view, view, matrixTranslationD3D9(step, -x1, y1, 0.0f));
        matrixMultiplyD3D9(view, view,
                           matrixTranslationD3D9(step, static_cast<float>(requestedWidth_ / 2) - (x2 - x1) * 0.5f,
                                                 (y2 - y1) * 0.5f - static_cast<float>(requestedHeight_ / 2), 0.0f));
        device_->SetTransform(D3DTS_VIEW, asMatrix(view));
        clipActive_ = true;
    } else if (clipActive_) {
        // Undoes clipping: viewport, projection and view return to the full render area. Switching
        // off what is not active never gets here.
        if (inScene_) device_->EndScene();
        setGameViewport();
        if (inScene_) device_->BeginScene();
        float projection[16];
        matrixOrthoD3D9(projection, static_cast<float>(renderWidth_), static_cast<float>(renderHeight_), 0.0f, 1.0f);
        device_->SetTransform(D3DTS_PROJECTION, asMatrix(projection));
        applyCurrentViewWithCentring();
        clipActive_ = false;
    }
}

// Hands a matrix for 3D drawing straight to the device: kind 0 projection, 1 view, 2 world.
// gCurrentView is not touched, so the next setWorldView brings the 2D camera back. The result is
// the device's answer, -1 without a device, and kind - 2 for unknown kinds, so 3 gives 1.
std::int32_t KWindowD3D9::set3DTransform(std::int32_t kind, const float matrix[16]) {
    if (!device_) return -1;
    switch (kind) {
    case 0: {
        float shifted[16];
        float step[16];
        // The half-unit shift is the left factor, so it acts on the coordinates before the
        // projection does.
        matrixMultiplyD3D9(shifted, matrixTranslationD3D9(step, -0.5f, 0.5f, 0.0f), matrix);
        return device_->SetTransform(D3DTS_PROJECTION, asMatrix(shifted));
    }
    case 1: return device_->SetTransform(D3DTS_VIEW, asMatrix(matrix));
    case 2: return device_->SetTransform(D3DTS_WORLD, asMatrix(matrix));
    default: return kind - 2;
    }
}

// Turns on depth testing on top of the 2D states. end3D has to follow before 2D drawing, or the
// pictures would be tested against the scene's depth.
void KWindowD3D9::begin3D(bool clearDepth, bool depthWrite, std::int32_t cullMode) {
    if (!device_) return;
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, depthWrite ? 1 : 0);
    device_->SetRenderState(D3DRS_CULLMODE, cullMode == 1 ? D3DCULL_CW : cullMode == 2 ? D3DCULL_CCW : D3DCULL_NONE);
    if (clearDepth) device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

// Does not test the device, so callers must. Ambient is full white, which lets the ambient light
// through unchanged whatever the diffuse colour is.
void KWindowD3D9::sendMaterial(float red, float green, float blue, float alpha) {
    D3DMATERIAL9 material{};
    material.Diffuse = D3DCOLORVALUE{red, green, blue, alpha};
    material.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
    material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    material.Emissive = D3DCOLORVALUE{0, 0, 0, 0};
    material.Power = 0.0f;
    device_->SetMaterial(&material);
}

// Switches lighting on as well, and resets the material to white so that an earlier
// setMaterialColor does not tint the result.
void KWindowD3D9::setAmbientLight(float red, float green, float blue, float alpha) {
    if (!device_) return;
    device_->SetRenderState(D3DRS_LIGHTING, 1);
    device_->SetRenderState(D3DRS_AMBIENT, packColor(red, green, blue, alpha));
    sendMaterial(1, 1, 1, 1);
}

// Sets and enables one of the lights 0 to 7; another index is ignored. Null disables just that
// light and leaves lighting as a whole switched on.
void KWindowD3D9::setLight(std::int32_t index, const KLight* light) {
    if (!device_ || index < 0 || index > 7) return;
    if (!light) {
        device_->LightEnable(static_cast<DWORD>(index), 0);
        return;
    }
    D3DLIGHT9 d{};
    d.Type = light->type == 1 ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
    d.Diffuse = D3DCOLORVALUE{light->color[0], light->color[1], light->color[2], light->color[3]};
    d.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    d.Ambient = D3DCOLORVALUE{0, 0, 0, 0};
    d.Position = D3DVECTOR{light->position[0], light->position[1], light->position[2]};
    // Direct3D wants the direction in which the light travels, so the stored vector, which points
    // the other way, is negated.
    d.Direction = D3DVECTOR{-light->direction[0], -light->direction[1], -light->direction[2]};
    // The largest range Direct3D 9 accepts, so only the attenuation factors make a light fade.
    d.Range = std::sqrt(std::numeric_limits<float>::max());
    d.Falloff = 1.0f;
    d.Attenuation0 = light->attenuation[0];
    d.Attenuation1 = light->attenuation[1];
    d.Attenuation2 = light->attenuation[2];
    device_->SetLight(static_cast<DWORD>(index), &d);
    device_->LightEnable(static_cast<DWORD>(index), 1);
    device_->SetRenderState(D3DRS_LIGHTING, 1);
}

void KWindowD3D9::setMaterialColor(float red, float green, float blue, float alpha) {
    if (device_) sendMaterial(red, green, blue, alpha);
}

// Returns to the 2D states of setDefaultRenderStates. Single lights stay enabled in the device and
// shine again once lighting is turned on, unless setLight was given null for them.
void KWindowD3D9::end3D() {
    if (!device_) return;
    device_->SetRenderState(D3DRS_ZENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_AMBIENT, 0);
    sendMaterial(1, 1, 1, 1);
}

// Finishing layer of a frame. The letterbox edges and the brightness are drawn inside the game
// viewport, the centring bars outside it, so for the bars the viewport is widened to the whole
// back buffer and then put back. A 1440x1080 game area on 1920x1080 has an offset of 240 on each
// side.
void KWindowD3D9::drawLetterboxAndBrightness() {
    drawLetterboxEdges(KGraphicD3D9::fillScreenRect);
    if (offsetX_ > 0 || offsetY_ > 0) {
        const std::int32_t bbWidth = static_cast<std::int32_t>(gPresent.BackBufferWidth);
        const std::int32_t bbHeight = static_cast<std::int32_t>(gPresent.BackBufferHeight);
        if (inScene_) device_->EndScene();
        setViewport(0, 0, bbWidth, bbHeight);
        device_->BeginScene();
        float matrix[16];
        matrixOrthoD3D9(matrix, static_cast<float>(bbWidth), static_cast<float>(bbHeight), 0.0f, 1.0f);
        device_->SetTransform(D3DTS_PROJECTION, asMatrix(matrix));
        // The halves are converted to float before the minus sign; negating the unsigned size
        // itself would wrap to a huge number.
        matrixTranslationD3D9(matrix, -static_cast<float>(gPresent.BackBufferWidth / 2),
                              static_cast<float>(gPresent.BackBufferHeight / 2), 0.0f);
        device_->SetTransform(D3DTS_VIEW, asMatrix(matrix));
        matrixSetIdentity(matrix);
        device_->SetTransform(D3DTS_WORLD, asMatrix(matrix));
        const bool sideBars = drawCentringBars(KGraphicD3D9::fillScreenRect);
        // Lets the game draw into the bars while the matrices still address back-buffer pixels.
        // The first argument is 0 for bars at the sides and 1 for bars above and below.
        if (letterboxCallback_) letterboxCallback_(sideBars ? 0 : 1, 0, bbWidth, bbHeight, actualWidth_, actualHeight_);
        device_->EndScene();
        setViewport(offsetX_, offsetY_, actualWidth_, actualHeight_);
        device_->BeginScene();
        inScene_ = true;
        // The brightness layer below needs the game's own matrices again, not those of the back
        // buffer.
        resetWorldView();
    }
    drawBrightness(KGraphicD3D9::fillScreenRect);
}

// Holds the CPU until the GPU has worked through the frame, so that finished frames do not queue
// up and delay the input. Without event queries it returns at once.
void KWindowD3D9::waitForGpu() {
    IDirect3DQuery9* query = nullptr;
    if (FAILED(device_->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || !query) return;
    query->Issue(D3DISSUE_END);
    const std::int32_t start = KMiscTools::getMilliseconds();
    // The flush flag pushes the commands out to the GPU; without it the query might never be
    // reached. A lost device answers with an error instead of S_FALSE and ends the loop, and the
    // time limit covers a GPU that hangs.
    while (query->GetData(nullptr, 4, D3DGETDATA_FLUSH) == S_FALSE) {
        if (KMiscTools::getMilliseconds() - start > kGpuWaitLimitMs) break;
    }
    query->Release();
}

// Gives up processor time while the window is minimised or hidden behind another program. One call
// lasts about kInactiveWaitLimitMs at most, so the game loop keeps running slowly. The window is
// examined anew each round because a dispatched message may have closed it.
void KWindowD3D9::waitWhileMinimised() {
    waiting_ = false;
    const std::int32_t start = KMiscTools::getMilliseconds();
    while (window_ && plat::PlatformWindow::isWindow(window_) &&
           (window_->isMinimized() || !window_->isVisible()) && !window_->isForeground() && !quitRequested_) {
        waiting_ = true;
        if (focusCallback_) focusCallback_();
        const std::int32_t left = kInactiveWaitLimitMs - (KMiscTools::getMilliseconds() - start);
        if (left <= 0) break;
        waitAndDispatchOneMessage(left);
        // Keeps the pause out of the frame time, so the game does not jump ahead when it returns.
        resetFrameTiming();
    }
    waiting_ = false;
}

// Ends a frame and opens the next: overlay, end of the scene, present or recovery, messages,
// pacing, new scene. On the early returns no scene is open, and inScene_ stays false until a later
// flip succeeds.
void KWindowD3D9::flipBackBuffer(bool waitWhileInactive) {
    if (!device_) return;
    // The pointer and the overlays have to cover the whole game area, so a clip the game left
    // active is removed first.
    if (clipActive_) setClipRect(false, 0, 0, 0, 0);
    if (drawPointer_ && shouldDrawPointer()) inputDrawPointer();
    resetWorldView();
    drawLetterboxAndBrightness();
    if (inScene_) {
        device_->EndScene();
        inScene_ = false;
    }
    KGraphicD3D9::finishFrameTargets();
    KBatchD3D9::newFrame();

    // A device that is still lost is only marked here and tried again on the next flip; one that
    // can be reset is released and reset at once. The scene was closed above, as the Reset needs.
    const HRESULT cooperation = device_->TestCooperativeLevel();
    if (FAILED(cooperation)) {
        resetting_ = true;
        if (cooperation == D3DERR_DEVICENOTRESET) {
            EngineLog("D3D9: device lost, resetting");
            releaseForDeviceLoss();
            const HRESULT hr = device_->Reset(&gPresent);
            if (FAILED(hr)) {
                EngineLog("D3D9: Reset returned 0x%X for flipBackBuffer, ERROR", static_cast<unsigned>(hr));
            } else {
                resetting_ = false;
                resumeAfterReset();
            }
        }
    } else {
        device_->Present(nullptr, nullptr, nullptr, nullptr);
        // Only in full screen with a limit of zero or more; a negative limit asks for speed and
        // skips the wait.
        if (maxFrameRate_ >= 0 && fullScreen_) waitForGpu();
    }
    processEvents();
    if (waitWhileInactive) {
        // A focus loss while windowed skips the wait for one flip and clears the flag; the next
        // flip waits as usual.
        if (focusLostInWindow_)
            focusLostInWindow_ = false;
        else
            waitWhileMinimised();
    }
    waiting_ = false;
    // Messages and waiting may have closed the window or lost the device in the meantime, so
    // nothing below may assume it is still usable.
    if (resetting_ || !device_ || device_->TestCooperativeLevel() != D3D_OK) return;
    if (fullScreen_) clipCursorForFullScreen();
    paceFrame();
    setGameViewport();
    if (FAILED(device_->BeginScene())) return;
    inScene_ = true;
    // Delayed return to full screen, done here where the frame is complete. toggleFullScreen
    // closes the scene just opened and opens a new one after its Reset.
    if (returnToFullScreen_) {
        toggleFullScreen(true);
        returnToFullScreen_ = false;
    }
}

// Copies the game area of the back buffer, without the bars, into the image and scales it. Call it
// before flipBackBuffer presents, since with D3DSWAPEFFECT_DISCARD the content is undefined
// afterwards. Each failure releases what was acquired up to that point.
bool KWindowD3D9::getBackBufferAsImage(std::int32_t width, std::int32_t height, KImage* image) {
    if (!device_ || !image) return false;
    IDirect3DSurface9* back = nullptr;
    HRESULT hr = device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (FAILED(hr) || !back) {
        EngineLog("D3D9: GetBackBuffer returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        return false;
    }
    D3DSURFACE_DESC desc{};
    hr = back->GetDesc(&desc);
    if (FAILED(hr)) {
        EngineLog("D3D9: GetDesc returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        back->Release();
        return false;
    }
    IDirect3DTexture9* copy = nullptr;
    // GetRenderTargetData demands a system memory target of the same size and format, so the copy
    // covers the whole back buffer and the game area is cut out while reading.
    hr = device_->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (FAILED(hr)) {
        EngineLog("D3D9: CreateTexture returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        back->Release();
        return false;
    }
    IDirect3DSurface9* level = nullptr;
    copy->GetSurfaceLevel(0, &level);
    hr = device_->GetRenderTargetData(back, level);
    // The surface holds its own reference; the pixels stay alive through the texture.
    level->Release();
    back->Release();
    if (FAILED(hr)) {
        EngineLog("D3D9: GetRenderTargetData returned 0x%X for getBackBufferAsImage, ERROR",
                  static_cast<unsigned>(hr));
        copy->Release();
        return false;
    }
    D3DLOCKED_RECT locked{};
    hr = copy->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) {
        EngineLog("D3D9: LockRect returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(hr));
        copy->Release();
        return false;
    }
    const int format = desc.Format;
    if (format < 20 || format > 25) {
        EngineLog("D3D9: unsupported backbuffer format 0x%X in getBackBufferAsImage, ERROR",
                  static_cast<unsigned>(format));
        // The texture is still locked on this exit, so it is unlocked before its release.
        copy->UnlockRect(0);
        copy->Release();
        return false;
    }
    const int bytes = format <= 22 ? 4 : 2;
    auto* pixels = new std::uint32_t[static_cast<std::size_t>(actualWidth_) * actualHeight_];
    for (std::int32_t y = 0; y < actualHeight_; ++y) {
        // Rows are Pitch bytes apart, which may be more than the width needs, so the row address
        // comes from Pitch. The offsets skip the bars above and to the left.
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) +
                          static_cast<std::ptrdiff_t>(offsetY_ + y) * locked.Pitch + offsetX_ * bytes;
        for (std::int32_t x = 0; x < actualWidth_; ++x) {
            std::uint32_t pixel = 0;
            KPixelPreparation::unpackTexel(format, row + x * bytes, &pixel);
            // Alpha is forced to opaque, because the alpha left in a back buffer by drawing would
            // make parts of the picture transparent.
            pixels[static_cast<std::size_t>(y) * actualWidth_ + x] = pixel | 0xFF000000u;
        }
    }
    copy->UnlockRect(0);
    copy->Release();
    image->setPixels(actualWidth_, actualHeight_, false, pixels);
    // A width or height of zero or less is replaced by the requested size, each on its own, so a
    // picture has game pixels and not screen pixels by default.
    image->resample(width > 0 ? width : requestedWidth_, height > 0 ? height : requestedHeight_);
    return true;
}

// Null returns to drawing without a shader. The pointer is only remembered, so the caller keeps
// the shader alive while it is set.
void KWindowD3D9::setPixelShader(KPixelShader* shader) {
    pixelShader_ = shader;
    if (shader)
        shader->bind();
    else
        KPixelShaderD3D9::unbind();
}

// Sets a single register of four floats; a missing device, a negative index or null values are
// ignored without a message.
void KWindowD3D9::setPixelShaderConstant(std::int32_t registerIndex, const float values[4]) {
    if (device_ && registerIndex >= 0 && values)
        device_->SetPixelShaderConstantF(static_cast<UINT>(registerIndex), values, 1);
}
