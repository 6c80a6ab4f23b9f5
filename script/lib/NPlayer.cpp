/*
 * Turns sound names into ids through the host and passes the work to the host's sound and music
 * managers, which are fetched on each call and skipped when null. Music state is a current track
 * plus flags for menu, cave and game play; Update polls it and starts a track once the current one
 * no longer plays. Init has to supply the track numbers first, because until then menu, cave and
 * game music all use track 0.
 */
#include "script/lib/NPlayer.h"

#include "engine/EngineLog.h"
#include "platform/yasper.h"
#include "script/lib/IMusicManager.h"
#include "script/lib/IScriptHost.h"
#include "script/lib/ISoundManager.h"

namespace Sexy {

namespace {

constexpr double kMusicFade = 0.6;
constexpr double kFonFade = 0.8;
constexpr double kCycledFade = 1.0;
constexpr double kCycledFastFade = 10.0;

yasper::ptr<NPlayer>& Holder()
{
    static yasper::ptr<NPlayer> instance;
    return instance;
}

int SoundId(const AvString& name)
{
    return GetScriptHost()->GetGlobalSound(name);
}

}  // namespace

NPlayer* NPlayer::Instance()
{
    yasper::ptr<NPlayer>& holder = Holder();
    if (!holder.IsValid()) holder = yasper::ptr<NPlayer>(new NPlayer());
    return holder.GetRawPointer();
}

void NPlayer::ReleaseInstance()
{
    // Raw pointers taken from Instance must not be used after this. The next Instance call builds
    // a fresh player, which needs Init again.
    Holder() = yasper::ptr<NPlayer>();
}

void NPlayer::Init(int trackCount, int firstGameTrack, int lastGameTrack, int menuTrack, int caveTrack)
{
    mTrackCount = trackCount;
    mFirstGameTrack = firstGameTrack;
    mLastGameTrack = lastGameTrack;
    mMenuTrack = menuTrack;
    mCaveTrack = caveTrack;
    mGameTrack = firstGameTrack;
}

int NPlayer::PlaySound(const AvString& name, bool loop, int count)
{
    const int id = SoundId(name);
    if (id < 0) return id;
    GetScriptHost()->PlaySample(id, loop, count);
    return id;
}

void NPlayer::PlaySoundCycled(const AvString& name, double)
{
    const int id = SoundId(name);
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    if (id < 0 || !sounds) return;
    sounds->LoopSample(id, kCycledFade);
    EngineLog("PlaySoundCycled: %s, %d", name.c_str(), id);
}

// Shared by both cycled stops, with what naming the caller in the log. An unknown name is logged
// as a failure, while a missing sound manager ends the call without a log line.
void NPlayer::StopLooped(const AvString& name, double speed, const char* what)
{
    const int id = SoundId(name);
    if (id < 0) {
        EngineLog("%s FAILED: %s, %d", what, name.c_str(), id);
        return;
    }
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    if (!sounds) return;
    sounds->FadeOutLoopingSample(id, speed);
    EngineLog("%s: %s, %d", what, name.c_str(), id);
}

void NPlayer::StopSoundCycled(const AvString& name)
{
    StopLooped(name, kCycledFade, "StopSoundCycled");
}

bool NPlayer::IsSoundPlaying(const AvString& name)
{
    const int id = SoundId(name);
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    return id >= 0 && sounds && sounds->IsSamplePlaying(id);
}

void NPlayer::StopSoundCycledFast(const AvString& name)
{
    StopLooped(name, kCycledFastFade, "StopSoundCycledFast");
}

void NPlayer::PlayFonSound(const AvString& name)
{
    const int id = SoundId(name);
    // An unknown name only clears the record and fades nothing, which is why SetFonSound calls
    // StopFonSound before it comes here.
    if (id < 0) {
        mFonName.clear();
        mFonId = -1;
        return;
    }
    // Recorded even without a sound manager, so GetFonSoundId can report a sound that is not
    // heard.
    mFonName = name;
    mFonId = id;
    if (ISoundManager* sounds = GetScriptHost()->GetSoundManager()) sounds->LoopSample(id, kFonFade);
}

void NPlayer::StopFonSound()
{
    if (mFonId < 0) return;
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    if (sounds && sounds->IsSamplePlaying(mFonId)) sounds->FadeOutLoopingSample(mFonId, kFonFade);
    mFonName.clear();
    mFonId = -1;
}

void NPlayer::SetFonSound(const AvString& name)
{
    if (mFonId < 0) {
        PlayFonSound(name);
        return;
    }
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    // The same sound goes on without a restart. The playing test matters after StopAllSounds,
    // which leaves mFonId set: a repeated request then starts the loop again.
    if (sounds && sounds->IsSamplePlaying(mFonId) && mFonName == name) return;
    StopFonSound();
    PlayFonSound(name);
}

void NPlayer::Mute(bool mute)
{
    if (mute)
        GetScriptHost()->Mute(false);
    else
        GetScriptHost()->Unmute(false);
}

void NPlayer::StopAllSounds()
{
    if (ISoundManager* sounds = GetScriptHost()->GetSoundManager()) sounds->StopAllSamples();
}

// Leaves the three flags alone, so callers set them first; after a direct call, Update follows
// whichever flag was already set. Asking for the current track fades it out and starts it again.
void NPlayer::PlayMusic(int track)
{
    // A track whose file could not be read stays silent: its loss was said when it was read.
    IMusicManager* music = GetScriptHost()->GetMusicManager();
    if (mCurrentTrack >= 0) {
        if (music && music->HasStream(mCurrentTrack)) music->FadeOutStream(mCurrentTrack, kMusicFade);
        mCurrentTrack = -1;
    }
    if (music && music->HasStream(track)) music->PlayStream(track, false, kMusicFade);
    // Set even when the track has no stream, so that Update still sees a chosen track and can move
    // game music on.
    mCurrentTrack = track;
}

void NPlayer::PlayMenuMusic()
{
    mCaveMusic = false;
    // mGameMusic keeps its value here. Update looks at the menu flag first, so a readable menu
    // track repeats even after game music was chosen.
    mMenuMusic = true;
    PlayMusic(mMenuTrack);
}

void NPlayer::PlayMenuMusicIfStopped()
{
    // Tests the flag, not the stream, so repeated calls do not restart the music.
    if (!mMenuMusic) PlayMenuMusic();
}

void NPlayer::PlayCaveMusic()
{
    mMenuMusic = false;
    mCaveMusic = true;
    PlayMusic(mCaveTrack);
}

void NPlayer::PlayNextMusic()
{
    mMenuMusic = false;
    mCaveMusic = false;
    mGameMusic = true;
    // Steps before playing: after Init with game tracks 3 to 6, successive calls play 4, 5 and 6,
    // then 7 wraps to 3.
    mGameTrack++;
    if (mGameTrack > mLastGameTrack || mGameTrack < mFirstGameTrack) mGameTrack = mFirstGameTrack;
    PlayMusic(mGameTrack);
}

void NPlayer::StopMusic()
{
    mGameMusic = mMenuMusic = mCaveMusic = false;
    // With no current track Update returns at once, so nothing restarts during the fade.
    mCurrentTrack = -1;
    if (IMusicManager* music = GetScriptHost()->GetMusicManager()) music->FadeOutAllStreams(kMusicFade);
}

void NPlayer::StopAllMusicNow()
{
    mGameMusic = mMenuMusic = mCaveMusic = false;
    mCurrentTrack = -1;
    IMusicManager* music = GetScriptHost()->GetMusicManager();
    if (!music) return;
    // Before Init the count is 0 and no stream is stopped.
    for (int id = 0; id < mTrackCount; id++)
        if (music->HasStream(id)) music->StopStream(id);
}

void NPlayer::Update()
{
    IScriptHost* host = GetScriptHost();
    if (mCurrentTrack < 0 || host->IsSoundSuspended()) return;
    IMusicManager* music = host->GetMusicManager();
    if (!music) return;
    // A track without a stream counts as ended, so game music steps past one unreadable track per
    // Update call.
    const bool readable = music->HasStream(mCurrentTrack);
    if (readable && music->IsStreamPlaying(mCurrentTrack)) return;
    // The menu's or the cave's track is not started again without its file; the game's tracks go on
    // to the next one.
    if (mMenuMusic && readable)
        PlayMenuMusic();
    else if (mCaveMusic && readable)
        PlayCaveMusic();
    else if (mGameMusic)
        PlayNextMusic();
}

}  // namespace Sexy
