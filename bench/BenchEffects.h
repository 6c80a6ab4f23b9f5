#pragma once
// Shared pieces of the effect benchmarks: a particle effect of about 200 live particles, the widgets host
// that answers every image with one sprite and owns the particle library, the sprite itself (a soft disc),
// and a file writer for the fixtures.

#include "bench/BenchWidgetsHost.h"
#include "engine/KSysLock.h"
#include "engine/KWindow.h"
#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "platform/particles/IPyroParticleLibrary.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench {

constexpr int kEffectsWidth = 1024;
constexpr int kEffectsHeight = 768;
constexpr int kSprite = 32;

// 200 particles a second that live a second: about 200 live particles once it has run for a second.
const char* const kBusyEffect = R"(<pyro version="1">
  <emitter name="busy" texture="disc" texture_px="32" blend="add" seed="5" rate_per_s="200" duration_ms="1000"
           loop="1" max_particles="256" life_ms="1000" speed_px_per_s="40 90" direction_deg="270" spread_deg="360"
           accel_px_per_s2="0 30" size_px="12 4" spin_deg_per_s="-90 90" color="0xFFD060 0xFF6010" alpha="255 0"/>
</pyro>)";

class BenchHost : public WidgetsHost {
public:
    BenchHost() : WidgetsHost(std::u16string(), kEffectsWidth, kEffectsHeight) {}

    Sexy::SharedItem<Sexy::SexyImage> sprite;
    KSysLock particleLock;
    PyroParticles::IPyroParticleLibrary* library = nullptr;
    PyroParticles::CGraphics_RurAze* device = nullptr;

    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string&) override
    {
        return Sexy::SharedItemRef<Sexy::SexyImage>(&sprite);
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string&) override
    {
        return Sexy::SharedItemRef<Sexy::SexyImage>(&sprite);
    }
    KSysLock* GetParticleLock() override { return &particleLock; }
    PyroParticles::IPyroParticleLibrary* GetParticleLibrary() override { return library; }
    PyroParticles::CGraphics_RurAze* GetParticleDevice() override { return device; }
};

inline void WriteFile(const std::string& path, const char* text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fputs(text, file);
    std::fclose(file);
}

// The sprite every image id answers with: a soft yellow disc of kSprite x kSprite, uploaded.
inline std::unique_ptr<Sexy::SexyImage> MakeDiscSprite()
{
    std::vector<uint32_t> pixels(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            const float dx = (x + 0.5f) / kSprite - 0.5f, dy = (y + 0.5f) / kSprite - 0.5f;
            const float d = 2 * std::sqrt(dx * dx + dy * dy);
            pixels[size_t(y) * kSprite + size_t(x)] = (d >= 1 ? 0u : uint32_t(255 * (1 - d * d))) << 24 | 0xE0C040u;
        }
    auto sprite = std::make_unique<Sexy::SexyImage>();
    sprite->SetPixels(pixels.data(), kSprite, kSprite);
    sprite->GetPicture();
    return sprite;
}

}  // namespace bench
