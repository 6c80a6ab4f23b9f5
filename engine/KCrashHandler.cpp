#include "engine/KCrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "engine/KSysLock.h"
#include "platform/CallStack.h"
#include "platform/system/CrashSignals.h"

namespace {

constexpr uint32_t kAccessViolation = 0xC0000005u;
constexpr uint32_t kStackOverflow = 0xC00000FDu;
// What abort() and a failed assert() are reported as: the status the C runtime gives a fatal exit.
constexpr uint32_t kFatalAppExit = 0x40000015u;
// The code an uncaught C++ exception carries to the top-level handler ("msc" in its low bytes).
constexpr uint32_t kCppException = 0xE06D7363u;
// A fault this close to the interrupted stack pointer is taken as running off the end of the stack.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

struct ExceptionName {
    uint32_t code;
    const char* name;
};

constexpr ExceptionName kExceptionNames[] = {
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
    {0x40000015u, "STATUS_FATAL_APP_EXIT"},
};

std::atomic<KCrashCallback> gCallback{nullptr};

// Taken by the first fatal event and never released. Never destroyed, so it also works during exit.
KSysLock& crashLock()
{
    static KSysLock* lock = new KSysLock();
    return *lock;
}

// The report's storage is static: a crashed process should not allocate.
struct Report {
    std::uintptr_t frames[K_CRASH_MAX_FRAMES];
    char names[K_CRASH_MAX_FRAMES][K_CRASH_MODULE_NAME];
    const char* namePointers[K_CRASH_MAX_FRAMES];
    char description[1400];
};
Report gReport;

int32_t collectReport(std::uintptr_t start, std::uintptr_t framePointer, int32_t skip)
{
    int32_t count = collectCallStack(start, framePointer, skip, gReport.frames, gReport.names);
    for (int i = 0; i < K_CRASH_MAX_FRAMES; ++i) gReport.namePointers[i] = gReport.names[i];
    return count;
}

void onCrashSignal(const plat::CrashSignalInfo& info)
{
    bool overflow = info.signal == SIGSEGV && info.stackPointer != 0 &&
                    info.faultAddress + kStackOverflowReach >= info.stackPointer &&
                    info.faultAddress <= info.stackPointer + kStackOverflowReach;
    uint32_t code = crashCodeForSignal(info.signal, info.code, overflow);
    bool accessViolation = code == kAccessViolation;
    crashLock().acquire();
    int32_t count = collectReport(info.instruction, info.framePointer, 0);
    if (KCrashCallback callback = gCallback.load())
        callback(K_CRASH_EXCEPTION, code, crashExceptionName(code), accessViolation ? 1 : 0,
                 accessViolation ? info.faultAddress : 0, nullptr, 0, count, gReport.frames, gReport.namePointers);
    // Returning lets the signal's default action end the process, with the signal in its exit status.
}

void onTerminate(const plat::CrashTerminateInfo& info)
{
    crashLock().acquire();
    // The walk starts in the terminate machinery; the frames below it are where the exception was
    // thrown, as nothing was unwound.
    int32_t count = collectReport(0, 0, 0);
    if (*info.type == '\0')
        std::snprintf(gReport.description, sizeof gReport.description, "std::terminate without an exception");
    else if (*info.text == '\0')
        std::snprintf(gReport.description, sizeof gReport.description, "C++ exception %s", info.type);
    else
        std::snprintf(gReport.description, sizeof gReport.description, "C++ exception %s: %s", info.type, info.text);
    if (KCrashCallback callback = gCallback.load())
        callback(K_CRASH_EXCEPTION, kCppException, gReport.description, 0, 0, nullptr, 0, count, gReport.frames,
                 gReport.namePointers);
    // Returning ends the process by SIGABRT.
}

}  // namespace

const char* crashExceptionName(uint32_t code)
{
    for (const ExceptionName& entry : kExceptionNames)
        if (entry.code == code) return entry.name;
    return "UNKNOWN";
}

uint32_t crashCodeForSignal(int signal, int signalCode, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV: return stackOverflow ? kStackOverflow : kAccessViolation;
    case SIGBUS: return signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL: return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGTRAP: return signalCode == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    case SIGABRT: return kFatalAppExit;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;
        }
    default: return 0;
    }
}

int32_t collectCallStack(std::uintptr_t startAddress, std::uintptr_t, int32_t skip, std::uintptr_t* addresses,
                         char (*names)[K_CRASH_MODULE_NAME])
{
    int count = plat::CallStack::collect(startAddress, skip, addresses, K_CRASH_MAX_FRAMES);
    for (int i = 0; i < count; ++i)
        if (!plat::CallStack::moduleName(addresses[i], names[i], K_CRASH_MODULE_NAME)) std::strcpy(names[i], "????");
    return count;
}

void setCrashHandler(KCrashCallback callback)
{
    gCallback.store(callback);
    crashLock();  // made now, not inside a crashed process
    plat::CrashSignals::install(callback ? &onCrashSignal : nullptr);
    plat::CrashSignals::installTerminate(callback ? &onTerminate : nullptr);
}

void engineFatalError(const char* sourcePath, int32_t line)
{
    crashLock().acquire();
    plat::CrashSignals::armWatchdog(10);
    int32_t count = collectReport(0, 0, 1);
    const char* file = sourcePath;
    if (file) {
        const char* slash = std::strrchr(file, '/');
        const char* backslash = std::strrchr(file, '\\');
        const char* last = slash > backslash ? slash : backslash;
        if (last) file = last + 1;
    }
    if (KCrashCallback callback = gCallback.load())
        callback(K_CRASH_ASSERTION, 0, nullptr, 0, 0, file, line, count, gReport.frames, gReport.namePointers);
    plat::CrashSignals::endProcess(K_CRASH_EXIT_STATUS);
}
