#pragma once
// One placed particle effect: the effect file "res/fx/<name>.pyro" loaded by the particle library, one
// emitter per emitter of the file, all stepped together at the effect's position. Effect layers and layer
// members hold it as a moving item: construct, Init(name, x, y), Start, then update and draw it until it is
// no longer alive.
//
// The simulation steps in steps of at least 40 ms, whatever the game's update step: updates gather time and
// the effect steps once the gathered time reaches 40 ms, by the whole gathered amount. The effect ends by
// itself at the first step in which none of its emitters is active any more after some had been, or in
// which none is active while it no longer emits (switched off before it ever was active).
//
// Effects of one path share one loaded file (its emitter descriptions and textures, read-only) while any of
// them holds it; each effect still creates emitters of its own, so their particles never mix.
//
// Loading holds the application's particle lock (effects are also made on the level-loading thread);
// updating and drawing run on the main thread and take no lock. An effect whose file is missing or refused
// by the library never becomes alive, so its holder drops it; a refused file also shows the fatal box
// "Pyro Exception" with the library's message, and the program goes on. While the boolean global
// "DISABLE_EFFECTS" is true (read once, at the first draw of the run) effects still update and end, but
// nothing is drawn.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Pooled.h"
#include "ui/IMoveItem.h"

namespace PyroParticles {
class CGraphics_RurAze;
class IPyroEmitter;
class IPyroFile;
}  // namespace PyroParticles

namespace Sexy {

class NPyroEffect : public IMoveItem, public Pooled<NPyroEffect, 1536> {
public:
    // The simulation step the updates gather towards, in milliseconds.
    static constexpr float kStepMs = 40.0f;

    NPyroEffect() = default;
    ~NPyroEffect() override;

    NPyroEffect(const NPyroEffect&) = delete;
    NPyroEffect& operator=(const NPyroEffect&) = delete;

    using Pooled<NPyroEffect, 1536>::operator new;
    using Pooled<NPyroEffect, 1536>::operator delete;

    // Names the effect and places it; not loaded and not running until Start. Called once, right after
    // construction.
    void Init(const std::string& name, float x, float y);

    int32_t GetID() override { return mId; }
    void SetID(int32_t id) override { mId = id; }
    void Draw(Graphics& g) override;
    void Update(int32_t dt) override;
    // True from a Start whose load succeeded until the effect ended or was stopped.
    bool IsAlive() override { return mActive; }
    // Loads the file on first use, then runs the effect from time 0, emitting. A started effect started
    // again keeps its emitters and their particles; only its clocks start over.
    void Start() override;
    std::pair<float, float> GetPos() override { return {mX, mY}; }
    // Moves the effect at once: the next step places the emitters there.
    void SetPos(float x, float y) override;
    // Alive and still creating particles.
    virtual bool IsEmitting();
    // Stops creating particles; the ones made go on until they die out, then the effect ends.
    void StopEmitting() { mEmitting = false; }

    // Ends the effect: not alive, emitters back at their start.
    void Stop();

    bool IsLoaded() const { return mLoaded; }
    const std::string& GetPath() const { return mPath; }
    float GetClock() const { return mClock; }
    size_t GetEmitterCount() const { return mEmitters.size(); }

private:
    void Load();
    void DropFile();

    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
    float mLastActiveTime = 0.0f;
    int32_t mId = -1;
    float mClock = 0.0f;
    float mPreviousClock = 0.0f;
    bool mActive = false;
    bool mEmitting = false;
    PyroParticles::CGraphics_RurAze* mDevice = nullptr;
    // Shared with the other effects of the same path (see Load).
    std::shared_ptr<PyroParticles::IPyroFile> mFile;
    float mAccumulator = 0.0f;
    bool mLoaded = false;
    std::string mPath = "res/fx/";
    std::vector<PyroParticles::IPyroEmitter*> mEmitters;
};

}  // namespace Sexy
