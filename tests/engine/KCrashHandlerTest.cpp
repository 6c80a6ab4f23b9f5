// Failed assertions are among the deaths reported, whatever the build type.
#undef NDEBUG

#include <gtest/gtest.h>

#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/KCrashHandler.h"

namespace {

// Stays -1 in the test process: runChild sets it after the fork, so only the child's copy holds
// the write end of the pipe.
int gReportFd = -1;

// Writes what the crash handler reported, one "key=value" per line, into the test's pipe.
void reportToPipe(int32_t kind, uint32_t code, const char* name, int32_t accessViolation, std::uintptr_t address,
                  const char* file, int32_t line, int32_t frameCount, const std::uintptr_t* frames,
                  const char* const* modules)
{
    char text[1024];
    // A null name or file is replaced by "(null)" because %s needs a real string, and frames[0]
    // and modules[0] are read only when at least one frame was captured.
    int length =
        std::snprintf(text, sizeof text,
                      "kind=%d\ncode=%08X\nname=%s\nav=%d\naddress=%lx\nfile=%s\nline=%d\nframes=%d\n"
                      "first=%lx\nmodule=%s\n",
                      kind, code, name ? name : "(null)", accessViolation, static_cast<unsigned long>(address),
                      file ? file : "(null)", line, frameCount,
                      static_cast<unsigned long>(frameCount > 0 ? frames[0] : 0), frameCount > 0 ? modules[0] : "");
    // The text goes out with a plain write, so nothing waits in a stdio buffer when the process
    // dies. If the write fails, the child exits with 99, which the tests expecting death by a
    // signal see as a normal exit.
    if (write(gReportFd, text, static_cast<std::size_t>(length)) < 0) _exit(99);
}

// The status is the raw value from waitpid, so it has to be taken apart with WIFEXITED,
// WIFSIGNALED and their companions before it is compared.
struct ChildResult {
    int status = 0;
    std::string report;
    // Adding the newline pins the end of the value: "line=4" does not match a report that holds
    // "line=42".
    bool has(const std::string& line) const { return report.find(line + "\n") != std::string::npos; }
};

// Runs body in a forked child with the crash handler installed and returns its exit status and report.
template <class Body>
ChildResult runChild(Body body, bool withCallback = true)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // The child gets a copy of the whole process, so body and what it captured are usable there,
    // while the handler it installs leaves the parent untouched.
    pid_t child = fork();
    if (child == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // the crash is expected: no core file
        close(fds[0]);
        gReportFd = fds[1];
        setCrashHandler(withCallback ? &reportToPipe : nullptr);
        // An exception from the body must not reach the test framework's handlers in the child.
        [&body]() noexcept { body(); }();
        // Reached only when the body returned alive. Status 0 then fails the tests that expect a
        // signal or a failure status, and _exit skips the exit handlers and stdio buffers
        // inherited from the test runner.
        _exit(0);
    }
    // The parent has to give up its own write end, or the read loop below would never see the end
    // of the pipe after the child dies.
    close(fds[1]);
    ChildResult result;
    char buffer[512];
    // Reads until the child's end closes and only then reaps it, so a child with much to write
    // cannot block on a full pipe while the parent waits for its exit.
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) result.report.append(buffer, got);
    close(fds[0]);
    waitpid(child, &result.status, 0);
    return result;
}

// Not inlined, so the faulting store has a frame of its own, and not instrumented, so a sanitizer
// does not step in before the signal. The volatile access keeps the store from being optimized
// away.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeToAddress(std::uintptr_t address)
{
    *reinterpret_cast<volatile int*>(address) = 1;
}

// Calls itself depth times and then fails, so depth + 1 of its frames are on the stack:
// fatalAtDepth(100) leaves 101.
__attribute__((noinline)) void fatalAtDepth(int depth)
{
    if (depth < 0) return;
    if (depth > 0) {
        fatalAtDepth(depth - 1);
        asm volatile("");  // keeps the recursion from becoming a loop
        return;
    }
    // The folder is there so that a test can see it cut off: the report is expected to say only
    // Picture.cpp.
    engineFatalError("/some/folder/Picture.cpp", 42);
}

