#pragma once
// The map items' script classes in a real script machine, for the item script tests: the templates file
// holding the "hut" building, the prelude of script classes of the three kinds, and a level's script
// machine with the item classes registered over a fake board.

#include "ItemScriptClasses.h"
#include "MapFixtures.h"

#include "../profile/ScriptMachine.h"
#include "engine/TestFiles.h"
#include "game/draw/LayeredDrawer.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/map/MapPath.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/SignalsScriptClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace worldtest {

inline const char* const kHut = R"(
<template type='building' subtype='house' name='hut'>
  <variant index='0' name='level_1'>
    <attributes>
      <a hp='100' t='int'/><a label='Hut' t='str'/><a open='yes' t='bool'/><a door='0;1' t='cell'/>
      <a flag_pos='5;-7' t='pnt'/><a area='1;2;3;4' t='rect'/><a pass_map='0;0;1;1;70'/>
    </attributes>
    <res_values><r name='price' gold='10' food='5'/><r name='gift' boards='3'/></res_values>
  </variant>
  <variant index='1' name='level_2'>
    <attributes><a hp='200'/></attributes>
    <res_values><r name='price' gold='20'/></res_values>
  </variant>
</template>)";

// Script classes of the kinds with what every kind's script overrides; the callbacks log into LOG.
inline const char* const kPrelude = "LOG = []\n"
                                    "class Tree(DifferentItem):\n"
                                    "    def on_create(self):\n"
                                    "        LOG.append('create:' + self.get('uid'))\n"
                                    "    def on_msg(self, name, a, b, params):\n"
                                    "        LOG.append('msg:' + name + ':' + a + ':' + b + ':' + params['k'])\n"
                                    "    def do_game_action(self, params):\n"
                                    "        LOG.append('action:' + params['name'])\n"
                                    "    def Invalidate(self):\n"
                                    "        LOG.append('invalidate')\n"
                                    "class House(Building):\n"
                                    "    pass\n"
                                    "class Walker(Unit):\n"
                                    "    def on_msg(self, name, a, b, params):\n"
                                    "        LOG.append('msg:' + name + ':' + a)\n"
                                    "    def switch_animation(self):\n"
                                    "        LOG.append('switch')\n";

// The templates file of a game-mode folder of this process holding "hut" and any further building
// templates given, loaded as the program's templates for the holder's lifetime.
class HutTemplates {
public:
    explicit HutTemplates(const std::string& moreBuildings = std::string()) : mFolder("res/xml/itemscripts")
    {
        mFolder.write("templates.xml", std::string("<root><templates><buildings>") + kHut + moreBuildings +
                                           "</buildings></templates></root>");
        reader = Sexy::TemplatesReader::CreateInstance();
        EXPECT_TRUE(reader->LoadFolder(mFolder.path().substr(8)));
        hut = reader->GetTemplate("hut");
    }
    ~HutTemplates() { Sexy::TemplatesReader::ReleaseInstance(); }

    yasper::ptr<Sexy::TemplatesReader> reader;
    yasper::ptr<Sexy::ItemTemplate> hut;

private:
    enginetest::ScratchFolder mFolder;
};

// A level's script machine with the item classes registered, a fake board on a map of earth (4 x 4
// unless rows are given), and the board installed as the current game's.
class ItemWorld {
public:
    explicit ItemWorld(const Rows& rows = Rows{"2222", "2222", "2222", "2222"})
    {
        vm.Init();
        tp = vm.GetMachine();
        script = std::make_unique<profiletest::ScriptMachine>(tp);
        RegisterItemScriptClasses(vm);
        board.vm = &vm;
        board.Build(rows);
        Sexy::ILevelBoard::SetCurrentGameBoard(&board);
    }
    ~ItemWorld() { Sexy::ILevelBoard::SetCurrentGameBoard(nullptr); }

    // A new item of the kind on the cell, made from the template's default variant.
    template <class T>
    yasper::ptr<T> Item(int32_t row, int32_t col,
                        const yasper::ptr<Sexy::ItemTemplate>& from = yasper::ptr<Sexy::ItemTemplate>())
    {
        yasper::ptr<T> item = MakeItem<T>(board, row, col, yasper::ptr<Sexy::ItemTiles>());
        item->inFog = false;
        item->partlyInFog = false;
        if (from.IsValid()) {
            item->itemTemplate = from;
            item->variant = from->GetDefaultVariant()->Clone();
            item->name = from->name;
            item->type = from->type;
            item->subtype = from->subtype;
        }
        return item;
    }

    // Hands the item's script value to the scripts as the builtin of that name.
    void Give(const char* name, const yasper::ptr<Sexy::CoreItem>& item)
    {
        SetBuiltin(name, item->ToScriptValue(item));
    }
    // The key is copied into the machine: a caller's name can be a temporary (a block-less string would
    // keep pointing at its bytes, and the builtins' key would change with them).
    void SetBuiltin(const char* name, tinypy::tp_obj value)
    {
        const tinypy::tp_obj key = tinypy::tp_make_string_copy(tp, name, static_cast<int32_t>(std::strlen(name)));
        tinypy::tp_set(tp, tinypy::tp_get_builtins(tp), key, value);
    }

    // Runs the body after the prelude as the module "__main__", which Global reads afterwards.
    bool Run(const std::string& body)
    {
        profiletest::Printed().clear();
        mCodes.push_back(tinypy::ScriptCompiler::Compile(std::string(kPrelude) + body, "items_test.py", false));
        const std::string& code = mCodes.back();
        try {
            mModule = tinypy::tp_import_cstr(tp, nullptr, "__main__", code.data(), static_cast<int32_t>(code.size()));
        } catch (const tinypy::tp_fatal_error&) {
            return false;
        }
        return true;
    }
    std::string Error() const { return script->ExceptionText(); }
    tinypy::tp_obj Global(const char* name) { return tinypy::tp_get(tp, mModule, tinypy::tp_make_string(name)); }
    // The callbacks the scripts have logged.
    std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        const tinypy::tp_obj log = Global("LOG");
        for (int32_t i = 0; i < tinypy::tp_len_raw(tp, log); ++i)
            out.push_back(Sexy::TpStringToStd(tinypy::tp_list_get(tp, log, i)));
        return out;
    }

    FakeBoard board;
    std::vector<std::string> mCodes;  // the machine keeps the code texts: they outlive it
    Sexy::NVm vm;
    tinypy::tp_machine* tp = nullptr;
    std::unique_ptr<profiletest::ScriptMachine> script;
    tinypy::tp_obj mModule{};
};

}  // namespace worldtest
