#pragma once
// Test helper: a "print" for script machines that collects each argument's text on a line of its own, so a
// test can compare what a program printed.

#include "script/vm/Tinypy.h"

#include <string>

namespace tptest {

// What the capturing print has collected since it was last cleared.
inline std::string& PrintedOutput()
{
    static std::string out;
    return out;
}

inline tinypy::tp_obj CapturePrint(tinypy::tp_machine* tp)
{
    while (tinypy::tp_params_left(tp) > 0) {
        const tinypy::tp_obj text = tinypy::tp_to_string(tp, tinypy::tp_next_param(tp));
        PrintedOutput().append(text.chars, static_cast<size_t>(text.len));
        PrintedOutput() += '\n';
    }
    return tinypy::tp_None;
}

// A fatal hook that returns, so a script's uncaught error ends the run instead of the test process.
inline void ReturnOnFatal(tinypy::tp_machine*, const char*) {}

}  // namespace tptest
