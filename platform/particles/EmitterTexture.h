// One emitter's texture: its pixels, the device's bitmap over them and the texture the device made from it.
// Made while a file is prepared; shared by the file and every emitter created from it, and freed with the
// last of them, so releasing a file never leaves a live emitter with a dangling texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/particles/IDevice.h"

namespace PyroParticles {

class EmitterTexture {
public:
    // Throws CPyroException naming fileName when the device refuses the bitmap or the texture. The pixels
    // (never changed) may be shared with other textures of the same picture.
    EmitterTexture(PyroGraphics::IDevice* device, std::shared_ptr<const std::vector<uint32_t>> pixels, int32_t width,
                   int32_t height, const std::string& fileName);
    ~EmitterTexture();
    EmitterTexture(const EmitterTexture&) = delete;
    EmitterTexture& operator=(const EmitterTexture&) = delete;

    PyroGraphics::ITexture* GetTexture() const;

private:
    std::shared_ptr<const std::vector<uint32_t>> mPixels;
    PyroGraphics::CBitmap* mBitmap = nullptr;
    PyroGraphics::ITexture* mTexture = nullptr;
};

}  // namespace PyroParticles
