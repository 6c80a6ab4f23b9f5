/*
 * Turns a list of emitter parameters into something that can hand out running emitters. The
 * constructors wrap each parameter set in a file emitter whose handle is its index, Prepare makes
 * the texture at the same index, and CreateEmitter uses one handle to look up both. Calls must run
 * in the order Prepare, CreateEmitter, Release, which two flags enforce by exceptions. Parameters
 * and textures are held by shared pointers, so emitters already created keep theirs after Release.
 */
#include "platform/particles/EffectFile.h"

#include <utility>

#include "platform/particles/CPyroException.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/particles/ParticleVertex.h"
#include "platform/particles/TextureMaker.h"

namespace PyroParticles {

EffectFile::EffectFile(std::string name, PyroGraphics::IDevice* device, std::vector<EmitterParams> emitters)
    : EffectFile(std::move(name), device, ShareEmitters(std::move(emitters)))
{}

// Several files can be built from one list: only the shared pointers are copied, never the
// parameters with their pixels.
EffectFile::EffectFile(std::string name, PyroGraphics::IDevice* device, const SharedEmitters& emitters)
    : mName(std::move(name)), mDevice(device)
{
    mEmitters.reserve(emitters.size());
    for (const std::shared_ptr<const EmitterParams>& params : emitters) {
        // The size is read before the element is added, so the first emitter gets handle 0, the
        // second 1, and handle and index stay equal.
        mEmitters.emplace_back(PyroHandle(mEmitters.size()), params);
    }
}

EffectFile::SharedEmitters EffectFile::ShareEmitters(std::vector<EmitterParams> emitters)
{
    SharedEmitters shared;
    shared.reserve(emitters.size());
    for (EmitterParams& params : emitters) {
        shared.push_back(std::make_shared<const EmitterParams>(std::move(params)));
    }
    return shared;
}

void EffectFile::Prepare()
{
    if (mPrepared) {
        return;
    }
    if (mReleased) {
        throw CPyroException(mName + ": prepared after its release");
    }
    // Textures gather in a local vector first. If one fails and throws, the members are untouched,
    // the finished textures are freed and Prepare can be called again.
    std::vector<std::shared_ptr<const EmitterTexture>> textures;
    for (const EffectFileEmitter& emitter : mEmitters) {
        const EmitterParams& params = *emitter.GetParams();
        textures.push_back(std::make_shared<const EmitterTexture>(mDevice, TextureMaker::Make(params),
                                                                  params.textureWidth, params.textureHeight, mName));
    }
    mTextures = std::move(textures);
    mPrepared = true;
}

int32_t EffectFile::GetNumEmitters() const
{
    return int32_t(mEmitters.size());
}

// The pointer leads into mEmitters, which does not change after construction, so it stays valid
// until the file is destroyed, even past Release. An index out of range gives null, whereas
// CreateEmitter throws.
const IPyroFileEmitter* EffectFile::GetFileEmitter(int32_t index) const
{
    if (index < 0 || index >= int32_t(mEmitters.size())) {
        return nullptr;
    }
    return &mEmitters[size_t(index)];
}

IPyroEmitter* EffectFile::CreateEmitter(PyroHandle handle)
{
    if (handle < 0 || handle >= int32_t(mEmitters.size())) {
        throw CPyroException(mName + ": no emitter has the handle " + std::to_string(handle));
    }
    // Outside this span mTextures is empty, and indexing it below would read past its end.
    if (!mPrepared || mReleased) {
        throw CPyroException(mName + ": emitters are created between Prepare and Release");
    }
    const std::shared_ptr<const EmitterParams>& params = mEmitters[size_t(handle)].GetParams();
    PyroGraphics::IVertexBuffer2* vertices = nullptr;
    // Each particle is a quad of four vertices, so the default of 256 particles asks for 1024.
    if (mDevice->CreateVertexBuffer2(&vertices, params->maxParticles * 4, PyroGraphics::kVertexSize,
                                     PyroGraphics::kVertexFormat, 0) != 0 ||
        vertices == nullptr) {
        throw CPyroException(mName + ": the device made no vertex buffer");
    }
    return new ParticleEmitter(params, mTextures[size_t(handle)], mDevice, vertices);
}

// Drops only the file's share of the textures; mEmitters stays, so the emitter descriptions can
// still be read.
void EffectFile::Release()
{
    mTextures.clear();
    mReleased = true;
}

}  // namespace PyroParticles
