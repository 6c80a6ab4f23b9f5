// Draws the pictures of the procedural particle textures: white pixels whose alpha gives the shape, so the
// particle's colour comes from its vertices. The same shape and size always give the same pixels, so devices
// can share one picture between effects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/particles/EmitterParams.h"

namespace PyroParticles {

class TextureMaker {
public:
    // width x height words 0xAARRGGBB, rows top to bottom: the embedded pixels as they stand, or the drawn shape.
    // A drawn shape kept from before is handed out itself, not copied: the pixels are never changed.
    static std::shared_ptr<const std::vector<uint32_t>> Make(const EmitterParams& params);
};

}  // namespace PyroParticles
