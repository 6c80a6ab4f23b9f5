#pragma once
// The factories through which the program makes windows, pictures and batches without naming a back
// end. createWindow() records the renderer type; every picture and batch made afterwards belongs to the
// same back end. The back ends live above this library: engine/render/backends installs a
// KRenderBackends that constructs them.

#include <cstdint>

class KWindow;
class KGraphic;
class KBatch;

// Renderer types.
constexpr int32_t K_RENDERER_NONE = -1;
constexpr int32_t K_RENDERER_D3D8 = 0;
constexpr int32_t K_RENDERER_GL = 1;
constexpr int32_t K_RENDERER_D3D9 = 3;

// Constructs the back-end objects (KWindowD3D / KWindowGL / KWindowD3D9 and their pictures and batches)
// for a renderer type; null for a type it does not build.
class KRenderBackends {
public:
    virtual ~KRenderBackends() = default;
    virtual KWindow* makeWindow(int32_t type, int32_t argument) = 0;
    virtual KGraphic* makeGraphic(int32_t type) = 0;
    virtual KBatch* makeBatch(int32_t type) = 0;
};

// Installs the back-end maker (null removes it).
void setRenderBackends(KRenderBackends* backends);
// The installed back-end maker, or null.
KRenderBackends* getRenderBackends();

// A new window of renderer type 0, 1 or 3, constructed with the argument as it is (the depth-buffer
// flag); the type becomes the renderer type. Null for any other type (the renderer type then stays),
// and when the back end cannot be made.
KWindow* createWindow(int32_t type, int32_t argument);
// A new picture / batch of the current renderer type; null before any window was made. Owned by the
// caller.
KGraphic* createGraphic();
KBatch* createBatch();

int32_t getRendererType();
// Sets the renderer type directly (tests start over with K_RENDERER_NONE).
void setRendererType(int32_t type);
