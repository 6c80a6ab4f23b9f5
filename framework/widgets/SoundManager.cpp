/*
 * Keeps a fixed table of sample slots and plays them at once, after a delay, after another sample
 * or in a loop. Update advances the tick and does the waiting work: it counts down delayed and
 * chained plays, steps fades and restarts looping sounds that have ended. Looping and chained
 * entries hold raw pointers to a slot's sound, so a slot must be emptied through ReleaseSlot,
 * which drops them first. One lock guards slots and queues, and it must allow its holder to take
 * it again, as AutoLoadSample and StopAllSamples call other locking methods while holding it.
 */
#include "framework/widgets/SoundManager.h"

#include "engine/EngineLog.h"
#include "engine/sound/KSound.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/TextConversion.h"

#include <cstdint>

namespace Sexy {

SoundManager::SoundManager() = default;

SoundManager::~SoundManager()
{
    AutoCrit hold(mLock);
    for (int id = 0; id < kMaxSamples; id++) ReleaseSlot(id);
    mLoopingSamples.clear();
    mChainedPlays.clear();
    mDelayedPlays.clear();
    mLastPlays.clear();
}

// Checks that need a loaded sound are made with mLock held, so the slot cannot be emptied between
// the check and the use. A check of the id alone may come before the lock.
bool SoundManager::CheckId(int id, const char* operation, bool needsSound) const
{
    return CheckSlotId(mSamples, kMaxSamples, id, operation, "sample", needsSound);
}

// Gives the slot that already holds this path and initial volume, else loads into the highest free
// one. The buffer count is not compared, so a sample found again keeps the instances it was first
// loaded with. Returns -1 when no slot is free or the load fails.
int SoundManager::AutoLoadSample(const std::u16string& path, int volume, int buffers)
{
    // A slot keeps its volume clamped, so the same request must compare clamped to find it again.
    const int wanted = ClampVolume(volume);
    AutoCrit hold(mLock);
    for (int id = 0; id < kMaxSamples; id++) {
        const Sample& s = mSamples[id];
        if (s.sound && s.path == path && s.initialVolume == wanted) return id;
    }
    for (int id = kMaxSamples - 1; id >= 0; id--) {
        if (!mSamples[id].sound) return LoadSample(id, path, volume, buffers) ? id : -1;
    }
    return -1;
}

bool SoundManager::LoadSample(int id, const std::u16string& path, int volume, int buffers)
{
    if (!CheckId(id, "Sexy::SoundManager::LoadSample", false)) return false;
    volume = ClampVolume(volume);
    AutoCrit hold(mLock);
    // The old sample goes before the new one is tried, so a failed load leaves the slot empty.
    ReleaseSlot(id);
    const int16_t instances =
        int16_t(buffers < 0 ? 0 : (buffers > KSound::kMaxInstances ? KSound::kMaxInstances : buffers));
    KSound* sound = new KSound();
    // The path is tried as given first, then with each ending; the first that loads wins, and the
    // slot is filled only then.
    for (const char16_t* suffix : {u"", u".ogg", u".wav"}) {
        const std::string narrow = WStringToString(path + suffix);
        if (narrow.empty() || !sound->loadSample(narrow.c_str(), volume, false, instances)) continue;
        Sample& s = mSamples[id];
        s.sound = sound;
        s.path = path;
        s.initialVolume = volume;
        s.volume = volume;
        return true;
    }
    delete sound;
    return false;
}

// The caller holds mLock. Delayed plays, and chained plays waiting to start this slot as their
// second sample, stay queued: they hold only the id, which PlayFromUpdate checks again when their
// time comes.
void SoundManager::ReleaseSlot(int id)
{
    Sample& s = mSamples[id];
    if (KSound* sound = s.sound) {
        // Looping entries and chained plays point at the sound: they must not outlive it.
        for (auto it = mLoopingSamples.begin(); it != mLoopingSamples.end();)
            it = it->second.sound == sound ? mLoopingSamples.erase(it) : std::next(it);
        for (auto it = mChainedPlays.begin(); it != mChainedPlays.end();)
            it = it->firstSound == sound ? mChainedPlays.erase(it) : std::next(it);
        sound->stopSample();
        sound->freeSound();
        delete sound;
    }
    s = Sample();
}

void SoundManager::ReleaseAllSamples()
{
    AutoCrit hold(mLock);
    for (int id = 0; id < kMaxSamples; id++) ReleaseSlot(id);
}

void SoundManager::ReleaseSample(int id)
{
    if (!CheckId(id, "Sexy::SoundManager::ReleaseSample", false)) return;
    AutoCrit hold(mLock);
    ReleaseSlot(id);
}

void SoundManager::PlaySample(int id, int minInterval)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::PlaySample", true)) return;
    const auto last = mLastPlays.find(id);
    // Unsigned, as ticks wrap: a negative interval never lets a played id play again.
    if (last != mLastPlays.end() && uint32_t(mTick) - uint32_t(last->second) <= uint32_t(minInterval)) return;
    mSamples[id].sound->playSample();
    mLastPlays[id] = mTick;
}

