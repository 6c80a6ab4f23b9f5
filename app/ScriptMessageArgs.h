#pragma once
// The arguments of the script methods that post a message ("SendMsg" of the dialog manager and of the
// dialogs): a name, then optionally two texts and a dictionary of strings, missing ones empty.

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "script/vm/Tinypy.h"

#include <string>

namespace Sexy {

struct ScriptMessageArgs {
    AvString name;
    AvString param1;
    AvString param2;
    AvHashDict<std::string, std::string> params;

    // Reads them from the call's remaining arguments.
    static ScriptMessageArgs Take(tinypy::tp_machine* tp);
};

}  // namespace Sexy
