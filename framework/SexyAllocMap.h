#pragma once
// The map of live allocations and its leak report. The map exists for the whole process with tracking
// on; pooled objects remove their addresses from it when released. Nothing in the program enters
// records, so the report (written to the per-user data folder + "mem_leaks.txt") stays empty unless a
// developer records allocations; with an empty map no file is written.
//
// Threads: pooled objects are released on several threads; the map's own lock guards every change
// and the report.

#include "engine/KSysLock.h"

#include <cstdint>
#include <map>
#include <set>

namespace Sexy {

struct SEXY_ALLOC_INFO {
    int32_t size = 0;
    char file[256] = {};
    int32_t line = 0;
};

class SexyAllocMap : public std::map<void*, SEXY_ALLOC_INFO> {
public:
    SexyAllocMap();
    virtual ~SexyAllocMap();
    KSysLock mLock;
};

// The process-wide map.
SexyAllocMap& GetAllocMap();
bool IsAllocTrackingOn();
// Runs the leak report when the map is destroyed at exit (off at start).
void SetLeakReportAtExit(bool on);

void RemoveAllocRecord(void* address);
// Writes the report of the records still in the map; with a set, only the addresses listed
// (keepOnlyListed) or only those not listed.
void DumpMemoryLeaks(const std::set<void*>* addresses, bool keepOnlyListed);

}  // namespace Sexy
