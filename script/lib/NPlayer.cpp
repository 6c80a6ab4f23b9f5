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

} // namespace

NPlayer* NPlayer::Instance()
{
    yasper::ptr<NPlayer>& holder = Holder();
    if (!holder.IsValid())
        holder = yasper::ptr<NPlayer>(new NPlayer());
    return holder.GetRawPointer();
}

void NPlayer::ReleaseInstance()
{
    Holder() = yasper::ptr<NPlayer>();
}

void NPlayer::Init(int trackCount, int firstGameTrack, int lastGameTrack, int menuTrack, int caveTrack)
{
    trackCount_ = trackCount;
    firstGameTrack_ = firstGameTrack;
    lastGameTrack_ = lastGameTrack;
    menuTrack_ = menuTrack;
    caveTrack_ = caveTrack;
    gameTrack_ = firstGameTrack;
}

int NPlayer::PlaySound(const AvString& name, bool loop, int count)
{
    const int id = SoundId(name);
    if (id < 0)
        return id;
    GetScriptHost()->PlaySample(id, loop, count);
    return id;
}

void NPlayer::PlaySoundCycled(const AvString& name)
{
    const int id = SoundId(name);
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    if (id < 0 || !sounds)
        return;
    sounds->LoopSample(id, kCycledFade);
    EngineLog("PlaySoundCycled: %s, %d", name.c_str(), id);
}

void NPlayer::StopLooped(const AvString& name, double speed, const char* what)
{
    const int id = SoundId(name);
    if (id < 0) {
        EngineLog("%s FAILED: %s, %d", what, name.c_str(), id);
        return;
    }
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    if (!sounds)
        return;
    sounds->FadeOutLoopingSample(id, speed);
    EngineLog("%s: %s, %d", what, name.c_str(), id);
}

void NPlayer::StopSoundCycled(const AvString& name)
{
    StopLooped(name, kCycledFade, "StopSoundCycled");
}

void NPlayer::StopSoundCycledFast(const AvString& name)
{
    StopLooped(name, kCycledFastFade, "StopSoundCycledFast");
}

void NPlayer::PlayFonSound(const AvString& name)
{
    const int id = SoundId(name);
    if (id < 0) {
        fonName_.clear();
        fonId_ = -1;
        return;
    }
    fonName_ = name;
    fonId_ = id;
    if (ISoundManager* sounds = GetScriptHost()->GetSoundManager())
        sounds->LoopSample(id, kFonFade);
}

void NPlayer::StopFonSound()
{
    if (fonId_ < 0)
        return;
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    if (sounds && sounds->IsSamplePlaying(fonId_))
        sounds->FadeOutLoopingSample(fonId_, kFonFade);
    fonName_.clear();
    fonId_ = -1;
}

void NPlayer::SetFonSound(const AvString& name)
{
    if (fonId_ < 0) {
        PlayFonSound(name);
        return;
    }
    ISoundManager* sounds = GetScriptHost()->GetSoundManager();
    if (sounds && sounds->IsSamplePlaying(fonId_) && fonName_ == name)
        return;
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
    if (ISoundManager* sounds = GetScriptHost()->GetSoundManager())
        sounds->StopAllSamples();
}

void NPlayer::PlayMusic(int track)
{
    IMusicManager* music = GetScriptHost()->GetMusicManager();
    if (currentTrack_ >= 0) {
        if (music)
            music->FadeOutStream(currentTrack_, kMusicFade);
        currentTrack_ = -1;
    }
    if (music)
        music->PlayStream(track, false, kMusicFade);
    currentTrack_ = track;
}

void NPlayer::PlayMenuMusic()
{
    caveMusic_ = false;
    menuMusic_ = true;
    PlayMusic(menuTrack_);
}

void NPlayer::PlayMenuMusicIfStopped()
{
    if (!menuMusic_)
        PlayMenuMusic();
}

void NPlayer::PlayCaveMusic()
{
    menuMusic_ = false;
    caveMusic_ = true;
    PlayMusic(caveTrack_);
}

void NPlayer::PlayNextMusic()
{
    menuMusic_ = false;
    caveMusic_ = false;
    gameMusic_ = true;
    gameTrack_++;
    if (gameTrack_ > lastGameTrack_ || gameTrack_ < firstGameTrack_)
        gameTrack_ = firstGameTrack_;
    PlayMusic(gameTrack_);
}

void NPlayer::StopMusic()
{
    gameMusic_ = menuMusic_ = caveMusic_ = false;
    currentTrack_ = -1;
    if (IMusicManager* music = GetScriptHost()->GetMusicManager())
        music->FadeOutAllStreams(kMusicFade);
}

void NPlayer::StopAllMusicNow()
{
    gameMusic_ = menuMusic_ = caveMusic_ = false;
    currentTrack_ = -1;
    IMusicManager* music = GetScriptHost()->GetMusicManager();
    if (!music)
        return;
    for (int id = 0; id < trackCount_; id++)
        music->StopStream(id);
}

void NPlayer::Update()
{
    IScriptHost* host = GetScriptHost();
    if (currentTrack_ < 0 || host->IsSoundSuspended())
        return;
    IMusicManager* music = host->GetMusicManager();
    if (!music || music->IsStreamPlaying(currentTrack_))
        return;
    if (menuMusic_)
        PlayMenuMusic();
    else if (caveMusic_)
        PlayCaveMusic();
    else if (gameMusic_)
        PlayNextMusic();
}

} // namespace Sexy
