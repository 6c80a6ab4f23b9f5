// Reads the XML text of one effect file (FORMAT.md) into emitter parameters. Every count, size and number is
// checked against the format's bounds; anything else throws CPyroException with a message that starts with
// the file's name and says what was wrong where.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/particles/EmitterParams.h"

namespace PyroParticles {

class EffectFileParser {
public:
    static constexpr int32_t kVersion = 1;
    static constexpr int32_t kMaxEmitters = 32;
    static constexpr int32_t kMaxParticles = 4096;
    static constexpr int32_t kMaxTextureSide = 256;
    static constexpr int32_t kMaxPixelsSide = 64;

    static std::vector<EmitterParams> Parse(const char* data, size_t size, const std::string& fileName);
};

}  // namespace PyroParticles
