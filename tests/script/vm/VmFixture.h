#pragma once
// The fixture every script-machine test uses: a fresh machine per test, run once with the normal collector
// and once with a full collection at every allocation (stress), a recording fatal hook, and the engine log
// captured in a private file. It uses the machine's public face only, so tests of native code outside the
// machine use it as well; the machine's own tests include VmInternals.h.

#include "engine/EngineLog.h"
#include "script/vm/Tinypy.h"

#include "TpAssembler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tptest {

// Fatal script errors end no test: the hook records the message and returns, so the machine throws
// tp_fatal_error to the test.
struct FatalRecord {
    static std::string& Message()
    {
        static std::string message;
        return message;
    }
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    static void Hook(tinypy::tp_machine*, const char* message)
    {
        Message() = message;
        Count()++;
    }
};

inline std::string Text(const tinypy::tp_obj& v)
{
    if (v.type == tinypy::TP_STRING) return std::string(v.chars, static_cast<size_t>(v.len));
    char buffer[tinypy::TP_TEXT_BUFFER];
    int n = tinypy::tp_text_of(v, buffer);
    return std::string(buffer, static_cast<size_t>(n));
}

class VmTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        mLogPath = "vm-log-" + std::to_string(getpid()) + ".txt";
        EngineLogOpen(mLogPath.c_str(), "vm", "tests", false);
        mPreviousHook = tinypy::tp_set_fatal_hook(&FatalRecord::Hook);
        FatalRecord::Message().clear();
        FatalRecord::Count() = 0;
        tp = tinypy::tp_machine_init();
        tinypy::tp_set_gc_stress(tp, GetParam());
    }

    void TearDown() override
    {
        tinypy::tp_deinit(tp);
        tinypy::tp_set_fatal_hook(mPreviousHook);
        EngineLogClose();
        std::remove(mLogPath.c_str());
    }

    // Everything logged so far.
    std::string Log() const
    {
        std::ifstream in(mLogPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t LogMark() const { return Log().size(); }
    std::string LogSince(size_t mark) const { return Log().substr(mark); }

    tinypy::tp_obj Str(const char* text) { return tinypy::tp_make_string(text); }
    tinypy::tp_obj Num(double v) { return tinypy::tp_number(v); }
    tinypy::tp_obj Copy(const std::string& s)
    {
        return tinypy::tp_make_string_copy(tp, s.data(), static_cast<int32_t>(s.size()));
    }

    // Keeps a value reachable for the rest of the test (stored in the builtins under a private key).
    tinypy::tp_obj Keep(const tinypy::tp_obj& v)
    {
        const std::string key = "__test_keep_" + std::to_string(mKept++);
        tinypy::tp_set(tp, tinypy::tp_get_builtins(tp), Copy(key), v);
        return v;
    }

    // Runs assembled code with the given globals (a new dict when none) and returns its result.
    tinypy::tp_obj Run(const TpAsm& code, tinypy::tp_obj globals = tinypy::tp_None)
    {
        if (globals.type == tinypy::TP_NONE) globals = Keep(tinypy::tp_make_dict(tp));
        tinypy::tp_obj bytes = Keep(Copy(code.Bytes()));
        return tinypy::tp_exec(tp, bytes, globals);
    }

    // Runs something that must end in an uncaught script exception; returns the exception's text.
    template <typename F>
    std::string Uncaught(F&& f)
    {
        tinypy::tp_clear_exception(tp);
        EXPECT_THROW(f(), tinypy::tp_fatal_error);
        EXPECT_EQ(FatalRecord::Message(), "Exception was thrown in a script: see log-file for details");
        return Text(tinypy::tp_get_exception(tp));
    }

    // Calls a method of a value with the given arguments.
    template <typename... Args>
    tinypy::tp_obj CallMethod(const tinypy::tp_obj& self, const char* name, const Args&... args)
    {
        tinypy::tp_obj method = tinypy::tp_get(tp, self, Str(name));
        return tinypy::tp_call(tp, method, tinypy::tp_params_from_args(tp, args...));
    }

    tinypy::tp_machine* tp = nullptr;

private:
    std::string mLogPath;
    tinypy::tp_fatal_hook mPreviousHook = nullptr;
    int mKept = 0;
};

inline std::string CollectorName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Stress" : "Normal";
}

}  // namespace tptest

// Every test suite built on VmTest runs in both collector modes.
#define TP_VM_SUITE(Suite)                                                                                             \
    class Suite : public tptest::VmTest {};                                                                            \
    INSTANTIATE_TEST_SUITE_P(Collector, Suite, ::testing::Bool(), tptest::CollectorName)

// A suite of the collector's normal mode alone: its tests count the collector's own pacing, which the stress
// mode (a collection at every allocation) replaces.
#define TP_VM_NORMAL_SUITE(Suite)                                                                                      \
    class Suite : public tptest::VmTest {};                                                                            \
    INSTANTIATE_TEST_SUITE_P(Collector, Suite, ::testing::Values(false), tptest::CollectorName)
