#pragma once
// Field access on script objects, the base of the rest of the bridge. Names are used as keys without
// copying (static texts), except in SetFieldC, which copies its key.
//
// Every operation that needs an object reports a none one as "<operation> parameter is None" in the
// engine log, followed by the script traceback (the program goes on), and then lets the machine raise
// its own error for the access.

#include "script/vm/Tinypy.h"

#include <string>

namespace Sexy {

// Writes "<operation> parameter is None" and the current script traceback to the log (not fatal).
void ReportNoneParameter(tinypy::tp_machine* tp, const char* operation);

// object[name] through tp_get: a missing key raises the machine's KeyError; names the object lacks are
// looked up in its class.
tinypy::tp_obj GetField(tinypy::tp_machine* tp, tinypy::tp_obj object, const char* name);
void SetField(tinypy::tp_machine* tp, tinypy::tp_obj object, const char* name, tinypy::tp_obj value);
void SetInt(tinypy::tp_machine* tp, tinypy::tp_obj object, const char* name, int value);
// The key is copied into a new string first, so any text may be used.
void SetFieldC(tinypy::tp_machine* tp, tinypy::tp_obj object, std::string key, tinypy::tp_obj value);

}  // namespace Sexy
