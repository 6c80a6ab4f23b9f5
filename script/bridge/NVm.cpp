#include "script/bridge/NVm.h"

#include "engine/EngineLog.h"
#include "script/bridge/IGlobalsClassRegistrar.h"
#include "script/bridge/RichListWriter.h"
#include "script/bridge/TpFields.h"
#include "script/lib/IScriptHost.h"
#include "script/lib/NPrecompileTP.h"
#include "script/lib/ScriptTools.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <atomic>
#include <cstring>

namespace Sexy {

namespace {

std::atomic<IGlobalsClassRegistrar*> gGlobalsRegistrar{nullptr};

char* CopyName(const AvString& name)
{
    char* copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

} // namespace

IGlobalsClassRegistrar* SetGlobalsClassRegistrar(IGlobalsClassRegistrar* registrar)
{
    return gGlobalsRegistrar.exchange(registrar);
}

IGlobalsClassRegistrar* GetGlobalsClassRegistrar()
{
    return gGlobalsRegistrar.load();
}

NVm::~NVm()
{
    // First every handle forgets this machine, so none is left pointing into it (the release callbacks
    // of the machine's last collection may delete handles).
    handles_.DetachAll();
    if (started_)
        tinypy::tp_deinit(tp_);
    for (char* buffer : nameBuffers_)
        delete[] buffer;
    nameBuffers_.Clear();
    started_ = false;
}

void NVm::Init()
{
    if (started_)
        return;
    started_ = true;
    tp_ = tinypy::tp_setup_machine(0, nullptr);
    AddBuiltinFunction("mbox", tinypy::tp_builtin_mbox);
    AddBuiltinFunction("trace", tinypy::tp_builtin_trace);
    AddBuiltinFunction("to_str", tinypy::tp_builtin_to_str);
    SetBuiltin("tools", tinypy::tp_make_tools_module(tp_));
    InstallRichListWriter();
    if (IGlobalsClassRegistrar* registrar = gGlobalsRegistrar.load())
        registrar->RegisterGlobalsClass(this);
}

void NVm::LoadModule(AvString names)
{
    moduleNames_.Clear();
    AvArray<AvString> pieces;
    names.Split(';', pieces);
    for (const AvString& name : pieces) {
        if (!name.empty())
            moduleNames_.Add(name);
    }
    IScriptHost* host = GetScriptHost();
    const size_t first = nameBuffers_.size();
    for (const AvString& name : moduleNames_) {
        if (host->IsShuttingDown())
            return;
        nameBuffers_.Add(CopyName(name));
    }
    NPrecompileTP* precompiler = host->GetPrecompiler();
    for (size_t i = 0; i < moduleNames_.size(); i++) {
        if (host->IsShuttingDown())
            return;
        const AvString& name = moduleNames_[i];
        EngineLog("%s", ("Module '" + name + "' loading started >>>").c_str());
        NPrecompileTP::Code code;
        if (precompiler)
            code = precompiler->GetCode(name);
        tinypy::tp_import_cstr(tp_, nullptr, nameBuffers_[first + i], code.bytes, code.len);
        EngineLog("%s", ("Module '" + name + "' loading complete <<<").c_str());
    }
}

void NVm::AddBuiltinFunction(const char* name, tinypy::tp_native_fn fn)
{
    SetBuiltin(name, tinypy::tp_make_native_function(tp_, fn));
}

void NVm::SetBuiltin(const char* name, tinypy::tp_obj value)
{
    tinypy::TpRootGuard keep(tp_, value);
    const tinypy::tp_obj key = tinypy::tp_make_string_copy(tp_, name, static_cast<int32_t>(std::strlen(name)));
    tinypy::tp_set(tp_, tp_->builtins, key, value);
}

void NVm::DumpTraceback(bool fatal)
{
    if (tp_)
        tinypy::tp_print_traceback(tp_, fatal);
}

void NVm::CollectGarbage()
{
    if (tp_)
        tinypy::tp_gc_full(tp_);
}

void NVm::CallWithArgs(const SignatureCall::Callee& callee, const char* signature, const CallArg* args, int count)
{
    if (!tp_) {
        EngineLog("NVm::Call: '%s' called before the machine was started", callee.name);
        return;
    }
    SignatureCall::Run(tp_, callee, signature, args, count);
}

void NVm::CallObjWithArgs(const tinypy::tp_obj* object, const char* method, const char* signature,
                          const CallArg* args, int count)
{
    if (!tp_) {
        EngineLog("NVm::CallObj: '%s' called before the machine was started", method);
        return;
    }
    const tinypy::tp_obj self = object ? *object : tinypy::tp_None;
    if (self.type == tinypy::TP_NONE)
        ReportNoneParameter(tp_, "NVm::CallObj");
    SignatureCall::Run(tp_, SignatureCall::Callee{&self, nullptr, method}, signature, args, count);
}

} // namespace Sexy
