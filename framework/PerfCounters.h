#pragma once
// Labelled performance counters: sections of code timed by label with the application clock, and a
// text report. Sections are opened and closed by PerfBegin/PerfEnd (or a SexyAutoPerf); their events
// are buffered while sections are open and processed when the outermost one ends, and the processing
// time is left out of the total, so that the counters disturb the measured code as little as possible.
// The counters are idle until PerfStart; PerfStop keeps the records for the report.
//
// Threads: level scripts on the level-loading thread open sections while the main thread does, so one
// lock guards the whole state.

#include <cstdint>
#include <string>

namespace Sexy {

void PerfStart();
void PerfStop();
void PerfBegin(const char* label);
void PerfEnd(const char* label);
void PerfFlush();
bool PerfIsRunning();
// "Total Time: %u ms\n", then per label in byte order of the labels its calls, share of the total
// time, total, average and longest section.
std::string PerfReport();

// Where the counters read the time (ms); null restores the application clock.
using PerfClockFn = uint32_t (*)();
void PerfSetClock(PerfClockFn clock);

// Connects the script builtins "perf_begin" and "perf_end" to the counters.
void InstallScriptPerfHooks();

}  // namespace Sexy
