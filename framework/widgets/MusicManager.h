#pragma once
// Plays music as streams: 256 slots, ids 0..255, each holding at most one Ogg Vorbis stream that the
// engine decodes while it plays. Streams fade in and out by volume points per Update (called once per
// 10 ms update step); a stream faded out to silence stops. Ids can be reserved so that
// GetFreeStreamId passes them over.
//
// Every operation checks its id; a bad id or an empty slot logs a warning naming the operation and
// does nothing. Unloading a stream also drops its fade. A file that cannot be read as a stream is said
// once in the log, however often it is asked for: the game plays on without it.
//
// Opening a stream needs the engine's sound running: while sound is suspended (the window inactive)
// LoadStream resumes it for the load and suspends it again when the window is still inactive.
//
// Threads: the main thread plays, fades and updates while a resource-loading thread registers the
// music streams, so one re-entrant lock guards the slots, the fades and the reserved ids; it is always
// taken before any engine sound call (which may take the engine's sound lock inside).

#include "engine/KSysLock.h"
#include "framework/widgets/MusicSoundBase.h"
#include "script/lib/IMusicManager.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace Sexy {

class MusicManager : public MusicSoundBase, public IMusicManager {
public:
    static constexpr int kMaxStreams = 256;
    // What GetFreeStreamId gives when every id is loaded or reserved.
    static constexpr int kNoFreeStream = 257;

    // windowActive tells whether the application's window is active (null: always).
    // Without a query of its own the manager asks the application (IWidgetsHost::IsWindowActive).
    explicit MusicManager(std::function<bool()> windowActive = nullptr);
    ~MusicManager() override;

    void Update() override;
    virtual void SetStreamVolume(int id, int volume);
    virtual void IncStreamVolume(int id, int delta);
    // The fade's volume while the stream fades, else its volume.
    virtual int GetCurrentStreamVolume(int id);
    void StopStream(int id) override;
    virtual void PauseStream(int id, bool pause);
    // True while the stream plays or fades.
    bool IsStreamPlaying(int id) override;
    bool HasStream(int id) override;
    // Fades from the stream's volume to silence by rate points per update, then stops it.
    void FadeOutStream(int id, double rate) override;
    // PlayStream(id, !noLoop, rate); the second argument has no effect.
    virtual void PlayMusic(int id, int, double rate, bool noLoop);
    void FadeOutAllStreams(double rate) override;
    // The highest id that is neither loaded nor reserved, or kNoFreeStream.
    virtual int GetFreeStreamId();
    virtual KSound* GetSoundInstance(int id);
    virtual void ReserveStreamId(int id);
    virtual void UnreserveStreamId(int id);

    bool LoadStream(int id, const std::u16string& path);
    // The id already holding this path (unless loadAgain), else a free id loaded with it; -1 on failure.
    int AutoLoadStream(const std::u16string& path, bool loadAgain);
    // A non-zero rate fades the stream in from silence to its volume by that many points per update;
    // with rate 0 it plays at the volume its sound has.
    void PlayStream(int id, bool loop, double rate) override;
    void UnloadStream(int id);

protected:
    using Stream = Slot;
    struct Fade {
        KSound* sound;
        float rate;
    };

    // CheckSlotId on this manager's slots.
    bool CheckId(int id, const char* operation, bool needsSound) const;

    Stream mStreams[kMaxStreams];
    std::map<int32_t, Fade> mFades;
    std::set<int32_t> mReservedIds;
    std::set<std::u16string> mUnreadPaths;  // files that could not be read as streams, each said once
    KSysLock mLock;
    std::function<bool()> mWindowActive;
};

}  // namespace Sexy
