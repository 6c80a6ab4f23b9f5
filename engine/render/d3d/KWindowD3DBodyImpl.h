/*
 * Runs a Direct3D game window from device creation through the flip of each frame to teardown.
 * createGameWindow works through fixed steps that fill the members and the shared presentation
 * parameters read by later steps, and a failing step tears down what was built. Between flips a
 * scene stays open, with mInScene recording it, so code that moves the viewport or resets the
 * device closes the scene first. A reset needs the device objects of shaders, batches and pictures
 * released before it, and resumeAfterReset brings states, view and objects back. flipBackBuffer
 * presents the frame, notices a lost device, handles events and opens the next scene.
 */
#pragma once
// The member definitions of KWindowD3DBody, included only where a device shape instantiates it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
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
#include "engine/render/d3d/KBatchD3DBody.h"
#include "engine/render/d3d/KGraphicD3DBody.h"
#include "engine/render/d3d/KPixelShaderD3DBody.h"
#include "engine/render/d3d/KWindowD3DBody.h"
#include "engine/text/KText.h"
#include "platform/d3d9/IDirect3DQuery9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/Cursor.h"
#include "platform/window/Display.h"
#include "platform/window/PlatformWindow.h"

namespace kwindowd3d {

// How long a mode switch may wait for the device before it gives up.
constexpr int32_t kDeviceWaitLimitMs = 5000;
// How long the CPU waits for the GPU to finish a frame.
constexpr int32_t kGpuWaitLimitMs = 2000;

// Radians in one degree, so that 90 degrees become about 1.5708.
constexpr float kDegrees = 0.017453292f;

// Each channel is truncated and masked to eight bits, not clamped, so the inputs must lie in 0 to
// 1. Here 0.5 gives 127, but 1.5 would give 382 and wrap to 126. Opaque red packs to 0xFFFF0000.
inline D3DCOLOR packColor(float red, float green, float blue, float alpha)
{
    auto channel = [](float v) { return static_cast<D3DCOLOR>(static_cast<int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

// Works without a copy because a D3DMATRIX is sixteen consecutive floats, row after row. The
// result points into the caller's array and lives no longer than it does.
inline const D3DMATRIX* asMatrix(const float* m)
{
    return reinterpret_cast<const D3DMATRIX*>(m);
}

}  // namespace kwindowd3d

// Process-wide values of the shape's back end (one window at a time).
template <class Shape>
typename Shape::PresentParameters KWindowD3DBody<Shape>::sPresent{};
// The desktop's format as read at window creation. A windowed back buffer uses it, so
// toggleFullScreen puts it back when it leaves full screen.
template <class Shape>
D3DFORMAT KWindowD3DBody<Shape>::sDesktopFormat = D3DFMT_X8R8G8B8;
// The last view matrix before the shift for the render size is added. Clipping builds its own view
// from this one and the end of clipping restores it, so code that changes the view has to store it
// here.
template <class Shape>
float KWindowD3DBody<Shape>::sCurrentView[16];

// Gives the index shared by the shape's format table and the two support tables. A format that was
// never probed gives -1, which the support queries answer with false.
template <class Shape>
int KWindowD3DBody<Shape>::formatSlot(D3DFORMAT format)
{
    for (int i = 0; i < Shape::kFormatCount; ++i) {
        if (Shape::kProbedFormats[i] == format) return i;
    }
    return -1;
}

template <class Shape>
KWindowD3DBody<Shape>::KWindowD3DBody(int32_t depthBuffer) : KWindowCommon(depthBuffer, Shape::kLog)
{
    matrixSetIdentity(sCurrentView);
}

template <class Shape>
KWindowD3DBody<Shape>::~KWindowD3DBody()
{
    // Both pointers are cleared first, so nothing that runs during the teardown below can call
    // through them.
    mEventHandler = nullptr;
    mMessageHook = nullptr;
    cleanUpWindow();
    // Another window may have been made current in the meantime; that one stays registered.
    if (KMiscTools::getWindow() == this) KMiscTools::setWindow(nullptr);
}

// Logs the line and takes down the whole window, so a step must return right after calling it: the
// device, the interface and the platform window are gone by then.
template <class Shape>
bool KWindowD3DBody<Shape>::fail(const char* line)
{
    EngineLog("%s", line);
    cleanUpWindow();
    return false;
}

// Can run at any stage of creation, since the device, the interface and the window are each tested
// before they are released. createGameWindow also calls it first, which lets one object create its
// window again.
template <class Shape>
void KWindowD3DBody<Shape>::cleanUpWindow()
{
    plat::Cursor::clip(mWindow, nullptr);
    KText::releaseSharedBatch();
    inputShutdown();
    if (mDevice) {
        // The modules reach the device through this window, so their objects have to go while
        // mDevice is set and before the modules are unbound below. The device is released after
        // them, and the interface that created it last.
        Shader::releaseAll();
        Batch::releaseAll();
        Picture::releasePicturesForReset(true);
    }
    Shader::setDevice(nullptr);
    Batch::setDevice(nullptr);
    Picture::unbindDevice();
    if (mDevice) mDevice->Release();
    mDevice = nullptr;
    if (mDirect3d) mDirect3d->Release();
    mDirect3d = nullptr;
    mInScene = false;
    mResetting = false;
    mAccelerators.reset();
    if (mWindow) {
        destroyPlatformWindow();
        EngineLog("%scleaned up", Shape::kLog);
    }
}

template <class Shape>
bool KWindowD3DBody<Shape>::createGameWindow(int32_t width, int32_t height, int32_t depth, bool windowed,
                                             const char* title, int32_t)
{
    // Measured before the old window is taken down, and passed on to measureVideoMemory, which
    // prefers this figure when it is not zero.
    const uint32_t directDrawMemory = getAvailableVideoMemory();
    cleanUpWindow();
    EngineLog("%screating %dx%d game window (%s mode)", Shape::kLog, width, height,
              windowed ? "windowed" : "fullscreen");

    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    // The steps depend on this order: the presentation parameters need the mode size, the device
    // needs the adapter name and the formats, and the requirement check needs the capabilities and
    // the bound modules.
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

    EngineLog("%sgame window successfully created, actual size is %dx%d", Shape::kLog, mActualWidth, mActualHeight);
    resetFrameTiming();
    processEvents();
    // Drawing code expects an open scene between flips. If BeginScene fails, creation still
    // succeeds with mInScene false, and the next flip tries to open a scene again. The device is
    // tested here because events have just been handled.
    if (mDevice && SUCCEEDED(mDevice->BeginScene())) mInScene = true;
    return mDevice != nullptr;
}

template <class Shape>
bool KWindowD3DBody<Shape>::createInterfaceAndWindow(int32_t width, int32_t height, int32_t depth, bool windowed,
                                                     const char* title, int32_t& modeWidth, int32_t& modeHeight)
{
    mDirect3d = Shape::createDirect3D();
    if (!mDirect3d)
        return fail(
            (std::string(Shape::kLog) + "failed to initialize " + Shape::kInterfaceName + " interface, ERROR").c_str());

    // Fills modeWidth and modeHeight, which become the back-buffer size, and in full screen the
    // size of the window's client area too.
    startGeometry(width, height, windowed, &modeWidth, &modeHeight);
    mColorDepth = depth;
    mDisplayFrequency = plat::Display::desktop().refreshRate;
    mAccelerators = std::make_unique<plat::AcceleratorTable>(Shape::accelerators());

    plat::WindowDesc desc = describeGameWindow(title);
    if (mFullScreen) {
        desc.clientWidth = modeWidth;
        desc.clientHeight = modeHeight;
    }
    desc.glDepthBits = 0;  // the device keeps its own depth buffer
    mWindow = plat::PlatformWindow::create(desc, KWindowCommon::windowProcedure);
    if (!mWindow) return fail((std::string(Shape::kLog) + "CreateWindowEx ERROR").c_str());
    // Ties the platform window to this object; the shared window procedure is a static function
    // and has no object of its own.
    mWindow->setUserData(this);
    return true;
}

template <class Shape>
void KWindowD3DBody<Shape>::describePresentation(int32_t modeWidth, int32_t modeHeight, bool windowed)
{
    D3DDISPLAYMODE desktopMode{};
    mDirect3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode);
    sDesktopFormat = desktopMode.Format;
    // Starting from an empty structure drops the settings of an earlier window. It also clears
    // EnableAutoDepthStencil, without which a shape that searches for a depth format only once
    // would keep the old one.
    sPresent = typename Shape::PresentParameters{};
    sPresent.BackBufferWidth = static_cast<UINT>(modeWidth);
    sPresent.BackBufferHeight = static_cast<UINT>(modeHeight);
    // A window has to match the desktop, so this value stands in windowed mode. In full screen
    // chooseFormats replaces it.
    sPresent.BackBufferFormat = sDesktopFormat;
    sPresent.BackBufferCount = 1;
    sPresent.Windowed = windowed ? 1 : 0;
    Shape::describeSwap(sPresent, mMaxFrameRate);
}

template <class Shape>
void KWindowD3DBody<Shape>::identifyAdapter()
{
    // If the query fails the name stays empty, and createDevice then finds no match in it and goes
    // by the capabilities alone.
    mAdapterName[0] = 0;
    typename Shape::AdapterIdentifier identifier{};
    if (SUCCEEDED(mDirect3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
        if (Shape::kLogsDriverVersion)
            EngineLog("%sdisplay adapter is '%s': vendor 0x%04X, device 0x%04X, subsystem 0x%08X, driver version: "
                      "0x%08X ",
                      Shape::kLog, identifier.Description, identifier.VendorId, identifier.DeviceId,
                      identifier.SubSysId, static_cast<unsigned>(identifier.DriverVersion & 0xFFFFFFFF));
        else
            EngineLog("%sdisplay adapter is '%s': vendor 0x%04X, device 0x%04X, subsystem 0x%08X", Shape::kLog,
                      identifier.Description, identifier.VendorId, identifier.DeviceId, identifier.SubSysId);
        // strncpy writes no terminator when the description fills all 255 characters, so the last
        // byte is set by hand.
        std::strncpy(mAdapterName, identifier.Description, 255);
        mAdapterName[255] = 0;
        EngineLog("%sdisplay driver is '%s'", Shape::kLog, identifier.Driver);
    }
}

template <class Shape>
bool KWindowD3DBody<Shape>::chooseFormats()
{
    // The back-buffer format comes first because each depth format is tested against it.
    if (mFullScreen) chooseBackBufferFormat();
    if (mDepthBuffer && !chooseDepthFormat()) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "%scouldn't find suitable depth buffer format for backbuffer format 0x%X, ERROR", Shape::kLog,
                      static_cast<unsigned>(sPresent.BackBufferFormat));
        return fail(line);
    }
    return true;
}

template <class Shape>
bool KWindowD3DBody<Shape>::createDevice()
{
    typename Shape::Caps caps{};
    HRESULT hr = mDirect3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "%sGetDeviceCaps returned 0x%X, ERROR", Shape::kLog,
                      static_cast<unsigned>(hr));
        return fail(line);
    }
    // A device that reports no vertex processing capabilities gets software processing from the
    // start. The adapter family named below is forced to software as well, which is why
    // identifyAdapter has to run earlier.
    bool hardware = caps.VertexProcessingCaps != 0;
    if (std::strstr(mAdapterName, "Mobile Intel(R) 965")) hardware = false;
    DWORD flags = (hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
                  Shape::kExtraCreateFlags;
    hr = mDirect3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow, flags, &sPresent, &mDevice);
    // A second try with software processing makes sense only if the first asked for hardware;
    // otherwise the same call would just be repeated.
    if (FAILED(hr) && hardware) {
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | Shape::kExtraCreateFlags;
        hr = mDirect3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow, flags, &sPresent, &mDevice);
    }
    if (FAILED(hr)) {
        mDevice = nullptr;
        char line[96];
        if (Shape::kCreateFailureNamesFormat)
            std::snprintf(line, sizeof line, "%sCreateDevice returned 0x%08X for pixel format %d, ERROR", Shape::kLog,
                          static_cast<unsigned>(hr), static_cast<int>(sPresent.BackBufferFormat));
        else
            std::snprintf(line, sizeof line, "%sCreateDevice returned 0x%08X, ERROR", Shape::kLog,
                          static_cast<unsigned>(hr));
        return fail(line);
    }
    EngineLog("%sdevice created successfully", Shape::kLog);
    // The depth now follows the format in use, not the one asked for: a request for 32 that ended
    // in R5G6B5 is recorded as 16. A later switch to full screen chooses its format by this value.
    mColorDepth =
        (sPresent.BackBufferFormat == D3DFMT_R8G8B8 || sPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    if (mFullScreen) {
        EngineLog("%sswitched to fullscreen mode, %dx%dx%d", Shape::kLog, sPresent.BackBufferWidth,
                  sPresent.BackBufferHeight, mColorDepth);
    }
    if (sPresent.EnableAutoDepthStencil) {
        // D24X8, D24S8 and D24X4S4 all fall through to 24, since only the depth bits are counted
        // and not the stencil or unused ones.
        const int bits = sPresent.AutoDepthStencilFormat == D3DFMT_D16     ? 16
                         : sPresent.AutoDepthStencilFormat == D3DFMT_D32   ? 32
                         : sPresent.AutoDepthStencilFormat == D3DFMT_D15S1 ? 15
                                                                           : 24;
        EngineLog("%screated %d bits depth buffer", Shape::kLog, bits);
    }
    // The device is asked for the mode it really runs in, since the flags may have changed between
    // the two attempts above.
    D3DDEVICE_CREATION_PARAMETERS creation{};
    if (SUCCEEDED(mDevice->GetCreationParameters(&creation))) {
        if (creation.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            EngineLog("%sdisplay adapter uses hardware vertex processing", Shape::kLog);
        if (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
            EngineLog("%sdisplay adapter uses software vertex processing", Shape::kLog);
    }
    return true;
}

template <class Shape>
bool KWindowD3DBody<Shape>::readDeviceCapabilities()
{
    typename Shape::Caps caps{};
    HRESULT hr = mDevice->GetDeviceCaps(&caps);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "%sGetDeviceCaps returned 0x%X, ERROR", Shape::kLog,
                      static_cast<unsigned>(hr));
        return fail(line);
    }
    // The capability bit states a restriction, so support is its absence. The size limits read
    // below are what checkRequirements compares with the game's minimum.
    mNonSquareTextures = !(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
    mMaxTextureWidth = static_cast<int32_t>(caps.MaxTextureWidth);
    mMaxTextureHeight = static_cast<int32_t>(caps.MaxTextureHeight);
    EngineLog("%snon-square textures are %s", Shape::kLog, mNonSquareTextures ? "supported" : "NOT supported");
    EngineLog("%sdisplay adapter supports %dx%d textures", Shape::kLog, mMaxTextureWidth, mMaxTextureHeight);
    if (Shape::kLogsNonPowerOfTwo) {
        // POW2 states a restriction and NONPOW2CONDITIONAL loosens it. Without POW2 any size
        // works, with both bits sizes other than powers of two work under conditions, and with
        // POW2 alone they do not work.
        EngineLog("%sNPOT textures are %s", Shape::kLog,
                  !(caps.TextureCaps & D3DPTEXTURECAPS_POW2)                ? "supported"
                  : (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ? "conditional supported"
                                                                            : "NOT supported");
    }
    return true;
}

template <class Shape>
uint32_t KWindowD3DBody<Shape>::measureVideoMemory(uint32_t directDrawMemory)
{
    // Kept for getVideoMemoryKb, which goes on reporting the amount at creation however much is
    // used later.
    mVideoMemoryAtCreation = mDevice->GetAvailableTextureMem();
    const uint32_t judged = directDrawMemory != 0 ? directDrawMemory : mVideoMemoryAtCreation;
    // Adding 0xFFFFF rounds up to whole megabytes: one byte over 64 MB is logged as 65 MB. A
    // judged value of 0 means that neither source gave a figure, and checkRequirements lets it
    // pass.
    EngineLog("%s%u bytes (%u MB) of VRAM available", Shape::kLog, judged, (judged + 0xFFFFFu) >> 20);
    return judged;
}

template <class Shape>
void KWindowD3DBody<Shape>::probeFormats()
{
    for (int i = 0; i < Shape::kFormatCount; ++i) {
        // The answers hold for the back-buffer format chosen at creation, so chooseFormats must
        // have run. They are stored by table index for the support queries, which never ask the
        // device again.
        mTextureFormats[i] =
            SUCCEEDED(mDirect3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, sPresent.BackBufferFormat, 0,
                                                   D3DRTYPE_TEXTURE, Shape::kProbedFormats[i]));
        EngineLog("%s%s textures are %s", Shape::kLog, Shape::kFormatNames[i],
                  mTextureFormats[i] ? "supported" : "NOT supported");
    }
    // Not a copy slip: the render-target table is probed exactly as the texture table above (usage 0 and
    // the texture resource type, not D3DUSAGE_RENDERTARGET), so a format counts for render targets
    // whenever it counts for textures.
    for (int i = 0; i < Shape::kFormatCount; ++i) {
        mRenderTargetFormats[i] =
            SUCCEEDED(mDirect3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, sPresent.BackBufferFormat, 0,
                                                   D3DRTYPE_TEXTURE, Shape::kProbedFormats[i]));
        EngineLog("%s%s render targets are %s", Shape::kLog, Shape::kFormatNames[i],
                  mRenderTargetFormats[i] ? "supported" : "NOT supported");
    }
}

