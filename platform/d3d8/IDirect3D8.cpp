/*
 * Builds the Direct3D 8 entry object and its devices on top of Direct3D 9 ones. Direct3DCreate8
 * hands its inner object to the wrapper, which releases it when destroyed. CreateDevice converts
 * the presentation parameters, and the new device wrapper takes over the inner device's reference.
 */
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
