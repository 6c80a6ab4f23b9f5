#pragma once
// What the script bridge needs of the application object (`Sexy::SexyAppBase` / `Sexy::GameApp`, which
// implement this interface and install themselves with SetBridgeHost at start-up):
// - the application lock, the recursive lock that `NVmItem::Call` holds for a whole call into a script;
//   null until the game's title step creates it, and the call then runs without it;
// - the "FATAL ERROR" box, which returns (callers that must end the program abort afterwards);
// - the language table for rich texts (an unknown id gives its own text widened);
// - the current player's name for the "playername" item of rich texts.
// Until an application installs itself, a default host answers: no lock, the fatal text goes to the
// engine log and standard error, language ids stand for themselves, and the player has no name.

#include <string>

class KSysLock;

namespace Sexy {

class IBridgeHost {
public:
    virtual ~IBridgeHost() = default;

    virtual KSysLock* GetAppLock() = 0;
    virtual void ShowFatalError(const std::string& text) = 0;
    virtual std::u16string GetGlobalString(const std::string& id) = 0;
    virtual std::u16string GetCurrentUserName() = 0;
};

// The installed host, or the default one.
IBridgeHost* GetBridgeHost();
// Installs a host (null restores the default); returns the previous one (null for the default).
IBridgeHost* SetBridgeHost(IBridgeHost* host);

}  // namespace Sexy
