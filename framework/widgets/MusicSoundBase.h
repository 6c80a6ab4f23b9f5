#pragma once
// The common base of the sound manager and the music manager, and the process-wide sound state they
// share with the application.
//
// Each manager keeps one engine sound object for its whole life: the first one made brings up the
// engine's sound system (device, sound lock, sound thread), so the engine's sound stays up while a
// manager exists.
//
// Process-wide state:
// - the applied global volumes (music 47, sound 95 at start): what the engine scales every stream and
//   every sample by. The application stores the player's volumes and calls SetGlobalMusicVolume or
//   SetGlobalSoundVolume to apply them; while it is muted it applies 0.
// - the sound-suspended flag: set while the window is inactive and all engine sound is suspended. The
//   application switches it on focus changes and the music manager while it opens a stream; both
//   threads may do so at once (main thread and resource-loading thread), so the flag and the engine's
//   suspend or resume change together under one lock, which is taken before the engine's sound lock.

class KSound;

namespace Sexy {

class MusicSoundBase {
public:
    MusicSoundBase();
    virtual ~MusicSoundBase();
    MusicSoundBase(const MusicSoundBase&) = delete;
    MusicSoundBase& operator=(const MusicSoundBase&) = delete;

    virtual void Update() = 0;

    // Applies a global volume (0..100). While muted 0 is applied whatever the value; otherwise a value
    // outside 0..100 is refused with a warning and the applied values stay. Applying sets the engine's
    // global volumes to the new value and the other applied one.
    static void SetGlobalMusicVolume(int volume, bool muted);
    static void SetGlobalSoundVolume(int volume, bool muted);
    static int GetAppliedMusicVolume();
    static int GetAppliedSoundVolume();

    // The sound-suspended flag. SuspendSound sets it, logs "===> suspend" and suspends all engine sound,
    // ResumeSound clears it, logs "===> resume" and resumes; each does nothing (and returns false) when
    // the flag already has its value.
    static bool IsSoundSuspended();
    static bool SuspendSound();
    static bool ResumeSound();

protected:
    KSound* mSound;
};

}  // namespace Sexy
