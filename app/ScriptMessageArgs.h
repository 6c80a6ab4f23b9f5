#pragma once
// The arguments of the script methods that post a message ("SendMsg" of the dialog manager and of the
// dialogs): a name, then optionally two texts and a dictionary of strings, missing ones empty. The
// method itself comes from SendMethod.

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

    // Posts the message to a receiver with the dialogs' SendMsg.
    template <class Receiver>
    void SendTo(Receiver& receiver) const
    {
        receiver.SendMsg(name, param1, param2, &params);
    }

    // The script method "SendMsg": self (read by TakeSelf), then the message, posted to self.
    template <auto TakeSelf>
    static tinypy::tp_obj SendMethod(tinypy::tp_machine* tp)
    {
        auto* self = TakeSelf(tp);
        Take(tp).SendTo(*self);
        return tinypy::tp_None;
    }
};

}  // namespace Sexy
