#pragma once
// The Direct3D 8 shapes that differ from Direct3D 9's: the SDK version, the presentation parameters,
// and the texture-stage states that Direct3D 9 moved to sampler states. Formats, pools, usages, lock
// flags, vertex formats, render states and results are the same numbers in both, and the resources
// (textures, surfaces, vertex buffers) are the Direct3D 9 shaped ones.

#include "platform/d3d9/D3D9Types.h"

class IDirect3DTexture9;
class IDirect3DSurface9;
class IDirect3DVertexBuffer9;

using IDirect3DTexture8 = IDirect3DTexture9;
using IDirect3DSurface8 = IDirect3DSurface9;
using IDirect3DVertexBuffer8 = IDirect3DVertexBuffer9;
using D3DCAPS8 = D3DCAPS9;
using D3DADAPTER_IDENTIFIER8 = D3DADAPTER_IDENTIFIER9;
using D3DVIEWPORT8 = D3DVIEWPORT9;
using D3DLIGHT8 = D3DLIGHT9;
using D3DMATERIAL8 = D3DMATERIAL9;

constexpr UINT D3D8_SDK_VERSION = 220;

constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSU = static_cast<D3DTEXTURESTAGESTATETYPE>(13);
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSV = static_cast<D3DTEXTURESTAGESTATETYPE>(14);
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MAGFILTER = static_cast<D3DTEXTURESTAGESTATETYPE>(16);
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MINFILTER = static_cast<D3DTEXTURESTAGESTATETYPE>(17);
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MIPFILTER = static_cast<D3DTEXTURESTAGESTATETYPE>(18);

constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;

struct D3DPRESENT_PARAMETERS8 {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    void* hDeviceWindow;  // a plat::WindowHandle, or null for the focus window
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};
