#pragma once
// A timed section of the performance counters: made, it begins the section under its label; destroyed
// (or stopped), it ends it. StartTiming begins it again after a stop.

#include <string>

namespace Sexy {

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
