#pragma once
// What the script library and the machine object need of the application object (`Sexy::SexyAppBase`,
// which implements this interface and installs itself with SetScriptHost at start-up): the shutdown
// flag, the script precompiler, the loading counter, the script debug switches, sound, screen, settings,
// languages and the framework's random generator. Until an application installs itself, a default host
// answers: not shutting down, no precompiler, switches off, no sound manager, windowed, one language,
// and a random generator of its own.

#include <string>

namespace Sexy {

class NPrecompileTP;
class ISoundManager;
class IMusicManager;

class IScriptHost {
public:
    virtual ~IScriptHost() = default;

    // Start-up and shutdown.
    virtual bool IsShuttingDown() = 0;
    virtual void Shutdown() = 0;
    // One more step done on the loading screen.
    virtual void IncLoadingProgress() = 0;
    // The precompiler the application owns, or null.
    virtual NPrecompileTP* GetPrecompiler() = 0;

    // The boolean globals "TP_LOG" and "TP_MBOX", read at start-up.
    virtual bool IsTpLog() = 0;
    virtual bool IsTpMbox() = 0;

    // Sound: the managers (the sound manager is null without a sound device), the quiet sound lookup
    // (negative for an unknown name), playing a sample, muting, volumes (0 to 100) and the suspension
    // while the window lacks focus.
    virtual ISoundManager* GetSoundManager() = 0;
    virtual IMusicManager* GetMusicManager() = 0;
    virtual int GetGlobalSound(const std::string& name) = 0;
    virtual void PlaySample(int id, bool loop, int count) = 0;
    virtual void Mute(bool automatic) = 0;
    virtual void Unmute(bool automatic) = 0;
    virtual bool IsMuted() = 0;
    virtual bool IsSoundSuspended() = 0;
    virtual void SetGlobalSoundVolume(int volume) = 0;
    virtual void SetGlobalMusicVolume(int volume) = 0;
    virtual int GetSoundVolume() = 0;
    virtual int GetMusicVolume() = 0;

    // Screen, cursor, settings and languages.
    virtual bool IsWindowed() = 0;
    virtual void SwitchScreenMode(bool windowed) = 0;
    virtual void SetGraphicCursor(bool on) = 0;
    virtual bool IsCustomCursor() = 0;
    // Writes the settings file: 1 when written, 2 when not for want of room on the disk, 0 when not for
    // another reason (each failure logged with its reason).
    virtual int WriteSettings() = 0;
    virtual bool HasManyLanguages() = 0;
    // Steps to the next language, re-reads the strings and the window title.
    virtual void NextLanguage() = 0;
    // Tells the widget tree that the language was reloaded.
    virtual void LanguageReloaded() = 0;

    // The framework's random generator: an integer from min to max inclusive, a real in [min, max).
    virtual int RandomInt(int min, int max) = 0;
    virtual double RandomFloat(double min, double max) = 0;
};

// The installed host, or the default one.
IScriptHost* GetScriptHost();
// Installs a host (null restores the default); returns the previous one (null for the default).
IScriptHost* SetScriptHost(IScriptHost* host);

}  // namespace Sexy
