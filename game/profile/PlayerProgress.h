#pragma once
// The player's progress as the world sees it (IPlayerProgress): answers from the current player stock,
// the current level info and the profile manager's user information (through IProgressHost). Safe to
// ask between levels: without a stock or level info the answers are empty or 0.

#include "game/world/IPlayerProgress.h"

namespace Sexy {

class PlayerProgress : public IPlayerProgress {
public:
    // Installs this object as the world's player progress; the destructor takes it out again.
    PlayerProgress();
    ~PlayerProgress() override;
    PlayerProgress(const PlayerProgress&) = delete;
    PlayerProgress& operator=(const PlayerProgress&) = delete;

    AvString GetGameModeFolder() override;
    int GetLevelValue(const AvString& name) override;
    void SetLevelValue(const AvString& name, int value) override;
    void AddLevelValue(const AvString& name, int delta) override;
    yasper::ptr<NRes> GetStock() override;
    float GetTimeLeftRatio() override;
    float GetTimeElapsedRatio() override;
    bool IsRelaxMode() override;
    bool HasInventoryItem(const AvString& name) override;
    int GetInventoryItemCount(const AvString& name) override;
};

}  // namespace Sexy
