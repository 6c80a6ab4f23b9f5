#include "platform/particles/TextureMaker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace PyroParticles {

namespace {

float Clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

float Smooth(float value)
{
    const float t = Clamp01(value);
    return t * t * (3.0f - 2.0f * t);
}

// Coverage of the shape at (dx, dy), both in -1 .. 1 from the centre to the edge.
float Coverage(TextureShape shape, float dx, float dy)
{
    const float r = std::sqrt(dx * dx + dy * dy);
    switch (shape) {
    case TextureShape::Disc: return Smooth(1.0f - r);
    case TextureShape::Ring: return Smooth(1.0f - std::fabs(r - 0.7f) / 0.22f);
    case TextureShape::Star: {
        const float core = Smooth(1.0f - r / 0.35f);
        const float across = Smooth(1.0f - std::fabs(dy) / 0.1f) * Smooth(1.0f - std::fabs(dx));
        const float down = Smooth(1.0f - std::fabs(dx) / 0.1f) * Smooth(1.0f - std::fabs(dy));
        return std::max(core, std::max(across, down));
    }
    case TextureShape::Spark: return Smooth(1.0f - std::fabs(dy) / 0.22f) * Smooth(1.0f - std::fabs(dx));
    case TextureShape::Pixels: break;
    }
    return 0.0f;
}

std::vector<uint32_t> DrawShape(TextureShape shape, int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float dx = (float(x) + 0.5f - float(width) * 0.5f) / (float(width) * 0.5f);
            const float dy = (float(y) + 0.5f - float(height) * 0.5f) / (float(height) * 0.5f);
            const auto alpha = uint32_t(std::lround(Coverage(shape, dx, dy) * 255.0f));
            pixels[size_t(y) * size_t(width) + size_t(x)] = (alpha << 24) | 0xFFFFFFu;
        }
    }
    return pixels;
}

// The drawn shapes by shape and size: a level's items start the same few effects hundreds of times, and
// drawing a shape costs a root and a rounding per pixel, copying a kept one a plain copy. Data files use a
// handful of sizes; past kMaxDrawnShapes the further ones are drawn each time rather than kept.
constexpr size_t kMaxDrawnShapes = 64;

std::mutex& DrawnShapesLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

using SharedPixels = std::shared_ptr<const std::vector<uint32_t>>;

std::map<std::tuple<TextureShape, int32_t, int32_t>, SharedPixels>& DrawnShapes()
{
    static auto* drawn = new std::map<std::tuple<TextureShape, int32_t, int32_t>, SharedPixels>();
    return *drawn;
}

}  // namespace

std::shared_ptr<const std::vector<uint32_t>> TextureMaker::Make(const EmitterParams& params)
{
    if (params.shape == TextureShape::Pixels) {
        return std::make_shared<const std::vector<uint32_t>>(params.pixels);
    }
    const auto key = std::make_tuple(params.shape, params.textureWidth, params.textureHeight);
    {
        std::lock_guard<std::mutex> hold(DrawnShapesLock());
        const auto found = DrawnShapes().find(key);
        if (found != DrawnShapes().end()) return found->second;
    }
    SharedPixels pixels = std::make_shared<const std::vector<uint32_t>>(
        DrawShape(params.shape, params.textureWidth, params.textureHeight));
    std::lock_guard<std::mutex> hold(DrawnShapesLock());
    if (DrawnShapes().size() < kMaxDrawnShapes) DrawnShapes().emplace(key, pixels);
    return pixels;
}

}  // namespace PyroParticles
