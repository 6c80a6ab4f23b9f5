#pragma once
// The Direct3D 8 shaped entry object: the adapter questions (D3D9Adapter, answered as the Direct3D 9
// shaped one answers them) and device creation with Direct3D 8's presentation parameters, through the
// Direct3D 9 shaped entry object.

#include "platform/d3d8/D3D8Types.h"
#include "platform/d3d9/D3D9Adapter.h"

class IDirect3D9;
class IDirect3DDevice8;

class IDirect3D8 : public D3D9Adapter {
public:
    // focusWindow is a plat::WindowHandle.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, void* focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS8* parameters, IDirect3DDevice8** device);

private:
    friend IDirect3D8* Direct3DCreate8(UINT sdkVersion);
    explicit IDirect3D8(IDirect3D9* inner) : mInner(inner) {}
    ~IDirect3D8() override;

    IDirect3D9* mInner;
};

// Null when the SDK version is not the one this device speaks (220).
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
