#pragma once
// A timed section of the performance counters: made, it begins the section under its label; destroyed
// (or stopped), it ends it. StartTiming begins it again after a stop.
//
// The counters themselves live with the application (framework/PerfCounters.h), above the widgets that
// open sections: they connect their begin and end here (SetPerfSectionHooks). Until they do, a section
// times nothing.

#include <string>

namespace Sexy {

using PerfSectionFn = void (*)(const char* label);
// Where sections begin and end; null for either makes sections time nothing.
void SetPerfSectionHooks(PerfSectionFn begin, PerfSectionFn end);

class SexyAutoPerf {
public:
    explicit SexyAutoPerf(const char* label);
    ~SexyAutoPerf();
    SexyAutoPerf(const SexyAutoPerf&) = delete;
    SexyAutoPerf& operator=(const SexyAutoPerf&) = delete;

    virtual void StartTiming();
    virtual void StopTiming();

private:
    std::string mLabel;
    bool mRunning = false;
};

}  // namespace Sexy
