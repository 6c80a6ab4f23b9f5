// The description of one emitter of an EffectFile: its handle is its place in the file.
#pragma once

#include <memory>

#include "platform/particles/EmitterParams.h"
#include "platform/particles/IPyroFileEmitter.h"

namespace PyroParticles {

class EffectFileEmitter : public IPyroFileEmitter {
public:
    EffectFileEmitter(PyroHandle handle, std::shared_ptr<const EmitterParams> params);

    PyroHandle GetHandle() const override;
    const char* GetName() const override;
    const std::shared_ptr<const EmitterParams>& GetParams() const;

private:
    PyroHandle mHandle;
    std::shared_ptr<const EmitterParams> mParams;
};

}  // namespace PyroParticles
