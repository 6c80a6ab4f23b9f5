#pragma once
// Everything a Direct3D 9 device remembers between calls that decides how the next draw looks: render,
// texture-stage and sampler states, bound textures, transforms, viewport, vertex format, lights,
// material and the current targets. The device fills it; the OpenGL renderer reads it at each draw.

#include <cstring>

#include "platform/d3d9/D3D9Types.h"

class IDirect3DTexture9;
class IDirect3DSurface9;

struct D3D9DeviceState {
    DWORD renderStates[kD3DRenderStateCount] = {};
    DWORD stageStates[kD3DStageCount][kD3DTextureStageStateCount] = {};
    DWORD samplerStates[kD3DStageCount][kD3DSamplerStateCount] = {};
    IDirect3DTexture9* textures[kD3DStageCount] = {};
    D3DMATRIX world{};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    D3DVIEWPORT9 viewport{};
    DWORD fvf = 0;
    D3DLIGHT9 lights[8]{};
    bool lightEnabled[8] = {};
    D3DMATERIAL9 material{};
    IDirect3DSurface9* renderTarget = nullptr;
    IDirect3DSurface9* depthStencil = nullptr;
    // Bumped whenever lights, material or the ambient colour change, so the renderer resends them.
    unsigned lightingGeneration = 0;

    static D3DMATRIX identity()
    {
        D3DMATRIX m{};
        m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
        return m;
    }

    // The states a freshly created or reset Direct3D 9 device starts with.
    void setDefaults(bool autoDepth)
    {
        std::memset(renderStates, 0, sizeof(renderStates));
        renderStates[D3DRS_ZENABLE] = autoDepth ? 1 : 0;
        renderStates[D3DRS_FILLMODE] = 3;   // solid
        renderStates[D3DRS_SHADEMODE] = 2;  // Gouraud
        renderStates[D3DRS_ZWRITEENABLE] = 1;
        renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
        renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        renderStates[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
        renderStates[D3DRS_LIGHTING] = 1;
        renderStates[D3DRS_COLORVERTEX] = 1;
        for (int stage = 0; stage < kD3DStageCount; ++stage) {
            DWORD* s = stageStates[stage];
            std::memset(s, 0, sizeof(stageStates[stage]));
            s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
            s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
            s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
            s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
            s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
            s[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
            DWORD* sampler = samplerStates[stage];
            std::memset(sampler, 0, sizeof(samplerStates[stage]));
            sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
            sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
            sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
            sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
            sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        }
        world = view = projection = identity();
        fvf = 0;
        std::memset(lights, 0, sizeof(lights));
        std::memset(lightEnabled, 0, sizeof(lightEnabled));
        material = D3DMATERIAL9{};
        ++lightingGeneration;
    }
};
