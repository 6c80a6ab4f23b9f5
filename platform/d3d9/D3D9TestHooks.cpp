#include "platform/d3d9/D3D9TestHooks.h"

namespace {

struct PlannedFailure {
    HRESULT result = D3D_OK;
    int count = 0;

    HRESULT take()
    {
        if (count <= 0) return D3D_OK;
        --count;
        return result;
    }
};

struct HookState {
    D3D9DeviceSettings settings;
    D3D9DeviceCounters counters;
    PlannedFailure createTexture;
    PlannedFailure createVertexBuffer;
    PlannedFailure createDevice;
    PlannedFailure reset;
    bool lossRequested = false;
    bool resetAllowed = false;
};

HookState& state()
{
    static HookState s;
    return s;
}

}  // namespace

int D3D9DeviceSettings::slot(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_X1R5G5B5: return 0;
    case D3DFMT_R5G6B5: return 1;
    case D3DFMT_A1R5G5B5: return 2;
    case D3DFMT_A4R4G4B4: return 3;
    case D3DFMT_R8G8B8: return 4;
    case D3DFMT_X8R8G8B8: return 5;
    case D3DFMT_A8R8G8B8: return 6;
    case D3DFMT_DXT1: return 7;
    case D3DFMT_DXT3: return 8;
    case D3DFMT_DXT5: return 9;
    default: return -1;
    }
}

D3D9DeviceSettings& D3D9TestHooks::settings()
{
    return state().settings;
}
D3D9DeviceCounters& D3D9TestHooks::counters()
{
    return state().counters;
}

void D3D9TestHooks::loseDevice()
{
    state().lossRequested = true;
    state().resetAllowed = false;
}

void D3D9TestHooks::allowDeviceReset()
{
    state().resetAllowed = true;
}

void D3D9TestHooks::failCreateTexture(HRESULT result, int count)
{
    state().createTexture = {result, count};
}
void D3D9TestHooks::failCreateVertexBuffer(HRESULT result, int count)
{
    state().createVertexBuffer = {result, count};
}
void D3D9TestHooks::failCreateDevice(HRESULT result, int count)
{
    state().createDevice = {result, count};
}
void D3D9TestHooks::failReset(HRESULT result, int count)
{
    state().reset = {result, count};
}

void D3D9TestHooks::restoreDefaults()
{
    state() = HookState();
}

HRESULT D3D9TestHooks::takeCreateTextureFailure()
{
    return state().createTexture.take();
}
HRESULT D3D9TestHooks::takeCreateVertexBufferFailure()
{
    return state().createVertexBuffer.take();
}
HRESULT D3D9TestHooks::takeCreateDeviceFailure()
{
    return state().createDevice.take();
}
HRESULT D3D9TestHooks::takeResetFailure()
{
    return state().reset.take();
}

bool D3D9TestHooks::takeLossRequest()
{
    const bool requested = state().lossRequested;
    state().lossRequested = false;
    return requested;
}

bool D3D9TestHooks::takeResetAllowance()
{
    const bool allowed = state().resetAllowed;
    state().resetAllowed = false;
    return allowed;
}
