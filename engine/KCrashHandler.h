#pragma once
// Turns a fatal event into one report: a crash (a fatal signal anywhere in the process, abort() and
// failed assertions of the C library included), an uncaught C++ exception (std::terminate: the
// exception's type and text are the report's name) or an engine assertion (engineFatalError). The
// event is named, the call stack collected, everything handed to the one callback the application
// installed, and the process ends with a failure status without running exit handlers (they could wait
// forever on a lock the failed code holds). The first fatal event takes the crash lock for good: another
// thread failing meanwhile waits until the process is gone.

#include <cstdint>

constexpr int K_CRASH_MAX_FRAMES = 40;
constexpr int K_CRASH_MODULE_NAME = 260;

// Event kinds.
constexpr int32_t K_CRASH_EXCEPTION = 0;
constexpr int32_t K_CRASH_ASSERTION = 1;

// Exit status of the assertion path (the crash path ends killed by its signal, the uncaught exception
// path by SIGABRT).
constexpr int K_CRASH_EXIT_STATUS = 3;

// (kind, exception code, exception name or null, access-violation flag, inaccessible data address,
//  source file name or null, source line, frame count, K_CRASH_MAX_FRAMES frame addresses,
//  K_CRASH_MAX_FRAMES module names)
using KCrashCallback = void (*)(int32_t kind, uint32_t code, const char* name, int32_t accessViolation,
                                std::uintptr_t address, const char* file, int32_t line, int32_t frameCount,
                                const std::uintptr_t* frames, const char* const* modules);

// With a callback: stores it and installs the fatal-signal handlers. With null: removes both.
void setCrashHandler(KCrashCallback callback);
// The assertion stop: reports the file-name part of sourcePath and the line, then ends the process.
[[noreturn]] void engineFatalError(const char* sourcePath, int32_t line);

// Collects up to K_CRASH_MAX_FRAMES frames from startAddress (0: from the caller), skipping `skip`, with
// each frame's module file name ("????" when unknown). Returns the count.
int32_t collectCallStack(std::uintptr_t startAddress, std::uintptr_t framePointer, int32_t skip,
                         std::uintptr_t* addresses, char (*names)[K_CRASH_MODULE_NAME]);

// The name of an exception code ("EXCEPTION_ACCESS_VIOLATION" ...), "UNKNOWN" for unlisted codes.
const char* crashExceptionName(uint32_t code);
// The exception code that stands for a fatal signal (si_code refines it); stackOverflow picks the stack
// overflow code for a SIGSEGV.
uint32_t crashCodeForSignal(int signal, int signalCode, bool stackOverflow);
