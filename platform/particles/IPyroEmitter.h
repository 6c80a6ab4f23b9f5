// One running emitter of a loaded effect. Each step the holder advances every emitter of the effect, then
// moves each to the effect's position and asks whether it is still active. Emitters share no changing state,
// so emitters of different effects may be stepped on different threads. The time arguments are the holder's
// clock, which may start over while the emitter goes on: emitters keep their own time from the deltas.
#pragma once

namespace PyroParticles {

class IPyroEmitter {
public:
    // Ages the live particles by delta seconds: they move, speed up, spin and fade; those past their life go.
    virtual void Advance(float time, float delta) = 0;
    // Places the emitter at (x, y, z) plus its offset and, while emitting is true, creates the particles due in
    // the next delta seconds of its emission; with emitting false it creates none and the live ones finish.
    virtual void Move(float time, float delta, float x, float y, float z, bool emitting) = 0;
    // True while the emitter emits within its duration (always for a looping one) or has live particles.
    virtual bool IsActive() const = 0;
    // Draws the live particles through the library's device.
    virtual void Render() = 0;
    // Starts over: no particles, emission from its beginning, the random generator back at its seed.
    virtual void Reset() = 0;
    virtual ~IPyroEmitter() = default;
};

}  // namespace PyroParticles
