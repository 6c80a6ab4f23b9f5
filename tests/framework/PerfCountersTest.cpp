// The performance counters on a clock the test moves: nesting, ordering and the figures of the report,
// timed sections, and sections opened from two threads at once; the leak report of the allocation map.

#include "framework/PerfCounters.h"
#include "framework/SexyAllocMap.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/SexyAutoPerf.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Sexy;

namespace {

std::atomic<uint32_t> gNow{0};

uint32_t TestClock()
{
    return gNow.load();
}

class PerfCountersTest : public testing::Test {
protected:
    void SetUp() override
    {
        gNow = 0;
        PerfSetClock(TestClock);
    }
    void TearDown() override
    {
        if (PerfIsRunning()) PerfStop();
        PerfSetClock(nullptr);
    }
    // Opens at the current time, moves the clock on and closes.
    static void Section(const char* label, uint32_t duration)
    {
        PerfBegin(label);
        gNow += duration;
        PerfEnd(label);
    }
};

}  // namespace

TEST_F(PerfCountersTest, ReportFiguresAndOrder)
{
    PerfStart();
    gNow = 10;
    PerfBegin("A");
    gNow = 12;
    PerfBegin("A");  // nested in itself: one more call, the same time span
    gNow = 15;
    PerfEnd("A");
    gNow = 20;
    PerfEnd("A");
    Section("X", 3);
    Section("X", 3);
    Section("X", 4);
    Section("B", 5);
    PerfEnd("NEVER_OPENED");  // ignored
    gNow = 100;
    PerfStop();
    EXPECT_FALSE(PerfIsRunning());
    EXPECT_EQ(PerfReport(), "Total Time: 100 ms\n"
                            "A (2 calls, %10.00 time): 10 ms (5.00 avg, 10 longest)\n"
                            "B (1 calls, %5.00 time): 5 ms (5.00 avg, 5 longest)\n"
                            "X (3 calls, %10.00 time): 10 ms (3.33 avg, 4 longest)\n");

    // Sections while idle are not counted; a new start forgets the old records.
    Section("IDLE", 5);
    PerfStart();
    PerfStop();
    EXPECT_EQ(PerfReport(), "Total Time: 0 ms\n");
}

TEST_F(PerfCountersTest, ZeroTotalTimeAndLongLabels)
{
    PerfStart();
    const std::string label(5000, 'L');
    Section(label.c_str(), 0);
    PerfStop();
    EXPECT_EQ(PerfReport(), "Total Time: 0 ms\n" + label + " (1 calls, %0.00 time): 0 ms (0.00 avg, 0 longest)\n");
}

TEST_F(PerfCountersTest, TimedSectionsEndWhenStoppedOrDestroyed)
{
    PerfStart();
    {
        SexyAutoPerf perf("draw");
        gNow += 7;
        perf.StopTiming();
        perf.StopTiming();  // already stopped: nothing more
        gNow += 100;
        perf.StartTiming();
        gNow += 3;
    }
    PerfStop();
    EXPECT_NE(PerfReport().find("draw (2 calls, %9.09 time): 10 ms (5.00 avg, 7 longest)\n"), std::string::npos)
        << PerfReport();
}

TEST_F(PerfCountersTest, AFrameOfTheWidgetManagerIsTimed)
{
    WidgetManager manager;
    PerfStart();
    manager.UpdateFrame();
    manager.UpdateFrameF(1.0f);
    manager.DrawScreen(nullptr);  // nothing dirty: nothing drawn, the section still counts
    PerfStop();
    const std::string report = PerfReport();
    EXPECT_NE(report.find("WidgetManager::UpdateFrame (2 calls"), std::string::npos) << report;
    EXPECT_NE(report.find("WidgetManager::DrawScreen (1 calls"), std::string::npos) << report;
}

TEST_F(PerfCountersTest, SectionsFromTwoThreadsAreCounted)
{
    PerfStart();
    auto work = [](const char* label) {
        for (int i = 0; i < 2000; ++i) Section(label, 0);
    };
    std::thread other(work, "level");
    work("main");
    other.join();
    PerfStop();
    const std::string report = PerfReport();
    // Interleaved sections share one depth, so some events wait for a later flush; every call is counted.
    EXPECT_NE(report.find("level (2000 calls"), std::string::npos) << report;
    EXPECT_NE(report.find("main (2000 calls"), std::string::npos) << report;
}

TEST(SexyAllocMap, TheLeakReportListsRecordsAndSkipsAnEmptyMap)
{
    ASSERT_TRUE(IsAllocTrackingOn() || (GetAllocMap(), IsAllocTrackingOn()));
    const std::string path = WStringToString(GetUserDataFolder()) + "mem_leaks.txt";
    std::remove(path.c_str());
    DumpMemoryLeaks(nullptr, false);
    EXPECT_FALSE(std::ifstream(path).good());

    int first = 0, second = 0;
    SEXY_ALLOC_INFO one;
    one.size = 2048;
    std::strcpy(one.file, "pool.cpp");
    one.line = 12;
    SEXY_ALLOC_INFO two;
    two.size = 1;
    std::strcpy(two.file, "item.cpp");
    two.line = 7;
    GetAllocMap()[&first] = one;
    GetAllocMap()[&second] = two;

    const std::set<void*> onlySecond{&second};
    DumpMemoryLeaks(&onlySecond, true);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str().rfind("Memory Leak Report for ", 0), 0u);
    EXPECT_EQ(text.str().find("pool.cpp"), std::string::npos);
    EXPECT_NE(
        text.str().find("\n\nitem.cpp(7) : Leak 1 byte\n-----------------------------------------------------------\n"
                        "Total Unfreed: 1 bytes (0KB)\n\n"),
        std::string::npos)
        << text.str();

    DumpMemoryLeaks(&onlySecond, false);
    text.str("");
    text << std::ifstream(path).rdbuf();
    EXPECT_NE(text.str().find("pool.cpp(12) : Leak 2048 bytes\n"), std::string::npos);
    EXPECT_NE(text.str().find("Total Unfreed: 2048 bytes (2KB)\n"), std::string::npos);

    RemoveAllocRecord(&first);
    RemoveAllocRecord(&second);
    EXPECT_TRUE(GetAllocMap().empty());
    std::remove(path.c_str());
}
