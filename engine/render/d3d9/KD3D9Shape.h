#pragma once
// The Direct3D 9 shape of the shared Direct3D back end: the device types, the log prefix, and every
// device call and rule in which the Direct3D 9 back end differs from the Direct3D 8 one (KD3D8Shape
// holds the same names for Direct3D 8). The shared body reads only these.

#include <cstdint>
#include <vector>

#include "platform/d3d9/IDirect3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DPixelShader9.h"
#include "platform/window/AcceleratorTable.h"

template <class Shape>
class KWindowD3DBody;

struct KD3D9Shape {
    using Window = KWindowD3DBody<KD3D9Shape>;
    using Direct3D = IDirect3D9;
    using Device = IDirect3DDevice9;
    using ShaderHandle = IDirect3DPixelShader9*;
    using PresentParameters = D3DPRESENT_PARAMETERS;
    using AdapterIdentifier = D3DADAPTER_IDENTIFIER9;
    using Caps = D3DCAPS9;

    static constexpr const char* kLog = "D3D9: ";
    static constexpr const char* kPictureName = "KGraphicD3D9";
    static constexpr const char* kInterfaceName = "Direct3D9";

    // Window: the probed formats in their log order, compressed ones included.
    static constexpr int kFormatCount = 10;
    static constexpr D3DFORMAT kProbedFormats[kFormatCount] = {
        D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R8G8B8,
        D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5};
    static constexpr const char* kFormatNames[kFormatCount] = {"X1R5G5B5", "R5G6B5",   "A1R5G5B5", "A4R4G4B4", "R8G8B8",
                                                               "X8R8G8B8", "A8R8G8B8", "DXT1",     "DXT3",     "DXT5"};
    // Window: device creation, the adapter and capability lines.
    static constexpr DWORD kExtraCreateFlags = D3DCREATE_MULTITHREADED;
    static constexpr bool kCreateFailureNamesFormat = false;
    static constexpr bool kLogsDriverVersion = true;
    static constexpr bool kLogsNonPowerOfTwo = true;
    // Window: a mode switch keeps the depth format chosen at creation.
    static constexpr bool kDepthSearchAtEveryModeSwitch = false;
    static constexpr bool kDefaultStatesReadDisplayFrequency = false;
    // Window: messages, focus and the flip.
    static constexpr bool kHandlesActivateApp = true;
    static constexpr bool kPostsQuitMessage = false;
    static constexpr bool kReadsOnlyOwnMessages = false;
    static constexpr bool kFocusIsForeground = false;
    static constexpr bool kWaitsWhileBehind = false;  // it waits while minimised or hidden, calling the focus callback
    static constexpr bool kLeavesFullScreenWhenBehind = false;
    static constexpr bool kCallsLetterboxCallback = true;
    static constexpr bool kWaitsForGpuByQuery = true;
    static constexpr bool kWaitsForGpuOnlyWithFrameLimit = true;
    // The step named when copying the back buffer for reading fails.
    static constexpr const char* kBackBufferCopyName = "GetRenderTargetData";

    static Direct3D* createDirect3D() { return Direct3DCreate9(D3D_SDK_VERSION); }
    static std::vector<plat::Accelerator> accelerators()
    {
        return {{static_cast<uint8_t>(plat::FVIRTKEY | plat::FALT | plat::FNOINVERT), plat::VK_RETURN, 1024}};
    }
    static void describeSwap(PresentParameters& present, int32_t maxFrameRate)
    {
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        applySwapRules(present, maxFrameRate);
    }
    // Vertical sync unless the frame rate is unlimited.
    static void applySwapRules(PresentParameters& present, int32_t maxFrameRate)
    {
        present.PresentationInterval = maxFrameRate < 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;
    }

    // Pictures: block-compressed (DXT) textures are uploaded in their own format.
    static constexpr bool kCompressedTextures = true;
    // A plain texture that cannot be made is logged, and stops the program when memory ran out.
    static constexpr bool kReportsTextureFailure = true;
    // A load waiting for a lost device names its operation in the log.
    static constexpr bool kLostLogNamesOperation = true;
    // The device call that copies a render target into system memory, as the log names it.
    static constexpr const char* kTargetCopyName = "GetRenderTargetData";

    static HRESULT createTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool, IDirect3DTexture9** texture)
    {
        return device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
    }
    // Storage of a texture about to be created, made ahead by the device (any thread may ask).
    static void prepareTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool)
    {
        device->prepareTextureStorage(width, height, levels, usage, format, pool);
    }
    // The storage made ahead that no texture took, given back.
    static void dropPreparedStorage(Device* device) { device->dropPreparedTextureStorage(); }
    // The thread that makes storage ahead, started before a level's open.
    static void startStorageThread(Device* device) { device->startStorageThread(); }
    static HRESULT createDepthSurface(Device* device, UINT width, UINT height, D3DFORMAT format,
                                      IDirect3DSurface9** surface)
    {
        return device->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, 0, 1, surface, nullptr);
    }
    static HRESULT createVertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer9** buffer)
    {
        return device->CreateVertexBuffer(length, usage, fvf, pool, buffer, nullptr);
    }
    // A render target and its depth surface (colour always, depth only when there is one).
    static void bindTarget(Device* device, IDirect3DSurface9* colour, IDirect3DSurface9* depth)
    {
        device->SetRenderTarget(0, colour);
        if (depth) device->SetDepthStencilSurface(depth);
    }
    // Back to the back buffer and the main depth surface, each when there is one.
    static void bindMainTarget(Device* device, IDirect3DSurface9* backBuffer, IDirect3DSurface9* depth)
    {
        if (backBuffer) device->SetRenderTarget(0, backBuffer);
        if (depth) device->SetDepthStencilSurface(depth);
    }
    static HRESULT getBackBuffer(Device* device, IDirect3DSurface9** surface)
    {
        return device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface);
    }
    static HRESULT copyTargetToSystem(Device* device, IDirect3DSurface9* target, IDirect3DSurface9* system)
    {
        return device->GetRenderTargetData(target, system);
    }
    static void setSamplerState(Device* device, DWORD stage, D3DSAMPLERSTATETYPE type, DWORD value)
    {
        device->SetSamplerState(stage, type, value);
    }
    static void setVertexFormat(Device* device, DWORD fvf) { device->SetFVF(fvf); }
    static void setStreamSource(Device* device, IDirect3DVertexBuffer9* buffer, UINT stride)
    {
        device->SetStreamSource(0, buffer, 0, stride);
    }
    static void releaseShader(Device*, ShaderHandle shader) { shader->Release(); }
    static void setPixelShaderConstant(Device* device, int32_t registerIndex, const float* values)
    {
        device->SetPixelShaderConstantF(static_cast<UINT>(registerIndex), values, 1);
    }
};
