/*
 * Compiles the listed script modules and keeps their bytecode in a dictionary that owns the
 * arrays. AddScripts fills the list, Run compiles it in one temporary machine, and GetCode then
 * hands out pointers without copying. Running again frees and replaces the code, so pointers
 * handed out earlier become invalid.
 */
#include "script/lib/NPrecompileTP.h"

#include "engine/EngineLog.h"
#include "script/lib/IScriptHost.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

namespace {

// Frees the working machine however Run ends (a fatal script error in tests unwinds through here).
class WorkingMachine {
public:
    WorkingMachine() : mTp(tinypy::tp_setup_machine(0, nullptr)) {}
    ~WorkingMachine() { tinypy::tp_deinit(mTp); }
    WorkingMachine(const WorkingMachine&) = delete;
    WorkingMachine& operator=(const WorkingMachine&) = delete;
    tinypy::tp_machine* Get() const { return mTp; }

private:
    tinypy::tp_machine* mTp;
};

}  // namespace

NPrecompileTP::~NPrecompileTP()
{
    // Code has no destructor, so clearing the dictionary alone would leak the arrays.
    for (auto& entry : mCode) delete[] entry.second.bytes;
    mCode.clear();
}

void NPrecompileTP::AddScripts(const AvString& names)
{
    AvArray<AvString> pieces;
    names.Split(';', pieces);
    for (const AvString& name : pieces) {
        if (!name.empty()) mNames.Add(name);
    }
}

void NPrecompileTP::Run()
{
    IScriptHost* host = GetScriptHost();
    WorkingMachine machine;
    for (const AvString& name : mNames) {
        const auto old = mCode.find(name);
        if (old != mCode.end()) {
            // Freed before Store overwrites the pointer. A name listed twice is compiled twice and
            // the second result stays.
            delete[] old->second.bytes;
            mCode.erase(old);
        }
        EngineLog("Start script precompiling '%s'", name.c_str());
        const AvString path = "res/scripts/" + name;
        Code code;
        code.bytes = tinypy::tp_precompile_file(machine.Get(), path.c_str(), name.c_str(), &code.len);
        host->IncLoadingProgress();
        if (host->IsShuttingDown()) {
            // This code is not in mCode yet, so the destructor would not free it. Modules stored
            // earlier remain available.
            delete[] code.bytes;
            return;
        }
        Store(name, code);
    }
}

void NPrecompileTP::Store(const AvString& name, Code code)
{
    mCode[name] = code;
}

NPrecompileTP::Code NPrecompileTP::GetCode(const AvString& name) const
{
    Code code;
    mCode.TryGet(name, &code);
    return code;
}

}  // namespace Sexy
