/*
 * Turns fatal signals and std::terminate into one call of a registered handler, then ends the
 * process through the signal's default action. Both paths fill a plain record, arm the watchdog
 * and only then call the handler, because the report may hang. The handler pointers are atomics
 * shared between the installing thread and whichever thread fails. Installing covers the whole
 * process, but the alternate stack belongs to the calling thread, so other threads have to prepare
 * and release their own.
 */
#include "platform/system/CrashSignals.h"

#include "platform/CallStack.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
// The registered handler runs on this stack too, so its locals and call depth must fit in 64 KiB.
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr unsigned kReportSeconds = 10;

std::atomic<CrashSignalHandler> gHandler{nullptr};
std::atomic<CrashTerminateHandler> gTerminateHandler{nullptr};
std::terminate_handler gLibraryTerminate = nullptr;
thread_local void* tAltStack = nullptr;

// On an architecture without a branch here the three registers stay zero.
void readContext(void* context, CrashSignalInfo& info)
{
    auto* uc = static_cast<ucontext_t*>(context);
    if (!uc) return;
#if defined(__x86_64__)
    info.instruction = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    info.framePointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
    info.stackPointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    info.instruction = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
    info.framePointer = static_cast<std::uintptr_t>(uc->uc_mcontext.regs[29]);
    info.stackPointer = static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
#elif defined(__i386__)
    info.instruction = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
    info.framePointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EBP]);
    info.stackPointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#endif
}

// Gives the signal back its default action (ending the process).
void restoreDefaultAction(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    CrashSignalInfo crash;
    crash.signal = signal;
    crash.code = info ? info->si_code : 0;
    // An address only for faults the kernel raises; for a signal sent by raise() or abort() this
    // part of the record holds sender data instead.
    crash.faultAddress = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    readContext(context, crash);
    CrashSignals::armWatchdog(kReportSeconds);
    if (CrashSignalHandler handler = gHandler.load()) handler(crash);

    // Let the default action end the process; the signal stays blocked until this handler returns.
    restoreDefaultAction(signal);
    raise(signal);
}

void copyText(char* target, std::size_t size, const char* text)
{
    // strncpy writes no terminator when the text fills the space, hence the explicit zero: a
    // 300-character type name keeps 255 characters in the 256-byte buffer.
    std::strncpy(target, text, size - 1);
    target[size - 1] = '\0';
}

// Fills the type and text of the exception being handled; static storage, as one terminate ends the
// process (a second thread terminating meanwhile waits in the report's lock).
void describeCurrentException(CrashTerminateInfo& info)
{
    static char type[256];
    static char text[1024];
    // Null when terminate was called with no exception in flight; the record then keeps its empty
    // strings.
    const std::type_info* thrown = abi::__cxa_current_exception_type();
    if (!thrown) return;
    int status = 0;
    char* demangled = abi::__cxa_demangle(thrown->name(), nullptr, nullptr, &status);
    copyText(type, sizeof type, status == 0 && demangled ? demangled : thrown->name());
    std::free(demangled);
    info.type = type;
    try {
        // Rethrowing is the way to reach the exception object; both catches end it here, and a
        // thrown type outside std::exception leaves the text empty.
        throw;
    } catch (const std::exception& error) {
        copyText(text, sizeof text, error.what());
        info.text = text;
    } catch (...) {}
}

[[noreturn]] void onTerminate()
{
    CrashTerminateInfo info;
    describeCurrentException(info);
    CrashSignals::armWatchdog(kReportSeconds);
    if (CrashTerminateHandler handler = gTerminateHandler.load()) handler(info);
    // End as std::terminate would, without passing through the SIGABRT report a second time.
    restoreDefaultAction(SIGABRT);
    sigset_t abortOnly;
    sigemptyset(&abortOnly);
    sigaddset(&abortOnly, SIGABRT);
    // A thread that had SIGABRT blocked would only leave the raised signal pending, so it is
    // unblocked first. Should raise() still return, _exit reports 128 + 6 = 134.
    pthread_sigmask(SIG_UNBLOCK, &abortOnly, nullptr);
    raise(SIGABRT);
    _exit(128 + SIGABRT);
}

}  // namespace

void CrashSignals::prepareThread()
{
    if (tAltStack) return;
    void* stack = std::malloc(kAltStackSize);
    if (!stack) return;
    stack_t alt{};
    alt.ss_sp = stack;
    alt.ss_size = kAltStackSize;
    alt.ss_flags = 0;
    // On failure the thread keeps no alternate stack, and its signals are handled on the ordinary
    // one.
    if (sigaltstack(&alt, nullptr) != 0) {
        std::free(stack);
        return;
    }
    tAltStack = stack;
}

void CrashSignals::releaseThread()
{
    if (!tAltStack) return;
    stack_t alt{};
    // Disabled before the memory is freed, or the kernel would switch to freed memory at the next
    // signal.
    alt.ss_flags = SS_DISABLE;
    sigaltstack(&alt, nullptr);
    std::free(tAltStack);
    tAltStack = nullptr;
}

void CrashSignals::install(CrashSignalHandler handler)
{
    gHandler.store(handler);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (handler) {
        CallStack::prepare();
        prepareThread();
        action.sa_sigaction = &onFatalSignal;
        // Without SA_NODEFER the signal stays blocked while its handler runs, which onFatalSignal
        // relies on when it raises it again.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else {
        action.sa_handler = SIG_DFL;
    }
    for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

void CrashSignals::installTerminate(CrashTerminateHandler handler)
{
    gTerminateHandler.store(handler);
    if (handler) {
        std::terminate_handler previous = std::set_terminate(&onTerminate);
        // A second install gets onTerminate back as the previous handler; saving that would make a
        // later null restore it instead of the library's.
        if (previous != &onTerminate) gLibraryTerminate = previous;
    } else if (gLibraryTerminate) {
        std::set_terminate(gLibraryTerminate);
    }
}

void CrashSignals::armWatchdog(unsigned seconds)
{
    // The default action is set first, so that an ignored or handled SIGALRM cannot swallow the
    // alarm. A new call replaces the time left from an earlier one.
    signal(SIGALRM, SIG_DFL);
    alarm(seconds);
}

void CrashSignals::endProcess(int status)
{
    _exit(status);
}

}  // namespace plat
