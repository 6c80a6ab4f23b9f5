#pragma once
// The Direct3D 8 shape of the shared Direct3D back end (renderer type 0): the device types, the log
// prefix, and every device call and rule in which the Direct3D 8 back end differs from the Direct3D 9
// one (KD3D9Shape holds the same names for Direct3D 9). The shared body reads only these.

#include <cstdint>

#include "platform/d3d8/IDirect3DDevice8.h"

class KWindowD3D;

struct KD3D8Shape {
    using Window = KWindowD3D;
    using Device = IDirect3DDevice8;
    // Pixel shaders are handles; 0 is none.
    using ShaderHandle = DWORD;

    static constexpr const char* kLog = "D3D8: ";
    static constexpr const char* kPictureName = "KGraphicD3D";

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
