#pragma once
// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, and SIGABRT of abort() and failed
// assertions) handed to one handler that runs on an alternate signal stack, so even a stack overflow can
// be reported. After the handler returns the signal's default action is restored and the signal raised
// again: the process ends killed by it, with no exit handlers run, and its exit status shows the crash.
//
// std::terminate (an exception nobody catches, one leaving a thread or a noexcept function) goes to a
// second handler with the exception's type and text; when it returns the process ends by SIGABRT, as
// it would without the handler, but without reporting a second time.

#include <cstdint>

namespace plat {

struct CrashSignalInfo {
    int signal = 0;
    int code = 0;                     // si_code
    std::uintptr_t faultAddress = 0;  // si_addr: the data address for SIGSEGV and SIGBUS
    std::uintptr_t instruction = 0;   // the interrupted instruction
    std::uintptr_t framePointer = 0;  // the interrupted frame pointer
    std::uintptr_t stackPointer = 0;  // the interrupted stack pointer
};

using CrashSignalHandler = void (*)(const CrashSignalInfo& info);

// What std::terminate was called for: the uncaught exception's demangled type and, for a
// std::exception, its what() text. Both are empty when terminate was called without an exception.
struct CrashTerminateInfo {
    const char* type = "";
    const char* text = "";
};

using CrashTerminateHandler = void (*)(const CrashTerminateInfo& info);

class CrashSignals {
public:
    // Installs the handler for the fatal signals and gives the calling thread an alternate stack; null
    // restores the default actions.
    static void install(CrashSignalHandler handler);
    // Installs the handler std::terminate calls; null restores the standard library's own.
    static void installTerminate(CrashTerminateHandler handler);
    // Gives the calling thread its own alternate signal stack (signal stacks are per thread).
    static void prepareThread();
    // Frees the calling thread's alternate stack; call before the thread ends.
    static void releaseThread();
    // Ends the process by SIGALRM after the given seconds, whatever else happens: a report that hangs on
    // a lock the failed code holds must not keep a dead process around.
    static void armWatchdog(unsigned seconds);
    // Ends the process at once with the status, without exit handlers (they could wait on locks that
    // the failed code holds).
    [[noreturn]] static void endProcess(int status);
};

}  // namespace plat
