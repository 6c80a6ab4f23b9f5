#pragma once
// The player's state within a level game: the stock of resources with a one-step reservation, the level
// timer, the expert snapshot, the quest items, the letters and the per-level records with their gems.
// One instance, held by a process-wide counted pointer; constructing one makes it the instance.
//
// Every change of the stock is announced: to the level's events object and the board's red-gem bonus
// when a level board exists (through IProgressHost), and as the global event "resources_changed".
// A reservation is released by its Apply or its Undo, so each can happen once per reservation; a
// further one only logs "not reserved".

#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/items/NRes.h"
#include "game/profile/Inventory.h"
#include "game/profile/LetterItem.h"
#include "game/profile/LevelStat.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"
#include "serialize/ISerializeItem.h"

#include <string>

namespace Sexy {

class NVm;

class UserStat : public ISerializeItem {
public:
    static constexpr int kMaxLetters = 14;
    static constexpr int kStepMs = 10;

    // Becomes the instance first. Made with new only: the instance pointer owns the object (Create hands
    // back a reference that shares its count).
    UserStat();
    static yasper::ptr<UserStat> Create();
    ~UserStat() override;
    UserStat(const UserStat&) = delete;
    UserStat& operator=(const UserStat&) = delete;

    static yasper::ptr<UserStat>& Instance();
    static void ReleaseInstance();
    // The instance while a level game is registered with the application (the scripts reach the stock
    // only then); null otherwise.
    static UserStat* OfLevelGame();

    void ResetForLevel();

    void Reserve(const yasper::ptr<NRes>& cost);
    // The stock as it would be with the price set aside given back.
    yasper::ptr<NRes> GetResWithoutReserve() const;
    void UndoReserve();
    void ApplyReserve();
    void AddRes(const yasper::ptr<NRes>& amounts);
    void SubRes(const yasper::ptr<NRes>& amounts);
    void AddResValue(const std::string& name, int delta);
    void SubResValue(const std::string& name, int amount);
    int GetResValue(const std::string& name) const;
    yasper::ptr<NRes> GetCurrentRes() const;
    static void FixFood(const yasper::ptr<NRes>& res);

    void NotifyResourcesChanged();
    void NotifyGemsChanged();

    void StartLevelTime(int ms);
    void UpdateTime();
    float GetTimeLeftRatio() const;
    float GetTimeElapsedRatio() const;
    void SaveExpertResources();

    void AppendLetter(const yasper::ptr<LetterItem>& letter);
    void ResetLettersUnread();

    void BeginLevelStat(int episode, int level);
    void AppendGem(const AvString& gem);
    void ApplyLevelStat();
    void DropLevelStat();
    void ReplaceLevelStat(int episode, int level, const yasper::ptr<LevelStat>& record);
    void GetAllGems(AvArray<AvString>& out) const;

    std::u16string GetDebugText() const;

    // The dictionary "UStats" of 20 native functions, stored in the machine's builtins and returned.
    // Each function but "CreateRes" raises a script error naming itself when no level game holds a
    // player stock and level info.
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
    static tinypy::tp_obj RegisterScriptClass(NVm* vm);

    void Serialize(SerializeContainer* container) override;

    yasper::ptr<NRes> reserved;
    yasper::ptr<NRes> reserveBackup;
    bool timeRefilling = false;
    int timeLeft = 0;
    int timeElapsed = 0;
    int levelTime = 0;
    int normTime = 0;
    bool timeOver = false;
    bool timeStopped = false;
    bool timeRanOut = false;
    int needGold = 0;
    bool relaxMode = false;
    yasper::ptr<NRes> stock;
    yasper::ptr<Inventory> inventory;
    AvArray<yasper::ptr<LetterItem>> letters;
    int unreadLetters = 0;
    AvArray<yasper::ptr<LevelStat>> levelStats;
    yasper::ptr<LevelStat> currentLevelStat;

private:
    // Relax mode, or the first level of the first episode: no time limit.
    bool IsUntimedLevel() const;
};

}  // namespace Sexy
