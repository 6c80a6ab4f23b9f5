#pragma once
// The device's bitmap record: the library's CBitmap, taken from a pool of its own class because effect
// files make one per emitter texture while they load.

#include "core/Pooled.h"
#include "platform/particles/CBitmap.h"

namespace PyroParticles {

class CBitmap_RurAze : public PyroGraphics::CBitmap, public Sexy::Pooled<CBitmap_RurAze, 32> {
public:
    using PyroGraphics::CBitmap::CBitmap;
};

}  // namespace PyroParticles
