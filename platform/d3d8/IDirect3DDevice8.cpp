/*
 * Carries out the Direct3D 8 device calls by forwarding them to an inner Direct3D 9 device,
 * adapting those whose shape differs. Presentation parameters are converted field by field,
 * sampler settings are picked out of the texture-stage states, and one call sets both colour
 * target and depth surface. Callers know pixel shaders as numbers: mShaders maps each handle to
 * the inner shader object, and creating, setting and deleting shaders all go through that map. The
 * wrapper holds one reference to each mapped shader and one to the inner device.
 */
#include "platform/d3d8/IDirect3DDevice8.h"

#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DPixelShader9.h"
#include "platform/d3d9/IDirect3DSurface9.h"

D3DPRESENT_PARAMETERS IDirect3DDevice8::convert(const D3DPRESENT_PARAMETERS8& p)
{
    // Value initialisation leaves any field not assigned below at zero.
    D3DPRESENT_PARAMETERS out{};
    out.BackBufferWidth = p.BackBufferWidth;
    out.BackBufferHeight = p.BackBufferHeight;
    out.BackBufferFormat = p.BackBufferFormat;
    out.BackBufferCount = p.BackBufferCount;
    out.MultiSampleType = p.MultiSampleType;
    out.SwapEffect = p.SwapEffect;
    out.hDeviceWindow = p.hDeviceWindow;
    out.Windowed = p.Windowed;
    out.EnableAutoDepthStencil = p.EnableAutoDepthStencil;
    out.AutoDepthStencilFormat = p.AutoDepthStencilFormat;
    out.Flags = p.Flags;
    out.FullScreen_RefreshRateInHz = p.FullScreen_RefreshRateInHz;
    // A windowed Direct3D 8 device presents at once; full screen follows the requested interval.
    out.PresentationInterval = p.Windowed ? D3DPRESENT_INTERVAL_IMMEDIATE : p.FullScreen_PresentationInterval;
    return out;
}

IDirect3DDevice8::~IDirect3DDevice8()
{
    // The shaders came from the inner device, so their references are given back before the
    // device's own.
    for (auto& entry : mShaders) entry.second->Release();
    mInner->Release();
}

HRESULT IDirect3DDevice8::TestCooperativeLevel()
{
    return mInner->TestCooperativeLevel();
}

HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS8* parameters)
{
    if (!parameters) return D3DERR_INVALIDCALL;
    // The same conversion as at device creation, so a reset to windowed mode also presents at
    // once, whatever interval was requested.
    D3DPRESENT_PARAMETERS converted = convert(*parameters);
    return mInner->Reset(&converted);
}

HRESULT IDirect3DDevice8::Present(const void* sourceRect, const void* destRect, void* overrideWindow,
                                  const void* dirtyRegion)
{
    return mInner->Present(sourceRect, destRect, overrideWindow, dirtyRegion);
}

HRESULT IDirect3DDevice8::BeginScene()
{
    return mInner->BeginScene();
}

HRESULT IDirect3DDevice8::EndScene()
{
    return mInner->EndScene();
}

HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    return mInner->Clear(count, rects, flags, color, z, stencil);
}

HRESULT IDirect3DDevice8::SetViewport(const D3DVIEWPORT8* viewport)
{
    return mInner->SetViewport(viewport);
}

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE kind, const D3DMATRIX* matrix)
{
    return mInner->SetTransform(kind, matrix);
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return mInner->SetRenderState(state, value);
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // The sampler states are texture-stage states here, with numbers outside the Direct3D 9 enumeration: switch
    // on the number.
    switch (static_cast<DWORD>(type)) {
    // The stage number serves as the sampler index: type 13 on stage 1 sets the U addressing of
    // sampler 1.
    case D3DTSS_ADDRESSU: return mInner->SetSamplerState(stage, D3DSAMP_ADDRESSU, value);
    case D3DTSS_ADDRESSV: return mInner->SetSamplerState(stage, D3DSAMP_ADDRESSV, value);
    case D3DTSS_MAGFILTER: return mInner->SetSamplerState(stage, D3DSAMP_MAGFILTER, value);
    case D3DTSS_MINFILTER: return mInner->SetSamplerState(stage, D3DSAMP_MINFILTER, value);
    case D3DTSS_MIPFILTER: return mInner->SetSamplerState(stage, D3DSAMP_MIPFILTER, value);
    // The remaining states go through with type and value unchanged.
    default: return mInner->SetTextureStageState(stage, type, value);
    }
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DTexture8* texture)
{
    return mInner->SetTexture(stage, texture);
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD fvf)
{
    // The value is passed on as a vertex format code; no shader handle is looked up, unlike in
    // SetPixelShader.
    return mInner->SetFVF(fvf);
}

HRESULT IDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    return mInner->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

HRESULT IDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    return mInner->DrawPrimitive(type, startVertex, primitiveCount);
}

