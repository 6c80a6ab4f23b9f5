/*
 * Stores named level values, task slots and name lists behind one process-wide counted pointer
 * that the constructor fills. Adding to or subtracting from a value creates it when absent, and
 * reading an absent one gives 0 without creating it. Serialize uses one field order for reading
 * and writing, and on reading it checks the slots that the constructor normally makes.
 */
#include "game/profile/UserLevelInfo.h"

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"

#include <algorithm>
#include <cstdint>

namespace Sexy {

namespace {

// a + b with two's-complement wrap-around, without signed overflow.
int WrapAdd(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// a - b with the same wrap-around; subtracting 1 from -2147483648 gives 2147483647.
int WrapSub(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

UserLevelInfo::UserLevelInfo()
{
    Instance() = this;
    for (int i = 0; i < kTaskSlotCount; ++i) {
        yasper::ptr<TaskSlot> slot(new TaskSlot());
        slot->index = i;
        taskSlots.Add(slot);
    }
}

yasper::ptr<UserLevelInfo> UserLevelInfo::Create()
{
    // The result of new is not kept because the constructor has already stored the object in
    // Instance().
    new UserLevelInfo();
    return Instance();
}

yasper::ptr<UserLevelInfo>& UserLevelInfo::Instance()
{
    static yasper::ptr<UserLevelInfo> instance;
    return instance;
}

void UserLevelInfo::ReleaseInstance()
{
    Instance() = yasper::ptr<UserLevelInfo>();
}

void UserLevelInfo::Reset()
{
    // The slots are cleared in place, not removed, so the array keeps the three entries that
    // Serialize insists on.
    for (yasper::ptr<TaskSlot>& slot : taskSlots) slot->Clear();
    levelText.clear();
    buildingRecords.clear();
    levelCounters.clear();
    suspendedNames.Clear();
    levelValues.Clear();
}

yasper::ptr<TaskSlot> UserLevelInfo::FindFreeTaskSlot() const
{
    // The index is signed so that the downward loop can end at -1. With slots 0 and 1 empty and 2
    // taken, it returns slot 1.
    for (int32_t i = taskSlots.Count() - 1; i >= 0; --i) {
        if (taskSlots[size_t(i)]->is_empty) return taskSlots[size_t(i)];
    }
    return yasper::ptr<TaskSlot>();
}

void UserLevelInfo::SetLevelValue(const AvString& name, int value)
{
    levelValues[name] = value;
}

void UserLevelInfo::AddLevelValue(const AvString& name, int delta)
{
    auto found = levelValues.find(name);
    if (found == levelValues.end())
        levelValues.Insert(name, delta);
    else
        found->second = WrapAdd(found->second, delta);
}

void UserLevelInfo::SubtractLevelValue(const AvString& name, int delta)
{
    auto found = levelValues.find(name);
    // An absent name counts as 0, so subtracting 5 stores -5.
    if (found == levelValues.end())
        levelValues.Insert(name, WrapSub(0, delta));
    else
        found->second = WrapSub(found->second, delta);
}

int UserLevelInfo::GetLevelValue(const AvString& name) const
{
    auto found = levelValues.find(name);
    return found == levelValues.end() ? 0 : found->second;
}

// Tells a stored 0 from an absent name, which GetLevelValue cannot do.
bool UserLevelInfo::HasLevelValue(const AvString& name) const
{
    return levelValues.count(name) != 0;
}

void UserLevelInfo::AddSuspendedName(const AvString& name)
{
    if (std::find(suspendedNames.begin(), suspendedNames.end(), name) == suspendedNames.end()) suspendedNames.Add(name);
}

void UserLevelInfo::RemoveSuspendedName(const AvString& name)
{
    auto found = std::find(suspendedNames.begin(), suspendedNames.end(), name);
    if (found != suspendedNames.end()) suspendedNames.erase(found);
}

void UserLevelInfo::Serialize(SerializeContainer* container)
{
    container->SerializeString(&levelText);
    if (container->IsReading()) {
        // Drops the slots made by the constructor, so the check below concerns only those read.
        taskSlots.Clear();
        SerializeArrayOfPtr(*container, taskSlots);
        bool valid = taskSlots.Count() == kTaskSlotCount;
        // Indices 0, 2, 1 fail at i = 1; a wrong count skips the loop.
        for (int32_t i = 0; valid && i < taskSlots.Count(); ++i) valid = taskSlots[size_t(i)]->index == i;
        if (!valid) ThrowSerializeError("Level info holds %d task slots, not slots 0, 1 and 2", taskSlots.Count());
    } else {
        SerializeArrayOfPtr(*container, taskSlots);
    }
    SerializeDict(*container, levelValues);
    SerializeOrderedDict(*container, buildingRecords);
    SerializeOrderedDict(*container, levelCounters);
    SerializeTaggedStringArray(*container, suspendedNames);
}

}  // namespace Sexy
