#pragma once
// The Direct3D 8 shaped entry object, answering through the Direct3D 9 shaped one: adapter questions and
// device creation with Direct3D 8's presentation parameters.

#include "platform/d3d8/D3D8Types.h"
#include "platform/d3d9/D3D9Unknown.h"

class IDirect3D9;
class IDirect3DDevice8;

class IDirect3D8 : public D3D9Unknown {
public:
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier);
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps);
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
