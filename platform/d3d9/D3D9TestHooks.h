#pragma once
// Switches that let tests drive the Direct3D 9 shaped device into the situations a real driver
// produces rarely or never on this platform: a lost device, out-of-memory results, missing formats and
// small capabilities. It also counts what the device did, so tests can check protocols (resets,
// presents, draw calls) without reading pixels. Everything returns to its default with restoreDefaults.

#include <cstdint>

#include "platform/d3d9/D3D9Types.h"

struct D3D9DeviceSettings {
    uint64_t videoMemoryBytes = 512ull * 1024 * 1024;  // what GetAvailableTextureMem starts from
    DWORD maxTextureSize = 8192;                       // capped by the OpenGL driver's limit
    bool squareOnly = false;                           // D3DPTEXTURECAPS_SQUAREONLY
    bool pow2Only = false;                             // D3DPTEXTURECAPS_POW2
    DWORD vertexProcessingCaps = 0x1FF;                // 0: no hardware vertex processing
    const char* adapterDescription = "Harrowind OpenGL adapter";
    bool refuseFullScreen = false;   // Reset to full-screen presentation parameters fails (a mode the display refuses)
    bool backBufferTexture = false;  // the back buffer is a texture even where the window's own buffer could serve
    bool gatherDraws = true;         // alike consecutive triangle lists and strips share one OpenGL draw
    // The driver's own texture clear (glClearTexSubImage) zeroes what no upload wrote, where it has one;
    // off, zeros are uploaded instead, as on a driver without it.
    bool driverTextureClear = true;
    // New texture storage holds old memory, as some drivers leave it (Mesa clears it): every level made
    // by glTexImage2D without texels is filled with a pattern of non-zero bytes.
    bool oldMemoryInNewStorage = false;
    // Per probed format: usable as texture (and render target). Indexed by D3D9DeviceSettings::slot.
    bool formatSupported[10] = {true, true, true, true, false, true, true, true, true, true};

    // Slot of a format in formatSupported (X1R5G5B5, R5G6B5, A1R5G5B5, A4R4G4B4, R8G8B8, X8R8G8B8,
    // A8R8G8B8, DXT1, DXT3, DXT5), or -1.
    static int slot(D3DFORMAT format);
};

struct D3D9DeviceCounters {
    int resets = 0;             // successful Reset calls
    int failedResets = 0;       // Reset calls that answered an error
    int presents = 0;           // Present calls that showed a frame
    int drawCalls = 0;          // DrawPrimitive and DrawPrimitiveUP calls that drew
    int glDraws = 0;            // OpenGL draws they took (consecutive alike triangle lists share one)
    int drawsOutsideScene = 0;  // draw calls refused because no scene was open
    int clears = 0;
};

class D3D9TestHooks {
public:
    static D3D9DeviceSettings& settings();
    static D3D9DeviceCounters& counters();

    // The device reports D3DERR_DEVICELOST until allowDeviceReset, then D3DERR_DEVICENOTRESET until Reset.
    static void loseDevice();
    static void allowDeviceReset();

    // The next count calls of the kind fail with the result (0 count: none).
    static void failCreateTexture(HRESULT result, int count = 1);
    static void failCreateVertexBuffer(HRESULT result, int count = 1);
    static void failCreateDevice(HRESULT result, int count = 1);
    static void failReset(HRESULT result, int count = 1);

    static void restoreDefaults();

    // The thread that makes storage ahead stops before each storage while the gate is closed, holding it in
    // hand unmade (a thread the machine's load keeps from running). restoreDefaults opens it.
    static void closeStorageGate();
    static void openStorageGate();
    // Whether the thread stands at the closed gate.
    static bool storageAtGate();
    // Used by that thread before it makes each storage.
    static void passStorageGate();

    // Used by the device after it makes a texture's storage without texels (bound to GL_TEXTURE_2D): stands
    // in for a driver that leaves old memory there when oldMemoryInNewStorage is on.
    static void spoilNewStorage(UINT width, UINT height, UINT levels, D3DFORMAT format);

    // Used by the device: consumes one planned failure of the kind, or answers D3D_OK.
    static HRESULT takeCreateTextureFailure();
    static HRESULT takeCreateVertexBufferFailure();
    static HRESULT takeCreateDeviceFailure();
    static HRESULT takeResetFailure();
    // Loss requests made since the last call.
    static bool takeLossRequest();
    static bool takeResetAllowance();
};
