/*
 * Pairs each PerfBegin with one PerfEnd under the same label: mRunning, shared by the four
 * methods, makes a repeated start or stop do nothing.
 */
#include "framework/SexyAutoPerf.h"

#include "framework/PerfCounters.h"

namespace Sexy {

SexyAutoPerf::SexyAutoPerf(const char* label) : mLabel(label ? label : ""), mRunning(true)
{
    PerfBegin(mLabel.c_str());
}

SexyAutoPerf::~SexyAutoPerf()
{
    if (mRunning) PerfEnd(mLabel.c_str());
}

void SexyAutoPerf::StartTiming()
{
    if (mRunning) return;
    mRunning = true;
    PerfBegin(mLabel.c_str());
}

void SexyAutoPerf::StopTiming()
{
    if (!mRunning) return;
    PerfEnd(mLabel.c_str());
    mRunning = false;
}

}  // namespace Sexy
