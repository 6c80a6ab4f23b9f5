// Memory of a device for vertex count x vertex size bytes, as asked for at its creation. Lock before writing
// through GetData and unlock after; the device reads the vertices when it renders quads from the buffer.
#pragma once

#include "platform/particles/IDeviceObject.h"

namespace PyroParticles::PyroGraphics {

class IVertexBuffer : public IDeviceObject {
public:
    virtual int32_t Lock() = 0;
    virtual int32_t Unlock() = 0;
    virtual void* GetData() = 0;
};

}  // namespace PyroParticles::PyroGraphics
