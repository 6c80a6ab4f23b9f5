#pragma once
// The level board tests' fixtures (files in tests/game/level/fixtures):
// - FixtureLevel: level 1_1 of two locations in a game-mode folder of this process below res/xml, with
//   the templates loaded as the program's for the holder's lifetime. Location 0 holds buildings with and
//   without a footprint, the general, workers, a barbarian, a "raptor1", trees, granite and a well;
//   location 1 holds no general. The templates have "farm_field1" and "forester_field1".
// - FixtureScripts: the level script module "level_board" (every function the board calls, and item,
//   manager and interface classes that record what native code calls on them) precompiled and offered
//   through a script host, so NVm::LoadModule("level_board") finds it.
// - RegisterLevelClasses: the script classes the module's classes derive from, for tests that run it
//   without a board.
// - Calls / ClearCalls / SetModuleValue: the module's record of calls ("create_mgr:units_mgr",
//   "on_msg:hq:click:a:b", "Force_colorize:well:1:1", ...) and its answers.

#include "../world/ItemScriptClasses.h"
#include "engine/TestFiles.h"
#include "game/draw/LayeredDrawer.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/LevelManagers.h"
#include "game/map/MapPath.h"
#include "script/bridge/NVm.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/NPrecompileTP.h"
#include "script/lib/ToolsFakeHost.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/SignalsScriptClass.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace leveltest {

inline std::string FixturePath(const std::string& name)
{
    return std::string(HARROWIND_SOURCE_DIR) + "/tests/game/level/fixtures/" + name;
}

class FixtureLevel {
public:
    FixtureLevel() : mFolder("res/xml/boardfixture"), mMode(mFolder.path().substr(8))
    {
        for (const char* name :
             {"templates.xml", "level_settings1_1.xml", "level1_1.xml", "level_settings1_1_1.xml", "level1_1_1.xml"})
            mFolder.write(name, enginetest::readText(FixturePath(name)));
        EXPECT_TRUE(Sexy::TemplatesReader::CreateInstance()->LoadFolder(mMode));
    }
    ~FixtureLevel() { Sexy::TemplatesReader::ReleaseInstance(); }
    FixtureLevel(const FixtureLevel&) = delete;
    FixtureLevel& operator=(const FixtureLevel&) = delete;

    // The game-mode folder's name (below res/xml), as the player's profile gives it.
    const std::string& Mode() const { return mMode; }
    // The map file of a location: "res/xml/<mode>/level1_1.xml", "res/xml/<mode>/level1_1_1.xml".
    std::string MapPath(int location) const
    {
        return mFolder /
               (location == 0 ? std::string("level1_1.xml") : "level1_1_" + std::to_string(location) + ".xml");
    }
    // Replaces or removes one of the folder's files (a location whose read fails).
    void Write(const std::string& name, const std::string& text) const { mFolder.write(name, text); }
    void Remove(const std::string& name) const { std::remove((mFolder / name).c_str()); }

private:
    enginetest::ScratchFolder mFolder;
    std::string mMode;
};

class FixtureScripts {
public:
    // More modules (';'-separated, written to res/scripts by the caller) are precompiled after it.
    explicit FixtureScripts(const std::string& moreModules = std::string())
    {
        mkdir("res", 0700);
        mkdir("res/scripts", 0700);
        enginetest::writeText(kPath, enginetest::readText(FixturePath("level_board.py")));
        precompiler.AddScripts(moreModules.empty() ? "level_board" : "level_board;" + moreModules);
        precompiler.Run();
        host.precompiler = &precompiler;
    }
    ~FixtureScripts() { std::remove(kPath); }
    FixtureScripts(const FixtureScripts&) = delete;
    FixtureScripts& operator=(const FixtureScripts&) = delete;

    static constexpr const char* kPath = "res/scripts/level_board.py";
    tptest::FakeScriptHost host;
    Sexy::NPrecompileTP precompiler;
};

inline void RegisterLevelClasses(Sexy::NVm& vm)
{
    worldtest::RegisterItemScriptClasses(vm);
    Sexy::RegisterManagerScriptClasses(vm.GetMachine());
}

inline tinypy::tp_obj Module(tinypy::tp_machine* tp)
{
    return tinypy::tp_get(tp, tinypy::tp_get_modules(tp), tinypy::tp_make_string("level_board"));
}

inline tinypy::tp_obj ModuleValue(tinypy::tp_machine* tp, const char* name)
{
    return tinypy::tp_get(tp, Module(tp), tinypy::tp_make_string(name));
}

// Sets a global of the module ("STARTED_QUESTS", "UI_FACTORY", ...).
inline void SetModuleValue(tinypy::tp_machine* tp, const char* name, tinypy::tp_obj value)
{
    tinypy::tp_set(tp, Module(tp), tinypy::tp_make_string(name), value);
}

inline std::vector<std::string> Calls(tinypy::tp_machine* tp)
{
    std::vector<std::string> out;
    const tinypy::tp_obj calls = ModuleValue(tp, "CALLS");
    for (int32_t i = 0; i < tinypy::tp_len_raw(tp, calls); ++i)
        out.push_back(Sexy::TpStringToStd(tinypy::tp_list_get(tp, calls, i)));
    return out;
}

// The recorded calls that start with the prefix, in order.
inline std::vector<std::string> CallsStartingWith(tinypy::tp_machine* tp, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& call : Calls(tp))
        if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
    return out;
}

inline void ClearCalls(tinypy::tp_machine* tp)
{
    SetModuleValue(tp, "CALLS", tinypy::tp_make_list(tp));
}

}  // namespace leveltest
