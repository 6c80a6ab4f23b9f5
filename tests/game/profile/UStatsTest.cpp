// "UStats" driven by scripts in a real script machine: the stock and level-value functions, their
// argument checks, and calls outside a level game.

#include "game/items/NRes.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"

#include "ProfileTestSupport.h"
#include "ScriptMachine.h"
#include "script/bridge/TpClassTools.h"

#include <gtest/gtest.h>

using namespace Sexy;
using profiletest::Printed;
using Lines = std::vector<std::string>;

namespace {

// Adds a script machine to the player statistics fixture, so tests change values through "UStats"
// and check them on the native "stat" and "info", or the other way round.
class UStatsTest : public profiletest::PlayerStatTest {
protected:
    void SetUp() override
    {
        PlayerStatTest::SetUp();
        // CreateRes and GetNotEnoughRes hand resource objects to the script, which calls Get and
        // Set on them, so their class is registered in the same machine.
        TpRegisterClass(vm.tp, "NRes_class", NRes::RegisterScriptClass(vm.tp));
        UserStat::RegisterScriptClass(vm.tp);
        // Discards whatever the host has recorded during set-up.
        host.Drain();
    }

    // Made without arguments, it owns its machine. As a member of the derived class it is
    // destroyed before the statistics that the base holds.
    profiletest::ScriptMachine vm;
};

TEST_F(UStatsTest, StockFunctions)
{
    stat->stock->SetValue("boards", 3);
    // With 3 boards in stock, a need of 10 boards and 2 coins is short by 7 and 2, a need of 2
    // gives None, and a need of exactly 3 is enough. None as the need counts as not enough.
    ASSERT_TRUE(vm.Run("print(UStats.IsResEnough(None))\n"
                       "need = UStats.CreateRes('boards', 10)\n"
                       "need.Set('coins', 2)\n"
                       "short = UStats.GetNotEnoughRes(need)\n"
                       "print(short.Get('boards'), short.Get('coins'))\n"
                       "print(UStats.GetNotEnoughRes(UStats.CreateRes('boards', 2)))\n"
                       "print(UStats.IsResEnough(UStats.CreateRes('boards', 3)))\n"
                       "UStats.AddResValue('coins', 2.9)\n"
                       "print(UStats.GetResCount('coins'))\n"
                       "UStats.AddResValue('coins', -2.9)\n"
                       "print(UStats.GetResCount('coins'))\n"
                       "UStats.ReserveRes(UStats.CreateRes('boards', 1))\n"
                       "print(UStats.GetResCount('boards'))\n"
                       "UStats.UndoReserveRes()\n"
                       "cur = UStats.GetCurRes()\n"
                       "cur.Set('boards', 100)\n"
                       "print(UStats.GetResCount('boards'))\n"
                       "UStats.SubResValue('boards', 1)\n"
                       "UStats.AddRes(UStats.CreateRes('gold', 5))\n"
                       "UStats.SubRes(UStats.CreateRes('gold', 2))\n"
                       "print(UStats.GetResCount('boards'), UStats.GetResCount('gold'))\n"))
        << vm.ExceptionText();
    // Amounts lose their fraction towards zero: 2.9 adds 2 and -2.9 takes 2, back to 0. Reserving
    // a board leaves 2 and undoing it gives 3 again. GetCurRes returns a copy, so setting 100 on
    // it leaves the stock at 3.
    EXPECT_EQ(Printed(), (Lines{"0", "7 2", "None", "1", "2", "0", "2", "3", "2 3"}));
}

TEST_F(UStatsTest, LevelValuesTimeAndGems)
{
    stat->StartLevelTime(5000);
    stat->UpdateTime();
    // The gem is counted in the current level's statistics, which the test reads through
    // currentLevelStat afterwards.
    stat->BeginLevelStat(1, 3);
    ASSERT_TRUE(vm.Run("UStats.AddLevelValue('a')\n"
                       "UStats.AddLevelValue('a')\n"
                       "UStats.SubtractLevelValue('b')\n"
                       "UStats.SetLevelValue('c')\n"
                       "UStats.AddLevelValue('d', 4)\n"
                       "UStats.SetLevelValue('e', -9)\n"
                       "print(UStats.GetLevelValue('a'), UStats.GetLevelValue('b'), UStats.GetLevelValue('c'),"
                       " UStats.GetLevelValue('d'), UStats.GetLevelValue('e'), UStats.GetLevelValue('f'))\n"
                       "t = UStats.GetTimeInfo()\n"
                       "print(t['time'], t['level_time'], t['norm_left_time'])\n"
                       "UStats.StopTime()\n"
                       "UStats.AppendGem('gem_red')\n"
                       "UStats.SaveExpertResources()\n"))
        << vm.ExceptionText();
    // Without a second argument the operand is 1: two adds give 2, a subtraction from a missing
    // value gives -1 and a set gives 1.
    EXPECT_EQ(Printed(), (Lines{"2 -1 1 4 -9 0", "50 5000 1"}));
    EXPECT_TRUE(stat->timeStopped);
    EXPECT_EQ(stat->currentLevelStat->gems.Count(), 1);
    EXPECT_TRUE(info->HasLevelValue("expert_food"));
    // Reading "f" in the script returned 0 but did not create an entry.
    EXPECT_FALSE(info->HasLevelValue("f"));
}

TEST_F(UStatsTest, WrongArgumentKindsRaiseTheTypeError)
{
    // Covers a number or None where a name belongs, and a string where an amount belongs.
    const char* calls[] = {"UStats.GetResCount(5)", "UStats.AddResValue('coins', 'x')", "UStats.GetLevelValue(None)",
                           "UStats.AppendGem(3)", "UStats.CreateRes(1, 1)"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_FALSE(vm.Run(std::string(call) + "\n"));
        EXPECT_NE(vm.ExceptionText().find("TypeError"), std::string::npos) << vm.ExceptionText();
    }
}

TEST_F(UStatsTest, OutsideALevelGameOnlyCreateResWorks)
{
    // From here on the host acts as if no level game were running.
    host.registered = false;
    stat->stock->SetValue("gold", 1);
    // CreateRes only builds a new object, so it needs no player; the stock keeps its 1 gold.
    ASSERT_TRUE(vm.Run("r = UStats.CreateRes('gold', 5)\nprint(r.Get('gold'))\n")) << vm.ExceptionText();
    EXPECT_EQ(Printed(), (Lines{"5"}));
    EXPECT_EQ(stat->GetResValue("gold"), 1);

    const char* calls[] = {"UStats.GetResCount('gold')", "UStats.AddLevelValue('x')", "UStats.GetTimeInfo()",
                           "UStats.AppendGem('gem_red')", "UStats.UndoReserveRes()"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_FALSE(vm.Run(std::string(call) + "\n"));
        // Cuts the method name out of the call: "UStats." has 7 characters, and in
        // "UStats.GetResCount('gold')" the bracket is at 18, which leaves 11 characters,
        // "GetResCount". The error text must name the method that was called.
        const std::string name = std::string(call).substr(7, std::string(call).find('(') - 7);
        EXPECT_NE(vm.ExceptionText().find("(UStats." + name + ")"), std::string::npos) << vm.ExceptionText();
    }
    EXPECT_EQ(stat->GetResValue("gold"), 1);
}

}  // namespace