void SoundManager::PlaySample(int id)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::PlaySample", true)) return;
    mSamples[id].sound->playSample();
    // Recorded here too, so that a later call with an interval counts from this play.
    mLastPlays[id] = mTick;
}

// The slot may still be empty now, as the sound is looked up when the delay is over. Delay 0 plays
// in the next Update, delay 3 in the fourth.
void SoundManager::PlaySampleDelayed(int id, int delay)
{
    if (!CheckId(id, "Sexy::SoundManager::PlaySampleDelayed", false)) return;
    AutoCrit hold(mLock);
    mDelayedPlays.push_back({id, delay < 0 ? 0 : delay});
}

void SoundManager::SetSampleVolume(int id, int volume)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::SetSampleVolume", true)) return;
    mSamples[id].SetVolume(volume);
}

void SoundManager::IncSampleVolume(int id, int delta)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::IncSampleVolume", true)) return;
    Sample& s = mSamples[id];
    // Added in 64 bits, so a large delta cannot overflow before SetVolume gets the sum.
    s.SetVolume(int64_t(s.volume) + delta);
}

int SoundManager::GetInitialSampleVolume(int id)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::GetInitialSampleVolume", true)) return 0;
    return mSamples[id].initialVolume;
}

int SoundManager::GetCurrentSampleVolume(int id)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::GetCurrentSampleVolume", true)) return 0;
    return mSamples[id].volume;
}

void SoundManager::PlaySamplesChained(int firstId, int secondId, int countdown)
{
    AutoCrit hold(mLock);
    const char* operation = "Sexy::SoundManager::PlaySamplesChained";
    if (!CheckId(firstId, operation, false) || !CheckId(secondId, operation, false)) return;
    if (!CheckId(firstId, operation, true) || !CheckId(secondId, operation, true)) return;
    KSound* first = mSamples[firstId].sound;
    first->playSample();
    // The second sample plays once the first has been silent for the countdown; with less than one
    // update it would never play and the entry would stay for ever.
    mChainedPlays.push_back({firstId, secondId, countdown < 1 ? 1 : countdown, first});
}

// A sample that is still looping is started again by a later Update; ending it for good takes
// UnloopSample as well.
void SoundManager::StopSample(int id)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::StopSample", true)) return;
    mSamples[id].sound->stopSample();
}

void SoundManager::StopAllSamples()
{
    AutoCrit hold(mLock);
    // Otherwise the next Update would start every looping sample again.
    mLoopingSamples.clear();
    for (int id = kMaxSamples - 1; id >= 0; id--) {
        if (mSamples[id].sound) StopSample(id);
    }
}

int SoundManager::GetFreeSampleId()
{
    AutoCrit hold(mLock);
    for (int id = kMaxSamples - 1; id >= 0; id--) {
        if (!mSamples[id].sound) return id;
    }
    return -1;
}

void SoundManager::PauseSample(int id, bool pause)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::PauseSample", true)) return;
    mSamples[id].sound->pause(pause);
}

bool SoundManager::IsSamplePlaying(int id)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::SoundManager::IsSamplePlaying", true)) return false;
    return mSamples[id].sound->isPlaying();
}

// Starts the sample at once and leaves the repeating to Update. An id that is already looping is
// left as it is, with its fade.
void SoundManager::LoopSample(int id, double fadeInRate)
{
    if (!CheckId(id, "Sexy::SoundManager::LoopSample", false)) return;
    AutoCrit hold(mLock);
    if (mLoopingSamples.count(id)) return;
    // Written as a negation so that NaN is refused along with negative rates.
    if (!(fadeInRate >= 0)) {
        EngineLog("Sexy::SoundManager::LoopSample: WARNING : Fade out speed is < 0.");
        return;
    }
    if (!CheckId(id, "Sexy::SoundManager::LoopSample", true)) return;
    Sample& s = mSamples[id];
    const float rate = FadeRate(fadeInRate);
    if (rate == 0.0f) {
        s.sound->setVolume(s.volume);
    } else {
        // A fade-in starts from silence; Update raises the volume from here step by step.
        s.fadeVolume = 0.0f;
        s.sound->setVolume(0);
    }
    s.sound->playSample();
    mLoopingSamples[id] = LoopingSample{s.sound, rate};
}

