#pragma once
// The Direct3D 8 shape of the shared Direct3D back end (renderer type 0): the device types, the log
// prefix, and every device call and rule in which the Direct3D 8 back end differs from the Direct3D 9
// one (KD3D9Shape holds the same names for Direct3D 9). The shared body reads only these.

#include <cstdint>
#include <vector>

#include "platform/d3d8/IDirect3D8.h"
#include "platform/d3d8/IDirect3DDevice8.h"
#include "platform/window/AcceleratorTable.h"

template <class Shape>
class KWindowD3DBody;

struct KD3D8Shape {
    using Window = KWindowD3DBody<KD3D8Shape>;
    using Direct3D = IDirect3D8;
    using Device = IDirect3DDevice8;
    using PresentParameters = D3DPRESENT_PARAMETERS8;
    using AdapterIdentifier = D3DADAPTER_IDENTIFIER8;
    using Caps = D3DCAPS8;
    // Pixel shaders are handles; 0 is none.
    using ShaderHandle = DWORD;

    static constexpr const char* kLog = "D3D8: ";
    static constexpr const char* kPictureName = "KGraphicD3D";
    static constexpr const char* kInterfaceName = "Direct3D8";

    // Window: the probed formats in their log order; no compressed ones.
    static constexpr int kFormatCount = 7;
    static constexpr D3DFORMAT kProbedFormats[kFormatCount] = {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                                               D3DFMT_A4R4G4B4, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8,
                                                               D3DFMT_A8R8G8B8};
    static constexpr const char* kFormatNames[kFormatCount] = {"X1R5G5B5", "R5G6B5",   "A1R5G5B5", "A4R4G4B4",
                                                               "R8G8B8",   "X8R8G8B8", "A8R8G8B8"};
    // Window: device creation without D3DCREATE_MULTITHREADED; the failure names the back-buffer format;
    // the adapter line has no driver version and there is no line about non-power-of-two textures.
    static constexpr DWORD kExtraCreateFlags = 0;
    static constexpr bool kCreateFailureNamesFormat = true;
    static constexpr bool kLogsDriverVersion = false;
    static constexpr bool kLogsNonPowerOfTwo = false;
    // Window: the depth format is searched again at every mode switch (the back-buffer format may have
    // changed), and setting the default states also reads the display frequency.
    static constexpr bool kDepthSearchAtEveryModeSwitch = true;
    static constexpr bool kDefaultStatesReadDisplayFrequency = true;
    // Window: no WM_ACTIVATEAPP handling, PostQuitMessage on close, only its own messages; focus is being
    // the foreground window; the flip waits while the window is behind another one and a full-screen game
    // behind another window gives the display back; the letterbox callback is never called.
    static constexpr bool kHandlesActivateApp = false;
    static constexpr bool kPostsQuitMessage = true;
    static constexpr bool kReadsOnlyOwnMessages = true;
    static constexpr bool kFocusIsForeground = true;
    static constexpr bool kWaitsWhileBehind = true;
    static constexpr bool kLeavesFullScreenWhenBehind = true;
    static constexpr bool kCallsLetterboxCallback = false;
    // Window: no event query; in full screen the flip waits for the frame by reading the back buffer.
    static constexpr bool kWaitsForGpuByQuery = false;
    static constexpr bool kWaitsForGpuOnlyWithFrameLimit = false;
    // The step named when copying the back buffer for reading fails (the window's log names its lock).
    static constexpr const char* kBackBufferCopyName = "LockRect";

    static Direct3D* createDirect3D() { return Direct3DCreate8(D3D8_SDK_VERSION); }
    // Alt+Enter and F10, both to command 1024.
    static std::vector<plat::Accelerator> accelerators()
    {
        return {{static_cast<uint8_t>(plat::FVIRTKEY | plat::FALT | plat::FNOINVERT), plat::VK_RETURN, 1024},
                {plat::FVIRTKEY, plat::VK_F10, 1024}};
    }
    static void describeSwap(PresentParameters& present, int32_t maxFrameRate)
    {
        present.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        applySwapRules(present, maxFrameRate);
    }
    // Full screen with a frame limit copies the back buffer and waits for the vertical blank.
    static void applySwapRules(PresentParameters& present, int32_t maxFrameRate)
    {
        const bool full = !present.Windowed;
        present.SwapEffect = (full && maxFrameRate >= 0) ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
        present.FullScreen_PresentationInterval =
            !full ? 0u : (maxFrameRate < 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE);
    }

