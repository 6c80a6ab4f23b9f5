#pragma once
// The machine's own tests: the fixture and the machine's private headers (the tests' target sets the
// definition those headers require).

#include "VmFixture.h"
#include "script/vm/TpHash.h"
#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpFunction.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpObject.h"
#include "script/vm/private/TpOperators.h"
#include "script/vm/private/TpString.h"
#include "script/vm/private/TpValue.h"
#include "script/vm/private/TpVerify.h"

#include <vector>

namespace tptest {

// The numbers of a list's items, in order.
inline std::vector<double> ListNumbers(const tinypy::tp_obj& list)
{
    std::vector<double> out;
    for (int32_t i = 0; i < list.list->len; i++) out.push_back(list.list->items[i].num);
    return out;
}

}  // namespace tptest
