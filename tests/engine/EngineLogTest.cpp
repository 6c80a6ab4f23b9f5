/*
 * Tests the engine's log file by writing lines through the public calls and comparing the file's
 * text, mostly byte for byte. A replaceable clock makes the time stamps predictable; the tests set
 * its globals before logging. Lines written before EngineLogOpen are kept in a limited buffer and
 * follow the first line once the file opens. After that, lines are flushed at once unless a flush
 * hold is active, which is why many tests can read the file while the log is still open.
 */
#include "engine/EngineLog.h"
#include "engine/EngineLogFlushHold.h"

#include "TestFiles.h"
#include "core/LogHook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The seconds reported by FakeClock. Tests move it by hand between calls, so a stamp shows which
// call it was taken in.
int gFakeSecond = 0;

// Gives 12:34:SS.007, a stamp of 14 characters with its colon and space. The length calculations
// below count on that width.
void FakeClock(int& hour, int& minute, int& second, int& millisecond)
{
    hour = 12;
    minute = 34;
    second = gFakeSecond;
    millisecond = 7;
}

struct ClockReading {
    int hour, minute, second, millisecond;
};
// The reading TableClock hands out. It can hold values no real clock gives, such as minute -2 or
// millisecond 1000.
ClockReading gClockReading = {12, 34, 0, 7};

void TableClock(int& hour, int& minute, int& second, int& millisecond)
{
    hour = gClockReading.hour;
    minute = gClockReading.minute;
    second = gClockReading.second;
    millisecond = gClockReading.millisecond;
}

// Reads in binary mode, so line ends and sizes are compared exactly as stored. A file that cannot
// be opened gives an empty string, which then fails the comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tests pass different names, so tests running in parallel processes do not write to each
// other's files.
std::string LogPath(const char* name)
{
    return std::string(::testing::TempDir()) + name;
}

}  // namespace

// Each test runs in its own process (CTest runs one test per invocation), so the log starts closed.

// The first line carries the time the log began (its first early line's), so that the times never go
// back; a log opened again, with nothing early, starts at its opening.
TEST(EngineLog, EarlyLinesFollowTheFirstLineWithTheirOwnTimes)
{
    EngineLogSetClock(&FakeClock);
    gFakeSecond = 1;
    EngineLog("before %d", 1);
    gFakeSecond = 2;
    EngineLog("before %d", 2);
    // The file opens at second 4, yet its first line must say 01, the time of the first early
    // line.
    gFakeSecond = 4;
    std::string path = LogPath("early.txt");
    EngineLogOpen(path.c_str(), "Harrowind", "1.0", false);
    gFakeSecond = 5;
    EngineLog("after");
    EngineLogClose();
    EXPECT_EQ(ReadFile(path), "12:34:01.007: Start log: Harrowind 1.0\n"
                              "12:34:01.007: before 1\n"
                              "12:34:02.007: before 2\n"
                              "12:34:05.007: after\n"
                              "12:34:05.007: End log\n");
    gFakeSecond = 6;
    // Opening the same path again replaces the old contents, and the early lines must not appear a
    // second time.
    EngineLogOpen(path.c_str(), "Harrowind", "1.0", false);
    EngineLogClose();
    EXPECT_EQ(ReadFile(path), "12:34:06.007: Start log: Harrowind 1.0\n12:34:06.007: End log\n");
}

// The developers' step lines reach the log only while the debug lines are on; the other lines always do.
TEST(EngineLog, DebugLinesOnlyWhileSwitchedOn)
{
    EngineLogSetClock(&FakeClock);
    gFakeSecond = 0;
    std::string path = LogPath("debuglines.txt");
    EngineLogOpen(path.c_str(), "a", "b", false);
    EXPECT_FALSE(EngineLogDebugLines()) << "off at start";
    EngineDebugLog("=== Save: %d", 1);
    EngineLog("kept");
    // Switching on does not bring back the step line logged before; it was dropped, not held.
    EngineLogSetDebugLines(true);
    EngineDebugLog("MouseDown %d", 1);
    EngineLogSetDebugLines(false);
    EngineDebugLog("#>> on_create");
    EngineLogClose();
    EXPECT_EQ(ReadFile(path), "12:34:00.007: Start log: a b\n12:34:00.007: kept\n12:34:00.007: MouseDown 1\n"
                              "12:34:00.007: End log\n");
}

