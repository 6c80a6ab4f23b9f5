// A picture the device made from one of the library's bitmaps; the library only hands it back to the device.
#pragma once

#include "platform/particles/IDeviceObject.h"

namespace PyroParticles::PyroGraphics {

class ITexture : public IDeviceObject {};

}  // namespace PyroParticles::PyroGraphics
