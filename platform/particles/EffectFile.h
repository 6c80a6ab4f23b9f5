// A loaded effect file: the parsed emitters, and after Prepare one texture per emitter made through the
// device. Emitters created from it share its parameters and textures, which live until the last user is gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/particles/EffectFileEmitter.h"
#include "platform/particles/EmitterParams.h"
#include "platform/particles/EmitterTexture.h"
#include "platform/particles/IDevice.h"
#include "platform/particles/IPyroFile.h"

namespace PyroParticles {

class EffectFile : public IPyroFile {
public:
    // Parsed emitters, read-only, which several file objects of the same bytes may share.
    using SharedEmitters = std::vector<std::shared_ptr<const EmitterParams>>;

    EffectFile(std::string name, PyroGraphics::IDevice* device, std::vector<EmitterParams> emitters);
    EffectFile(std::string name, PyroGraphics::IDevice* device, const SharedEmitters& emitters);

    static SharedEmitters ShareEmitters(std::vector<EmitterParams> emitters);

    void Prepare() override;
    int32_t GetNumEmitters() const override;
    const IPyroFileEmitter* GetFileEmitter(int32_t index) const override;
    IPyroEmitter* CreateEmitter(PyroHandle handle) override;
    void Release() override;

private:
    std::string mName;
    PyroGraphics::IDevice* mDevice;
    std::vector<EffectFileEmitter> mEmitters;
    std::vector<std::shared_ptr<const EmitterTexture>> mTextures;
    bool mPrepared = false;
    bool mReleased = false;
};

}  // namespace PyroParticles