template <class Shape>
bool KWindowD3DBody<Shape>::prepareWindowForDrawing()
{
    // In full screen the window has to cover the whole back buffer from the top-left corner of the
    // display.
    if (mFullScreen) {
        mWindow->setPosition(0, 0);
        mWindow->setClientSize(static_cast<int>(sPresent.BackBufferWidth), static_cast<int>(sPresent.BackBufferHeight));
    }
    mWindow->show();
    mWindow->setFocus();

    setDefaultRenderStates();
    // Drawing starts on the back buffer at the size the game asked for. The saved pair gets the
    // same values, so both agree before any render target is used.
    mRenderWidth = mSavedRenderWidth = mRequestedWidth;
    mRenderHeight = mSavedRenderHeight = mRequestedHeight;
    mRenderToTarget = false;
    // This opens and closes scenes of its own, so it must come before createGameWindow opens the
    // lasting one.
    drawBlackFrames();

    D3DVIEWPORT9 viewport{static_cast<DWORD>(mOffsetX),
                          static_cast<DWORD>(mOffsetY),
                          static_cast<DWORD>(mActualWidth),
                          static_cast<DWORD>(mActualHeight),
                          0.0f,
                          1.0f};
    // Set directly and not through setViewport, because that helper drops the result and a failure
    // here has to end the creation.
    HRESULT hr = mDevice->SetViewport(&viewport);
    if (FAILED(hr)) {
        char line[96];
        std::snprintf(line, sizeof line, "%sSetViewport returned 0x%X, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        return fail(line);
    }
    resetWorldView();
    plat::Cursor::clip(mWindow, nullptr);
    // From here on pictures, batches and shaders find the device through this window. It has to
    // precede checkRequirements, which creates a picture to test render targets.
    bindModules();
    inputSetSystemInput(&KPlatformInput::instance());
    inputInit(this);
    if (mFullScreen) clipCursorForFullScreen();
    KMiscTools::setWindow(this);
    return true;
}

template <class Shape>
bool KWindowD3DBody<Shape>::checkRequirements(uint32_t videoMemory)
{
    // A limit of zero counts as unknown and passes; only a limit that was reported and is too
    // small fails. The video memory below is treated the same way.
    if (mMaxTextureWidth > 0 && mMaxTextureHeight > 0 &&
        (mMaxTextureWidth < mMinTextureSize || mMaxTextureHeight < mMinTextureSize)) {
        char line[128];
        std::snprintf(line, sizeof line, "%sminimum requirement of %dx%d textures not met, ERROR", Shape::kLog,
                      mMinTextureSize, mMinTextureSize);
        return fail(line);
    }
    if (videoMemory != 0 && videoMemory < mMinVideoMemory) {
        char line[128];
        std::snprintf(line, sizeof line, "%sminimum requirement of %d MB of VRAM not met, ERROR", Shape::kLog,
                      static_cast<int>((mMinVideoMemory + 0xFFFFFu) >> 20));
        return fail(line);
    }
    // Bit 0 of the flags says that the game needs render targets. The most direct proof is to make
    // one of 256x256.
    if (mRequirementFlags & 1) {
        auto* test = new Picture();
        const bool made = test->makeRenderTarget(256, 256, true, true, false);
        // Deleted before the result is judged, because fail() releases the device the picture was
        // made with.
        delete test;
        EngineLog("%srender targets are %s", Shape::kLog, made ? "supported" : "NOT supported");
        if (!made)
            return fail(
                (std::string(Shape::kLog) + "minimum requirement of render targets support not met, ERROR").c_str());
    }
    return true;
}

// Takes the first usable format from the best downwards. With a depth of 32 it tries X8R8G8B8,
// R8G8B8 and then R5G6B5; with 16 it starts at R5G6B5. X1R5G5B5 is the last resort and is taken
// untested.
template <class Shape>
void KWindowD3DBody<Shape>::chooseBackBufferFormat()
{
    auto usable = [&](D3DFORMAT format) {
        return SUCCEEDED(
            mDirect3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, 0, D3DRTYPE_SURFACE, format));
    };
    if ((mColorDepth == 24 || mColorDepth == 32) && usable(D3DFMT_X8R8G8B8)) {
        sPresent.BackBufferFormat = D3DFMT_X8R8G8B8;
    } else if ((mColorDepth == 24 || mColorDepth == 32) && usable(D3DFMT_R8G8B8)) {
        sPresent.BackBufferFormat = D3DFMT_R8G8B8;
    } else if (usable(D3DFMT_R5G6B5)) {
        sPresent.BackBufferFormat = D3DFMT_R5G6B5;
    } else {
        sPresent.BackBufferFormat = D3DFMT_X1R5G5B5;
    }
}

