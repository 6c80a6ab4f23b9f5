#pragma once
// The adapter questions of the Direct3D shaped entry objects: the display mode, the adapter's identity,
// format support and capabilities, answered from the platform display and the device settings. The
// Direct3D 9 and Direct3D 8 entry objects answer them alike, so both derive from this class.

#include "platform/d3d9/D3D9Unknown.h"

class D3D9Adapter : public D3D9Unknown {
public:
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier);
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);

protected:
    D3D9Adapter() = default;
};
