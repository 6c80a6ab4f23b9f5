// The vertex layout of the quads the library renders: 28 bytes per vertex, four vertices per quad in the
// order top-left, top-right, bottom-right, bottom-left of the (possibly rotated) particle, so that the
// triangles (A, B, C) and (D, A, C) cover it.
#pragma once

#include <cstdint>

namespace PyroParticles::PyroGraphics {

struct ParticleVertex {
    float x;         // screen pixels
    float y;         // screen pixels
    float z;         // the emitter's z as given to its move
    float rhw;       // always 1
    uint32_t color;  // 0xAARRGGBB
    float u;
    float v;
};

constexpr int32_t kVertexSize = 28;
constexpr int32_t kVertexOffsetX = 0;
constexpr int32_t kVertexOffsetY = 4;
constexpr int32_t kVertexOffsetZ = 8;
constexpr int32_t kVertexOffsetColor = 16;
constexpr int32_t kVertexOffsetU = 20;
constexpr int32_t kVertexOffsetV = 24;
// Position with reciprocal w, one colour and one texture coordinate pair.
constexpr int32_t kVertexFormat = 0x144;

static_assert(sizeof(ParticleVertex) == kVertexSize, "the device reads vertices of exactly 28 bytes");

}  // namespace PyroParticles::PyroGraphics
