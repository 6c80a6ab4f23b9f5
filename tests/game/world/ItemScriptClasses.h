#pragma once
// The script classes a level's machine knows before its scripts load: signals and state machines, the
// drawer, resource bags, the three kinds of item and map paths.

#include "game/draw/LayeredDrawer.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/NRes.h"
#include "game/items/Unit.h"
#include "game/map/MapPath.h"
#include "script/bridge/NVm.h"
#include "script/bridge/TpClassTools.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/SignalsScriptClass.h"

namespace worldtest {

inline void RegisterItemScriptClasses(Sexy::NVm& vm)
{
    tinypy::tp_machine* tp = vm.GetMachine();
    Sexy::RegisterSignalsClass(tp);
    Sexy::RegisterFSMClass(tp);
    Sexy::TpRegisterClass(tp, "Drawer_class", Sexy::LayeredDrawer::RegisterScriptClass(tp));
    Sexy::TpRegisterClass(tp, "NRes_class", Sexy::NRes::RegisterScriptClass(tp));
    Sexy::TpRegisterClass(tp, "DifferentItem", Sexy::DifferentItem::RegisterScriptClass(tp));
    Sexy::TpRegisterClass(tp, "Building", Sexy::Building::RegisterScriptClass(tp));
    Sexy::TpRegisterClass(tp, "Unit", Sexy::Unit::RegisterScriptClass(tp));
    Sexy::TpRegisterClass(tp, "MapPath_class", Sexy::MapPath::RegisterScriptClass(&vm));
}

}  // namespace worldtest
