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

#include <cstdint>
#include <string>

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
    // A slot of a manager (a stream or a sample): the engine sound it holds, the file it came from, the
    // volume it was loaded at, its volume (0..100), and the volume a fade has reached.
    struct Slot {
        KSound* sound = nullptr;
        std::u16string path;
        int32_t initialVolume = 0;
        float fadeVolume = 0.0f;
        int32_t volume = 0;

        // Clamps the volume to 0..100 and gives it to the sound.
        void SetVolume(int64_t newVolume);

        // Where a fade step left the slot.
        enum class FadeEnd { Going, Silent, Full };
        // Moves the fade volume by rate points and gives its integer part to the sound; the fade ends at
        // silence, or at the slot's volume once its integer part would exceed it.
        FadeEnd StepFade(float rate);
    };

    // The id check of an operation on one of count slots of a kind ("stream", "sample"): logs
    // "<operation>: WARNING : ..." and returns false for an id outside the slots, or (when the slot must
    // be loaded) for an empty slot.
    static bool CheckSlotId(const Slot* slots, int count, int id, const char* operation, const char* kind,
                            bool needsSound);
    // A volume clamped to 0..100.
    static int ClampVolume(int64_t volume);
    // Rates come from scripts: beyond a million points per update every fade ends in one step anyway, and
    // the bound keeps the conversion to float defined.
    static float FadeRate(double rate);

    KSound* mSound;
};

}  // namespace Sexy