TEST(EngineLog, EarlyBufferKeepsExactlyItsFirst8192Bytes)
{
    EngineLogSetClock(&FakeClock);
    std::string message(86, 'x');  // 14 + 86 + 1 = 101 bytes a line
    // A hundred lines make 10100 bytes, more than the buffer's 8192, so the rest must be discarded
    // rather than grow the buffer or overwrite its start.
    for (int i = 0; i < 100; ++i) EngineLog("%s", message.c_str());
    std::string path = LogPath("full.txt");
    EngineLogOpen(path.c_str(), "a", "b", false);
    EngineLog("after");
    std::string text = ReadFile(path);
    std::string first = "12:34:00.007: Start log: a b\n";
    ASSERT_EQ(text.compare(0, first.size(), first), 0);
    std::string early = text.substr(first.size(), 8192);
    EXPECT_EQ(early.substr(0, 101), "12:34:00.007: " + message + "\n");
    // 81 whole lines and the first 11 bytes of the 82nd, then the next line right after.
    EXPECT_EQ(text.substr(first.size() + 8192), "12:34:00.007: after\n");
    // 81 lines of 101 bytes fill 8181 bytes. The 11 left over hold the start of the next stamp,
    // cut before its last digit.
    EXPECT_EQ(early.substr(81 * 101), "12:34:00.00");
}

TEST(EngineLog, OverlongMessageIsCutButKeepsItsNewline)
{
    EngineLogSetClock(&FakeClock);
    std::string path = LogPath("long.txt");
    EngineLogOpen(path.c_str(), "a", "b", false);
    std::string message(3000, 'm');
    EngineLog("%s", message.c_str());
    EngineLog("next");
    std::string text = ReadFile(path);
    std::istringstream lines(text);
    std::string start, longLine, next;
    std::getline(lines, start);
    std::getline(lines, longLine);
    std::getline(lines, next);
    // Without the 14-character stamp, 2044 characters of the message remain.
    EXPECT_EQ(longLine.size(), 2058u);  // the 2059-character line limit includes its newline
    EXPECT_EQ(next, "12:34:00.007: next");
}

TEST(EngineLog, LinesAreThoseOfTheFormatterWhateverTheClockAndText)
{
    // Each line must read exactly as "%02d:%02d:%02d.%03d: %.*s\n" prints it, also for clock readings
    // outside two and three digits and for plain texts, which are copied rather than formatted.
    EngineLogSetClock(&TableClock);
    // Long enough to be cut: the stamp's 14 characters, 2044 of the text and the newline make the
    // limit of 2059.
    const std::string plainLong(3000, 'p');
    struct Case {
        ClockReading clock;
        std::string format;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, "plain", "00:00:00.000: plain\n"},
        {{23, 59, 59, 999}, "with %%", "23:59:59.999: with %\n"},
        {{9, 5, 3, 42}, "", "09:05:03.042: \n"},
        {{123, 7, 8, 9}, "wide hour", "123:07:08.009: wide hour\n"},
        {{1, -2, 3, 4}, "negative minute", "01:-2:03.004: negative minute\n"},
        {{1, 2, 3, 1000}, "wide milliseconds", "01:02:03.1000: wide milliseconds\n"},
        {{1, 2, 100, 5}, "wide second", "01:02:100.005: wide second\n"},
        {{1, 2, 3, 4}, plainLong, "01:02:03.004: " + std::string(2044, 'p') + "\n"},
    };
    std::string path = LogPath("stamps.txt");
    EngineLogOpen(path.c_str(), "a", "b", false);
    // Remembers where the opening line ends, so that the comparison below covers just the lines of
    // the table.
    const size_t start = ReadFile(path).size();
    std::string expected;
    for (const Case& c : cases) {
        gClockReading = c.clock;
        // A text with a percent sign is logged through a literal format instead of the table's
        // string. The literal must match the table's entry, so another case with a percent sign
        // needs a branch of its own.
        if (c.format.find('%') == std::string::npos)
            EngineLog(c.format.c_str());  // the test's own texts, as formats without conversions
        else
            EngineLog("with %%");
        expected += c.expected;
    }
    EXPECT_EQ(ReadFile(path).substr(start), expected);
    EngineLogClose();
}

TEST(EngineLog, ReopeningEndsTheFirstFile)
{
    EngineLogSetClock(&FakeClock);
    std::string first = LogPath("first.txt");
    std::string second = LogPath("second.txt");
    EngineLogOpen(first.c_str(), "a", "b", false);
    EngineLog("one");
    // Opening while a file is open must close that one properly, End log line included, before the
    // second begins.
    EngineLogOpen(second.c_str(), "c", "d", false);
    EngineLog("two");
    EngineLogClose();
    EngineLogClose();  // nothing open: writes nothing
    EXPECT_EQ(ReadFile(first), "12:34:00.007: Start log: a b\n12:34:00.007: one\n12:34:00.007: End log\n");
    EXPECT_EQ(ReadFile(second), "12:34:00.007: Start log: c d\n12:34:00.007: two\n12:34:00.007: End log\n");
}