HRESULT IDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer8** buffer)
{
    // The trailing null is Direct3D 9's shared-handle argument, which the Direct3D 8 call does not
    // have.
    return mInner->CreateVertexBuffer(length, usage, fvf, pool, buffer, nullptr);
}

HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    // Direct3D 9 adds a byte offset into the buffer; 0 makes the stream start at its beginning.
    return mInner->SetStreamSource(stream, buffer, 0, stride);
}

HRESULT IDirect3DDevice8::SetLight(DWORD index, const D3DLIGHT8* light)
{
    return mInner->SetLight(index, light);
}

HRESULT IDirect3DDevice8::LightEnable(DWORD index, BOOL enable)
{
    return mInner->LightEnable(index, enable);
}

HRESULT IDirect3DDevice8::SetMaterial(const D3DMATERIAL8* material)
{
    return mInner->SetMaterial(material);
}

void IDirect3DDevice8::PrepareTextureStorage(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
{
    mInner->prepareTextureStorage(width, height, levels, usage, format, pool);
}

void IDirect3DDevice8::DropPreparedTextureStorage()
{
    mInner->dropPreparedTextureStorage();
}

void IDirect3DDevice8::StartStorageThread()
{
    mInner->startStorageThread();
}

HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8** texture)
{
    return mInner->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
}

HRESULT IDirect3DDevice8::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface)
{
    // The two extra Direct3D 9 arguments are multisample quality 0 and discard on, so the depth
    // contents need not survive a switch to another depth surface.
    return mInner->CreateDepthStencilSurface(width, height, format, multiSample, 0, 1, surface, nullptr);
}

HRESULT IDirect3DDevice8::SetRenderTarget(IDirect3DSurface8* surface, IDirect3DSurface8* depth)
{
    // A null surface keeps the current colour target, while a null depth is still passed on and,
    // in Direct3D 9, detaches the depth buffer. The colour target goes first; if it is refused,
    // the depth surface stays as it was.
    if (surface) {
        const HRESULT hr = mInner->SetRenderTarget(0, surface);
        if (FAILED(hr)) return hr;
    }
    return mInner->SetDepthStencilSurface(depth);
}

HRESULT IDirect3DDevice8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface)
{
    // The leading 0 picks the first swap chain, an argument that Direct3D 8 lacks.
    return mInner->GetBackBuffer(0, index, type, surface);
}

HRESULT IDirect3DDevice8::GetDepthStencilSurface(IDirect3DSurface8** surface)
{
    return mInner->GetDepthStencilSurface(surface);
}

HRESULT IDirect3DDevice8::CopyRects(IDirect3DSurface8* source, const void* rects, UINT count,
                                    IDirect3DSurface8* destination, const void* points)
{
    // Just the whole-surface form is accepted: null rects, count 0 and null points. A count of 1
    // is refused even with both pointers null, since the inner call has no way to copy a part.
    if (rects || count || points) return D3DERR_INVALIDCALL;
    return mInner->GetRenderTargetData(source, destination);
}

UINT IDirect3DDevice8::GetAvailableTextureMem()
{
    return mInner->GetAvailableTextureMem();
}

HRESULT IDirect3DDevice8::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    return mInner->GetCreationParameters(parameters);
}

HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps)
{
    return mInner->GetDeviceCaps(caps);
}

HRESULT IDirect3DDevice8::CreatePixelShader(const DWORD* function, DWORD* handle)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = 0;
    // The handle is already 0 here, so a failed creation leaves the caller with the number that
    // SetPixelShader takes as "no shader".
    IDirect3DPixelShader9* shader = nullptr;
    const HRESULT hr = mInner->CreatePixelShader(function, &shader);
    if (FAILED(hr)) return hr;
    *handle = mNextShader++;
    // The map takes over the reference that creation returned; DeletePixelShader or the destructor
    // releases it.
    mShaders[*handle] = shader;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DeletePixelShader(DWORD handle)
{
    auto found = mShaders.find(handle);
    if (found == mShaders.end()) return D3DERR_INVALIDCALL;
    // A shader still in use is unbound first, so the inner device does not go on drawing with one
    // whose handle is gone.
    if (mInner->pixelShader() == found->second) mInner->SetPixelShader(nullptr);
    found->second->Release();
    mShaders.erase(found);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetPixelShader(DWORD handle)
{
    // Zero never reaches the map; it turns the pixel shader off.
    if (handle == 0) return mInner->SetPixelShader(nullptr);
    auto found = mShaders.find(handle);
    // An unknown or deleted handle leaves the current shader bound.
    if (found == mShaders.end()) return D3DERR_INVALIDCALL;
    return mInner->SetPixelShader(found->second);
}

HRESULT IDirect3DDevice8::SetPixelShaderConstant(DWORD startRegister, const void* data, DWORD count)
{
    // count is in registers of four floats each, so a count of 2 reads 8 floats from data.
    return mInner->SetPixelShaderConstantF(startRegister, static_cast<const float*>(data), count);
}
