/*
 * Supplies the default behaviour of the vertex buffer and quad calls. The forms ending in 2 wrap
 * and unwrap an adaptor around the plain forms, so a device that overrides only the plain ones
 * supports both.
 */
#include "platform/particles/IDevice.h"

#include "platform/particles/CVertexBuffer2Adaptor.h"

namespace PyroParticles::PyroGraphics {

int32_t IDevice::CreateVertexBuffer(IVertexBuffer** /*out*/, int32_t /*vertexCount*/, int32_t /*vertexSize*/,
                                    int32_t /*format*/, int32_t /*flags*/)
{
    return 1;
}

int32_t IDevice::CreateVertexBuffer2(IVertexBuffer2** out, int32_t vertexCount, int32_t vertexSize, int32_t format,
                                     int32_t flags)
{
    // Negative sizes are refused before the device is asked, so the byte count given to the
    // adaptor can't be negative. It is multiplied in 64 bits, since 70000 times 40000 would
    // overflow 32.
    if (out == nullptr || vertexCount < 0 || vertexSize < 0) {
        return 1;
    }
    IVertexBuffer* inner = nullptr;
    const int32_t result = CreateVertexBuffer(&inner, vertexCount, vertexSize, format, flags);
    if (result != 0) {
        return result;
    }
    if (inner == nullptr) {
        return 1;
    }
    *out = new CVertexBuffer2Adaptor(inner, int64_t(vertexCount) * vertexSize);
    return 0;
}

int32_t IDevice::RenderQuads(IVertexBuffer* /*buffer*/, int32_t /*firstQuad*/, int32_t /*quadCount*/, int32_t /*flags*/)
{
    return 1;
}

int32_t IDevice::RenderQuads2(IVertexBuffer2* buffer, int32_t firstQuad, int32_t quadCount, int32_t flags)
{
    auto* adaptor = dynamic_cast<CVertexBuffer2Adaptor*>(buffer);
    // The cast gives null both for a null buffer and for another class, so one test covers the
    // two.
    if (adaptor == nullptr) {
        return 0;
    }
    return RenderQuads(adaptor->GetInner(), firstQuad, quadCount, flags);
}

}  // namespace PyroParticles::PyroGraphics
