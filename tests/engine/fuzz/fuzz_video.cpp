// Plays arbitrary bytes as an Ogg Theora video (with a soundtrack sound), decoding on the calling
// thread under a clock that advances with every display step.

#include "engine/fuzz/FuzzSound.h"
#include "engine/video/KVideo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KSound& sound = FuzzSound();
    // Videos are read through the resource layer: the input becomes a file in the working folder.
    FILE* file = std::fopen("fuzz-input.ogv", "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    KVideo::setThreadless(true);
    KVideo video;
    int64_t now = 0;
    video.setClock([&now] { return now; });
    if (!video.openVideo("fuzz-input.ogv", (size & 1) != 0, nullptr, &sound, (size & 2) != 0)) return 0;
    for (int step = 0; step < 60 && !video.isFinished(); step++) {
        video.pumpDecoder();
        video.update();
        FuzzMix(64);
        KSound::refillStreams();
        now += 20;
        if (step == 30) video.rewind();
    }
    video.closeVideo();
    return 0;
}
