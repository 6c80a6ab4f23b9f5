#include "engine/EngineLog.h"
#include "engine/EngineLogFlushHold.h"
#include "engine/EngineLogObserver.h"

#include "core/LogHook.h"
#include "platform/system/File.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/time.h>

namespace {

constexpr size_t kEarlyBufferSize = 8192;
constexpr size_t kMessageSize = 2048;  // 2047 characters and a terminator
constexpr size_t kLineSize = 2060;     // 2059 characters and a terminator
constexpr size_t kTimePrefixLength = 14;

struct LogState {
    plat::File file;
    bool console = false;
    bool exitHandlerRegistered = false;
    char early[kEarlyBufferSize];
    size_t earlyUsed = 0;
    char message[kMessageSize];
    char line[kLineSize];
    EngineLogClockFn clock = nullptr;
    int flushHolds = 0;
};

// Never destroyed: threads and exit handlers may still log while static objects are torn down.
LogState& State()
{
    static LogState* state = new LogState();
    return *state;
}

std::recursive_mutex& Lock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

void LocalTime(int& hour, int& minute, int& second, int& millisecond)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
    millisecond = static_cast<int>(now.tv_usec / 1000);
}

void WriteLine(LogState& s, const char* message)
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    (s.clock ? s.clock : LocalTime)(hour, minute, second, millisecond);

    // The line always ends with its newline: a message too long for the line is cut short instead,
    // so the next line never runs on into this one.
    constexpr size_t kMaxMessageInLine = kLineSize - 1 - kTimePrefixLength - 1;
    int length = std::snprintf(s.line, kLineSize, "%02d:%02d:%02d.%03d: %.*s\n", hour, minute, second, millisecond,
                               static_cast<int>(kMaxMessageInLine), message);
    if (length < 0) return;
    size_t lineLength = static_cast<size_t>(length) < kLineSize ? static_cast<size_t>(length) : kLineSize - 1;

    if (s.file.isOpen()) {
        s.file.write(s.line, lineLength);
        if (s.flushHolds == 0) s.file.flush();
    } else {
        size_t room = kEarlyBufferSize - s.earlyUsed;
        size_t taken = lineLength < room ? lineLength : room;
        std::memcpy(s.early + s.earlyUsed, s.line, taken);
        s.earlyUsed += taken;
    }
    if (s.console) {
        plat::File::standardError().write(s.line, lineLength);
        plat::File::standardError().flush();
    }
}

void HookLine(const char* line)
{
    EngineLog("%s", line);
}

// Lower libraries (core, platform) reach this log through the core log hook.
struct HookInstaller {
    HookInstaller() { Sexy::SetLogHook(&HookLine); }
} gHookInstaller;

}  // namespace

namespace {

std::atomic<EngineLogObserverFn> gObserver{nullptr};

}  // namespace

void EngineLogSetObserver(EngineLogObserverFn observer)
{
    gObserver.store(observer);
}

void EngineLog(const char* format, ...)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LogState& s = State();
    va_list args;
    va_start(args, format);
    std::vsnprintf(s.message, kMessageSize, format, args);
    va_end(args);
    WriteLine(s, s.message);
    if (EngineLogObserverFn observer = gObserver.load()) observer(s.message);
}

void EngineLogOpen(const char* path, const char* firstText, const char* secondText, bool console)
{
    // Held across the whole open, so no other thread's line lands between the first line and the
    // early lines that must follow it.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LogState& s = State();
    if (s.file.isOpen()) {
        EngineLog("End log");
        s.file.close();
    }
    s.console = console;
    Sexy::SetLogHook(&HookLine);

    if (!s.file.open(path, plat::File::Mode::Write)) return;
    EngineLog("Start log: %s %s", firstText ? firstText : "", secondText ? secondText : "");
    if (s.earlyUsed > 0) {
        s.file.write(s.early, s.earlyUsed);
        s.file.flush();
        if (s.console) {
            plat::File::standardError().write(s.early, s.earlyUsed);
            plat::File::standardError().flush();
        }
        s.earlyUsed = 0;
    }
    if (!s.exitHandlerRegistered) {
        s.exitHandlerRegistered = true;
        std::atexit(&EngineLogClose);
    }
}

void EngineLogClose()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LogState& s = State();
    if (!s.file.isOpen()) return;
    EngineLog("End log");
    s.file.close();
}

void EngineLogHoldFlushes()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    ++State().flushHolds;
}

void EngineLogReleaseFlushes()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LogState& s = State();
    if (s.flushHolds == 0) return;
    if (--s.flushHolds == 0 && s.file.isOpen()) s.file.flush();
}

void EngineLogSetClock(EngineLogClockFn clock)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    State().clock = clock;
}
