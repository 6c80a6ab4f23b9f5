#pragma once
// Audio output through SDL2: 44100 Hz, two channels of signed 16-bit samples, pulled by SDL's audio
// thread from the device's mixer.

#include "platform/sound/SoundOutput.h"

#include <cstdint>

namespace plat {

class SdlSoundOutput : public SoundOutput {
public:
    ~SdlSoundOutput() override;

    // Opens the default audio device; false (nothing opened) when SDL has no usable device. The
    // "dummy" and "disk" drivers count as no device: they make no sound.
    bool open();

    bool start(SoundDevice* device) override;
    void stop() override;
    bool isNull() const override { return false; }

private:
    static void callback(void* user, uint8_t* stream, int length);

    uint32_t mDeviceId = 0;
    bool mSubsystemStarted = false;
    SoundDevice* mDevice = nullptr;
};

}  // namespace plat
