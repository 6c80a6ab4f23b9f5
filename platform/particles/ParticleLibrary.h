// The library object behind CreateParticleLibrary: holds the device and turns effect files into EffectFile
// objects. It keeps no other state, so it caches nothing between loads.
#pragma once

#include "platform/particles/IPyroParticleLibrary.h"

namespace PyroParticles {

class ParticleLibrary : public IPyroParticleLibrary {
public:
    // Effect files longer than this are refused before anything is read.
    static constexpr int kMaxFileBytes = 1 << 20;

    void Init(PyroGraphics::IDevice* device) override;
    void Done() override;
    IPyroFile* LoadPyroFile(IPyroFileIO* file, const char* name) override;

private:
    PyroGraphics::IDevice* mDevice = nullptr;
};

}  // namespace PyroParticles
