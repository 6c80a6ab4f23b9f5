#pragma once
// What the sound facade needs of the framework's sound manager (`Sexy::SoundManager`), which implements
// this interface: looping samples with fades, a playing test, and stopping everything. Sample ids are
// those of the application's quiet sound lookup.

namespace Sexy {

class ISoundManager {
public:
    virtual ~ISoundManager() = default;

    // Starts the sample looping, fading in at that speed (0: at once).
    virtual void LoopSample(int id, double fadeInSpeed) = 0;
    // Fades a looping sample out at that speed and stops it.
    virtual void FadeOutLoopingSample(int id, double speed) = 0;
    // True while any instance of the sample plays.
    virtual bool IsSamplePlaying(int id) = 0;
    // Drops the pending looping-sample fades, then stops every sample.
    virtual void StopAllSamples() = 0;
};

}  // namespace Sexy
