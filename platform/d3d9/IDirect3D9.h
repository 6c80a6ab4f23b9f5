#pragma once
// The Direct3D 9 shaped entry object: the adapter questions (D3D9Adapter) and device creation.

#include "platform/d3d9/D3D9Adapter.h"

class IDirect3DDevice9;

class IDirect3D9 : public D3D9Adapter {
public:
    // focusWindow is a plat::WindowHandle.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, void* focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

private:
    friend IDirect3D9* Direct3DCreate9(UINT sdkVersion);
    IDirect3D9() = default;
};

// Null when the SDK version is not the one this device speaks (32).
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
