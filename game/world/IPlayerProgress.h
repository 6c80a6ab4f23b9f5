#pragma once
// What the map and its items ask of the player's progress: the game mode's data folder, the level
// values ("FREE_WATER" and the others), the player's stock with the level timer's two ratios and the
// relax-mode flag, and the quest items. The player's progress implements it and installs the instance while it exists; the
// world reaches it only through Get, which is null before that.

#include "core/AvString.h"
#include "platform/yasper.h"

namespace Sexy {

class NRes;

class IPlayerProgress {
public:
    virtual ~IPlayerProgress() = default;

    // The profile's "game_mode_folder" (the folder of the game mode's level data).
    virtual AvString GetGameModeFolder() = 0;

    // The current level's named values; 0 for an absent one, and 0 (nothing changed) without a level.
    virtual int GetLevelValue(const AvString& name) = 0;
    virtual void SetLevelValue(const AvString& name, int value) = 0;
    virtual void AddLevelValue(const AvString& name, int delta) = 0;

    // The player's stock (null without one) and the level timer's ratios, 0 to 1.
    virtual yasper::ptr<NRes> GetStock() = 0;
    virtual float GetTimeLeftRatio() = 0;
    virtual float GetTimeElapsedRatio() = 0;
    // Whether the level is played in relax mode (false without a stock).
    virtual bool IsRelaxMode() = 0;

    // Quest items by name.
    virtual bool HasInventoryItem(const AvString& name) = 0;
    virtual int GetInventoryItemCount(const AvString& name) = 0;

    static IPlayerProgress* Get() { return Slot(); }
    static void Set(IPlayerProgress* progress) { Slot() = progress; }

private:
    static IPlayerProgress*& Slot()
    {
        static IPlayerProgress* progress = nullptr;
        return progress;
    }
};

}  // namespace Sexy
