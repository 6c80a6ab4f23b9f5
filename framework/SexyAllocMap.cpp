/*
 * Keeps the process-wide table of recorded allocations and turns what is left in it into a leak
 * report. The first GetAllocMap call builds the map and switches tracking on; before that, and
 * again once the map is destroyed, removal and reporting return at once. Both hold the map's lock
 * while they use its entries.
 */
#include "framework/SexyAllocMap.h"

#include "framework/Trace.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/TextConversion.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

namespace Sexy {

namespace {

std::atomic<bool> gTracking{false};
std::atomic<bool> gReportAtExit{false};

// Writes one piece of the report to the file and the debug trace.
void Emit(std::FILE* file, const std::string& text)
{
    std::fputs(text.c_str(), file);
    Trace(text);
}

}  // namespace

SexyAllocMap::SexyAllocMap()
{
    gTracking = true;
}

SexyAllocMap::~SexyAllocMap()
{
    // The report has to come before tracking goes off, because DumpMemoryLeaks returns at once
    // when the flag is false.
    if (gReportAtExit) DumpMemoryLeaks(nullptr, false);
    gTracking = false;
}

SexyAllocMap& GetAllocMap()
{
    static SexyAllocMap map;
    return map;
}

bool IsAllocTrackingOn()
{
    return gTracking;
}

void SetLeakReportAtExit(bool on)
{
    gReportAtExit = on;
}

void RemoveAllocRecord(void* address)
{
    // Testing the flag first keeps a release late in the exit from reaching a map already
    // destroyed.
    if (!gTracking) return;
    SexyAllocMap& map = GetAllocMap();
    AutoCrit hold(map.mLock);
    map.erase(address);
}

void DumpMemoryLeaks(const std::set<void*>* addresses, bool keepOnlyListed)
{
    if (!gTracking) return;
    SexyAllocMap& map = GetAllocMap();
    AutoCrit hold(map.mLock);
    // Leaving before fopen keeps an earlier report file from being truncated when there is nothing
    // to report.
    if (map.empty()) return;
    const std::string path = WStringToString(GetUserDataFolder()) + "mem_leaks.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return;

    const std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%a %b %d %H:%M:%S %Y", &local);
    const std::string header = std::string("Memory Leak Report for ") + stamp + "\n\n";
    std::fputs(header.c_str(), file);
    Trace("\n");
    Trace(header);

    int64_t total = 0;
    char line[512];
    for (const auto& entry : map) {
        if (addresses) {
            const bool listed = addresses->count(entry.first) != 0;
            // With keepOnlyListed true the unlisted addresses are skipped, with false the listed
            // ones; a null set reports every record.
            if (listed != keepOnlyListed) continue;
        }
        const SEXY_ALLOC_INFO& info = entry.second;
        std::snprintf(line, sizeof line, "%s(%d) : Leak %d byte%s\n", info.file, int(info.line), int(info.size),
                      info.size > 1 ? "s" : "");
        Emit(file, line);
        total += info.size;
    }
    Emit(file, "-----------------------------------------------------------\n");
    // The division drops the remainder, so 1536 bytes print as 1KB.
    std::snprintf(line, sizeof line, "Total Unfreed: %d bytes (%dKB)\n\n", int(total), int(total / 1024));
    Emit(file, line);
    std::fclose(file);
}

}  // namespace Sexy
