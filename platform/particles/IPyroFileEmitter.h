// The description of one emitter of a loaded effect file; its handle names it to IPyroFile::CreateEmitter.
#pragma once

#include <cstdint>

namespace PyroParticles {

using PyroHandle = int32_t;

class IPyroFileEmitter {
public:
    virtual PyroHandle GetHandle() const = 0;
    // The emitter's "name" attribute, empty when it has none.
    virtual const char* GetName() const = 0;
    virtual ~IPyroFileEmitter() = default;
};

}  // namespace PyroParticles