// Four threads write 200 lines each, and each line repeats the thread's own letter 200 times. A
// line mixed from two threads would show either a foreign letter or a wrong length, and a wrong
// length leaves the count below 800.
TEST(EngineLog, LinesFromSeveralThreadsNeverMix)
{
    std::string path = LogPath("threads.txt");
    EngineLogOpen(path.c_str(), "a", "b", false);
    std::vector<std::thread> threads;
    for (char c = 'a'; c < 'e'; ++c)
        threads.emplace_back([c] {
            std::string line(200, c);
            for (int i = 0; i < 200; ++i) EngineLog("%s", line.c_str());
        });
    // All writers must be finished before the close, or their late lines would miss this file.
    for (auto& t : threads) t.join();
    EngineLogClose();
    std::istringstream lines(ReadFile(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // Skips the stamp, 14 characters for an ordinary clock reading. The start and end lines
        // are then shorter than 200 and are not counted.
        std::string message = line.substr(14);
        if (message.size() == 200) {
            EXPECT_EQ(message, std::string(200, message[0]));
            ++count;
        }
    }
    EXPECT_EQ(count, 800);
}

// Holds nest: lines wait until the outermost one ends, while an explicit EngineLogFlush writes
// them even during a hold. The file is read after each step to see what has reached it.
TEST(EngineLog, HeldLinesReachTheFileInOrderWhenTheLastHoldEnds)
{
    EngineLogSetClock(&FakeClock);
    gFakeSecond = 5;
    std::string path = LogPath("held.txt");
    EngineLogOpen(path.c_str(), "Harrowind", "1.0", false);
    const std::string start = "12:34:05.007: Start log: Harrowind 1.0\n";
    ASSERT_EQ(ReadFile(path), start);
    {
        EngineLogFlushHold outer;
        EngineLog("one");
        {
            EngineLogFlushHold inner;
            EngineLog("two");
        }
        EXPECT_EQ(ReadFile(path), start) << "an inner hold's end flushes nothing";
        EngineLog("three");
        // A process ending at once (the program's fatal exit) writes what the hold keeps back.
        EngineLogFlush();
        EXPECT_EQ(ReadFile(path), start + "12:34:05.007: one\n12:34:05.007: two\n12:34:05.007: three\n");
    }
    // The hold ended with nothing left to write, so the lines flushed earlier must not appear
    // twice.
    EXPECT_EQ(ReadFile(path), start + "12:34:05.007: one\n12:34:05.007: two\n12:34:05.007: three\n");
    EngineLogReleaseFlushes();  // an unmatched release changes nothing
    // If the extra release had upset the count of holds, this line might be kept back instead of
    // being written at once.
    EngineLog("four");
    EXPECT_EQ(ReadFile(path), start + "12:34:05.007: one\n12:34:05.007: two\n12:34:05.007: three\n"
                                      "12:34:05.007: four\n")
        << "flushed at once again";
    EngineLogClose();
}

TEST(EngineLog, LowerLibrariesReachTheLogThroughTheHook)
{
    EngineLogSetClock(&FakeClock);
    std::string path = LogPath("hook.txt");
    EngineLogOpen(path.c_str(), "a", "b", false);
    // The test installs no hook, so the log must have done that itself by now. The %s has to
    // arrive as plain text; used as a format, it would read an argument that does not exist.
    Sexy::LogHookWrite("from below %s");
    EngineLogClose();
    EXPECT_NE(ReadFile(path).find("12:34:00.007: from below %s\n"), std::string::npos);
}

TEST(EngineLog, ATestsCaptureFollowsItsFileAcrossAChangeOfFolder)
{
    const std::filesystem::path start = std::filesystem::current_path();
    // The process id keeps parallel runs from sharing, and then deleting, one folder.
    const std::filesystem::path elsewhere = start / ("capture-elsewhere-" + std::to_string(getpid()));
    std::filesystem::create_directories(elsewhere);
    std::string path;
    {
        enginetest::LogCapture log;
        path = log.path();
        std::filesystem::current_path(elsewhere);
        EngineLog("written after the change of folder");
        EXPECT_TRUE(log.contains("written after the change of folder")) << log.path();
    }
    // Goes back before the removal below, so the process is not standing in the folder it deletes.
    std::filesystem::current_path(start);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the capture removes its own file";
    std::filesystem::remove_all(elsewhere);
}
