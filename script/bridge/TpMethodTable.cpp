/*
 * Stores a table of native functions through TpSetFunc, which roots the dict anew for each entry.
 */
#include "script/bridge/TpMethodTable.h"

#include "script/bridge/TpClassTools.h"

namespace Sexy {

using namespace tinypy;

void TpSetFuncs(tp_machine* tp, tp_obj dict, const TpMethod* methods, size_t count)
{
    for (size_t i = 0; i < count; ++i) TpSetFunc(tp, dict, methods[i].name, methods[i].fn);
}

}  // namespace Sexy
