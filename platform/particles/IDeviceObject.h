// Base of every object a graphics device makes for the particle library (textures, vertex buffers).
// The library deletes the objects it asked for through this virtual destructor.
#pragma once

#include <cstdint>

namespace PyroParticles::PyroGraphics {

class IDeviceObject {
public:
    // Told when the device loses or regains its resources; device objects that keep nothing there return 0.
    virtual int32_t OnDeviceLost() = 0;
    virtual int32_t OnDeviceRestored() = 0;
    virtual ~IDeviceObject() = default;
};

}  // namespace PyroParticles::PyroGraphics
