#pragma once
// Where the mixer's output goes. A real output pulls mixed frames from the device on its own audio
// thread; the null output has no device and lets the device's clock move the play cursors.

namespace plat {

class SoundDevice;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Starts pulling from the device; false when the output cannot run.
    virtual bool start(SoundDevice* device) = 0;

    // Stops pulling; after it returns the device is never called again.
    virtual void stop() = 0;

    // True for the null output: play cursors then follow the device's clock.
    virtual bool isNull() const = 0;
};

}  // namespace plat
