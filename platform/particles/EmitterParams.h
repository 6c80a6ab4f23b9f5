// Everything an effect file says about one emitter, in the units the simulation uses (seconds, pixels,
// radians). The parser fills it within the bounds the format allows; emitters only read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PyroParticles {

enum class TextureShape { Disc, Ring, Star, Spark, Pixels };

struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
};

struct EmitterParams {
    std::string name;
    TextureShape shape = TextureShape::Disc;
    // Side of a drawn texture, or the size of the embedded pixels.
    int32_t textureWidth = 32;
    int32_t textureHeight = 32;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB rows, only for TextureShape::Pixels
    bool additive = false;
    uint32_t seed = 1;
    float ratePerSecond = 0.0f;
    int32_t burst = 0;
    double durationSeconds = 1.0;
    bool loop = false;
    int32_t maxParticles = 256;
    FloatRange lifeSeconds{1.0f, 1.0f};
    FloatRange speed{0.0f, 0.0f};  // pixels per second
    float direction = 0.0f;        // radians, clockwise on screen from +x
    float spread = 0.0f;           // radians, full width of the cone around the direction
    float accelX = 0.0f;           // pixels per second squared
    float accelY = 0.0f;
    float sizeStart = 16.0f;  // pixels
    float sizeEnd = 16.0f;
    uint32_t colorStart = 0xFFFFFF;  // 0xRRGGBB
    uint32_t colorEnd = 0xFFFFFF;
    float alphaStart = 255.0f;  // 0 .. 255
    float alphaEnd = 255.0f;
    FloatRange rotation{0.0f, 0.0f};  // radians at birth
    FloatRange spin{0.0f, 0.0f};      // radians per second
    float offsetX = 0.0f;             // pixels from the effect's position
    float offsetY = 0.0f;
};

}  // namespace PyroParticles