    // Pictures: Direct3D 8 has no compressed textures.
    static constexpr bool kCompressedTextures = false;
    // A plain texture that cannot be made fails the upload without a log line or message box.
    static constexpr bool kReportsTextureFailure = false;
    // A load waiting for a lost device logs without the operation's name.
    static constexpr bool kLostLogNamesOperation = false;
    // The device call that copies a render target into system memory, as the log names it.
    static constexpr const char* kTargetCopyName = "CopyRects";

    static HRESULT createTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool, IDirect3DTexture8** texture)
    {
        return device->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    // Storage of a texture about to be created, made ahead by the device (any thread may ask).
    static void prepareTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool)
    {
        device->PrepareTextureStorage(width, height, levels, usage, format, pool);
    }
    // The storage made ahead that no texture took, given back.
    static void dropPreparedStorage(Device* device) { device->DropPreparedTextureStorage(); }
    // The thread that makes storage ahead, started before a level's open.
    static void startStorageThread(Device* device) { device->StartStorageThread(); }
    static HRESULT createDepthSurface(Device* device, UINT width, UINT height, D3DFORMAT format,
                                      IDirect3DSurface8** surface)
    {
        return device->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, surface);
    }
    static HRESULT createVertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer8** buffer)
    {
        return device->CreateVertexBuffer(length, usage, fvf, pool, buffer);
    }
    // Colour and depth in one call.
    static void bindTarget(Device* device, IDirect3DSurface8* colour, IDirect3DSurface8* depth)
    {
        device->SetRenderTarget(colour, depth);
    }
    // Back to the back buffer with the main depth surface, when there is a back buffer.
    static void bindMainTarget(Device* device, IDirect3DSurface8* backBuffer, IDirect3DSurface8* depth)
    {
        if (backBuffer) device->SetRenderTarget(backBuffer, depth);
    }
    static HRESULT getBackBuffer(Device* device, IDirect3DSurface8** surface)
    {
        return device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface);
    }
    static HRESULT copyTargetToSystem(Device* device, IDirect3DSurface8* target, IDirect3DSurface8* system)
    {
        return device->CopyRects(target, nullptr, 0, system, nullptr);
    }
    // Filters and address modes are texture-stage states in Direct3D 8.
    static void setSamplerState(Device* device, DWORD stage, D3DSAMPLERSTATETYPE type, DWORD value)
    {
        device->SetTextureStageState(stage, textureStageState(type), value);
    }
    static void setVertexFormat(Device* device, DWORD fvf) { device->SetVertexShader(fvf); }
    static void setStreamSource(Device* device, IDirect3DVertexBuffer8* buffer, UINT stride)
    {
        device->SetStreamSource(0, buffer, stride);
    }
    static void releaseShader(Device* device, ShaderHandle shader)
    {
        if (device) device->DeletePixelShader(shader);
    }
    // Direct3D 8 shaders take no constants here.
    static void setPixelShaderConstant(Device*, int32_t, const float*) {}

private:
    static D3DTEXTURESTAGESTATETYPE textureStageState(D3DSAMPLERSTATETYPE type)
    {
        switch (type) {
        case D3DSAMP_ADDRESSU: return D3DTSS_ADDRESSU;
        case D3DSAMP_ADDRESSV: return D3DTSS_ADDRESSV;
        case D3DSAMP_MAGFILTER: return D3DTSS_MAGFILTER;
        case D3DSAMP_MINFILTER: return D3DTSS_MINFILTER;
        default: return D3DTSS_MIPFILTER;
        }
    }
};
