#include "tools/datacheck/ScriptGuard.h"

#include "engine/EngineLog.h"
#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <fstream>
#include <sstream>

namespace datacheck {

using namespace tinypy;

namespace {

// The stand-in of the map the guard asks, and the one call the check makes: the purchase comes as one text
// (so that no script value has to be built and kept by native code), fields split by "|": the keep list
// ("a;b"), the building bought, the stock, the price and a sawmill's price ("food=10,boards=20"), what the
// tasks still need ("farm1:food=10,boards=20/well:boards=10") and what stands ("well;sawmill1"). The answer
// is 1 when the guard keeps nothing back.
const char* const kDriver = R"(from common import *

def guard_names(text):
    names = []
    for name in text.split(';'):
        if name != '':
            names.append(name)
    return names

def guard_amounts(text):
    amounts = {}
    for pair in text.split(','):
        if pair != '':
            parts = pair.split('=')
            amounts[parts[0]] = int(parts[1])
    return amounts

class GuardCost:
    def __init__(self, amounts):
        self.amounts = amounts

    def Get(self, kind):
        return amount_of(self.amounts, kind)

class GuardMap:
    def __init__(self, needed, standing):
        self.needed = needed
        self.standing = standing

    def still_needed(self, name):
        if name in self.needed:
            return GuardCost(self.needed[name])
        return None

    def stands(self, name):
        return name in self.standing

def allows(query):
    fields = query.split('|')
    needed = {}
    for entry in fields[5].split('/'):
        if entry != '':
            parts = entry.split(':')
            needed[parts[0]] = guard_amounts(parts[1])
    view = GuardMap(needed, guard_names(fields[6]))
    kept = tasks_kept_back(view, guard_names(fields[0]), fields[1], guard_amounts(fields[2]),
                           guard_amounts(fields[3]), guard_amounts(fields[4]))
    if len(kept) == 0:
        return 1
    return 0
)";

// An error the machine cannot handle ends the call, not the program: the traceback stays in the log.
void ReturnOnFatal(tp_machine*, const char*) {}

std::string QueryAmounts(const ScriptGuard::Amounts& amounts)
{
    std::string text;
    for (const auto& entry : amounts)
        text += (text.empty() ? "" : ",") + entry.first + "=" + std::to_string(entry.second);
    return text;
}

template <class Names>
std::string QueryNames(const Names& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ";") + name;
    return text;
}

}  // namespace

ScriptGuard::ScriptGuard(const std::string& commonScript)
{
    std::ifstream in(commonScript, std::ios::binary);
    if (!in) {
        mError = "cannot read " + commonScript;
        return;
    }
    std::ostringstream source;
    source << in.rdbuf();
    try {
        mCommonCode = ScriptCompiler::Compile(source.str(), "res/scripts/common.py", false);
        mDriverCode = ScriptCompiler::Compile(kDriver, "task_guard", false);
    } catch (const ScriptCompileError& e) {
        mError = std::string("the scripts do not compile: ") + e.what();
        return;
    }
    // A script error's traceback goes to standard error, beside the check's report.
    EngineLogOpen("/dev/null", "datacheck", "task_guard", true);
    tp_set_fatal_hook(&ReturnOnFatal);
    const char* const arguments[] = {"datacheck"};
    mMachine = tp_setup_machine(1, arguments);
    try {
        tp_import_cstr(mMachine, nullptr, "common", mCommonCode.data(), int32_t(mCommonCode.size()));
        tp_import_cstr(mMachine, nullptr, "task_guard", mDriverCode.data(), int32_t(mDriverCode.size()));
    } catch (const tp_fatal_error&) {
        mError = "res/scripts/common.py raised an error as it was imported (its traceback is on standard error)";
    }
}

ScriptGuard::~ScriptGuard()
{
    if (mMachine) tp_deinit(mMachine);
}

bool ScriptGuard::Allows(const Purchase& purchase)
{
    if (!mError.empty()) return false;
    std::string needed;
    for (const auto& entry : purchase.stillNeeded)
        needed += (needed.empty() ? "" : "/") + entry.first + ":" + QueryAmounts(entry.second);
    const std::string query = QueryNames(purchase.keep) + "|" + purchase.bought + "|" + QueryAmounts(purchase.stock) +
                              "|" + QueryAmounts(purchase.price) + "|" + QueryAmounts(purchase.sawmill) + "|" + needed +
                              "|" + QueryNames(purchase.standing);
    try {
        const tp_obj answer = tp_call_module_function(
            mMachine, "task_guard", "allows",
            tp_params_from_args(mMachine, tp_make_string_n(query.data(), int32_t(query.size()))));
        if (answer.type == TP_NUMBER) return answer.num != 0;
        mError = "tasks_kept_back gave no answer the check reads";
    } catch (const tp_fatal_error&) {
        mError = "tasks_kept_back raised an error (its traceback is on standard error)";
    }
    return false;
}

}  // namespace datacheck
