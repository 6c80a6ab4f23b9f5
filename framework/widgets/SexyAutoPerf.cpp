/*
 * Reports the start and end of labelled sections to two hooks. mRunning keeps the calls of one
 * object paired: a repeated start or stop does nothing.
 */
#include "framework/widgets/SexyAutoPerf.h"

#include <atomic>

namespace Sexy {

namespace {

// Sections are opened on the level-loading thread too.
std::atomic<PerfSectionFn> gBegin{nullptr};
std::atomic<PerfSectionFn> gEnd{nullptr};

void Begin(const std::string& label)
{
    // A single load serves both test and call, so the hook cannot become null in between.
    if (const PerfSectionFn begin = gBegin.load()) begin(label.c_str());
}

void End(const std::string& label)
{
    if (const PerfSectionFn end = gEnd.load()) end(label.c_str());
}

}  // namespace

void SetPerfSectionHooks(PerfSectionFn begin, PerfSectionFn end)
{
    gBegin = begin;
    gEnd = end;
}

// A null label becomes "", because a std::string must not be built from null.
SexyAutoPerf::SexyAutoPerf(const char* label) : mLabel(label ? label : ""), mRunning(true)
{
    Begin(mLabel);
}

SexyAutoPerf::~SexyAutoPerf()
{
    if (mRunning) End(mLabel);
}

void SexyAutoPerf::StartTiming()
{
    if (mRunning) return;
    mRunning = true;
    Begin(mLabel);
}

void SexyAutoPerf::StopTiming()
{
    if (!mRunning) return;
    End(mLabel);
    mRunning = false;
}

}  // namespace Sexy
