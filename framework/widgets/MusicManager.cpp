/*
 * Keeps engine sounds in slots addressed by id and carries each from loading through playing and
 * fading to unloading. PlayStream and FadeOutStream store a signed rate in mFades, and Update then
 * moves the slot's volume by it until the fade ends. Public methods call one another with mLock
 * held, so the lock must stay re-entrant. An id's range may be checked before locking, but whether
 * a slot holds a sound is checked under the lock, since another thread may load or unload it.
 */
#include "framework/widgets/MusicManager.h"

#include "framework/widgets/IWidgetsHost.h"

#include "engine/EngineLog.h"
#include "engine/sound/KSound.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/TextConversion.h"

#include <cstdint>

namespace Sexy {

MusicManager::MusicManager(std::function<bool()> windowActive) : mWindowActive(std::move(windowActive)) {}

MusicManager::~MusicManager()
{
    AutoCrit hold(mLock);
    mReservedIds.clear();
    for (int id = 0; id < kMaxStreams; id++) UnloadStream(id);
    mFades.clear();
}

bool MusicManager::CheckId(int id, const char* operation, bool needsSound) const
{
    return CheckSlotId(mStreams, kMaxStreams, id, operation, "stream", needsSound);
}

bool MusicManager::LoadStream(int id, const std::u16string& path)
{
    if (!CheckId(id, "Sexy::MusicManager::LoadStream", false)) return false;
    AutoCrit hold(mLock);
    // The old stream goes first, together with its fade, so a failed load leaves the slot empty
    // rather than still holding the earlier stream.
    UnloadStream(id);
    KSound* sound = new KSound();
    mStreams[id].sound = sound;
    // The engine opens no stream while sound is suspended.
    IWidgetsHost* host = GetWidgetsHost();
    host->SetSoundSuspended(false);
    const std::string narrow = WStringToString(path);
    const bool loaded = !narrow.empty() && sound->loadStream(narrow.c_str());
    // Asked after the load, so a focus change that came while the file was opening decides whether
    // sound is suspended again.
    const bool active = mWindowActive ? mWindowActive() : host->IsWindowActive();
    if (!active) host->SetSoundSuspended(true);
    Stream& s = mStreams[id];
    if (!loaded) {
        delete sound;
        // Clears the pointer just deleted; otherwise the slot would still count as loaded.
        s = Stream();
        // insert reports true only for a path not yet in the set, which limits the message to the
        // first failure.
        if (mUnreadPaths.insert(path).second)
            EngineLog("Failed to load stream: %s; the game goes on without it", narrow.c_str());
        return false;
    }
    s.path = path;
    s.initialVolume = 100;
    s.volume = 100;
    return true;
}

bool MusicManager::HasStream(int id)
{
    AutoCrit hold(mLock);
    // As unsigned, a negative id becomes huge (-1 turns into 4294967295), so one comparison covers
    // both ends. Unlike CheckId, this query logs nothing.
    return uint32_t(id) < uint32_t(kMaxStreams) && mStreams[id].sound;
}

int MusicManager::AutoLoadStream(const std::u16string& path, bool loadAgain)
{
    // Held from the search to the end of the load, so no other thread can take the free id in
    // between.
    AutoCrit hold(mLock);
    if (!loadAgain) {
        for (int id = 0; id < kMaxStreams; id++) {
            if (mStreams[id].sound && mStreams[id].path == path) return id;
        }
    }
    const int id = GetFreeStreamId();
    if (id == kNoFreeStream) {
        EngineLog("Sexy::MusicManager::AutoLoadStream: WARNING : No valid stream ID left.");
        return -1;
    }
    return LoadStream(id, path) ? id : -1;
}

void MusicManager::UnloadStream(int id)
{
    if (!CheckId(id, "Sexy::MusicManager::UnloadStream", false)) return;
    AutoCrit hold(mLock);
    Stream& s = mStreams[id];
    if (s.sound) {
        // The fade points at the sound: it must not outlive it.
        mFades.erase(id);
        s.sound->stopStream();
        s.sound->freeSound();
        delete s.sound;
    }
    s = Stream();
}

void MusicManager::PlayStream(int id, bool loop, double rate)
{
    if (!CheckId(id, "Sexy::MusicManager::PlayStream", false)) return;
    // Written as a negation so that NaN is refused too; rate < 0 would let it through. Zero passes
    // and means no fade in.
    if (!(rate >= 0)) {
        EngineLog("Sexy::MusicManager::PlayStream: WARNING : Invalid fade speed (must be > 0).");
        return;
    }
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::MusicManager::PlayStream", true)) return;
    Stream& s = mStreams[id];
    const float fadeRate = FadeRate(rate);
    if (fadeRate != 0.0f) {
        // The sound is silenced before it starts, so nothing is heard at full volume ahead of the
        // first Update. The slot's volume stays as it is, being the level the fade climbs to.
        s.fadeVolume = 0.0f;
        s.sound->setVolume(0);
        mFades[id] = Fade{s.sound, fadeRate};
    }
    s.sound->playStream(loop);
}

void MusicManager::PlayMusic(int id, int, double rate, bool noLoop)
{
    PlayStream(id, !noLoop, rate);
}

void MusicManager::FadeOutStream(int id, double rate)
{
    if (!CheckId(id, "Sexy::MusicManager::FadeOutStream", false)) return;
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::MusicManager::FadeOutStream", true)) return;
    if (!(rate >= 0)) {
        EngineLog("Sexy::MusicManager::FadeOutStream: WARNING : Fade out speed is < 0.");
        return;
    }
    Stream& s = mStreams[id];
    // Only fadeVolume will move; the slot's volume is kept for a later fade in. From volume 100 at
    // rate 5, twenty updates reach 0 and the twenty-first, going below 0, stops the stream.
    s.fadeVolume = float(s.volume);
    mFades[id] = Fade{s.sound, -FadeRate(rate)};
}

void MusicManager::FadeOutAllStreams(double rate)
{
    AutoCrit hold(mLock);
    for (int id = 0; id < kMaxStreams; id++) {
        if (mStreams[id].sound && mStreams[id].sound->isPlaying()) FadeOutStream(id, rate);
    }
}

void MusicManager::SetStreamVolume(int id, int volume)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::MusicManager::SetStreamVolume", true)) return;
    mStreams[id].SetVolume(volume);
}

