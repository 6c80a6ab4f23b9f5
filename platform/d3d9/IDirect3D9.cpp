#include "platform/d3d9/IDirect3D9.h"

#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/window/PlatformWindow.h"

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new IDirect3D9();
}

HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, void* focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    auto* window = static_cast<plat::WindowHandle>(parameters && parameters->hDeviceWindow ? parameters->hDeviceWindow
                                                                                           : focusWindow);
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !parameters ||
        !plat::PlatformWindow::isWindow(window)) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT planned = D3D9TestHooks::takeCreateDeviceFailure();
    if (FAILED(planned)) return planned;
    auto* made = new IDirect3DDevice9(this, window, behaviour);
    const HRESULT hr = made->initialise(parameters);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *device = made;
    return D3D_OK;
}