// Uses up the stack at more than 4 KiB a call, so a stack of 8 MiB is gone after about 2000 calls.
// The volatile block keeps that space from being optimized away.
__attribute__((noinline, no_sanitize("address", "undefined"))) int recurseForever(volatile int depth)
{
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    if (depth < 0) return 0;
    // Reading block after the call returns keeps the frame alive, so the recursion cannot be
    // turned into a jump that uses no stack.
    return recurseForever(depth + 1) + block[0];
}

TEST(CrashHandler, AccessViolationIsReportedAndTheProcessDiesOfItsSignal)
{
    // A small nonzero address shows that the fault address itself is passed on; the report prints
    // it in hex without a prefix, as 10.
    ChildResult r = runChild([] { writeToAddress(0x10); });
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.report;
    EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
    EXPECT_TRUE(r.has("kind=0")) << r.report;
    EXPECT_TRUE(r.has("code=C0000005"));
    EXPECT_TRUE(r.has("name=EXCEPTION_ACCESS_VIOLATION"));
    EXPECT_TRUE(r.has("av=1"));
    EXPECT_TRUE(r.has("address=10"));
    EXPECT_TRUE(r.has("file=(null)"));
    EXPECT_TRUE(r.has("line=0"));
    EXPECT_EQ(r.report.find("frames=0\n"), std::string::npos);
    // The innermost reported frame has to lie in the test program, where the bad store is, and not
    // in a system library.
    EXPECT_TRUE(r.has("module=engine_tests")) << r.report;
}

TEST(CrashHandler, BreakpointIsNamed)
{
    ChildResult r = runChild([] { raise(SIGTRAP); });
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGTRAP);
    EXPECT_TRUE(r.has("code=80000003")) << r.report;
    EXPECT_TRUE(r.has("name=EXCEPTION_BREAKPOINT"));
    EXPECT_TRUE(r.has("av=0"));
}

// The handler cannot run on the stack that has just run out, so a report arriving at all shows
// that it had another one. The signal is SIGSEGV here too; only the name tells an overflow from a
// bad access.
TEST(CrashHandler, StackOverflowIsReportedFromTheAlternateStack)
{
    ChildResult r = runChild([] { recurseForever(0); });
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
    EXPECT_TRUE(r.has("name=EXCEPTION_STACK_OVERFLOW")) << r.report;
}

// An engine assertion is a different kind of death: kind is 1, there is no exception code or name,
// and the process exits with a status instead of dying of a signal.
TEST(CrashHandler, AssertionReportsTheFileNameAndExitsWithFailure)
{
    ChildResult r = runChild([] { fatalAtDepth(0); });
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), K_CRASH_EXIT_STATUS);
    EXPECT_TRUE(r.has("kind=1")) << r.report;
    EXPECT_TRUE(r.has("code=00000000"));
    EXPECT_TRUE(r.has("name=(null)"));
    EXPECT_TRUE(r.has("file=Picture.cpp"));
    EXPECT_TRUE(r.has("line=42"));
}

TEST(CrashHandler, DeepStackGivesExactlyFortyFrames)
{
    // At least 101 frames are on the stack, so exactly 40 in the report means that the list is cut
    // at that limit.
    ChildResult r = runChild([] { fatalAtDepth(100); });
    EXPECT_TRUE(r.has("frames=40")) << r.report;
}

TEST(CrashHandler, WithoutACallbackTheAssertionStillFails)
{
    // With no callback nothing writes to the pipe, so the report is empty and only the exit status
    // shows the failure.
    ChildResult r = runChild([] { engineFatalError("x.cpp", 1); }, false);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_NE(WEXITSTATUS(r.status), 0);
    EXPECT_TRUE(r.report.empty());
}

__attribute__((noinline)) void throwRuntimeError(const char* text)
{
    throw std::runtime_error(text);
}

