/*
 * Compiles script text, runs it in a tinypy machine and hands its output and errors to a test as
 * plain values. The constructor puts CapturePrint in place of "print", and each print call then
 * adds one line to the list returned by Printed(). Run reports a fatal error as false, after which
 * ExceptionText gives the message. The line list and the fatal hook are shared by the whole
 * process, so machines with overlapping lifetimes must be destroyed in reverse order of creation.
 * A new ScriptMachine empties the list, but Run does not.
 */
#pragma once
// A bare script machine for the profile tests: "print" captured, fatal errors returned to the test,
// scripts compiled and run as the module "__main__".

#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <cstdio>
#include <string>
#include <vector>

namespace profiletest {

inline std::vector<std::string>& Printed()
{
    static std::vector<std::string> lines;
    return lines;
}

// How "print" writes a string argument: as it is, or in single quotes so that a test can tell the
// string '4' from the number 4.
enum class PrintStrings { Bare, Quoted };

template <PrintStrings kStrings>
tinypy::tp_obj CapturePrint(tinypy::tp_machine* tp)
{
    using namespace tinypy;
    std::string line;
    for (bool first = true; tp_params_left(tp) > 0; first = false) {
        if (!first) line += " ";
        const tp_obj value = tp_next_param(tp);
        if (value.type == TP_STRING) {
            // The length is passed explicitly, so a zero character inside the string does not cut
            // it.
            const std::string text(value.chars, static_cast<size_t>(value.len));
            line += kStrings == PrintStrings::Quoted ? "'" + text + "'" : text;
        } else if (value.type == TP_NUMBER) {
            char number[32];
            // Whole numbers print without a decimal point, but only six significant digits are
            // kept: 1048 gives "1048" and 1234567 gives "1.23457e+06".
            std::snprintf(number, sizeof number, "%g", value.num);
            line += number;
        } else if (value.type == TP_NONE) {
            line += "None";
        } else {
            line += "<" + std::to_string(value.type) + ">";
        }
    }
    Printed().push_back(line);
    return tp_None;
}

// Returning gives control back to the machine, whose tp_fatal_error then reaches the catch in Run.
inline void ReturnOnFatal(tinypy::tp_machine*, const char*) {}

class ScriptMachine {
public:
    explicit ScriptMachine(tinypy::tp_machine* machine = nullptr, PrintStrings strings = PrintStrings::Bare)
    {
        using namespace tinypy;
        mPrevious = tp_set_fatal_hook(&ReturnOnFatal);
        Printed().clear();
        tp = machine ? machine : tp_setup_machine(0, nullptr);
        mOwned = machine == nullptr;
        tp_set(tp, tp_get_builtins(tp), tp_make_string("print"),
               tp_make_native_function(tp, strings == PrintStrings::Quoted ? CapturePrint<PrintStrings::Quoted>
                                                                           : CapturePrint<PrintStrings::Bare>));
    }
    ~ScriptMachine()
    {
        // A borrowed machine stays with its owner. An owned one is freed while the returning hook
        // is still installed.
        if (mOwned) tinypy::tp_deinit(tp);
        tinypy::tp_set_fatal_hook(mPrevious);
    }

    bool Run(const std::string& source)
    {
        // The import receives a pointer and a length, so the compiled text is kept in a member and
        // outlives the call.
        mCodes.push_back(tinypy::ScriptCompiler::Compile(source, "test.py", false));
        const std::string& code = mCodes.back();
        try {
            tinypy::tp_import_cstr(tp, nullptr, "__main__", code.data(), static_cast<int32_t>(code.size()));
        } catch (const tinypy::tp_fatal_error&) {
            return false;
        }
        return true;
    }

    std::string ExceptionText() const
    {
        const tinypy::tp_obj e = tinypy::tp_get_exception(tp);
        return e.type == tinypy::TP_STRING ? std::string(e.chars, static_cast<size_t>(e.len)) : "";
    }

    tinypy::tp_machine* tp = nullptr;

private:
    bool mOwned = true;
    std::vector<std::string> mCodes;
    tinypy::tp_fatal_hook mPrevious = nullptr;
};

}  // namespace profiletest
