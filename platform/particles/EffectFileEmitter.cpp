/*
 * Pairs an emitter's handle with shared, read-only parameters and answers queries from them. The
 * name is returned as a pointer into those parameters, so it lives as long as they do.
 */
#include "platform/particles/EffectFileEmitter.h"

#include <utility>

namespace PyroParticles {

EffectFileEmitter::EffectFileEmitter(PyroHandle handle, std::shared_ptr<const EmitterParams> params)
    : mHandle(handle), mParams(std::move(params))
{}

PyroHandle EffectFileEmitter::GetHandle() const
{
    return mHandle;
}

const char* EffectFileEmitter::GetName() const
{
    return mParams->name.c_str();
}

const std::shared_ptr<const EmitterParams>& EffectFileEmitter::GetParams() const
{
    return mParams;
}

}  // namespace PyroParticles
