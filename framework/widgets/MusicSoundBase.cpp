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

std::atomic<bool> gSoundSuspended{false};

std::mutex& SuspendLock()
{
    static std::mutex lock;
    return lock;
}

void ApplyGlobalVolumes(int music, int sound)
{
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
    if (gSoundSuspended.load()) return false;
    gSoundSuspended = true;
    EngineLog("===> suspend");
    KSound::suspendAll();
    return true;
}

bool MusicSoundBase::ResumeSound()
{
    std::lock_guard<std::mutex> hold(SuspendLock());
    if (!gSoundSuspended.load()) return false;
    gSoundSuspended = false;
    EngineLog("===> resume");
    KSound::resumeAll();
    return true;
}

}  // namespace Sexy
