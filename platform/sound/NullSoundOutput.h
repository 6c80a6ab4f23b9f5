#pragma once
// The output used when there is no audio device: nothing is heard, and the device advances its play
// cursors by its clock whenever the program looks at them, as if the frames had been played.

#include "platform/sound/SoundOutput.h"

namespace plat {

class NullSoundOutput : public SoundOutput {
public:
    bool start(SoundDevice*) override { return true; }
    void stop() override {}
    bool isNull() const override { return true; }
};

}  // namespace plat
