#pragma once
// The native modules of a level's script machine besides its classes: "Camera" (moving the view to a
// map item), "dlg" (opening a dialog of the user-interface scripts), the quest-item functions (the field
// "Inventory" of the builtin "UStats") and "LBoard" (the board as a whole and the script serializer's
// stream primitives). Scripts call them as module functions, without self.
//
// The functions reach the board through the application (ILevelApp::GetLevelBoard): while the level's
// bootstrap runs the application has no board yet, and the functions that need one do nothing. The
// interface and the dialogs are reached through the application as well; the player's stock only while
// a level game is registered (UserStat::OfLevelGame): without one the quest-item functions answer 0 or
// None.

#include "script/bridge/TpMethodTable.h"
#include "script/vm/Tinypy.h"

#include <cstddef>

namespace Sexy {

class LevelBoard;
class NVm;

class LevelScriptModules {
public:
    // Builds the dictionaries "Camera", "dlg", the quest items and "LBoard" in this order, registers
    // "UStats" with the quest items as its field "Inventory", and stores "dlg", "Camera" and "LBoard" as
    // globals of every module of the machine.
    static void Register(NVm* vm);

    static tinypy::tp_obj MakeCameraModule(tinypy::tp_machine* tp);
    static tinypy::tp_obj MakeDlgModule(tinypy::tp_machine* tp);
    static tinypy::tp_obj MakeInventoryModule(tinypy::tp_machine* tp);
    // The 41 functions of "LBoard" in their order (LBoardModule.cpp).
    static tinypy::tp_obj MakeLBoardModule(tinypy::tp_machine* tp);

    // The application's current level board, null when there is none (or no application).
    static LevelBoard* CurrentBoard();

private:
    using Function = TpMethod;
    // A new dictionary with the functions, set in table order.
    static tinypy::tp_obj MakeModule(tinypy::tp_machine* tp, const Function* functions, size_t count);
};

}  // namespace Sexy
