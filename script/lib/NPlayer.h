#pragma once
// The sound facade: the one place through which the game plays sounds and music by name. It turns sound
// resource names into sample ids (the application's quiet lookup), keeps the one chosen music track and
// the one background ("Fon") sound, and restarts music when a track ends. The sample and stream work is
// done by the framework's sound and music managers, reached through the application (IScriptHost).
//
// Music choice is a small state machine over three flags: menu, cave and game music. When the current
// track ends, Update plays the menu track again, the cave track again, or the next game track (cycling
// from the last game track back to the first). Every change of track fades the old one out and the new
// one in at speed 0.6.

#include "core/AvString.h"

namespace Sexy {

class NPlayer {
public:
    // The one instance, created on first use.
    static NPlayer* Instance();
    // Drops the global reference; the instance is deleted with it.
    static void ReleaseInstance();

    NPlayer() = default;
    virtual ~NPlayer() = default;
    NPlayer(const NPlayer&) = delete;
    NPlayer& operator=(const NPlayer&) = delete;

    // Track count (stream ids 0 .. count - 1), the range of game tracks, the menu and cave tracks.
    void Init(int trackCount, int firstGameTrack, int lastGameTrack, int menuTrack, int caveTrack);

    // Plays a sample by name: looping, count times (count > 0), or once. Returns the id; a negative id
    // (unknown name) plays nothing.
    int PlaySound(const AvString& name, bool loop = false, int count = 0);
    // Starts a sample looping by name, fading in. The callers pass the loop's volume as 1 (full volume,
    // the sample's own level), which is the only level the sound manager's looping offers.
    void PlaySoundCycled(const AvString& name, double volume = 1.0);
    void StopSoundCycled(const AvString& name);
    // True while the named sample plays (false for an unknown name or without a sound manager).
    bool IsSoundPlaying(const AvString& name);
    void StopSoundCycledFast(const AvString& name);
    // The background sound: started looping, stopped, or changed unless the same one still plays.
    void PlayFonSound(const AvString& name);
    void StopFonSound();
    void SetFonSound(const AvString& name);
    void Mute(bool mute);
    void StopAllSounds();

    void PlayMusic(int track);
    void PlayMenuMusic();
    void PlayMenuMusicIfStopped();
    void PlayCaveMusic();
    void PlayNextMusic();
    void StopMusic();
    void StopAllMusicNow();
    // Every update: restarts the chosen music when its track has ended (not while sound is suspended).
    void Update();

    int GetCurrentTrack() const { return mCurrentTrack; }
    int GetFonSoundId() const { return mFonId; }
    const AvString& GetFonSoundName() const { return mFonName; }

private:
    void StopLooped(const AvString& name, double speed, const char* what);

    int mTrackCount = 0;
    int mCurrentTrack = -1;
    int mGameTrack = -1;
    bool mGameMusic = false;
    bool mMenuMusic = false;
    bool mCaveMusic = false;
    AvString mFonName;
    int mFonId = -1;
    int mMenuTrack = 0;
    int mCaveTrack = 0;
    int mFirstGameTrack = 0;
    int mLastGameTrack = 0;
};

}  // namespace Sexy
