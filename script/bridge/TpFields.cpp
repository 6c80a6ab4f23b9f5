/*
 * Reads and writes entries of script objects by name, logging a none object before the access. The
 * report has to come first: the access then raises, and nothing placed after it would run.
 */
#include "script/bridge/TpFields.h"

#include "engine/EngineLog.h"
#include "script/bridge/TpStrings.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

void ReportNoneParameter(tp_machine* tp, const char* operation)
{
    EngineLog("%s parameter is None", operation);
    tp_print_traceback(tp, false);
}

tp_obj GetField(tp_machine* tp, tp_obj object, const char* name)
{
    if (object.type == TP_NONE) ReportNoneParameter(tp, "GetField");
    return tp_get(tp, object, tp_make_string(name));
}

void SetField(tp_machine* tp, tp_obj object, const char* name, tp_obj value)
{
    if (object.type == TP_NONE) ReportNoneParameter(tp, "SetField");
    tp_set(tp, object, tp_make_string(name), value);
}

void SetInt(tp_machine* tp, tp_obj object, const char* name, int value)
{
    if (object.type == TP_NONE) ReportNoneParameter(tp, "SetInt");
    tp_set(tp, object, tp_make_string(name), tp_number(value));
}

void SetFieldC(tp_machine* tp, tp_obj object, std::string key, tp_obj value)
{
    if (object.type == TP_NONE) ReportNoneParameter(tp, "SetFieldC");
    // Copying the key allocates, which could start a collection, so object and value are both
    // rooted first; the static keys used by SetField and SetInt are not copied.
    TpRootGuard keepObject(tp, object);
    TpRootGuard keepValue(tp, value);
    tp_set(tp, object, StdStringToTp(tp, key), value);
}

}  // namespace Sexy
