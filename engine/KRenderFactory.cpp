/*
 * Hands requests for windows, pictures and batches to the installed maker. A successful
 * createWindow() records its type, which createGraphic() and createBatch() read later. Both shared
 * values are atomics, so other threads may read them while a window is made.
 */
#include "engine/KRenderFactory.h"

#include <atomic>

namespace {

std::atomic<KRenderBackends*> gBackends{nullptr};
// Read by the resource-loading threads that make pictures.
std::atomic<int32_t> gRendererType{K_RENDERER_NONE};

bool isKnownType(int32_t type)
{
    return type == K_RENDERER_D3D8 || type == K_RENDERER_GL || type == K_RENDERER_D3D9;
}

}  // namespace

void setRenderBackends(KRenderBackends* backends)
{
    gBackends.store(backends);
}

KRenderBackends* getRenderBackends()
{
    return gBackends.load();
}

KWindow* createWindow(int32_t type, int32_t argument)
{
    KRenderBackends* backends = gBackends.load();
    if (!isKnownType(type) || !backends) return nullptr;
    KWindow* window = backends->makeWindow(type, argument);
    // Stored only once the window exists, so a failed attempt leaves later pictures and batches on
    // the previous type.
    if (window) gRendererType.store(type);
    return window;
}

KGraphic* createGraphic()
{
    int32_t type = gRendererType.load();
    // One load serves both the null check and the call, so removing the maker in between cannot
    // put a null here.
    KRenderBackends* backends = gBackends.load();
    return isKnownType(type) && backends ? backends->makeGraphic(type) : nullptr;
}

KBatch* createBatch()
{
    int32_t type = gRendererType.load();
    KRenderBackends* backends = gBackends.load();
    return isKnownType(type) && backends ? backends->makeBatch(type) : nullptr;
}

int32_t getRendererType()
{
    return gRendererType.load();
}

void setRendererType(int32_t type)
{
    gRendererType.store(type);
}
