#include "script/lib/NPrecompileTP.h"

#include "engine/EngineLog.h"
#include "script/lib/IScriptHost.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/TpMemory.h"

namespace Sexy {

namespace {

// Frees the working machine however Run ends (a fatal script error in tests unwinds through here).
class WorkingMachine {
public:
    WorkingMachine() : tp_(tinypy::tp_setup_machine(0, nullptr)) {}
    ~WorkingMachine() { tinypy::tp_deinit(tp_); }
    WorkingMachine(const WorkingMachine&) = delete;
    WorkingMachine& operator=(const WorkingMachine&) = delete;
    tinypy::tp_machine* Get() const { return tp_; }

private:
    tinypy::tp_machine* tp_;
};

} // namespace

NPrecompileTP::~NPrecompileTP()
{
    for (auto& entry : code_)
        delete[] entry.second.bytes;
    code_.clear();
}

void NPrecompileTP::AddScripts(const AvString& names)
{
    AvArray<AvString> pieces;
    names.Split(';', pieces);
    for (const AvString& name : pieces) {
        if (!name.empty())
            names_.Add(name);
    }
}

void NPrecompileTP::Run()
{
    IScriptHost* host = GetScriptHost();
    WorkingMachine machine;
    for (const AvString& name : names_) {
        const auto old = code_.find(name);
        if (old != code_.end()) {
            delete[] old->second.bytes;
            code_.erase(old);
        }
        EngineLog("Start script precompiling '%s'", name.c_str());
        const AvString path = "res/scripts/" + name;
        Code code;
        code.bytes = tinypy::tp_precompile_file(machine.Get(), path.c_str(), name.c_str(), &code.len);
        host->IncLoadingProgress();
        if (host->IsShuttingDown()) {
            delete[] code.bytes;
            return;
        }
        Store(name, code);
    }
}

void NPrecompileTP::Store(const AvString& name, Code code)
{
    code_[name] = code;
}

NPrecompileTP::Code NPrecompileTP::GetCode(const AvString& name) const
{
    Code code;
    code_.TryGet(name, &code);
    return code;
}

} // namespace Sexy
