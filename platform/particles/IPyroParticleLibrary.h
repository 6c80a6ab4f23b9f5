// The particle library: created once per run, given the program's graphics device, and asked to load effect
// files. Loading reads the whole file through the file interface during the call and throws CPyroException
// with a message naming the file on anything it cannot accept; loads of different files may run on different
// threads as long as the caller serialises them (the parsed emitters the library keeps are behind a lock of
// their own).
#pragma once

#include <cstdint>

#include "platform/particles/IDevice.h"
#include "platform/particles/IPyroFile.h"
#include "platform/particles/IPyroFileIO.h"

namespace PyroParticles {

// The interface version CreateParticleLibrary accepts.
constexpr uint32_t kPyroLibraryVersion = 0x1010A;

class IPyroParticleLibrary {
public:
    // The device every later file and emitter draws through; it must outlive them.
    virtual void Init(PyroGraphics::IDevice* device) = 0;
    // Forgets the device; loading throws until the next Init.
    virtual void Done() = 0;
    // A new file object owned by the caller (Release, then delete). name is only used in error messages.
    virtual IPyroFile* LoadPyroFile(IPyroFileIO* file, const char* name) = 0;
    virtual ~IPyroParticleLibrary() = default;
};

}  // namespace PyroParticles

// A new library for the interface version asked for, or null when this library does not provide it.
PyroParticles::IPyroParticleLibrary* CreateParticleLibrary(uint32_t version);
void DestroyParticleLibrary(PyroParticles::IPyroParticleLibrary* library);
