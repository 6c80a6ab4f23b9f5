#pragma once
// The player's progress for the world tests: installs itself as the game's progress for its lifetime
// (putting back what was there before) and answers every question with nothing — no folder, no level
// values, no stock, no inventory. A test overrides the answers it needs.

#include "game/items/NRes.h"
#include "game/world/IPlayerProgress.h"

namespace worldtest {

class StubProgress : public Sexy::IPlayerProgress {
public:
    StubProgress() : mPrevious(Sexy::IPlayerProgress::Get()) { Sexy::IPlayerProgress::Set(this); }
    StubProgress(const StubProgress&) = delete;
    StubProgress& operator=(const StubProgress&) = delete;
    ~StubProgress() override { Sexy::IPlayerProgress::Set(mPrevious); }

    Sexy::AvString GetGameModeFolder() override { return Sexy::AvString(); }
    int GetLevelValue(const Sexy::AvString&) override { return 0; }
    void SetLevelValue(const Sexy::AvString&, int) override {}
    void AddLevelValue(const Sexy::AvString&, int) override {}
    yasper::ptr<Sexy::NRes> GetStock() override { return yasper::ptr<Sexy::NRes>(); }
    float GetTimeLeftRatio() override { return 0; }
    float GetTimeElapsedRatio() override { return 0; }
    bool IsRelaxMode() override { return false; }
    bool HasInventoryItem(const Sexy::AvString&) override { return false; }
    int GetInventoryItemCount(const Sexy::AvString&) override { return 0; }

private:
    Sexy::IPlayerProgress* mPrevious;
};

}  // namespace worldtest