void MusicManager::IncStreamVolume(int id, int delta)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::MusicManager::IncStreamVolume", true)) return;
    Stream& s = mStreams[id];
    // Added in 64 bits, so a huge delta cannot overflow before SetVolume clamps the sum: 80 +
    // 2147483647 ends as 100.
    s.SetVolume(int64_t(s.volume) + delta);
}

int MusicManager::GetCurrentStreamVolume(int id)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::MusicManager::GetCurrentStreamVolume", true)) return 0;
    if (mFades.count(id)) return int(mStreams[id].fadeVolume);
    return mStreams[id].volume;
}

void MusicManager::StopStream(int id)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::MusicManager::StopStream", true)) return;
    mStreams[id].sound->stopStream();
}

void MusicManager::PauseStream(int id, bool pause)
{
    AutoCrit hold(mLock);
    if (!CheckId(id, "Sexy::MusicManager::PauseStream", true)) return;
    mStreams[id].sound->pause(pause);
}

bool MusicManager::IsStreamPlaying(int id)
{
    if (!CheckId(id, "Sexy::MusicManager::IsStreamPlaying", false)) return false;
    AutoCrit hold(mLock);
    // A fade exists only for a loaded slot, because UnloadStream erases it with the sound, so this
    // answer needs no check of the slot.
    if (mFades.count(id)) return true;
    if (!CheckId(id, "Sexy::MusicManager::IsStreamPlaying", true)) return false;
    return mStreams[id].sound->isPlaying();
}

int MusicManager::GetFreeStreamId()
{
    AutoCrit hold(mLock);
    // Searches downward, so automatic loading takes id 255 first and the low ids last.
    for (int id = kMaxStreams - 1; id >= 0; id--) {
        if (!mStreams[id].sound && !mReservedIds.count(id)) return id;
    }
    return kNoFreeStream;
}

KSound* MusicManager::GetSoundInstance(int id)
{
    if (!CheckId(id, "Sexy::MusicManager::GetSoundInstance", false)) return nullptr;
    AutoCrit hold(mLock);
    // The manager still owns the sound: the pointer dangles once the slot is unloaded or loaded
    // again.
    return mStreams[id].sound;
}

void MusicManager::ReserveStreamId(int id)
{
    if (!CheckId(id, "Sexy::MusicManager::ReserveStreamId", false)) return;
    AutoCrit hold(mLock);
    // Affects only GetFreeStreamId; LoadStream still accepts a reserved id when it is named
    // directly.
    mReservedIds.insert(id);
}

void MusicManager::UnreserveStreamId(int id)
{
    if (!CheckId(id, "Sexy::MusicManager::UnreserveStreamId", false)) return;
    AutoCrit hold(mLock);
    mReservedIds.erase(id);
}

void MusicManager::Update()
{
    AutoCrit hold(mLock);
    for (auto it = mFades.begin(); it != mFades.end(); ++it) {
        Fade& fade = it->second;
        if (fade.rate == 0.0f) continue;
        if (mStreams[it->first].StepFade(fade.rate) == Slot::FadeEnd::Going) continue;
        // Only a fade out stops the stream. A fade in that has reached its volume just loses its
        // entry and plays on.
        if (fade.rate < 0.0f) fade.sound->stopStream();
        // A fade that ends closes this update's pass; the other fades go on at the next one.
        mFades.erase(it);
        break;
    }
}

}  // namespace Sexy
