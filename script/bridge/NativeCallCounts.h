#pragma once
// The calls of the native methods of the script classes and modules, counted for the call report of debug
// mode: which of the methods the game offers its scripts the scripts really use. Every native function of a
// class dict (TpRegisterClass) or module dict (CountCalls) is replaced by a stand-in with a counter of its
// own, filed under the class or module name and the method name; the stand-in adds one while counting is
// on and then calls the method. With counting off a call costs one test of a flag more.
//
// The counters are the whole program's: the user-interface machine and every level machine (on the main or
// the loading thread) count into the same counter for the same class, method and function, so the report
// sums a whole run. A class registered again in a new machine keeps its counters.

#include "script/vm/Tinypy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

class NativeCallCounts {
public:
    struct Method {
        std::string owner;  // the class or module name
        std::string name;   // the method name
        uint64_t calls = 0;
    };

    // Switched with debug mode. Calls made while off are not counted.
    static void SetCounting(bool on);
    static bool IsCounting();
    // True once counting has been switched on in this process: a report is worth writing.
    static bool WasEverOn();

    // Replaces every native function of the dict (not bound, not script code) by a counting stand-in filed
    // under owner and its key. A stand-in found in the dict (a class built from another's entries) is
    // filed anew under this owner. Owner names are copied.
    static void CountCalls(tinypy::tp_machine* tp, const char* owner, tinypy::tp_obj dict);

    // Every method filed so far with its calls, by owner, then method name; a method filed with two
    // functions (a class registered with different tables in two machines) is listed once with the sum.
    static std::vector<Method> Methods();
    // The report: a comment line, then one line "<owner> <method> <calls>" per method of Methods().
    static std::string ReportText();
    // Sets every counter back to 0 (tests).
    static void ResetCounts();
};

}  // namespace Sexy
