#include "engine/EngineLog.h"
#include "engine/EngineLogFlushHold.h"
#include "engine/EngineLogObserver.h"
#include "engine/EngineLogThreadMute.h"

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
    // The local clock's last second, broken down: localtime_r takes the time zone's lock and does the
    // calendar sums, and a burst of lines falls within one second.
    time_t clockSecond = -1;
    int clockHour = 0;
    int clockMinute = 0;
    int clockSeconds = 0;
    // The time of the first line the early buffer took: the log began then, so the first line of the file
    // carries it and the early lines after it stand in time order.
    bool earlyStamped = false;
    int earlyTime[4] = {0, 0, 0, 0};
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

// Called under the log lock only (through WriteLine), which guards the cached second.
void LocalTime(int& hour, int& minute, int& second, int& millisecond)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    LogState& s = State();
    if (now.tv_sec != s.clockSecond) {
        tm local{};
        time_t seconds = now.tv_sec;
        localtime_r(&seconds, &local);
        s.clockSecond = now.tv_sec;
        s.clockHour = local.tm_hour;
        s.clockMinute = local.tm_min;
        s.clockSeconds = local.tm_sec;
    }
    hour = s.clockHour;
    minute = s.clockMinute;
    second = s.clockSeconds;
    millisecond = static_cast<int>(now.tv_usec / 1000);
}

// Writes the value's last `digits` decimal digits, zero-padded.
char* PutDigits(char* at, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    return at + digits;
}

// The line "%02d:%02d:%02d.%03d: %.*s\n" into s.line, its length returned (without the terminator), or -1.
// Every line of a level's load and save goes through here, so the usual case is put together by hand.
int FormatLine(LogState& s, int hour, int minute, int second, int millisecond, const char* message)
{
    // The line always ends with its newline: a message too long for the line is cut short instead,
    // so the next line never runs on into this one.
    constexpr size_t kMaxMessageInLine = kLineSize - 1 - kTimePrefixLength - 1;
    const bool twoDigits = hour >= 0 && hour < 100 && minute >= 0 && minute < 100 && second >= 0 && second < 100;
    if (!twoDigits || millisecond < 0 || millisecond > 999)
        return std::snprintf(s.line, kLineSize, "%02d:%02d:%02d.%03d: %.*s\n", hour, minute, second, millisecond,
                             static_cast<int>(kMaxMessageInLine), message);
    char* at = PutDigits(s.line, hour, 2);
    *at++ = ':';
    at = PutDigits(at, minute, 2);
    *at++ = ':';
    at = PutDigits(at, second, 2);
    *at++ = '.';
    at = PutDigits(at, millisecond, 3);
    *at++ = ':';
    *at++ = ' ';
    const size_t length = strnlen(message, kMaxMessageInLine);
    std::memcpy(at, message, length);
    at += length;
    *at++ = '\n';
    *at = '\0';
    return static_cast<int>(at - s.line);
}

// Writes the line with the given time of day; a line the early buffer takes first leaves its time there.
void WriteLineAt(LogState& s, int hour, int minute, int second, int millisecond, const char* message)
{
    int length = FormatLine(s, hour, minute, second, millisecond, message);
    if (length < 0) return;
    size_t lineLength = static_cast<size_t>(length) < kLineSize ? static_cast<size_t>(length) : kLineSize - 1;

    if (s.file.isOpen()) {
        s.file.write(s.line, lineLength);
        if (s.flushHolds == 0) s.file.flush();
    } else {
        if (!s.earlyStamped) {
            s.earlyStamped = true;
            const int stamp[4] = {hour, minute, second, millisecond};
            std::memcpy(s.earlyTime, stamp, sizeof(stamp));
        }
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

void WriteLine(LogState& s, const char* message)
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    (s.clock ? s.clock : LocalTime)(hour, minute, second, millisecond);
    WriteLineAt(s, hour, minute, second, millisecond, message);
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

thread_local int32_t tMutes = 0;
thread_local int32_t tMutedLines = 0;

}  // namespace

void EngineLogMuteThread()
{
    ++tMutes;
}

void EngineLogUnmuteThread()
{
    if (tMutes > 0) --tMutes;
}

int32_t EngineLogMutedLines()
{
    return tMutedLines;
}

void EngineLogSetObserver(EngineLogObserverFn observer)
{
    gObserver.store(observer);
}

void EngineLog(const char* format, ...)
{
    if (tMutes > 0) {
        ++tMutedLines;
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LogState& s = State();
    if (!std::strchr(format, '%')) {
        // A plain text: what the formatter would make of it, without its parse.
        const size_t length = strnlen(format, kMessageSize - 1);
        std::memcpy(s.message, format, length);
        s.message[length] = '\0';
    } else {
        va_list args;
        va_start(args, format);
        std::vsnprintf(s.message, kMessageSize, format, args);
        va_end(args);
    }
    WriteLine(s, s.message);
    if (EngineLogObserverFn observer = gObserver.load()) observer(s.message);
}

namespace {

std::atomic<bool> gDebugLines{false};

}  // namespace

void EngineLogSetDebugLines(bool on)
{
    gDebugLines.store(on);
}

bool EngineLogDebugLines()
{
    return gDebugLines.load();
}

void EngineDebugLog(const char* format, ...)
{
    if (!gDebugLines.load()) return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    EngineLog("%s", message);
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
    if (s.earlyStamped && s.earlyUsed > 0) {
        // Stamped with the time the log began, the first early line's, so that no line of the file
        // carries a time before the one above it.
        std::snprintf(s.message, kMessageSize, "Start log: %s %s", firstText ? firstText : "",
                      secondText ? secondText : "");
        WriteLineAt(s, s.earlyTime[0], s.earlyTime[1], s.earlyTime[2], s.earlyTime[3], s.message);
        if (EngineLogObserverFn observer = gObserver.load()) observer(s.message);
    } else {
        EngineLog("Start log: %s %s", firstText ? firstText : "", secondText ? secondText : "");
    }
    s.earlyStamped = false;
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

void EngineLogFlush()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LogState& s = State();
    if (s.file.isOpen()) s.file.flush();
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
