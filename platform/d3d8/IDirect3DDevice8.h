#pragma once
// The Direct3D 8 shaped rendering device. It draws through the Direct3D 9 shaped device over OpenGL and
// offers Direct3D 8's calls on top: one SetRenderTarget for colour and depth, filters and address modes
// as texture-stage states, SetVertexShader for the vertex format, CopyRects to read a target back, pixel
// shaders as handles, and Direct3D 8's presentation parameters. Textures, surfaces and vertex buffers
// are the Direct3D 9 shaped ones.

#include <map>

#include "platform/d3d8/D3D8Types.h"
#include "platform/d3d9/D3D9Unknown.h"

class IDirect3DDevice9;
class IDirect3DPixelShader9;

class IDirect3DDevice8 : public D3D9Unknown {
public:
    // Direct3D 8's presentation parameters in Direct3D 9's layout.
    static D3DPRESENT_PARAMETERS convert(const D3DPRESENT_PARAMETERS8& parameters);

    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS8* parameters);
    HRESULT Present(const void* sourceRect, const void* destRect, void* overrideWindow, const void* dirtyRegion);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE kind, const D3DMATRIX* matrix);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // Also the filters and address modes (D3DTSS_ADDRESSU .. D3DTSS_MIPFILTER).
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture);
    // A fixed-function vertex format.
    HRESULT SetVertexShader(DWORD fvf);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer);
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT SetMaterial(const D3DMATERIAL8* material);
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface);
    // Colour and depth in one call; a null depth surface leaves no depth buffer bound.
    HRESULT SetRenderTarget(IDirect3DSurface8* surface, IDirect3DSurface8* depth);
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface);
    // Whole-surface copies only (no rectangles, no points): a render target into a system-memory surface.
    HRESULT CopyRects(IDirect3DSurface8* source, const void* rects, UINT count, IDirect3DSurface8* destination,
                      const void* points);
    UINT GetAvailableTextureMem();
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters);
    HRESULT GetDeviceCaps(D3DCAPS8* caps);
    // Pixel shaders are handles; 0 is none.
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle);
    HRESULT DeletePixelShader(DWORD handle);
    HRESULT SetPixelShader(DWORD handle);
    HRESULT SetPixelShaderConstant(DWORD startRegister, const void* data, DWORD count);

    // Storage of a texture about to be created, made ahead (see IDirect3DDevice9::prepareTextureStorage).
    void PrepareTextureStorage(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // Gives back the storage made ahead that no texture took (see IDirect3DDevice9::dropPreparedTextureStorage).
    void DropPreparedTextureStorage();
    // Starts the thread that makes storage ahead (see IDirect3DDevice9::startStorageThread).
    void StartStorageThread();
    // The device that draws (tests).
    IDirect3DDevice9* inner() const { return mInner; }

private:
    friend class IDirect3D8;
    explicit IDirect3DDevice8(IDirect3DDevice9* inner) : mInner(inner) {}
    ~IDirect3DDevice8() override;

    IDirect3DDevice9* mInner;
    std::map<DWORD, IDirect3DPixelShader9*> mShaders;
    DWORD mNextShader = 1;
};
