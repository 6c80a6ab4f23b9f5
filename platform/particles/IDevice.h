// The graphics device the program gives the particle library. The library draws nothing itself: it asks the
// device for textures made from its bitmaps and for vertex buffers, selects a blend mode and a texture, and
// renders quads from a buffer (four vertices each, in the layout of ParticleVertex.h). Every operation returns
// a status code, 0 for success. Objects the device made may be deleted after the device itself is gone (emitters
// outlive it at shutdown), so their destructors must not reach back to it.
#pragma once

#include <cstdint>

#include "platform/particles/CBitmap.h"
#include "platform/particles/ITexture.h"
#include "platform/particles/IVertexBuffer.h"
#include "platform/particles/IVertexBuffer2.h"

namespace PyroParticles::PyroGraphics {

// The blend pairs the library selects with SetBlend: (4, 1) adds the particles' light to the picture below,
// (5, 6) draws them over it by their alpha.
constexpr int32_t kBlendAddSource = 4;
constexpr int32_t kBlendAddDestination = 1;
constexpr int32_t kBlendNormalSource = 5;
constexpr int32_t kBlendNormalDestination = 6;

class IDevice {
public:
    virtual int32_t SetRenderState(int32_t state, int32_t value) = 0;
    virtual int32_t SetBlend(int32_t source, int32_t destination) = 0;
    // A buffer for vertexCount vertices of vertexSize bytes each. Devices that make none return 1.
    virtual int32_t CreateVertexBuffer(IVertexBuffer** out, int32_t vertexCount, int32_t vertexSize, int32_t format,
                                       int32_t flags);
    // The same buffer behind the fill interface: CreateVertexBuffer wrapped in a CVertexBuffer2Adaptor.
    virtual int32_t CreateVertexBuffer2(IVertexBuffer2** out, int32_t vertexCount, int32_t vertexSize, int32_t format,
                                        int32_t flags);
    virtual int32_t CreateIndexBuffer(IDeviceObject** out, int32_t indexCount, int32_t format, int32_t flags) = 0;
    virtual int32_t CreateTexture(ITexture** out, CBitmap* bitmap, int32_t flags) = 0;
    virtual int32_t CreateBitmap(CBitmap** out, const uint32_t* pixels, int32_t width, int32_t height,
                                 int32_t flags) = 0;
    virtual int32_t SetTransform(const float* matrix) = 0;
    virtual int32_t SetTexture(int32_t stage, ITexture* texture) = 0;
    // Draws quadCount quads starting at quad firstQuad of the buffer. Devices that draw none return 1.
    virtual int32_t RenderQuads(IVertexBuffer* buffer, int32_t firstQuad, int32_t quadCount, int32_t flags);
    // RenderQuads with the buffer inside a CVertexBuffer2Adaptor; 0 and nothing drawn for a null buffer (or one
    // this class did not make).
    virtual int32_t RenderQuads2(IVertexBuffer2* buffer, int32_t firstQuad, int32_t quadCount, int32_t flags);
    virtual int32_t Flush() = 0;
    virtual ~IDevice() = default;
};

}  // namespace PyroParticles::PyroGraphics
