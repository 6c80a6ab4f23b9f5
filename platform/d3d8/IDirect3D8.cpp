#include "platform/d3d8/IDirect3D8.h"

#include "platform/d3d8/IDirect3DDevice8.h"
#include "platform/d3d9/IDirect3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D8_SDK_VERSION) return nullptr;
    IDirect3D9* inner = Direct3DCreate9(D3D_SDK_VERSION);
    return inner ? new IDirect3D8(inner) : nullptr;
}

IDirect3D8::~IDirect3D8()
{
    mInner->Release();
}

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    return mInner->GetAdapterDisplayMode(adapter, mode);
}

HRESULT IDirect3D8::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier)
{
    return mInner->GetAdapterIdentifier(adapter, flags, identifier);
}

HRESULT IDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    return mInner->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
}

HRESULT IDirect3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat)
{
    return mInner->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthFormat);
}

HRESULT IDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps)
{
    return mInner->GetDeviceCaps(adapter, type, caps);
}

HRESULT IDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, void* focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS8* parameters, IDirect3DDevice8** device)
{
    if (!device || !parameters) return D3DERR_INVALIDCALL;
    *device = nullptr;
    D3DPRESENT_PARAMETERS converted = IDirect3DDevice8::convert(*parameters);
    IDirect3DDevice9* inner = nullptr;
    const HRESULT hr = mInner->CreateDevice(adapter, type, focusWindow, behaviour, &converted, &inner);
    if (FAILED(hr)) return hr;
    *device = new IDirect3DDevice8(inner);
    return D3D_OK;
}
