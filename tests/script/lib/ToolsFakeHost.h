/*
 * FakeScriptHost owns one sound fake and one music fake and hands them out by pointer, so code
 * that asks the host for a manager ends up in the records a test reads afterwards. Constructing
 * the host installs it, and destroying it puts the former host back. A setter only changes a field
 * that the matching getter later returns. Apart from the saved former host the state is public: a
 * test sets the answers before it runs a script and compares the records after.
 */
#pragma once
// Test fakes for what the script library asks of the application: a script host that records what it is
// told and answers from fields the test sets, and sound and music managers that record their calls as
// text lines ("LoopSample 3 1.0").

#include "script/lib/IMusicManager.h"
#include "script/lib/IScriptHost.h"
#include "script/lib/ISoundManager.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tptest {

// The speed is rounded to one decimal, so an expected "LoopSample 1 1.0" cannot tell 1.0 from
// 1.04. Text beyond 95 characters is cut off rather than written past the buffer.
inline std::string CallText(const char* what, int id, double speed)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %d %.1f", what, id, speed);
    return buffer;
}

class FakeSoundManager : public Sexy::ISoundManager {
public:
    void LoopSample(int id, double speed) override
    {
        calls.push_back(CallText("LoopSample", id, speed));
        // A flag, not a count: looping the same id twice is ended by a single fade.
        playing[id] = true;
    }
    void FadeOutLoopingSample(int id, double speed) override
    {
        calls.push_back(CallText("FadeOutLoopingSample", id, speed));
        // There is no clock here, so a fade ends the sample at once, whatever its speed.
        playing[id] = false;
    }
    // Asking about an unknown id answers false and also adds an entry for it to the map.
    bool IsSamplePlaying(int id) override { return playing[id]; }
    void StopAllSamples() override
    {
        calls.push_back("StopAllSamples");
        playing.clear();
    }

    std::vector<std::string> calls;
    std::map<int, bool> playing;
};

class FakeMusicManager : public Sexy::IMusicManager {
public:
    void PlayStream(int id, bool loop, double speed) override
    {
        calls.push_back(CallText(loop ? "PlayStream loop" : "PlayStream", id, speed));
        playing[id] = true;
    }
    void StopStream(int id) override
    {
        // Stopping takes no speed, so 0 fills that place: "StopStream 4 0.0".
        calls.push_back(CallText("StopStream", id, 0));
        playing[id] = false;
    }
    void FadeOutStream(int id, double speed) override
    {
        calls.push_back(CallText("FadeOutStream", id, speed));
        playing[id] = false;
    }
    void FadeOutAllStreams(double speed) override
    {
        // The call concerns no single stream, so -1 takes the place of the id.
        calls.push_back(CallText("FadeOutAllStreams", -1, speed));
        playing.clear();
    }
    bool IsStreamPlaying(int id) override { return playing[id]; }
    // Streams exist unless a test lists them in missing, so nothing has to be registered first.
    bool HasStream(int id) override { return missing.count(id) == 0; }

    std::vector<std::string> calls;
    std::map<int, bool> playing;
    std::set<int> missing;  // streams whose file could not be read
};

class FakeScriptHost : public Sexy::IScriptHost {
public:
    // Installs itself as the host for the fake's lifetime.
    FakeScriptHost() { mPrevious = Sexy::SetScriptHost(this); }
    // Hosts must be destroyed in the reverse order of their construction. If the outer one went
    // first, the inner one would reinstall a pointer to a dead object.
    ~FakeScriptHost() override { Sexy::SetScriptHost(mPrevious); }

    bool IsShuttingDown() override { return shuttingDown; }
    void Shutdown() override { shuttingDown = true; }
    void IncLoadingProgress() override { loadingSteps++; }
    Sexy::NPrecompileTP* GetPrecompiler() override { return precompiler; }
    bool IsTpLog() override { return tpLog; }
    bool IsTpMbox() override { return tpMbox; }
    // With hasSound off the caller gets null, as in an application without sound; the music
    // manager has no such switch.
    Sexy::ISoundManager* GetSoundManager() override { return hasSound ? &sounds : nullptr; }
    Sexy::IMusicManager* GetMusicManager() override { return &music; }
    int GetGlobalSound(const std::string& name) override
    {
        const auto it = soundIds.find(name);
        // An unknown name gives -1, so ids placed in soundIds should not be negative.
        return it == soundIds.end() ? -1 : it->second;
    }
    void PlaySample(int id, bool loop, int count) override
    {
        samples.push_back(std::to_string(id) + (loop ? " loop " : " ") + std::to_string(count));
    }
    // Mutes nest and the argument is ignored: two calls need two Unmute calls before IsMuted is
    // false.
    void Mute(bool) override { muteCount++; }
    void Unmute(bool) override
    {
        // A surplus Unmute must not take the count below zero, or the next Mute would only bring
        // it back to 0 and mute nothing.
        if (muteCount > 0) muteCount--;
    }
    bool IsMuted() override { return muteCount > 0; }
    bool IsSoundSuspended() override { return suspended; }
    void SetGlobalSoundVolume(int v) override { soundVolume = v; }
    void SetGlobalMusicVolume(int v) override { musicVolume = v; }
    int GetSoundVolume() override { return soundVolume; }
    int GetMusicVolume() override { return musicVolume; }
    bool IsWindowed() override { return windowed; }
    void SwitchScreenMode(bool w) override { windowed = w; }
    void SetGraphicCursor(bool on) override { customCursor = on; }
    bool IsCustomCursor() override { return customCursor; }
    int WriteSettings() override
    {
        settingsWritten++;
        return settingsAnswer;
    }
    bool HasManyLanguages() override { return languages > 1; }
    void NextLanguage() override { events.push_back("NextLanguage"); }
    void LanguageReloaded() override { events.push_back("LanguageReloaded"); }
    int RandomInt(int min, int max) override
    {
        randomCalls.push_back(std::to_string(min) + ".." + std::to_string(max));
        // The preset number is clamped to the range asked for: with 9 preset, a call for 0..2
        // answers 2.
        return nextRandomInt < min ? min : (nextRandomInt > max ? max : nextRandomInt);
    }
    double RandomFloat(double min, double max) override { return min + nextRandomFraction * (max - min); }

    bool shuttingDown = false;
    int loadingSteps = 0;
    Sexy::NPrecompileTP* precompiler = nullptr;
    bool tpLog = false;
    bool tpMbox = false;
    bool hasSound = true;
    FakeSoundManager sounds;
    FakeMusicManager music;
    std::map<std::string, int> soundIds;
    std::vector<std::string> samples;
    int muteCount = 0;
    bool suspended = false;
    int soundVolume = 95;
    int musicVolume = 47;
    bool windowed = true;
    bool customCursor = false;
    int settingsWritten = 0;
    int settingsAnswer = 1;
    int languages = 1;
    std::vector<std::string> events;
    std::vector<std::string> randomCalls;
    int nextRandomInt = 0;
    // How far the answer lies between min and max. Keep it from 0 up to but not including 1 if
    // results must stay below max; 0.999 on 0..2 gives 1.998.
    double nextRandomFraction = 0.5;

private:
    Sexy::IScriptHost* mPrevious = nullptr;
};

}  // namespace tptest
