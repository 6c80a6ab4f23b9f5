#pragma once
// What the player's progress asks of the level board and of the game application. The level board and
// the game application implement it (the application installs the instance); the player stock and the
// inventory reach the board only through it, so they work, and are tested, without a board.
//
// Every board operation is only called while HasLevelBoard answers true.

#include "core/AvString.h"

namespace Sexy {

class IProgressHost {
public:
    virtual ~IProgressHost();

    // Whether a level board exists now.
    virtual bool HasLevelBoard() const = 0;
    // Hands the event to the level's events object ("Send_event" of the level script).
    virtual void SendLevelEvent(const AvString& name) = 0;
    // The board recomputes its red-gem bonus from the player's stock.
    virtual void ApplyRedGemBonus() = 0;
    // The board's handling of the level timer running out.
    virtual void TimeIsUp() = 0;
    // The episode and level numbers the board was opened with.
    virtual int GetBoardEpisode() const = 0;
    virtual int GetBoardLevel() const = 0;

    // Whether a level game is registered with the application (the player stock and level info are
    // reachable only then), and whether it is also not paused.
    virtual bool IsLevelGameRegistered() const = 0;
    virtual bool IsLevelGameRunning() const = 0;
    // The profile manager's answer for the current player ("game_mode", ...); empty without one.
    virtual AvString GetUserInfo(const AvString& key) const = 0;

    // The installed host, null when none is installed.
    static IProgressHost* Get();
    static void Set(IProgressHost* host);
};

}  // namespace Sexy