template <class Shape>
bool KWindowD3DBody<Shape>::chooseDepthFormat()
{
    if (Shape::kDepthSearchAtEveryModeSwitch) {
        // Searched again at every mode switch: the back-buffer format may have changed.
        sPresent.EnableAutoDepthStencil = 0;
        sPresent.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
        if (!mDepthBuffer) return false;
    } else if (sPresent.EnableAutoDepthStencil) {
        return true;  // a mode switch keeps the format chosen at creation
    }
    // The first match wins, so a device that offers both D16 and D24X8 gets the 16-bit buffer.
    const D3DFORMAT candidates[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4};
    for (D3DFORMAT candidate : candidates) {
        // Two conditions have to hold: the format exists as a depth surface on this adapter, and
        // it can be paired with the present back-buffer format. Calling this before that format is
        // settled would test the wrong pair.
        if (SUCCEEDED(mDirect3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, sPresent.BackBufferFormat,
                                                   D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)) &&
            SUCCEEDED(mDirect3d->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, sPresent.BackBufferFormat,
                                                        sPresent.BackBufferFormat, candidate))) {
            sPresent.EnableAutoDepthStencil = 1;
            sPresent.AutoDepthStencilFormat = candidate;
            return true;
        }
    }
    return false;
}

// Sets up flat 2D drawing: no lighting, depth test or culling, so later drawing covers earlier
// drawing. It runs after creation and again after a reset, because a Direct3D 9 reset puts device
// states back to the device's own defaults.
template <class Shape>
void KWindowD3DBody<Shape>::setDefaultRenderStates()
{
    if (!mDevice) return;
    if (Shape::kDefaultStatesReadDisplayFrequency) mDisplayFrequency = plat::Display::desktop().refreshRate;
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    mDevice->SetRenderState(D3DRS_DITHERENABLE, 0);
    mDevice->SetRenderState(D3DRS_SPECULARENABLE, 0);
    mDevice->SetRenderState(D3DRS_LIGHTING, 0);
    mDevice->SetRenderState(D3DRS_COLORVERTEX, 1);
    mDevice->SetRenderState(D3DRS_ZENABLE, 0);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Alpha is the texture's alpha times the incoming one, which at stage 0 is the vertex's
    // diffuse alpha: 0.5 in both gives 0.25.
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    mDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // A disabled colour operation ends the texture cascade, so only stage 0 contributes.
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    mDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // An empty handle selects the fixed pipeline, which the stage states above are meant for.
    mDevice->SetPixelShader(typename Shape::ShaderHandle{});
}

