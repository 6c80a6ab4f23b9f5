#pragma once
// The script machine's public interface in one include: values, memory, strings, lists and dicts,
// operators, item access, objects, calls and exceptions, the interpreter and the verifier.

#include "script/vm/TpAccess.h"
#include "script/vm/TpCalls.h"
#include "script/vm/TpDict.h"
#include "script/vm/TpFunction.h"
#include "script/vm/TpHash.h"
#include "script/vm/TpInterpreter.h"
#include "script/vm/TpList.h"
#include "script/vm/TpMachine.h"
#include "script/vm/TpMemory.h"
#include "script/vm/TpObject.h"
#include "script/vm/TpOperators.h"
#include "script/vm/TpParams.h"
#include "script/vm/TpString.h"
#include "script/vm/TpValue.h"
#include "script/vm/TpVerify.h"
