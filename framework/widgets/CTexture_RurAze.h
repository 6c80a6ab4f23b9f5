#pragma once
// A particle texture: the image of the particle texture table that its bitmap's pixels map to. The table
// owns the image, so the texture never deletes it; nor does it reach back to the device, because the
// library may delete textures after the device is gone.

#include "core/Pooled.h"
#include "platform/particles/ITexture.h"

namespace Sexy {
class SexyImage;
}

namespace PyroParticles {

class CGraphics_RurAze;

class CTexture_RurAze : public PyroGraphics::ITexture, public Sexy::Pooled<CTexture_RurAze, 8192> {
public:
    CTexture_RurAze(Sexy::SexyImage* image, CGraphics_RurAze* device) : mImage(image), mDevice(device) {}

    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }

    Sexy::SexyImage* GetImage() const { return mImage; }
    CGraphics_RurAze* GetDevice() const { return mDevice; }

private:
    Sexy::SexyImage* mImage;
    CGraphics_RurAze* mDevice;
};

}  // namespace PyroParticles
