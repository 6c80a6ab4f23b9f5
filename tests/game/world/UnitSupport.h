#pragma once
// Units for the unit tests: a fake board with a map, a script machine whose unit objects log the
// messages they get ("name:text;"), "switch_animation" ("switch;") and "On_boat_off" ("boat_off:r,c;"),
// and helpers that drive a unit's update in 10 ms ticks with its state machine in "run".

#include "MapFixtures.h"

#include "game/items/Unit.h"
#include "game/items/UnitSpeeds.h"
#include "script/bridge/NVm.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"

#include <gtest/gtest.h>

#include <string>

namespace worldtest {

inline const char* const kUnitScript = "class UnitScript:\n"
                                       "    def __init__(self):\n"
                                       "        self.log = ''\n"
                                       "        self.energy = 0\n"
                                       "        self.is_going_home = 0\n"
                                       "    def on_create(self):\n"
                                       "        pass\n"
                                       "    def on_msg(self, name, a, b, params):\n"
                                       "        self.log = self.log + name + ':' + a + ';'\n"
                                       "    def switch_animation(self):\n"
                                       "        self.log = self.log + 'switch;'\n"
                                       "    def On_boat_off(self, r, c):\n"
                                       "        self.log = self.log + 'boat_off:' + str(r) + ',' + str(c) + ';'\n";

class UnitFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vm.Init();
        mCode = tinypy::ScriptCompiler::Compile(kUnitScript, "unit_test.py", false);
        module = tinypy::tp_import_cstr(vm.GetMachine(), nullptr, "unit_test", mCode.data(),
                                        static_cast<int32_t>(mCode.size()));
        board.speeds.unitSpeed = 5.0f;
        board.speeds.generalSpeed = 5.0f;
    }

    // A unit on the cell, paired with a script object unless told otherwise, in the state "run".
    yasper::ptr<Sexy::Unit> Walker(int32_t row, int32_t col, int32_t kindFlags = 0, bool scripted = true)
    {
        yasper::ptr<Sexy::Unit> unit = MakeItem<Sexy::Unit>(board, row, col, yasper::ptr<Sexy::ItemTiles>(), "worker");
        unit->kindFlags = kindFlags;
        unit->fsm.Init("run");
        if (scripted) {
            unit->vmItem->SetNVm(&vm);
            const tinypy::tp_obj cls = tinypy::tp_get(vm.GetMachine(), module, tinypy::tp_make_string("UnitScript"));
            unit->vmItem->Init(tinypy::tp_call(vm.GetMachine(), cls, tinypy::tp_make_list(vm.GetMachine())));
            unit->onCreateSent = true;
        }
        return unit;
    }

    // Updates in 10 ms ticks until the unit stops or the limit; the number of the tick it stopped on.
    static int32_t WalkUntilStopped(const yasper::ptr<Sexy::Unit>& unit, int32_t limit = 2000)
    {
        for (int32_t tick = 1; tick <= limit; ++tick) {
            unit->Update(10);
            if (!unit->moving) return tick;
        }
        return -1;
    }

    // Two more ticks, so that the queued messages reach the script; then its log.
    static std::string Log(const yasper::ptr<Sexy::Unit>& unit)
    {
        unit->Update(10);
        unit->Update(10);
        return unit->vmItem->GetString("log");
    }

    static bool RunEventQueued(const yasper::ptr<Sexy::Unit>& unit)
    {
        for (const Sexy::AvString& event : unit->fsm.GetEvents())
            if (event == "run_event") return true;
        return false;
    }

    FakeBoard board;
    Sexy::NVm vm;
    tinypy::tp_obj module{};
    std::string mCode;
};

}  // namespace worldtest