// Only the repeating ends: the sound is not stopped, so the current play runs out.
void SoundManager::UnloopSample(int id)
{
    if (!CheckId(id, "Sexy::SoundManager::UnloopSample", false)) return;
    AutoCrit hold(mLock);
    mLoopingSamples.erase(id);
}

void SoundManager::ClearLoopingSamples()
{
    AutoCrit hold(mLock);
    mLoopingSamples.clear();
}

// Mutes nest: after two mutes the first unmute only lowers the depth to 1, and the second brings
// the volumes back.
void SoundManager::MuteLoopingSamples(bool mute)
{
    AutoCrit hold(mLock);
    if (mute)
        mMuteDepth++;
    else if (mMuteDepth > 0)
        mMuteDepth--;
    if (!mute && mMuteDepth > 0) return;
    for (auto& [id, looping] : mLoopingSamples) looping.sound->setVolume(mute ? 0 : mSamples[id].volume);
}

void SoundManager::FadeOutLoopingSample(int id, double fadeOutRate)
{
    AutoCrit hold(mLock);
    const auto looping = mLoopingSamples.find(id);
    if (looping == mLoopingSamples.end()) {
        EngineLog("Sexy::SoundManager::FadeOutLoopingSample: WARNING : Trying to fade out a not looping sample.");
        return;
    }
    if (!(fadeOutRate >= 0)) {
        EngineLog("Sexy::SoundManager::FadeOutLoopingSample: WARNING : Fade out speed is < 0.");
        return;
    }
    mSamples[id].fadeVolume = float(mSamples[id].volume);
    // The negative rate makes Update step the volume down; the entry is removed once the fade
    // reports silence.
    looping->second.fadeRate = -FadeRate(fadeOutRate);
}

// The caller holds mLock. The slot is checked here because it may have been emptied since the play
// was queued.
void SoundManager::PlayFromUpdate(int id)
{
    if (!CheckId(id, "Sexy::SoundManager::Update", true)) return;
    mSamples[id].sound->playSample();
    mLastPlays[id] = mTick;
}

void SoundManager::Update()
{
    AutoCrit hold(mLock);
    // Added as unsigned because signed overflow is undefined; the tick wraps instead.
    mTick = int32_t(uint32_t(mTick) + 1u);

    for (auto it = mDelayedPlays.begin(); it != mDelayedPlays.end();) {
        if (it->countdown == 0) {
            PlayFromUpdate(it->id);
            it = mDelayedPlays.erase(it);
        } else {
            it->countdown--;
            ++it;
        }
    }

    for (auto it = mChainedPlays.begin(); it != mChainedPlays.end();) {
        // The count goes down only in updates that find the first sound silent, as the second test
        // is skipped while it plays. A countdown of 3 starts the second sample at the third such
        // update.
        if (!it->firstSound->isPlaying() && it->countdown-- == 1) {
            PlayFromUpdate(it->secondId);
            it = mChainedPlays.erase(it);
        } else {
            ++it;
        }
    }

    for (auto it = mLoopingSamples.begin(); it != mLoopingSamples.end(); ++it) {
        const int id = it->first;
        LoopingSample& looping = it->second;
        if (looping.fadeRate != 0.0f) {
            const Slot::FadeEnd end = mSamples[id].StepFade(looping.fadeRate);
            // A fade that ends closes this update's looping pass; the other entries wait a turn.
            if (end == Slot::FadeEnd::Silent) {
                // This invalidates the iterator, so the loop must not step on from it.
                mLoopingSamples.erase(it);
                break;
            }
            if (end == Slot::FadeEnd::Full) {
                // Rate 0 marks a steady loop, so later updates skip the fade step.
                looping.fadeRate = 0.0f;
                break;
            }
        }
        // Looping is done by playing the sample again once an update finds it ended.
        if (!looping.sound->isPlaying()) PlayFromUpdate(id);
    }
}

}  // namespace Sexy
