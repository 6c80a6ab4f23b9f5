// A vertex buffer the library fills with one call instead of writing into its memory.
#pragma once

#include "platform/particles/IDeviceObject.h"

namespace PyroParticles::PyroGraphics {

class IVertexBuffer2 : public IDeviceObject {
public:
    // Copies byteCount bytes of data into the buffer at byteOffset; 0 on success.
    virtual int32_t Fill(const void* data, int32_t byteOffset, int32_t byteCount, int32_t flags) = 0;
};

}  // namespace PyroParticles::PyroGraphics
