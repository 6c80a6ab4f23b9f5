#pragma once
// The player's per-level state besides the stock: three task slots, the named level values that
// scripts and native code use as flags and counters, and a few name lists kept for the level's
// managers. The current one is held by a process-wide counted pointer; constructing one makes it
// current.
//
// Level values are signed 32-bit and wrap on overflow (the sums are formed on unsigned values). A
// saved level info is outside input: reading one whose slots are not exactly three, with the indices
// 0, 1 and 2 in order, raises SerializeError.

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "game/profile/TaskSlot.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class UserLevelInfo : public ISerializeItem {
public:
    static constexpr int kTaskSlotCount = 3;

    // Becomes the current level info, then makes the three empty slots 0, 1, 2. Made with new only: the
    // current pointer owns the object (Create hands back a reference that shares its count).
    UserLevelInfo();
    static yasper::ptr<UserLevelInfo> Create();
    ~UserLevelInfo() override = default;

    // The current level info (possibly null).
    static yasper::ptr<UserLevelInfo>& Instance();
    static void ReleaseInstance();

    void Reset();
    // The empty slot with the highest index, or null when all are taken.
    yasper::ptr<TaskSlot> FindFreeTaskSlot() const;

    void SetLevelValue(const AvString& name, int value);
    void AddLevelValue(const AvString& name, int delta);
    void SubtractLevelValue(const AvString& name, int delta);
    int GetLevelValue(const AvString& name) const;
    bool HasLevelValue(const AvString& name) const;

    void AddSuspendedName(const AvString& name);
    void RemoveSuspendedName(const AvString& name);

    void Serialize(SerializeContainer* container) override;

    AvArray<yasper::ptr<TaskSlot>> taskSlots;
    AvHashDict<AvString, int> levelValues;
    AvString levelText;
    AvDictionary<AvString, AvString> buildingRecords;
    AvDictionary<AvString, int> levelCounters;
    AvArray<AvString> suspendedNames;
};

}  // namespace Sexy
