/*
 * Holds the planned failures, settings and counters in one process-wide HookState, which the
 * device reads and the tests change. A fail call stores a result and a count, and the matching
 * take call uses up one of them. Loss requests and reset permissions are flags that are cleared as
 * they are read. The storage gate is a separate object with its own mutex and condition variable,
 * because another thread blocks on it.
 */
#include "platform/d3d9/D3D9TestHooks.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/window/GlApi.h"

namespace {

// With count 2, two calls of take answer result and the third answers D3D_OK. Planning again
// replaces what was left instead of adding to it.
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

// Built on first use, so it does not depend on the order in which static objects of other files
// are initialised.
HookState& state()
{
    static HookState s;
    return s;
}

// Kept out of HookState because a mutex and a condition variable cannot be assigned, and
// restoreDefaults assigns a whole new HookState.
struct StorageGate {
    std::mutex lock;
    std::condition_variable opened;
    bool closed = false;    // guarded by lock
    bool standing = false;  // guarded by lock
};

StorageGate& gate()
{
    static StorageGate g;
    return g;
}

}  // namespace

// The numbers are positions in formatSupported and must keep its order. A format without a slot
// answers -1, which must be tested before it is used as an index.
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
    // A new loss withdraws a permission given earlier, so allowDeviceReset has to come after
    // loseDevice.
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
    // The gate is not part of the state just replaced; left closed, it would keep the storage
    // thread waiting.
    openStorageGate();
}

void D3D9TestHooks::closeStorageGate()
{
    std::lock_guard<std::mutex> hold(gate().lock);
    gate().closed = true;
}

void D3D9TestHooks::openStorageGate()
{
    {
        std::lock_guard<std::mutex> hold(gate().lock);
        gate().closed = false;
    }
    // Notified after the lock is released, so a woken thread can take it at once.
    gate().opened.notify_all();
}

bool D3D9TestHooks::storageAtGate()
{
    std::lock_guard<std::mutex> hold(gate().lock);
    return gate().standing;
}

void D3D9TestHooks::passStorageGate()
{
    std::unique_lock<std::mutex> hold(gate().lock);
    // Set under the same lock that the wait releases, so a test that sees standing as true knows
    // the thread has reached the closed gate. With the gate open it stays false and the wait
    // returns at once.
    gate().standing = gate().closed;
    gate().opened.wait(hold, [] { return !gate().closed; });
    gate().standing = false;
}

void D3D9TestHooks::spoilNewStorage(UINT width, UINT height, UINT levels, D3DFORMAT format)
{
    if (!state().settings.oldMemoryInNewStorage) return;
    const D3D9GlFormat glFormat = D3D9Formats::glFormat(format);
    if (glFormat.compressed) return;
    const plat::GlApi& gl = plat::gl();
    // Rows are read without padding: a row of 3 texels of 2 bytes takes 6 bytes, where the default
    // alignment of 4 would read 8. The setting stays in the context afterwards.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (UINT i = 0; i < levels; ++i) {
        const std::vector<uint8_t> old(D3D9Formats::levelBytes(format, width, height), uint8_t(0xA7));
        gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height), glFormat.format, glFormat.type, old.data());
        // Each level halves both sides, never below 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        width = std::max<UINT>(width / 2, 1);
        height = std::max<UINT>(height / 2, 1);
    }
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

// Several losses requested between two calls are reported as one.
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
