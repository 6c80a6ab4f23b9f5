#pragma once
// Fixture of the bridge tests: a started machine object (NVm) per test, run once with the normal collector
// and once with a full collection at every allocation; a fake application (lock, fatal box, language
// table, player name); the engine log in a private file; a fatal hook that returns, so a fatal script
// error throws tp_fatal_error to the test; and helpers that run scripts and catch script errors.

#include "engine/EngineLog.h"
#include "engine/KSysLock.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NVm.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace bridgetest {

class FakeBridgeHost : public Sexy::IBridgeHost {
public:
    KSysLock* GetAppLock() override { return lock; }
    void ShowFatalError(const std::string& text) override { fatalTexts.push_back(text); }
    std::u16string GetGlobalString(const std::string& id) override
    {
        const auto it = strings.find(id);
        if (it != strings.end()) return it->second;
        return std::u16string(id.begin(), id.end());
    }
    std::u16string GetCurrentUserName() override { return userName; }

    KSysLock* lock = nullptr;
    std::vector<std::string> fatalTexts;
    std::map<std::string, std::u16string> strings;
    std::u16string userName;
};

inline std::string FatalMessage(bool set = false, const std::string& text = std::string())
{
    static std::string message;
    if (set) message = text;
    return message;
}

inline void RecordFatal(tinypy::tp_machine*, const char* message)
{
    FatalMessage(true, message);
}

inline std::string Text(const tinypy::tp_obj& v)
{
    if (v.type == tinypy::TP_STRING) return std::string(v.chars, static_cast<size_t>(v.len));
    char buffer[tinypy::TP_TEXT_BUFFER];
    const int n = tinypy::tp_text_of(v, buffer);
    return std::string(buffer, static_cast<size_t>(n));
}

std::string Dump(const tinypy::tp_obj& v);

class BridgeTest : public ::testing::TestWithParam<bool> {
public:
    // The machine of the running test.
    static tinypy::tp_machine* Machine() { return Current()->tp; }

protected:
    void SetUp() override
    {
        mLog = "bridge-log-" + std::to_string(getpid()) + ".txt";
        EngineLogOpen(mLog.c_str(), "bridge", "tests", false);
        mPreviousHook = tinypy::tp_set_fatal_hook(&RecordFatal);
        FatalMessage(true, "");
        mPreviousHost = Sexy::SetBridgeHost(&host);
        vm = std::make_unique<Sexy::NVm>();
        vm->Init();
        tp = vm->GetMachine();
        tinypy::tp_set_gc_stress(tp, GetParam());
        mCollectionsAtStart = tinypy::tp_gc_count(tp);
        Current() = this;
        vm->AddBuiltinFunction("__probe", &Probe);
    }
    void TearDown() override
    {
        if (vm && GetParam()) {
            EXPECT_GT(tinypy::tp_gc_count(tp), mCollectionsAtStart) << "the collector's stress mode did not run";
        }
        vm.reset();
        Current() = nullptr;
        Sexy::SetBridgeHost(mPreviousHost);
        tinypy::tp_set_fatal_hook(mPreviousHook);
        EngineLogClose();
        std::remove(mLog.c_str());
    }

    // Runs a script as a module of its own (its code kept alive by the fixture); returns the module.
    tinypy::tp_obj Run(const std::string& source, const char* name = "__test__")
    {
        mCodes.push_back(tinypy::ScriptCompiler::Compile(source, "test.py", false));
        const std::string& code = mCodes.back();
        return tinypy::tp_import_cstr(tp, nullptr, name, code.data(), static_cast<int32_t>(code.size()));
    }
    tinypy::tp_obj Module(const char* name)
    {
        return tinypy::tp_get(tp, tp_get_modules(tp), tinypy::tp_make_string(name));
    }
    tinypy::tp_obj Attr(const tinypy::tp_obj& object, const char* name)
    {
        return tinypy::tp_get(tp, object, tinypy::tp_make_string(name));
    }
    tinypy::tp_obj Builtin(const char* name) { return Attr(tp_get_builtins(tp), name); }

    // Runs f inside a script's try block (as a native function the script calls) and returns the text of
    // the exception it raised, or "" when it raised none.
    std::string RaisedBy(std::function<void()> f)
    {
        mProbe = std::move(f);
        tinypy::tp_clear_exception(tp);
        Run("try:\n    __probe()\nexcept:\n    pass\n", "__probe_run__");
        mProbe = nullptr;
        return tp_get_exception(tp).type == tinypy::TP_NONE ? std::string() : Text(tp_get_exception(tp));
    }
    // Runs f as a native function that a script calls (so it may read the parameters of that call).
    void CallFromScript(const std::string& arguments, std::function<void()> f)
    {
        mProbe = std::move(f);
        Run("__probe(" + arguments + ")\n", "__probe_call__");
        mProbe = nullptr;
    }

    std::string Log() const
    {
        std::ifstream in(mLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t LogMark() const { return Log().size(); }
    std::string LogSince(size_t mark) const { return Log().substr(mark); }

    FakeBridgeHost host;
    std::unique_ptr<Sexy::NVm> vm;
    tinypy::tp_machine* tp = nullptr;

private:
    static BridgeTest*& Current()
    {
        static BridgeTest* current = nullptr;
        return current;
    }
    static tinypy::tp_obj Probe(tinypy::tp_machine*)
    {
        if (Current()->mProbe) Current()->mProbe();
        return tinypy::tp_None;
    }

    std::string mLog;
    int32_t mCollectionsAtStart = 0;
    std::deque<std::string> mCodes;  // the machine points into them
    std::function<void()> mProbe;
    tinypy::tp_fatal_hook mPreviousHook = nullptr;
    Sexy::IBridgeHost* mPreviousHost = nullptr;
};

// A compact text of a value for comparisons: numbers as %g, strings quoted, lists and dicts nested
// (dict entries sorted by their text), read through the running test's machine.
inline std::string Dump(const tinypy::tp_obj& v)
{
    using namespace tinypy;
    tp_machine* tp = BridgeTest::Machine();
    switch (v.type) {
    case TP_NONE: return "None";
    case TP_NUMBER: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", v.num);
        return buffer;
    }
    case TP_STRING: return "'" + Text(v) + "'";
    case TP_LIST: {
        std::string s = "[";
        for (int32_t i = 0; i < tp_len_raw(tp, v); i++) s += (i ? "," : "") + Dump(tp_list_get(tp, v, i));
        return s + "]";
    }
    case TP_DICT: {
        std::vector<std::string> entries;
        tp_obj key, val;
        for (int32_t place = 0; tp_dict_next(v, &place, &key, &val);) entries.push_back(Dump(key) + ":" + Dump(val));
        std::sort(entries.begin(), entries.end());
        std::string s = "{";
        for (size_t i = 0; i < entries.size(); i++) s += (i ? "," : "") + entries[i];
        return s + "}";
    }
    default: return Text(v);
    }
}

inline std::string CollectorName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Stress" : "Normal";
}

}  // namespace bridgetest

// Every suite built on BridgeTest runs in both collector modes.
#define BRIDGE_SUITE(Suite)                                                                                            \
    class Suite : public bridgetest::BridgeTest {};                                                                    \
    INSTANTIATE_TEST_SUITE_P(Collector, Suite, ::testing::Bool(), bridgetest::CollectorName)
