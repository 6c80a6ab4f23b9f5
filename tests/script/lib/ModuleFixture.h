#pragma once
// Fixture of the tests that run compiled scripts in a machine set up like the game's (builtins and
// compiler): the engine log in a private file, a fatal hook that returns (so a fatal script error throws
// tp_fatal_error to the test), files written in the test's working folder and removed afterwards, and
// helpers that run a script or evaluate an expression.

#include "ModulePrivateFolder.h"
#include "PrintCapture.h"
#include "engine/EngineLog.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tptest {

inline std::string TextOf(const tinypy::tp_obj& v)
{
    if (v.type == tinypy::TP_STRING) return std::string(v.chars, static_cast<size_t>(v.len));
    char buffer[tinypy::TP_TEXT_BUFFER];
    const int n = tinypy::tp_text_of(v, buffer);
    return std::string(buffer, static_cast<size_t>(n));
}

class ScriptMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = std::make_unique<PrivateFolder>();
        mLog = "script-log-" + std::to_string(getpid()) + ".txt";
        EngineLogOpen(mLog.c_str(), "scripts", "tests", false);
        mPreviousHook = tinypy::tp_set_fatal_hook(&ReturnOnFatal);
        tp = tinypy::tp_setup_machine(0, nullptr);
    }
    void TearDown() override
    {
        if (tp) tinypy::tp_deinit(tp);
        for (auto it = mFiles.rbegin(); it != mFiles.rend(); ++it) std::remove(it->c_str());
        tinypy::tp_set_fatal_hook(mPreviousHook);
        EngineLogClose();
        std::remove(mLog.c_str());
        mFolder.reset();
    }

    // Writes a file (folders are made as needed and removed afterwards when empty).
    void WriteFile(const std::string& path, const std::string& bytes)
    {
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash);
            if (mkdir(folder.c_str(), 0700) == 0) mFiles.insert(mFiles.begin(), folder);
        }
        std::ofstream(path, std::ios::binary) << bytes;
        mFiles.push_back(path);
    }
    void WriteCompiled(const std::string& path, const std::string& source)
    {
        WriteFile(path, tinypy::ScriptCompiler::Compile(source, path, false));
    }

    // Runs a script as a module of its own (its code kept alive by the fixture); returns the module.
    tinypy::tp_obj Run(const std::string& source, const char* name = "__test__")
    {
        mCodes.push_back(tinypy::ScriptCompiler::Compile(source, "test.py", false));
        const std::string& code = mCodes.back();
        return tinypy::tp_import_cstr(tp, nullptr, name, code.data(), static_cast<int32_t>(code.size()));
    }
    // The value of an expression, evaluated in a module of its own.
    tinypy::tp_obj Eval(const std::string& expression)
    {
        const tinypy::tp_obj module = Run("result = " + expression + "\n");
        return tinypy::tp_get(tp, module, tinypy::tp_make_string("result"));
    }
    std::string EvalText(const std::string& expression) { return TextOf(Eval(expression)); }

    tinypy::tp_obj Global(const char* name)
    {
        return tinypy::tp_get(tp, tp_get_builtins(tp), tinypy::tp_make_string(name));
    }
    bool HasKey(const tinypy::tp_obj& dict, const char* key)
    {
        return tinypy::tp_truth(tp, tinypy::tp_has(tp, dict, tinypy::tp_make_string(key)));
    }

    std::string Log() const
    {
        std::ifstream in(mLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    tinypy::tp_machine* tp = nullptr;

private:
    std::unique_ptr<PrivateFolder> mFolder;
    std::string mLog;
    std::vector<std::string> mFiles;
    std::deque<std::string> mCodes;  // a deque: the machine points into them
    tinypy::tp_fatal_hook mPreviousHook = nullptr;
};

}  // namespace tptest
