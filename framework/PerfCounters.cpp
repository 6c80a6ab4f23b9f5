/*
 * Times labelled sections in two stages: begin and end calls only append events to a shared list,
 * and PerfFlush later replays that list into per-label records. PerfStart must come first, since
 * events are dropped while nothing runs, and PerfStop must precede the report, because it sets the
 * total that the shares are measured against. The state sits behind one recursive lock, as the
 * entry points call one another while holding it.
 */
#include "framework/PerfCounters.h"

#include "framework/SexyAppBase.h"
#include "framework/widgets/SexyAutoPerf.h"
#include "script/lib/Builtins.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace Sexy {

namespace {

// Nested sections of one label count as calls but add time once. Begins at 10 and 15 with ends at
// 20 and 40 give 2 calls and 30 ms.
struct PerfRecord {
    uint32_t mStartTime = 0;
    uint32_t mTotalTime = 0;
    uint32_t mLongest = 0;
    int32_t mOpenDepth = 0;
    int32_t mCalls = 0;
};

struct PerfEvent {
    std::string mLabel;
    uint32_t mTime = 0;
    bool mBegin = false;
};

struct PerfState {
    std::recursive_mutex mLock;
    bool mRunning = false;
    int32_t mDepth = 0;
    std::vector<PerfEvent> mEvents;
    // Events in use; mEvents may be longer, since its slots and their strings are kept for reuse.
    size_t mEventCount = 0;
    uint32_t mStartTime = 0;
    uint32_t mOverhead = 0;
    uint32_t mTotalTime = 0;
    std::map<std::string, PerfRecord> mRecords;
    PerfClockFn mClock = nullptr;
};

PerfState& State()
{
    static PerfState state;
    return state;
}

uint32_t Now(PerfState& state)
{
    // A clock set by PerfSetClock runs with the state lock held.
    if (state.mClock) return state.mClock();
    SexyAppBase* app = SexyAppBase::Current();
    return app ? uint32_t(app->GetAppTime()) : 0;
}

void Append(PerfState& state, const char* label, bool begin)
{
    // Slots are reused between flushes.
    if (state.mEventCount == state.mEvents.size()) state.mEvents.emplace_back();
    PerfEvent& event = state.mEvents[state.mEventCount++];
    event.mLabel = label ? label : "";
    event.mTime = Now(state);
    event.mBegin = begin;
}

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring the length uses up an argument list, so it works on a copy and the real formatting
    // still has the original.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
        std::vector<char> line(size_t(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        out.append(line.data(), size_t(length));
    }
    va_end(args);
}

void ScriptPerfBegin(const char* label)
{
    PerfBegin(label);
}

void ScriptPerfEnd(const char* label)
{
    PerfEnd(label);
}

}  // namespace

void PerfSetClock(PerfClockFn clock)
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    state.mClock = clock;
}

void PerfStart()
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    state.mRecords.clear();
    state.mDepth = 0;
    state.mEventCount = 0;
    state.mOverhead = 0;
    state.mRunning = true;
    state.mStartTime = Now(state);
    // The widgets' timed sections (the widget manager's update and draw) report here from now on.
    SetPerfSectionHooks(PerfBegin, PerfEnd);
}

void PerfStop()
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    // Events still buffered are recorded before the total is taken, so that this flush counts as
    // overhead too. A section still open keeps its call but gains no time.
    PerfFlush();
    state.mRunning = false;
    // Started at 1000, stopped at 1500 with 20 of overhead gives 480 ms. Unsigned subtraction
    // stays right if the clock wraps once.
    state.mTotalTime = Now(state) - state.mOverhead - state.mStartTime;
}

bool PerfIsRunning()
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    return state.mRunning;
}

void PerfBegin(const char* label)
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    if (!state.mRunning) return;
    ++state.mDepth;
    Append(state, label, true);
}

void PerfEnd(const char* label)
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    if (!state.mRunning) return;
    Append(state, label, false);
    // The end event is appended first, so the flush that closes the outermost section includes it.
    // The depth is shared by all labels and threads.
    if (state.mDepth-- == 1) PerfFlush();
}

void PerfFlush()
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    const uint32_t t0 = Now(state);
    for (size_t i = 0; i < state.mEventCount; ++i) {
        const PerfEvent& event = state.mEvents[i];
        if (event.mBegin) {
            PerfRecord& record = state.mRecords[event.mLabel];
            ++record.mCalls;
            if (++record.mOpenDepth == 1) record.mStartTime = event.mTime;
            continue;
        }
        auto found = state.mRecords.find(event.mLabel);
        // An end whose label has no record, such as a section opened before PerfStart, is ignored.
        if (found == state.mRecords.end()) continue;
        PerfRecord& record = found->second;
        if (--record.mOpenDepth == 0) {
            const uint32_t span = event.mTime - record.mStartTime;
            record.mTotalTime += span;
            if (span > record.mLongest) record.mLongest = span;
        }
    }
    state.mEventCount = 0;
    // Replay time is collected here for PerfStop to subtract from the total.
    state.mOverhead += Now(state) - t0;
}

std::string PerfReport()
{
    PerfState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.mLock);
    std::string report;
    AppendFormat(report, "Total Time: %u ms\n", state.mTotalTime);
    for (const auto& entry : state.mRecords) {
        const PerfRecord& record = entry.second;
        // A run without time shows no share instead of dividing by zero.
        const double share = state.mTotalTime == 0 ? 0.0 : double(record.mTotalTime) / state.mTotalTime * 100.0;
        const double average = record.mCalls == 0 ? 0.0 : double(record.mTotalTime) / record.mCalls;
        // The percent sign is printed before the number: 50 ms in 4 calls out of 200 ms reads
        // "%25.00 time" and "12.50 avg".
        AppendFormat(report, "%s (%d calls, %%%.2f time): %u ms (%.2f avg, %u longest)\n", entry.first.c_str(),
                     record.mCalls, share, record.mTotalTime, average, record.mLongest);
    }
    return report;
}

void InstallScriptPerfHooks()
{
    tinypy::tp_set_perf_hooks(ScriptPerfBegin, ScriptPerfEnd);
}

}  // namespace Sexy