// An exception that tries to leave a noexcept function ends in std::terminate, even if a caller
// further out could have caught it.
__attribute__((noinline)) void throwFromNoexcept() noexcept
{
    throwRuntimeError("past noexcept");
}

TEST(CrashHandler, AbortAndUncaughtExceptionsAreReportedOnceAndEndTheProcessByAbort)
{
    struct Case {
        const char* what;
        std::function<void()> body;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"abort", [] { std::abort(); }, "40000015", "STATUS_FATAL_APP_EXIT"},
        {"failed assertion",
         [] {
             // Being volatile, the value is not known at compile time, so the assertion is really
             // evaluated and fails at run time.
             volatile int zero = 0;
             assert(zero == 1);
         },
         "40000015", "STATUS_FATAL_APP_EXIT"},
        {"uncaught exception", [] { throw std::runtime_error("boom"); }, "E06D7363",
         "C++ exception std::runtime_error: boom"},
        {"exception leaving a thread", [] { std::thread([] { throw std::logic_error("from a thread"); }).join(); },
         "E06D7363", "C++ exception std::logic_error: from a thread"},
        {"out of memory", [] { throw std::bad_alloc(); }, "E06D7363", "C++ exception std::bad_alloc: std::bad_alloc"},
        {"exception leaving a noexcept function", [] { throwFromNoexcept(); }, "E06D7363",
         "C++ exception std::runtime_error: past noexcept"},
        {"thrown number", [] { throw 7; }, "E06D7363", "C++ exception int"},
        {"terminate without an exception", [] { std::terminate(); }, "E06D7363", "std::terminate without an exception"},
    };
    // Each body gets its own child, since it ends the process it runs in. A thrown exception ends
    // in std::terminate at the noexcept lambda in runChild, or earlier when it leaves a thread or
    // a noexcept function.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildResult r = runChild(c.body);
        ASSERT_TRUE(WIFSIGNALED(r.status)) << r.report;
        EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
        EXPECT_TRUE(r.has("kind=0")) << r.report;
        EXPECT_TRUE(r.has(std::string("code=") + c.code));
        EXPECT_TRUE(r.has(std::string("name=") + c.name));
        EXPECT_TRUE(r.has("av=0"));
        EXPECT_EQ(r.report.find("frames=0\n"), std::string::npos);
        // The first and the last "kind=" coincide only if there is just one. An uncaught exception
        // passes through std::terminate and then SIGABRT, two places where a report could be made.
        EXPECT_EQ(r.report.find("kind="), r.report.rfind("kind=")) << "reported twice: " << r.report;
    }
}

TEST(CrashHandler, WithoutACallbackAnUncaughtExceptionStillAborts)
{
    ChildResult r = runChild([] { throw std::runtime_error("nobody listens"); }, false);
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
    EXPECT_TRUE(r.report.empty());
}

// Calls the mapping functions directly, so codes that are hard to provoke are covered without a
// process dying. The overflow flag alone turns the same SIGSEGV from an access violation into a
// stack overflow.
TEST(CrashHandler, SignalsMapToExceptionCodes)
{
    struct Case {
        int signal, code;
        bool overflow;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGSEGV, SEGV_MAPERR, true, "EXCEPTION_STACK_OVERFLOW"},
        {SIGBUS, BUS_ADRALN, false, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, false, "EXCEPTION_IN_PAGE_ERROR"},
        {SIGILL, ILL_ILLOPC, false, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, false, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGFPE, FPE_INTDIV, false, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTDIV, false, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTINV, false, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGTRAP, TRAP_BRKPT, false, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, TRAP_TRACE, false, "EXCEPTION_SINGLE_STEP"},
        {SIGABRT, SI_TKILL, false, "STATUS_FATAL_APP_EXIT"},
        {SIGUSR1, 0, false, "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(crashExceptionName(crashCodeForSignal(c.signal, c.code, c.overflow)), c.name) << c.signal;
    // The name lookup does not know the code reported for C++ exceptions; their reports carry a
    // text with the exception's type instead.
    EXPECT_STREQ(crashExceptionName(0xE06D7363u), "UNKNOWN");
}

}  // namespace
