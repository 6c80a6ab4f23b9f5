/*
 * Keeps one process-wide host pointer and hands out a built-in fallback object while that pointer
 * is null, so GetScriptHost never returns null. The fallback remembers shutdown, a mute depth and
 * two volumes, and draws random numbers under a lock; its other answers are constants or do
 * nothing.
 */
#include "script/lib/IScriptHost.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>

namespace Sexy {

namespace {

// The host before an application installs itself (tools and tests): nothing to drive, and a random
// generator of its own.
class DefaultScriptHost : public IScriptHost {
public:
    bool IsShuttingDown() override { return mShuttingDown; }
    void Shutdown() override { mShuttingDown = true; }
    void IncLoadingProgress() override {}
    NPrecompileTP* GetPrecompiler() override { return nullptr; }
    bool IsTpLog() override { return false; }
    bool IsTpMbox() override { return false; }
    ISoundManager* GetSoundManager() override { return nullptr; }
    IMusicManager* GetMusicManager() override { return nullptr; }
    int GetGlobalSound(const std::string&) override { return -1; }
    void PlaySample(int, bool, int) override {}
    void Mute(bool) override { mMuted++; }
    void Unmute(bool) override
    {
        // Mutes nest: two Mute calls need two Unmute calls. Without the test a surplus Unmute
        // would reach -1, and the next Mute would only bring the count to 0, which reads as not
        // muted.
        if (mMuted > 0) mMuted--;
    }
    bool IsMuted() override { return mMuted > 0; }
    bool IsSoundSuspended() override { return false; }
    void SetGlobalSoundVolume(int volume) override
    {
        // A value out of range is ignored, not clamped: 101 leaves the previous volume.
        if (volume >= 0 && volume <= 100) mSoundVolume = volume;
    }
    void SetGlobalMusicVolume(int volume) override
    {
        if (volume >= 0 && volume <= 100) mMusicVolume = volume;
    }
    int GetSoundVolume() override { return mSoundVolume; }
    int GetMusicVolume() override { return mMusicVolume; }
    bool IsWindowed() override { return true; }
    void SwitchScreenMode(bool) override {}
    void SetGraphicCursor(bool) override {}
    bool IsCustomCursor() override { return false; }
    int WriteSettings() override { return 1; }
    bool HasManyLanguages() override { return false; }
    void NextLanguage() override {}
    void LanguageReloaded() override {}
    int RandomInt(int min, int max) override
    {
        std::lock_guard<std::mutex> lock(mRandomLock);
        // Computed in 64 bits because the full int range holds 4294967296 values. For 3 to 7 the
        // span is 5 and the draw adds 0 to 4; a reversed range gives min.
        const int64_t span = int64_t(max) - min + 1;
        if (span <= 0) return min;
        return static_cast<int>(min + static_cast<int64_t>(mRandom() % static_cast<uint64_t>(span)));
    }
    double RandomFloat(double min, double max) override
    {
        std::lock_guard<std::mutex> lock(mRandomLock);
        // The shift leaves 31 bits, so the fraction stays below 1. From 0 to 10, a shifted draw of
        // 1073741824 gives 5.
        return min + static_cast<double>(mRandom() >> 1) * (max - min) / 2147483648.0;
    }

private:
    std::atomic<bool> mShuttingDown{false};
    int mMuted = 0;
    int mSoundVolume = 95;
    int mMusicVolume = 47;
    std::mutex mRandomLock;
    // Default-seeded, so each run draws the same sequence.
    std::mt19937 mRandom;
};

DefaultScriptHost& DefaultHost()
{
    // Never deleted, so it can still answer while other statics are destroyed at exit.
    static DefaultScriptHost* host = new DefaultScriptHost();
    return *host;
}

std::atomic<IScriptHost*> gHost{nullptr};

}  // namespace

IScriptHost* GetScriptHost()
{
    IScriptHost* host = gHost.load();
    return host ? host : &DefaultHost();
}

IScriptHost* SetScriptHost(IScriptHost* host)
{
    // Neither host is deleted here. Passing the result back later restores the earlier state, null
    // included.
    return gHost.exchange(host);
}

}  // namespace Sexy
