#pragma once
// Plays short sound effects ("samples") by number: 256 slots, ids 0..255, each holding at most one
// loaded engine sound. Besides plain plays it offers plays with a minimum interval (counted in Update
// calls), delayed plays, chained plays (a second sample once the first is silent), looping samples
// with fade-in and fade-out, and muting of the looping samples. The application calls Update once per
// 10 ms update step.
//
// Every operation checks its id; a bad id or an empty slot logs a warning naming the operation and
// does nothing. Releasing a slot also drops the looping entry and the chained plays that use its sound.
//
// Threads: the main thread plays and updates while the resource-loading threads load samples, so one
// re-entrant lock guards the slots and every list; it is always taken before any engine sound call
// (which may take the engine's sound lock inside).

#include "engine/KSysLock.h"
#include "framework/widgets/MusicSoundBase.h"
#include "script/lib/ISoundManager.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace Sexy {

class SoundManager : public MusicSoundBase, public ISoundManager {
public:
    static constexpr int kMaxSamples = 256;

    SoundManager();
    ~SoundManager() override;

    void Update() override;
    // The id of a slot that already holds this path at this volume, else the highest free id loaded
    // with the file; -1 when no slot is free or the file cannot be loaded.
    virtual int AutoLoadSample(const std::u16string& path, int volume, int buffers);
    // Releases the slot, then loads the path as it is, then with ".ogg", then with ".wav" appended.
    // Buffers is how many plays of the sample may sound at once (0..16).
    virtual bool LoadSample(int id, const std::u16string& path, int volume, int buffers);
    virtual void ReleaseAllSamples();
    virtual void ReleaseSample(int id);
    // Plays only when the id has not played within the last minInterval updates.
    virtual void PlaySample(int id, int minInterval);
    virtual void PlaySample(int id);
    // Plays at the (delay + 1)-th Update from now; a negative delay counts as 0.
    virtual void PlaySampleDelayed(int id, int delay);
    virtual void SetSampleVolume(int id, int volume);
    virtual void IncSampleVolume(int id, int delta);
    virtual int GetInitialSampleVolume(int id);
    virtual int GetCurrentSampleVolume(int id);
    // Plays the first sample now and the second once the first has been silent for countdown updates
    // (a countdown below 1 counts as 1).
    virtual void PlaySamplesChained(int firstId, int secondId, int countdown);
    virtual void StopSample(int id);
    // Forgets the looping samples, then stops every sample.
    void StopAllSamples() override;
    virtual int GetFreeSampleId();
    virtual void PauseSample(int id, bool pause);
    bool IsSamplePlaying(int id) override;
    // Keeps the sample playing until unlooped or faded out; a non-zero rate fades it in from silence by
    // that many volume points per update.
    void LoopSample(int id, double fadeInRate) override;
    // Stops looping; the current play finishes.
    virtual void UnloopSample(int id);
    virtual void ClearLoopingSamples();
    // Nested: the looping samples sound again once every mute has been undone.
    virtual void MuteLoopingSamples(bool mute);
    void FadeOutLoopingSample(int id, double fadeOutRate) override;

protected:
    using Sample = Slot;
    struct DelayedPlay {
        int32_t id;
        int32_t countdown;
    };
    struct ChainedPlay {
        int32_t firstId;
        int32_t secondId;
        int32_t countdown;
        KSound* firstSound;
    };
    struct LoopingSample {
        KSound* sound;
        float fadeRate;
    };

    // CheckSlotId on this manager's slots.
    bool CheckId(int id, const char* operation, bool needsSound) const;
    // A play made by Update (delayed, chained or looping), recorded as the id's last play.
    void PlayFromUpdate(int id);
    void ReleaseSlot(int id);

    Sample mSamples[kMaxSamples];
    std::map<int32_t, int32_t> mLastPlays;
    std::list<DelayedPlay> mDelayedPlays;
    std::list<ChainedPlay> mChainedPlays;
    std::map<int32_t, LoopingSample> mLoopingSamples;
    int32_t mTick = 0;
    int32_t mMuteDepth = 0;
    KSysLock mLock;
};

}  // namespace Sexy
