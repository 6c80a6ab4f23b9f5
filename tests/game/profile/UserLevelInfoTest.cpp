// Task slots and level values: the order in which tasks take slots, the wrap of level values, the
// suspended names, and saved level infos read back exactly or refused when their slots are damaged.

#include "game/profile/UserLevelInfo.h"

#include "ProfileTestSupport.h"
#include "serialize/SerializeError.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Sexy;
using profiletest::FakeHost;

namespace {

// Create makes the new info the shared instance, so TearDown releases it to keep one test's info
// from reaching the next. That happens before the host member is destroyed.
class UserLevelInfoTest : public ::testing::Test {
protected:
    void TearDown() override { UserLevelInfo::ReleaseInstance(); }
    FakeHost host;
};

// What the board's "AddGameTask" does: the index of the slot taken, or -1.
int AddTask(UserLevelInfo& info, const char* image)
{
    yasper::ptr<TaskSlot> slot = info.FindFreeTaskSlot();
    if (!slot.IsValid()) return -1;
    // Finding a slot does not claim it; SetTask does, by marking it as not empty. Without this
    // step the next search would return the same slot.
    slot->SetTask(image, 1, "", {});
    return slot->index;
}

TEST_F(UserLevelInfoTest, TasksTakeSlotsFromTheLastAndFreedSlotsAreReused)
{
    yasper::ptr<UserLevelInfo> info = UserLevelInfo::Create();
    EXPECT_EQ(UserLevelInfo::Instance(), info);
    // The free slot with the highest index is taken first: 2, then 1, then 0. A fourth task finds
    // none and gets -1.
    EXPECT_EQ(AddTask(*info, "a"), 2);
    EXPECT_EQ(AddTask(*info, "b"), 1);
    EXPECT_EQ(AddTask(*info, "c"), 0);
    EXPECT_EQ(AddTask(*info, "d"), -1);

    // Clear makes the slot free but keeps its index, on which AddTask and the check of saved slots
    // rely.
    info->taskSlots[1]->Clear();
    EXPECT_EQ(info->taskSlots[1]->index, 1);
    EXPECT_EQ(AddTask(*info, "e"), 1);

    // Completing or hiding does not free a slot.
    info->taskSlots[2]->SetComplete();
    info->taskSlots[0]->SetHiding();
    EXPECT_FALSE(info->FindFreeTaskSlot().IsValid());
    // The four additions are "a", "b", "c" and "e"; the refused "d" sends nothing, and neither
    // does Clear. The two changes come from SetComplete and SetHiding.
    EXPECT_EQ(host.Drain(),
              (std::vector<std::string>{"global:task_added", "global:task_added", "global:task_added",
                                        "global:task_added", "global:task_info_change", "global:task_info_change"}));
}

TEST_F(UserLevelInfoTest, SetTaskKeepsTextCountAndState)
{
    TaskSlot slot;
    // The slot stands alone here, outside any UserLevelInfo; its setters work without one.
    slot.SetText("TASK_1");
    slot.SetCount(4);
    slot.SetComplete();
    slot.location_index = 2;
    AvDictionary<AvString, AvString> extra;
    extra["k"] = "v";
    // SetTask writes only the image, frame, template and extra values. Text, count and state set
    // earlier remain, so a caller may set them before or after, and a used slot must be cleared to
    // lose them.
    slot.SetTask("img", 3, "house", extra);
    EXPECT_FALSE(slot.is_empty);
    EXPECT_EQ(slot.text_id, "TASK_1");
    EXPECT_EQ(slot.count, 4);
    EXPECT_TRUE(slot.is_complete);
    EXPECT_EQ(slot.location_index, 2);
    EXPECT_EQ(slot.extraInfo.at("k"), "v");
}

TEST_F(UserLevelInfoTest, LevelValueArithmetic)
{
    yasper::ptr<UserLevelInfo> held = UserLevelInfo::Create();
    UserLevelInfo& info = *held;
    struct Case {
        const char* what;
        int start;  // INT_MIN + 1 stands for "absent"
        char op;
        int operand;
        int expected;
    };
    // INT_MIN itself occurs as a start value below, so its neighbour, which no case uses, marks a
    // missing entry.
    const int kAbsent = INT_MIN + 1;
    // A missing value counts as 0. Sums wrap at 32 bits: INT_MAX + 1 gives INT_MIN, and 0 -
    // INT_MIN gives INT_MIN again. Overflow of a signed int is undefined in C++, so the arithmetic
    // must not be a plain int addition.
    const Case cases[] = {
        {"add to missing", kAbsent, '+', 5, 5},
        {"subtract from missing", kAbsent, '-', 5, -5},
        {"subtract INT_MIN from missing", kAbsent, '-', INT_MIN, INT_MIN},
        {"add wraps", INT_MAX, '+', 1, INT_MIN},
        {"subtract wraps", INT_MIN, '-', 1, INT_MAX},
        {"set", 7, '=', -3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty dictionary, so "missing" is really missing.
        info.levelValues.Clear();
        if (c.start != kAbsent) info.SetLevelValue("v", c.start);
        if (c.op == '+') info.AddLevelValue("v", c.operand);
        if (c.op == '-') info.SubtractLevelValue("v", c.operand);
        if (c.op == '=') info.SetLevelValue("v", c.operand);
        EXPECT_EQ(info.GetLevelValue("v"), c.expected);
    }
    // Reading a missing value gives 0 without creating it, as the next check shows.
    EXPECT_EQ(info.GetLevelValue("missing"), 0);
    EXPECT_FALSE(info.HasLevelValue("missing"));
    // The last case left "v" set, so this shows that upper and lower case are different names.
    EXPECT_FALSE(info.HasLevelValue("V"));
}

TEST_F(UserLevelInfoTest, SuspendedNamesHaveNoRepeatsAndResetEmptiesEverything)
{
    yasper::ptr<UserLevelInfo> held = UserLevelInfo::Create();
    UserLevelInfo& info = *held;
    info.AddSuspendedName("mill");
    info.AddSuspendedName("mill");
    EXPECT_EQ(info.suspendedNames.Count(), 1);
    // Removing a name that is not in the list is allowed and does nothing. Since the repeat was
    // not stored, one removal of "mill" is enough.
    info.RemoveSuspendedName("farm");
    info.RemoveSuspendedName("mill");
    EXPECT_EQ(info.suspendedNames.Count(), 0);

    info.AddSuspendedName("x");
    info.SetLevelValue("a", 1);
    info.levelText = "t";
    info.buildingRecords["b"] = "1";
    info.levelCounters["c"] = 2;
    info.taskSlots[2]->SetTask("img", 0, "", {});
    info.Reset();
    EXPECT_TRUE(info.levelValues.empty() && info.levelText.empty() && info.buildingRecords.empty() &&
                info.levelCounters.empty() && info.suspendedNames.empty());
    // Reset keeps the slots and their indices and only empties them, so the info can take tasks
    // again at once.
    EXPECT_TRUE(info.taskSlots[2]->is_empty);
    EXPECT_EQ(info.taskSlots[2]->index, 2);
}

TEST_F(UserLevelInfoTest, SavedLevelInfoReadsBackExactly)
{
    yasper::ptr<UserLevelInfo> saved = UserLevelInfo::Create();
    AvDictionary<AvString, AvString> extra;
    extra["a"] = "1";
    extra["b"] = "2";
    // Only the middle slot is filled, so a load that shifts the slots or skips empty ones is
    // noticed.
    saved->taskSlots[1]->SetTask("img", 4, "house", extra);
    saved->taskSlots[1]->SetText("T");
    saved->taskSlots[1]->SetCount(9);
    saved->taskSlots[1]->location_index = 1;
    saved->SetLevelValue("BONUS_TIME", 3);
    saved->SetLevelValue("expert_food", -4);
    // A record with an empty text is still a record and has to survive the save.
    saved->buildingRecords["mill"] = "";
    saved->AddSuspendedName("farm");
    const AvArray<unsigned char> bytes = profiletest::SaveGame([&](SerializeContainer& c) { saved->Serialize(&c); });

    // This replaces the shared instance, but "saved" still holds the first info for the
    // comparisons below.
    yasper::ptr<UserLevelInfo> loaded = UserLevelInfo::Create();
    profiletest::LoadGame(bytes, [&](SerializeContainer& c) { loaded->Serialize(&c); });
    // The count is checked first because the loop and the slot reference below index the list.
    ASSERT_EQ(loaded->taskSlots.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded->taskSlots[size_t(i)]->index, i);
    const TaskSlot& slot = *loaded->taskSlots[1];
    EXPECT_EQ(slot.image_name, "img");
    EXPECT_EQ(slot.image_frame, 4);
    EXPECT_EQ(slot.template_name, "house");
    EXPECT_EQ(slot.text_id, "T");
    EXPECT_EQ(slot.count, 9);
    EXPECT_EQ(slot.location_index, 1);
    EXPECT_EQ(slot.extraInfo, saved->taskSlots[1]->extraInfo);
    EXPECT_EQ(loaded->GetLevelValue("BONUS_TIME"), 3);
    EXPECT_EQ(loaded->GetLevelValue("expert_food"), -4);
    EXPECT_EQ(loaded->buildingRecords, saved->buildingRecords);
    EXPECT_EQ(loaded->suspendedNames, saved->suspendedNames);

    // Writing the loaded one gives the same bytes.
    EXPECT_EQ(profiletest::SaveGame([&](SerializeContainer& c) { loaded->Serialize(&c); }), bytes);
}

TEST_F(UserLevelInfoTest, DamagedSlotListsFailTheLoad)
{
    struct Case {
        const char* what;
        std::function<void(UserLevelInfo&)> damage;
    };
    const Case cases[] = {
        {"two slots", [](UserLevelInfo& i) { i.taskSlots.pop_back(); }},
        {"four slots",
         [](UserLevelInfo& i) {
             // The added slot gets the fitting index 3, so the wrong number of slots is the only
             // damage.
             i.taskSlots.Add(yasper::ptr<TaskSlot>(new TaskSlot()));
             i.taskSlots.back()->index = 3;
         }},
        {"swapped indices", [](UserLevelInfo& i) { std::swap(i.taskSlots[0], i.taskSlots[1]); }},
        {"index out of range", [](UserLevelInfo& i) { i.taskSlots[2]->index = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        yasper::ptr<UserLevelInfo> saved = UserLevelInfo::Create();
        c.damage(*saved);
        // Writing does not check the slots, so the damage gets into the bytes; the check is made
        // when they are read.
        const AvArray<unsigned char> bytes =
            profiletest::SaveGame([&](SerializeContainer& s) { saved->Serialize(&s); });
        yasper::ptr<UserLevelInfo> loaded = UserLevelInfo::Create();
        // A load accepts exactly three slots, each with an index equal to its position. Swapping
        // two slots keeps the count and the set of indices right and must still be refused.
        EXPECT_THROW(profiletest::LoadGame(bytes, [&](SerializeContainer& s) { loaded->Serialize(&s); }),
                     SerializeError);
    }
}

}  // namespace
