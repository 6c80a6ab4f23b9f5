// libFuzzer target of the effect-file loader: any bytes either load (and then prepare, run and draw a few
// steps through a recording device) or throw CPyroException; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/particles/ParticleTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace particles_test;
    ParticleFixture fixture;
    try {
        FilePtr file = fixture.Load(std::string(reinterpret_cast<const char*>(data), size), "fuzz.pyro");
        EffectRun run(*file);
        for (int32_t i = 0; i < 8; ++i) {
            run.Step(0.04f);
            run.Render(fixture.mDevice);
        }
    } catch (const CPyroException&) {}
    if (fixture.mDevice.mOutOfBounds != 0) {
        __builtin_trap();
    }
    return 0;
}
