/*
 * Picks the concrete window, picture and batch classes for a renderer type and registers that
 * choice with the engine. The three methods test the same constants, so asking each for one type
 * gives objects of one device family.
 */
#include "engine/render/backends/KRenderBackendsSetup.h"

#include "engine/KRenderFactory.h"
#include "engine/render/d3d8/KBatchD3D.h"
#include "engine/render/d3d8/KGraphicD3D.h"
#include "engine/render/d3d8/KWindowD3D.h"
#include "engine/render/d3d9/KBatchD3D9.h"
#include "engine/render/d3d9/KGraphicD3D9.h"
#include "engine/render/d3d9/KWindowD3D9.h"
#include "engine/render/gl/KBatchGL.h"
#include "engine/render/gl/KGraphicGL.h"
#include "engine/render/gl/KWindowGL.h"

namespace {

class Backends : public KRenderBackends {
public:
    KWindow* makeWindow(int32_t type, int32_t argument) override
    {
        // Nothing here keeps the new object, so its lifetime is the caller's concern.
        if (type == K_RENDERER_D3D8) return new KWindowD3D(argument);
        if (type == K_RENDERER_D3D9) return new KWindowD3D9(argument);
        if (type == K_RENDERER_GL) return new KWindowGL(argument);
        return nullptr;
    }
    KGraphic* makeGraphic(int32_t type) override
    {
        if (type == K_RENDERER_D3D8) return new KGraphicD3D();
        if (type == K_RENDERER_D3D9) return new KGraphicD3D9();
        if (type == K_RENDERER_GL) return new KGraphicGL();
        return nullptr;
    }
    KBatch* makeBatch(int32_t type) override
    {
        if (type == K_RENDERER_D3D8) return new KBatchD3D();
        if (type == K_RENDERER_D3D9) return new KBatchD3D9();
        if (type == K_RENDERER_GL) return new KBatchGL();
        return nullptr;
    }
};

}  // namespace

void installRenderBackends()
{
    // Only a pointer is handed over, so the object is static to outlive this call; a repeated call
    // passes the same one.
    static Backends backends;
    setRenderBackends(&backends);
}
