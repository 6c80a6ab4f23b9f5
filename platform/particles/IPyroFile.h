// A loaded effect file: its emitter descriptions in file order. Prepare makes the textures through the device;
// then any number of emitters can be created, each running on its own. Release frees the file's resources;
// emitters already created keep the textures they use until they are deleted themselves.
#pragma once

#include <cstdint>

#include "platform/particles/IPyroEmitter.h"
#include "platform/particles/IPyroFileEmitter.h"

namespace PyroParticles {

class IPyroFile {
public:
    // Throws CPyroException when the device refuses a bitmap or texture. Calling it again does nothing.
    virtual void Prepare() = 0;
    virtual int32_t GetNumEmitters() const = 0;
    // Null outside 0 .. GetNumEmitters() - 1.
    virtual const IPyroFileEmitter* GetFileEmitter(int32_t index) const = 0;
    // A new emitter owned by the caller. Throws CPyroException for an unknown handle, before Prepare or after
    // Release, and when the device refuses its vertex buffer.
    virtual IPyroEmitter* CreateEmitter(PyroHandle handle) = 0;
    virtual void Release() = 0;
    virtual ~IPyroFile() = default;
};

}  // namespace PyroParticles
