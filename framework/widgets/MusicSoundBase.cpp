/*
 * Holds the sound state shared by the whole process and the slot helpers the managers build on.
 * Both volume setters go through ApplyGlobalVolumes, which sends the engine the pair and remembers
 * it, so changing one volume can resend the other. Suspending and resuming are mirror images that
 * test and switch one flag under one lock.
 */
#include "framework/widgets/MusicSoundBase.h"

#include "engine/EngineLog.h"
#include "engine/sound/KSound.h"

#include <atomic>
#include <mutex>

namespace Sexy {

namespace {

// Volumes are applied from the main thread only (settings, scripts, focus changes).
int gAppliedMusicVolume = 47;
int gAppliedSoundVolume = 95;

// Atomic because IsSoundSuspended reads it without taking SuspendLock; changes are made with the
// lock held.
std::atomic<bool> gSoundSuspended{false};

std::mutex& SuspendLock()
{
    static std::mutex lock;
    return lock;
}

void ApplyGlobalVolumes(int music, int sound)
{
    // The engine takes both volumes at once: setting music to 30 from the starting values sends 30
    // and 95.
    KSound::setGlobalVolumes(music, sound);
    gAppliedMusicVolume = music;
    gAppliedSoundVolume = sound;
}

}  // namespace

MusicSoundBase::MusicSoundBase() : mSound(new KSound()) {}

MusicSoundBase::~MusicSoundBase()
{
    delete mSound;
}

void MusicSoundBase::SetGlobalMusicVolume(int volume, bool muted)
{
    if (muted) {
        // The 0 replaces the remembered music volume, so unmuting needs the caller to pass the
        // wanted volume again.
        ApplyGlobalVolumes(0, gAppliedSoundVolume);
        return;
    }
    if (volume < 0 || volume > 100) {
        EngineLog("Sexy::MusicSoundBase::SetGlobalMusicVolume: WARNING : Invalid music volume.");
        return;
    }
    ApplyGlobalVolumes(volume, gAppliedSoundVolume);
}

void MusicSoundBase::SetGlobalSoundVolume(int volume, bool muted)
{
    if (muted) {
        ApplyGlobalVolumes(gAppliedMusicVolume, 0);
        return;
    }
    if (volume < 0 || volume > 100) {
        EngineLog("Sexy::MusicSoundBase::SetGlobalSoundVolume: WARNING : Invalid sound volume.");
        return;
    }
    ApplyGlobalVolumes(gAppliedMusicVolume, volume);
}

int MusicSoundBase::GetAppliedMusicVolume()
{
    return gAppliedMusicVolume;
}

int MusicSoundBase::GetAppliedSoundVolume()
{
    return gAppliedSoundVolume;
}

bool MusicSoundBase::IsSoundSuspended()
{
    return gSoundSuspended.load();
}

bool MusicSoundBase::SuspendSound()
{
    std::lock_guard<std::mutex> hold(SuspendLock());
    // Tested under the lock, so of two threads suspending at once only one reaches the engine and
    // gets true.
    if (gSoundSuspended.load()) return false;
    gSoundSuspended = true;
    EngineLog("===> suspend");
    KSound::suspendAll();
    return true;
}

void MusicSoundBase::Slot::SetVolume(int64_t newVolume)
{
    volume = ClampVolume(newVolume);
    // The slot must be loaded: sound is used here without a null check, as it is in StepFade.
    sound->setVolume(volume);
}

MusicSoundBase::Slot::FadeEnd MusicSoundBase::Slot::StepFade(float rate)
{
    fadeVolume += rate;
    FadeEnd end = FadeEnd::Going;
    // Exactly 0 does not end a fade; it takes a step below. From 100 at rate -30 the values run
    // 70, 40, 10, then -20, which is held at 0 and reported as Silent.
    if (fadeVolume < 0.0f) {
        fadeVolume = 0.0f;
        end = FadeEnd::Silent;
    } else if (fadeVolume >= float(volume) + 1.0f) {  // its integer part exceeds the volume
        // An overshoot is pulled back to the slot's volume: with volume 100 and rate 30 the steps
        // give 30, 60, 90, then 120, which becomes 100 and Full.
        fadeVolume = float(volume);
        end = FadeEnd::Full;
    }
    sound->setVolume(int(fadeVolume));
    return end;
}

bool MusicSoundBase::CheckSlotId(const Slot* slots, int count, int id, const char* operation, const char* kind,
                                 bool needsSound)
{
    if (uint32_t(id) >= uint32_t(count)) {
        EngineLog("%s: WARNING : Invalid %s ID.", operation, kind);
        return false;
    }
    // Reached only with an id inside the slots, so indexing the array here is within bounds.
    if (needsSound && !slots[id].sound) {
        EngineLog("%s: WARNING : No sound instance for specified %s ID.", operation, kind);
        return false;
    }
    return true;
}

int MusicSoundBase::ClampVolume(int64_t volume)
{
    return int(volume < 0 ? 0 : (volume > 100 ? 100 : volume));
}

float MusicSoundBase::FadeRate(double rate)
{
    return float(rate > 1e6 ? 1e6 : rate);
}

bool MusicSoundBase::ResumeSound()
{
    std::lock_guard<std::mutex> hold(SuspendLock());
    // Without a suspend before it, a resume neither logs nor touches the engine.
    if (!gSoundSuspended.load()) return false;
    gSoundSuspended = false;
    EngineLog("===> resume");
    KSound::resumeAll();
    return true;
}

}  // namespace Sexy