// With one back buffer there are two images to clear, the shown one and the hidden one, hence two
// rounds. No scene may be open on entry, since BeginScene does not nest.
template <class Shape>
void KWindowD3DBody<Shape>::drawBlackFrames()
{
    for (int i = 0; i < 2; ++i) {
        mDevice->BeginScene();
        // Clear fails when asked for a depth buffer that does not exist, so that flag is added
        // only when one was set up.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | (sPresent.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0u),
                       0xFF000000u, 1.0f, 0);
        mDevice->EndScene();
        mDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

template <class Shape>
void KWindowD3DBody<Shape>::setViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!mDevice) return;
    // The fields are unsigned, so a negative value has to be cut to 0: -1 would otherwise turn
    // into 4294967295.
    D3DVIEWPORT9 viewport{static_cast<DWORD>(std::max(x, 0)),
                          static_cast<DWORD>(std::max(y, 0)),
                          static_cast<DWORD>(std::max(width, 0)),
                          static_cast<DWORD>(std::max(height, 0)),
                          0.0f,
                          1.0f};
    mDevice->SetViewport(&viewport);
}

// The centring offset belongs to the back buffer. A render target holds nothing but the picture,
// so there the area starts at 0, 0.
template <class Shape>
void KWindowD3DBody<Shape>::setGameViewport()
{
    if (mRenderToTarget)
        setViewport(0, 0, mActualWidth, mActualHeight);
    else
        setViewport(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
}

template <class Shape>
void KWindowD3DBody<Shape>::bindModules()
{
    Picture::bindPicturesToDevice(this);
    Batch::setDevice(this);
    Shader::setDevice(this);
}

template <class Shape>
void KWindowD3DBody<Shape>::restoreAndBindModules(bool afterReset)
{
    // The modules still point at this window during a reset, so their objects can be rebuilt
    // before they are bound again.
    if (afterReset) {
        Picture::restoreRenderTargets();
        Batch::restoreAll();
        Shader::restoreAll();
    }
    bindModules();
}

// Call it with no scene open and the device objects released. It leaves the scene closed, and the
// caller opens one afterwards.
template <class Shape>
void KWindowD3DBody<Shape>::resumeAfterReset()
{
    setDefaultRenderStates();
    // Clear reaches no further than the viewport, so it must span the whole back buffer for the
    // bars around the game area to turn black too. The game viewport follows once that is done.
    setViewport(0, 0, static_cast<int32_t>(sPresent.BackBufferWidth), static_cast<int32_t>(sPresent.BackBufferHeight));
    drawBlackFrames();
    setGameViewport();
    mResetting = false;
    resetWorldView();
    restoreAndBindModules(true);
}

// Direct3D refuses a reset while default-pool resources are still held, so this has to come before
// each Reset of a mode change.
template <class Shape>
void KWindowD3DBody<Shape>::releaseForModeChange()
{
    Shader::releaseAll();
    Batch::releaseAll();
    Picture::releasePicturesForReset(false);
}

// Frees the same three groups as releaseForModeChange, with the pictures first, for the resets
// made from within a flip.
template <class Shape>
void KWindowD3DBody<Shape>::releaseForDeviceLoss()
{
    Picture::releasePicturesForReset(false);
    Batch::releaseAll();
    Shader::releaseAll();
}

template <class Shape>
bool KWindowD3DBody<Shape>::waitForDevice(const char* step)
{
    // Direct3D answers "not yet" while another program owns the display; the wait is bounded so that a
    // device that never comes back cannot hang the game.
    bool logged = false;
    // Time is compared by subtraction from this start value, so the limit covers the whole wait
    // and not a single poll.
    const int32_t start = KMiscTools::getMilliseconds();
    for (;;) {
        const HRESULT hr = mDevice->TestCooperativeLevel();
        // Both answers allow the caller to go on to Reset: the device either works or is lost but
        // ready to be reset. Any other answer is polled again until the limit is reached.
        if (SUCCEEDED(hr) || hr == D3DERR_DEVICENOTRESET) return true;
        if (!logged) {
            EngineLog("%swaiting for device in %s, TestCooperativeLevel returned 0x%X", Shape::kLog, step,
                      static_cast<unsigned>(hr));
            logged = true;
        }
        if (KMiscTools::getMilliseconds() - start > kwindowd3d::kDeviceWaitLimitMs) {
            EngineLog("%sdevice did not come back in %s, giving up, ERROR", Shape::kLog, step);
            return false;
        }
        // Messages are handled between polls, so the window keeps responding while the device is
        // away. The short sleep keeps the loop from using a whole processor core.
        processEvents();
        KSysThread::sleep(3);
    }
}

template <class Shape>
bool KWindowD3DBody<Shape>::toggleFullScreen(bool fullScreen)
{
    if (fullScreen == mFullScreen) return true;
    if (!mDevice || !mWindow) return false;
    const uint32_t style = fullScreen ? plat::WS_POPUP : (plat::WS_VISIBLE | plat::WS_WINDOWED_GAME);
    mFullScreen = fullScreen;
    // The pointer position is taken before the geometry changes and put back at the end. The cast
    // reads the low 16 bits as a signed number, so 65535 becomes -1, a position left of or above
    // the window.
    const int32_t pointerX = static_cast<int16_t>(inputGetPointerX());
    const int32_t pointerY = static_cast<int16_t>(inputGetPointerY());
    plat::Cursor::clip(mWindow, nullptr);

    // The shared parameters are changed below before the device has accepted them, so this copy is
    // the way back for each failure.
    const typename Shape::PresentParameters previousPresent = sPresent;
    const int32_t previousFrequency = mDisplayFrequency;
    int32_t modeWidth = mRequestedWidth;
    int32_t modeHeight = mRequestedHeight;
    if (fullScreen) {
        // The requested size goes in, and the size of the full-screen mode comes back through the
        // two pointers.
        classifyDesktop(false, &modeWidth, &modeHeight);
        mDisplayFrequency = plat::Display::desktop().refreshRate;
    }
    sPresent.BackBufferWidth = static_cast<UINT>(modeWidth);
    sPresent.BackBufferHeight = static_cast<UINT>(modeHeight);
    sPresent.Windowed = fullScreen ? 0 : 1;
    Shape::applySwapRules(sPresent, mMaxFrameRate);
    if (fullScreen)
        chooseBackBufferFormat();
    else
        sPresent.BackBufferFormat = sDesktopFormat;
    // Has to follow the choice of the back-buffer format, because depth formats are matched
    // against it.
    chooseDepthFormat();

    // While this is set, setClipRect does nothing and the loading threads hold back their uploads,
    // so neither works on a device that is about to be reset.
    mResetting = true;
    // The scene has to end before the reset, and mInScene must say so, or a later step would try
    // to close it a second time.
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
        (sPresent.BackBufferFormat == D3DFMT_R8G8B8 || sPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    EngineLog("%stoggling display mode to %s, depth %d", Shape::kLog, fullScreen ? "fullscreen" : "windowed",
              mColorDepth);
    bool logged = false;
    // This loop has its own limit of 5000 ms after that of waitForDevice, so a failing switch can
    // take about ten seconds before the old mode returns.
    const int32_t start = KMiscTools::getMilliseconds();
    for (;;) {
        const HRESULT hr = mDevice->Reset(&sPresent);
        if (SUCCEEDED(hr)) break;
        if (!logged) {
            EngineLog("%swaiting for device in toggleFullScreen, Reset returned 0x%X", Shape::kLog,
                      static_cast<unsigned>(hr));
            logged = true;
        }
        if (KMiscTools::getMilliseconds() - start > kwindowd3d::kDeviceWaitLimitMs) {
            EngineLog("%sReset did not succeed in toggleFullScreen, giving up, ERROR", Shape::kLog);
            returnToPreviousMode(previousPresent, previousFrequency, !fullScreen);
            return false;
        }
        processEvents();
        KSysThread::sleep(3);
    }
    // The window changes only after the device has accepted the mode, so the failures above leave
    // its style and size as they were.
    if (fullScreen) {
        mWindow->setStyle(style);
        mWindow->setPosition(0, 0);
        mWindow->setClientSize(static_cast<int>(sPresent.BackBufferWidth), static_cast<int>(sPresent.BackBufferHeight));
        mWindow->show();
        if (!windowTookSize(static_cast<int32_t>(sPresent.BackBufferWidth),
                            static_cast<int32_t>(sPresent.BackBufferHeight))) {
            // The window kept its size: the game goes on drawing into it, and reading the pointer in it,
            // at the window's own size.
            returnToCentredWindow(plat::WS_VISIBLE | plat::WS_WINDOWED_GAME);
            mWidescreen = false;
            // The device has already been reset to full screen at this point, so it needs a second
            // reset with the saved parameters. False is passed because the game is in a window
            // again.
            returnToPreviousMode(previousPresent, previousFrequency, false);
            inputSetPointerTransform(0, 0, 1.0f);
            inputMovePointer(pointerX, pointerY);
            hideSystemCursorAgain();
            EngineLog("%sstaying in windowed mode, %dx%d", Shape::kLog, mRequestedWidth, mRequestedHeight);
            return false;
        }
        EngineLog("%stoggled to fullscreen mode, %dx%d", Shape::kLog, sPresent.BackBufferWidth,
                  sPresent.BackBufferHeight);
    } else {
        returnToCentredWindow(style);
        EngineLog("%stoggled to windowed mode, %dx%d", Shape::kLog, mRequestedWidth, mRequestedHeight);
    }
    // A render target that was active before the switch is not carried over; drawing goes back to
    // the back buffer at the requested size.
    mRenderWidth = mSavedRenderWidth = mRequestedWidth;
    mRenderHeight = mSavedRenderHeight = mRequestedHeight;
    mRenderToTarget = false;
    mResetting = false;
    resumeAfterReset();
    if (!(mLetterboxed && mFullScreen)) {
        // The scale is the game's height over the height it is drawn at: a game 600 high shown at
        // 1200 gets 0.5. In letterboxed full screen the transform is not set here.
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

template <class Shape>
void KWindowD3DBody<Shape>::returnToPreviousMode(const typename Shape::PresentParameters& previousPresent,
                                                 int32_t previousFrequency, bool previousFullScreen)
{
    // The mode switch was given up after everything of the default pool had been released: the window
    // goes back to the settings it had, and the device is reset to them so that pictures, batches and
    // shaders come back and a scene opens. A device that refuses even that is lost; the next flip resets it.
    sPresent = previousPresent;
    // Restored before resumeAfterReset, which sets the viewport and view from the window's
    // members.
    mFullScreen = previousFullScreen;
    mDisplayFrequency = previousFrequency;
    mColorDepth =
        (sPresent.BackBufferFormat == D3DFMT_R8G8B8 || sPresent.BackBufferFormat == D3DFMT_X8R8G8B8) ? 32 : 16;
    // Both early returns below leave this set and no scene open, so clip changes are ignored until
    // a reset succeeds.
    mResetting = true;
    const HRESULT cooperation = mDevice->TestCooperativeLevel();
    if (cooperation != D3D_OK && cooperation != D3DERR_DEVICENOTRESET) return;
    const HRESULT hr = mDevice->Reset(&sPresent);
    if (FAILED(hr)) {
        EngineLog("%sReset returned 0x%X for the previous display mode, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        return;
    }
    resumeAfterReset();
    resetFrameTiming();
    if (SUCCEEDED(mDevice->BeginScene())) mInScene = true;
}

template <class Shape>
void KWindowD3DBody<Shape>::setMaxFrameRate(int32_t rate)
{
    const int32_t old = mMaxFrameRate;
    mMaxFrameRate = rate;
    // Only the sign matters to the device, as it selects the swap rules. A change from 60 to 100
    // is just stored, while 60 to -1 needs a reset. Before a device exists the stored rate is
    // enough, since describePresentation reads it later.
    if ((old < 0) == (rate < 0) || !mDevice) return;
    Shape::applySwapRules(sPresent, mMaxFrameRate);
    mResetting = true;
    if (mInScene) {
        mDevice->EndScene();
        mInScene = false;
    }
    releaseForModeChange();
    const HRESULT hr = mDevice->Reset(&sPresent);
    if (FAILED(hr))
        EngineLog("%sReset returned 0x%X for setMaxFrameRate, ERROR", Shape::kLog, static_cast<unsigned>(hr));
    resumeAfterReset();
    if (SUCCEEDED(mDevice->BeginScene())) mInScene = true;
}

template <class Shape>
bool KWindowD3DBody<Shape>::hasFocus()
{
    // The Direct3D 8 window only asks whether it is the foreground window.
    if (Shape::kFocusIsForeground) return mWindow && plat::PlatformWindow::isWindow(mWindow) && mWindow->isForeground();
    return KWindowCommon::hasFocus() && !mWaiting;
}

template <class Shape>
int32_t KWindowD3DBody<Shape>::getVideoMemoryKb()
{
    // Rounds up to whole kilobytes, so 1025 bytes give 2. getFreeTextureMemoryKb rounds the same
    // way but asks the device each time.
    return static_cast<int32_t>((mVideoMemoryAtCreation + 1023u) / 1024u);
}

template <class Shape>
int32_t KWindowD3DBody<Shape>::getFreeTextureMemoryKb()
{
    if (!mDevice) return 0;
    return static_cast<int32_t>((mDevice->GetAvailableTextureMem() + 1023u) / 1024u);
}

template <class Shape>
bool KWindowD3DBody<Shape>::getMaxTextureSize(int32_t& width, int32_t& height)
{
    width = mMaxTextureWidth;
    height = mMaxTextureHeight;
    return true;
}

template <class Shape>
bool KWindowD3DBody<Shape>::textureFormatSupported(D3DFORMAT format) const
{
    const int slot = formatSlot(format);
    return slot >= 0 && mTextureFormats[slot];
}

template <class Shape>
bool KWindowD3DBody<Shape>::renderTargetFormatSupported(D3DFORMAT format) const
{
    const int slot = formatSlot(format);
    return slot >= 0 && mRenderTargetFormats[slot];
}

template <class Shape>
void KWindowD3DBody<Shape>::setClearColor(float red, float green, float blue, float alpha)
{
    mClearColor = kwindowd3d::packColor(red, green, blue, alpha);
}

// Places the 2D camera: the centre of the game area moves to the origin, then rotation, zoom and
// the x, y shift are applied in that order, so turning and zooming happen about the centre. In an
// 800x600 game the point (400, -300) lands on the origin, as y runs upwards here.
template <class Shape>
void KWindowD3DBody<Shape>::setWorldView(float x, float y, float angleDegrees, float zoom, bool clear)
{
    if (!mDevice) return;
    // A view counts as plain only if it is unrotated, unzoomed and shifted by whole pixels: x = 3
    // qualifies, 3.5 does not.
    notePlainView(angleDegrees == 0.0f && zoom == 1.0f && x == std::floor(x) && y == std::floor(y));
    // A new view ends clipping, so the viewport goes back to the full game area. The open scene is
    // closed around that change and opened again, which is why mInScene keeps its value.
    if (mClipActive) {
        if (mInScene) mDevice->EndScene();
        setGameViewport();
        if (mInScene) mDevice->BeginScene();
        mClipActive = false;
    }
    float projection[16];
    matrixOrthoD3D9(projection, static_cast<float>(mRenderWidth), static_cast<float>(mRenderHeight), 0.0f, 1.0f);
    float step[16];
    float view[16];
    matrixTranslationD3D9(view, -static_cast<float>(mRequestedWidth / 2), static_cast<float>(mRequestedHeight / 2),
                          0.0f);
    matrixMultiplyD3D9(view, view, matrixRotationZD3D9(step, angleDegrees * kwindowd3d::kDegrees));
    matrixMultiplyD3D9(view, view, matrixScalingD3D9(step, zoom, zoom, 1.0f));
    matrixMultiplyD3D9(view, view, matrixTranslationD3D9(step, x, y, 0.0f));
    // Stored before the next step, because clipping replaces that step with a shift of its own.
    std::memcpy(sCurrentView, view, sizeof view);
    // Adjusts for a render size that differs from the requested one. For a 256x256 target in an
    // 800x600 game the shift is 272, -172; added to the first translation of -400, 300 it gives
    // -128, 128, the target's top-left corner. With equal sizes it is zero.
    matrixTranslationD3D9(step, static_cast<float>(mRequestedWidth / 2 - mRenderWidth / 2),
                          static_cast<float>(mRenderHeight / 2 - mRequestedHeight / 2), 0.0f);
    matrixMultiplyD3D9(view, view, step);
    float world[16];
    matrixSetIdentity(world);
    mDevice->SetTransform(D3DTS_PROJECTION, kwindowd3d::asMatrix(projection));
    mDevice->SetTransform(D3DTS_VIEW, kwindowd3d::asMatrix(view));
    mDevice->SetTransform(D3DTS_WORLD, kwindowd3d::asMatrix(world));
    if (clear) mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, mClearColor, 1.0f, 0);
}

// Sends the stored view again with the shift for the render size, as setWorldView does, without
// changing the stored one. It assumes that a device exists, which its caller has checked.
template <class Shape>
void KWindowD3DBody<Shape>::applyCurrentViewWithCentring()
{
    float view[16];
    float step[16];
    std::memcpy(view, sCurrentView, sizeof view);
    matrixTranslationD3D9(step, static_cast<float>(mRequestedWidth / 2 - mRenderWidth / 2),
                          static_cast<float>(mRenderHeight / 2 - mRequestedHeight / 2), 0.0f);
    matrixMultiplyD3D9(view, view, step);
    mDevice->SetTransform(D3DTS_VIEW, kwindowd3d::asMatrix(view));
}

template <class Shape>
void KWindowD3DBody<Shape>::setWorldMatrix(const float matrix[16])
{
    notePlainView(false);
    if (!mDevice) return;
    float step[16];
    matrixTranslationD3D9(step, -static_cast<float>(mRequestedWidth / 2), static_cast<float>(mRequestedHeight / 2),
                          0.0f);
    // The caller's matrix works on game coordinates first, and only then is the area centred.
    // Unlike setWorldView, this leaves projection and clipping as they are.
    matrixMultiplyD3D9(sCurrentView, matrix, step);
    float view[16];
    std::memcpy(view, sCurrentView, sizeof view);
    if (mClipActive) {
        // With a clip the projection spans just that rectangle, so its centre has to move to the
        // origin. For a render width of 800 and a clip from 100 to 300 the shift is 250 - 50 =
        // 200, which takes the clip's centre from -200 to 0.
        matrixTranslationD3D9(step, (static_cast<float>(mRenderWidth) - mClip[2]) * 0.5f - mClip[0] * 0.5f,
                              mClip[1] * 0.5f - (static_cast<float>(mRenderHeight) - mClip[3]) * 0.5f, 0.0f);
        matrixMultiplyD3D9(view, view, step);
    }
    matrixTranslationD3D9(step, static_cast<float>(mRequestedWidth / 2 - mRenderWidth / 2),
                          static_cast<float>(mRenderHeight / 2 - mRequestedHeight / 2), 0.0f);
    matrixMultiplyD3D9(view, view, step);
    mDevice->SetTransform(D3DTS_VIEW, kwindowd3d::asMatrix(view));
}

// Clips by shrinking the viewport to the rectangle and fitting projection and view to it, so that
// drawn things keep their place and size. Coordinates are in render units with y downwards.
template <class Shape>
void KWindowD3DBody<Shape>::setClipRect(bool enable, float x1, float y1, float x2, float y2)
{
    if (!mDevice || mResetting) return;
    if (enable) {
        const float w = static_cast<float>(mRenderWidth);
        const float h = static_cast<float>(mRenderHeight);
        // Keeps the rectangle inside the render area, since a viewport must not reach past its
        // target.
        x1 = std::clamp(x1, 0.0f, w);
        x2 = std::clamp(x2, 0.0f, w);
        y1 = std::clamp(y1, 0.0f, h);
        y2 = std::clamp(y2, 0.0f, h);
        int32_t px1 = static_cast<int32_t>(x1);
        int32_t py1 = static_cast<int32_t>(y1);
        int32_t px2 = static_cast<int32_t>(x2);
        int32_t py2 = static_cast<int32_t>(y2);
        if (!mRenderToTarget && mRenderWidth > 0 && mRenderHeight > 0) {
            // Converts render units to back-buffer pixels. With 800 units shown 1600 pixels wide
            // at offset 160, x = 100 becomes 1600 * 100 / 800 + 160 = 360. Multiplying before
            // dividing keeps the integer result exact to the pixel. A render target needs no
            // conversion.
            px1 = mActualWidth * px1 / mRenderWidth + mOffsetX;
            px2 = mActualWidth * px2 / mRenderWidth + mOffsetX;
            py1 = mActualHeight * py1 / mRenderHeight + mOffsetY;
            py2 = mActualHeight * py2 / mRenderHeight + mOffsetY;
        }
        if (mInScene) mDevice->EndScene();
        if (px2 - px1 != 0 && py2 - py1 != 0) setViewport(px1, py1, px2 - px1, py2 - py1);
        if (mInScene) mDevice->BeginScene();
        // Kept in render units, not in pixels, because setWorldMatrix combines them with
        // mRenderWidth and mRenderHeight.
        mClip[0] = x1;
        mClip[1] = y1;
        mClip[2] = x2;
        mClip[3] = y2;
        float projection[16];
        matrixOrthoD3D9(projection, x2 - x1, y2 - y1, 0.0f, 1.0f);
        mDevice->SetTransform(D3DTS_PROJECTION, kwindowd3d::asMatrix(projection));
        float view[16];
        float step[16];
        // Starts from the stored view and brings the middle of the rectangle to the origin, where
        // the smaller projection is centred. The stored view stays unclipped, so clipping can be
        // lifted or changed without adding up shifts.
        std::memcpy(view, sCurrentView, sizeof view);
        matrixMultiplyD3D9(view, view, matrixTranslationD3D9(step, -x1, y1, 0.0f));
        matrixMultiplyD3D9(view, view,
                           matrixTranslationD3D9(step, static_cast<float>(mRequestedWidth / 2) - (x2 - x1) * 0.5f,
                                                 (y2 - y1) * 0.5f - static_cast<float>(mRequestedHeight / 2), 0.0f));
        mDevice->SetTransform(D3DTS_VIEW, kwindowd3d::asMatrix(view));
        mClipActive = true;
    } else if (mClipActive) {
        if (mInScene) mDevice->EndScene();
        setGameViewport();
        if (mInScene) mDevice->BeginScene();
        float projection[16];
        matrixOrthoD3D9(projection, static_cast<float>(mRenderWidth), static_cast<float>(mRenderHeight), 0.0f, 1.0f);
        mDevice->SetTransform(D3DTS_PROJECTION, kwindowd3d::asMatrix(projection));
        applyCurrentViewWithCentring();
        mClipActive = false;
    }
}

template <class Shape>
int32_t KWindowD3DBody<Shape>::set3DTransform(int32_t kind, const float matrix[16])
{
    if (kind >= 0 && kind <= 2) notePlainView(false);
    if (!mDevice) return -1;
    switch (kind) {
    case 0: {
        float shifted[16];
        float step[16];
        // The half-unit shift comes before the caller's projection, so it is applied in view
        // space. View and world matrices are passed on unchanged.
        matrixMultiplyD3D9(shifted, matrixTranslationD3D9(step, -0.5f, 0.5f, 0.0f), matrix);
        return mDevice->SetTransform(D3DTS_PROJECTION, kwindowd3d::asMatrix(shifted));
    }
    case 1: return mDevice->SetTransform(D3DTS_VIEW, kwindowd3d::asMatrix(matrix));
    case 2: return mDevice->SetTransform(D3DTS_WORLD, kwindowd3d::asMatrix(matrix));
    // An unknown kind reaches no device call and answers with a plain number: 3 gives 1. The known
    // kinds return the device's own result.
    default: return kind - 2;
    }
}

// Turns on the depth test and the chosen culling for 3D drawing. These states last until end3D, so
// 2D drawing in between would be depth-tested as well.
template <class Shape>
void KWindowD3DBody<Shape>::begin3D(bool clearDepth, bool depthWrite, int32_t cullMode)
{
    notePlainView(false);
    if (!mDevice) return;
    mDevice->SetRenderState(D3DRS_ZENABLE, 1);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, depthWrite ? 1 : 0);
    // 1 drops clockwise faces and 2 counter-clockwise ones; any other value draws both sides.
    mDevice->SetRenderState(D3DRS_CULLMODE, cullMode == 1 ? D3DCULL_CW : cullMode == 2 ? D3DCULL_CCW : D3DCULL_NONE);
    // Resets only the depth to 1.0, the far end of the range, and leaves the picture drawn so far.
    if (clearDepth) mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

// Only the diffuse colour varies. The white ambient colour lets the ambient light through
// unchanged, and nothing glows by itself. Callers must have checked the device.
template <class Shape>
void KWindowD3DBody<Shape>::sendMaterial(float red, float green, float blue, float alpha)
{
    D3DMATERIAL9 material{};
    material.Diffuse = D3DCOLORVALUE{red, green, blue, alpha};
    material.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
    material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    material.Emissive = D3DCOLORVALUE{0, 0, 0, 0};
    material.Power = 0.0f;
    mDevice->SetMaterial(&material);
}

template <class Shape>
void KWindowD3DBody<Shape>::setAmbientLight(float red, float green, float blue, float alpha)
{
    if (!mDevice) return;
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
    mDevice->SetRenderState(D3DRS_AMBIENT, kwindowd3d::packColor(red, green, blue, alpha));
    // This puts the material back to white, so a colour from setMaterialColor has to be set after
    // the ambient light.
    sendMaterial(1, 1, 1, 1);
}

template <class Shape>
void KWindowD3DBody<Shape>::setLight(int32_t index, const KLight* light)
{
    // Eight slots are accepted, 0 to 7. A null light switches off its own slot only and leaves
    // lighting itself on.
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
    // Direct3D wants the direction in which the light travels, so the stored vector points towards
    // the light: (0, 1, 0) becomes (0, -1, 0), light from above.
    d.Direction = D3DVECTOR{-light->direction[0], -light->direction[1], -light->direction[2]};
    // The largest range Direct3D 9 accepts, so a point light fades by its attenuation and is not
    // cut off at a distance.
    d.Range = std::sqrt(std::numeric_limits<float>::max());
    d.Falloff = 1.0f;
    // Brightness is divided by a0 + a1 * d + a2 * d * d at distance d: with 1, 0 and 0.01 a light
    // is down to half at distance 10.
    d.Attenuation0 = light->attenuation[0];
    d.Attenuation1 = light->attenuation[1];
    d.Attenuation2 = light->attenuation[2];
    mDevice->SetLight(static_cast<DWORD>(index), &d);
    mDevice->LightEnable(static_cast<DWORD>(index), 1);
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
}

template <class Shape>
void KWindowD3DBody<Shape>::setMaterialColor(float red, float green, float blue, float alpha)
{
    if (mDevice) sendMaterial(red, green, blue, alpha);
}

// Puts back the depth, culling and lighting states of 2D drawing. Slots enabled by setLight stay
// enabled and count again once lighting is turned on, and matrices from set3DTransform stay until
// a 2D view is set.
template <class Shape>
void KWindowD3DBody<Shape>::end3D()
{
    if (!mDevice) return;
    mDevice->SetRenderState(D3DRS_ZENABLE, 0);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_LIGHTING, 0);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0);
    sendMaterial(1, 1, 1, 1);
}

template <class Shape>
void KWindowD3DBody<Shape>::drawLetterboxAndBrightness()
{
    drawLetterboxEdges(Picture::fillScreenRect);
    // An offset means that the back buffer is larger than the game area. The strips beside it lie
    // outside the game viewport, so the viewport has to be widened before they can be drawn.
    if (mOffsetX > 0 || mOffsetY > 0) {
        const int32_t bbWidth = static_cast<int32_t>(sPresent.BackBufferWidth);
        const int32_t bbHeight = static_cast<int32_t>(sPresent.BackBufferHeight);
        if (mInScene) mDevice->EndScene();
        setViewport(0, 0, bbWidth, bbHeight);
        // Opened whether or not a scene was open before, because the bars need one; mInScene is
        // set to true further down to match.
        mDevice->BeginScene();
        float matrix[16];
        matrixOrthoD3D9(matrix, static_cast<float>(bbWidth), static_cast<float>(bbHeight), 0.0f, 1.0f);
        mDevice->SetTransform(D3DTS_PROJECTION, kwindowd3d::asMatrix(matrix));
        // Together with the projection this makes one unit one back-buffer pixel, counted from the
        // top-left corner.
        matrixTranslationD3D9(matrix, -static_cast<float>(sPresent.BackBufferWidth / 2),
                              static_cast<float>(sPresent.BackBufferHeight / 2), 0.0f);
        mDevice->SetTransform(D3DTS_VIEW, kwindowd3d::asMatrix(matrix));
        matrixSetIdentity(matrix);
        mDevice->SetTransform(D3DTS_WORLD, kwindowd3d::asMatrix(matrix));
        const bool sideBars = drawCentringBars(Picture::fillScreenRect);
        // The first argument tells the callback where the bars are: 0 for the sides, 1 otherwise.
        if (Shape::kCallsLetterboxCallback && mLetterboxCallback)
            mLetterboxCallback(sideBars ? 0 : 1, 0, bbWidth, bbHeight, mActualWidth, mActualHeight);
        mDevice->EndScene();
        setViewport(mOffsetX, mOffsetY, mActualWidth, mActualHeight);
        mDevice->BeginScene();
        mInScene = true;
        // The bars replaced all three matrices, so the game's view has to return before the
        // brightness is drawn over the game area.
        resetWorldView();
    }
    drawBrightness(Picture::fillScreenRect);
}

// Holds the processor until the graphics hardware has finished the frame, so that finished frames
// do not pile up in the driver's queue.
template <class Shape>
void KWindowD3DBody<Shape>::waitForGpu()
{
    if constexpr (Shape::kWaitsForGpuByQuery) {
        IDirect3DQuery9* query = nullptr;
        if (FAILED(mDevice->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || !query) return;
        query->Issue(D3DISSUE_END);
        const int32_t start = KMiscTools::getMilliseconds();
        // S_FALSE means that the event is still pending; success or an error ends the loop. The
        // flush flag sends queued commands on, without which the event might never be reached. The
        // time limit guards against a stalled device.
        while (query->GetData(nullptr, 4, D3DGETDATA_FLUSH) == S_FALSE) {
            if (KMiscTools::getMilliseconds() - start > kwindowd3d::kGpuWaitLimitMs) break;
        }
        query->Release();
    } else {
        // Without an event query, reading the finished back buffer waits for the frame: its top-left
        // corner first, the whole buffer when the corner cannot be locked.
        IDirect3DSurface9* back = nullptr;
        if (FAILED(Shape::getBackBuffer(mDevice, &back)) || !back) return;
        D3DLOCKED_RECT locked{};
        const int32_t corner[4] = {0, 0, 32, 32};  // left, top, right, bottom
        const DWORD flags = D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE;
        // The second lock is tried only if the first fails, and a single unlock serves whichever
        // worked.
        if (SUCCEEDED(back->LockRect(&locked, corner, flags)) || SUCCEEDED(back->LockRect(&locked, nullptr, flags)))
            back->UnlockRect();
        back->Release();
    }
}

template <class Shape>
void KWindowD3DBody<Shape>::waitWhileMinimised()
{
    if (Shape::kWaitsWhileBehind) {
        waitWhileBehind();
        return;
    }
    mWaiting = false;
    const int32_t start = KMiscTools::getMilliseconds();
    // The window is tested again each round because a dispatched message may destroy it. The wait
    // ends as soon as the window is shown, comes to the foreground or a quit is requested.
    while (mWindow && plat::PlatformWindow::isWindow(mWindow) && (mWindow->isMinimized() || !mWindow->isVisible()) &&
           !mWindow->isForeground() && !mQuitRequested) {
        mWaiting = true;
        if (mFocusCallback) mFocusCallback();
        // What is left of the limit for the whole wait, so a stream of messages cannot prolong it.
        const int32_t left = kInactiveWaitLimitMs - (KMiscTools::getMilliseconds() - start);
        if (left <= 0) break;
        waitAndDispatchOneMessage(left);
        resetFrameTiming();
    }
    mWaiting = false;
}

template <class Shape>
void KWindowD3DBody<Shape>::leaveFullScreenWhenBehind()
{
    // A full-screen game that lost the foreground gives the display back: its device is reset, its
    // taskbar entry stops flashing and the window is minimised until it is brought back.
    if (!mFullScreen || !mWindow || mWindow->isForeground()) return;
    // With this set, flipBackBuffer returns before it opens a scene, so nothing is drawn with the
    // objects released below.
    mResetting = true;
    if (mQuitRequested) return;
    releaseForDeviceLoss();
    const HRESULT hr = mDevice->Reset(&sPresent);
    if (FAILED(hr))
        EngineLog("%sReset returned 0x%X for flipBackBuffer, ERROR", Shape::kLog, static_cast<unsigned>(hr));
    mWindow->stopFlashing();
    mWindow->minimize();
}

// Ends one frame and starts the next: finish the overlay drawing, close the scene, present or
// recover the device, handle events, wait if inactive, then open a new scene. After an early
// return no scene is open, and the next flip tries again.
template <class Shape>
void KWindowD3DBody<Shape>::flipBackBuffer(bool waitWhileInactive)
{
    if (!mDevice) return;
    // The overlays below need the whole game area, so a clip left on by the game is lifted. The
    // four zeros are ignored when clipping is turned off.
    if (mClipActive) setClipRect(false, 0, 0, 0, 0);
    if (mDrawPointer && shouldDrawPointer()) inputDrawPointer();
    resetWorldView();
    drawLetterboxAndBrightness();
    // Present has to come after EndScene, and the reset branch also needs the scene closed.
    if (mInScene) {
        mDevice->EndScene();
        mInScene = false;
    }
    Picture::finishFrameTargets();
    Batch::newFrame();

    const HRESULT cooperation = mDevice->TestCooperativeLevel();
    if (FAILED(cooperation)) {
        mResetting = true;
        // Only this answer permits a reset. While the device is merely lost, mResetting stays true
        // and each later flip asks again.
        if (cooperation == D3DERR_DEVICENOTRESET) {
            EngineLog("%sdevice lost, resetting", Shape::kLog);
            releaseForDeviceLoss();
            const HRESULT hr = mDevice->Reset(&sPresent);
            if (FAILED(hr)) {
                EngineLog("%sReset returned 0x%X for flipBackBuffer, ERROR", Shape::kLog, static_cast<unsigned>(hr));
            } else {
                mResetting = false;
                resumeAfterReset();
            }
        }
    } else {
        // The result is not looked at, because a device lost here is reported by
        // TestCooperativeLevel on the next flip.
        mDevice->Present(nullptr, nullptr, nullptr, nullptr);
        if ((mMaxFrameRate >= 0 || !Shape::kWaitsForGpuOnlyWithFrameLimit) && mFullScreen) waitForGpu();
    }
    processEvents();
    if (Shape::kLeavesFullScreenWhenBehind) leaveFullScreenWhenBehind();
    if (waitWhileInactive) {
        // Focus lost in windowed mode skips the wait for one flip; the flag is used up by that.
        if (mFocusLostInWindow)
            mFocusLostInWindow = false;
        else
            waitWhileMinimised();
    }
    mWaiting = false;
    // Events and the wait may have lost the device or closed the window, so both are tested again
    // before drawing resumes.
    if (mResetting || !mDevice || mDevice->TestCooperativeLevel() != D3D_OK) return;
    if (mFullScreen) clipCursorForFullScreen();
    paceFrame();
    setGameViewport();
    if (FAILED(mDevice->BeginScene())) return;
    mInScene = true;
    // Done last, with a scene open, since toggleFullScreen closes and reopens it itself. The
    // request is cleared whatever the outcome, so a failed switch is not repeated every frame.
    if (mReturnToFullScreen) {
        toggleFullScreen(true);
        mReturnToFullScreen = false;
    }
}

// Copies the back buffer to system memory, cuts out the game area without its bars, converts it to
// 32-bit pixels and scales the result. Each failing step releases what it holds and returns false.
template <class Shape>
bool KWindowD3DBody<Shape>::getBackBufferAsImage(int32_t width, int32_t height, KImage* image)
{
    if (!mDevice || !image) return false;
    IDirect3DSurface9* back = nullptr;
    HRESULT hr = Shape::getBackBuffer(mDevice, &back);
    if (FAILED(hr) || !back) {
        EngineLog("%sGetBackBuffer returned 0x%X for getBackBufferAsImage, ERROR", Shape::kLog,
                  static_cast<unsigned>(hr));
        return false;
    }
    D3DSURFACE_DESC desc{};
    hr = back->GetDesc(&desc);
    if (FAILED(hr)) {
        EngineLog("%sGetDesc returned 0x%X for getBackBufferAsImage, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        back->Release();
        return false;
    }
    IDirect3DTexture9* copy = nullptr;
    // The copy has the size and format of the back buffer, because a transfer from video memory to
    // system memory converts neither.
    hr = Shape::createTexture(mDevice, desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy);
    if (FAILED(hr)) {
        EngineLog("%sCreateTexture returned 0x%X for getBackBufferAsImage, ERROR", Shape::kLog,
                  static_cast<unsigned>(hr));
        back->Release();
        return false;
    }
    IDirect3DSurface9* level = nullptr;
    copy->GetSurfaceLevel(0, &level);
    hr = Shape::copyTargetToSystem(mDevice, back, level);
    // Both surfaces are needed only for the transfer; the pixels are read through the texture,
    // which has its own reference.
    level->Release();
    back->Release();
    if (FAILED(hr)) {
        EngineLog("%s%s returned 0x%X for getBackBufferAsImage, ERROR", Shape::kLog, Shape::kBackBufferCopyName,
                  static_cast<unsigned>(hr));
        copy->Release();
        return false;
    }
    D3DLOCKED_RECT locked{};
    hr = copy->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) {
        EngineLog("%sLockRect returned 0x%X for getBackBufferAsImage, ERROR", Shape::kLog, static_cast<unsigned>(hr));
        copy->Release();
        return false;
    }
    const int format = desc.Format;
    // unpackTexel is reached only with a format number from 20 to 25. With any other the copy is
    // unlocked before it is released.
    if (format < 20 || format > 25) {
        EngineLog("%sunsupported backbuffer format 0x%X in getBackBufferAsImage, ERROR", Shape::kLog,
                  static_cast<unsigned>(format));
        copy->UnlockRect(0);
        copy->Release();
        return false;
    }
    const int bytes = KPixelPreparation::bytesPerTexel(format);
    auto* pixels = new uint32_t[static_cast<std::size_t>(mActualWidth) * mActualHeight];
    for (int32_t y = 0; y < mActualHeight; ++y) {
        // Rows are stepped by Pitch, which may be larger than the width in bytes. The offsets skip
        // the bars: at 4 bytes per pixel an mOffsetX of 160 starts each row 640 bytes in.
        const auto* row = static_cast<const uint8_t*>(locked.pBits) +
                          static_cast<std::ptrdiff_t>(mOffsetY + y) * locked.Pitch + mOffsetX * bytes;
        for (int32_t x = 0; x < mActualWidth; ++x) {
            uint32_t pixel = 0;
            KPixelPreparation::unpackTexel(format, row + x * bytes, &pixel);
            // The alpha byte is forced to 255, since a back-buffer format may carry no meaningful
            // alpha and the picture would come out transparent.
            pixels[static_cast<std::size_t>(y) * mActualWidth + x] = pixel | 0xFF000000u;
        }
    }
    copy->UnlockRect(0);
    copy->Release();
    image->setPixels(mActualWidth, mActualHeight, false, pixels);
    // A width or height of zero or less stands for the requested game size, each on its own.
    image->resample(width > 0 ? width : mRequestedWidth, height > 0 ? height : mRequestedHeight);
    return true;
}

template <class Shape>
void KWindowD3DBody<Shape>::setPixelShader(KPixelShader* shader)
{
    mPixelShader = shader;
    // A null shader goes back to the fixed pipeline.
    if (shader)
        shader->bind();
    else
        Shader::unbind();
}

template <class Shape>
void KWindowD3DBody<Shape>::setPixelShaderConstant(int32_t registerIndex, const float values[4])
{
    // The value goes into a register of the device, not into a shader object, so it applies to
    // whichever shader is bound and has to be sent again after a reset.
    if (mDevice && registerIndex >= 0 && values) Shape::setPixelShaderConstant(mDevice, registerIndex, values);
}
