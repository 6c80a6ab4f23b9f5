/*
 * Tests the mixed helpers of KMiscTools: LZ4, Base64 and zlib decoding, paths and folders, timed
 * waiting, start-up log lines and message boxes. The decoders are fed generated data, both whole
 * and damaged, and must refuse bad input with a definite result. The waiting and message box tests
 * register a fake window in global state and read its call log afterwards. That window is a local,
 * so each of them unregisters it before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "TestFiles.h"
#include "engine/KMiscTools.h"
#include "fakes/render/FakeWindow.h"

namespace {

// Makes repeatable bytes that compress well, as the pattern recurs every 251 bytes, yet differ
// from one KiB to the next. Byte 1024 is 1024 % 251 = 20, xor 1, so 21.
std::vector<unsigned char> sample(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i % 251) ^ (i / 1024));
    return bytes;
}

TEST(KMiscToolsLz4, RoundTripsWithBothCoders)
{
    for (bool high : {false, true}) {
        std::vector<unsigned char> input = sample(100000);
        // compressBound gives the worst-case size, so the coder cannot run out of room even if the
        // data does not shrink.
        std::vector<unsigned char> packed(KMiscTools::compressBound(static_cast<int32_t>(input.size())));
        int32_t packedSize =
            KMiscTools::compress(input.data(), packed.data(), static_cast<int32_t>(input.size()), high);
        ASSERT_GT(packedSize, 0);
        ASSERT_LT(packedSize, static_cast<int32_t>(input.size()));
        std::vector<unsigned char> output(input.size());
        // The return value is the number of packed bytes consumed, not the number written, so it
        // is compared with packedSize.
        EXPECT_EQ(KMiscTools::decompress(packed.data(), packedSize, output.data(), static_cast<int32_t>(output.size())),
                  packedSize);
        EXPECT_EQ(output, input);
    }
}

TEST(KMiscToolsLz4, MalformedInputIsRefusedWithoutOverrun)
{
    std::vector<unsigned char> input = sample(20000);
    std::vector<unsigned char> packed(KMiscTools::compressBound(20000));
    int32_t size = KMiscTools::compress(input.data(), packed.data(), 20000, true);
    // Cut to the bytes really used, so that the source ends exactly where the stream does.
    packed.resize(static_cast<std::size_t>(size));

    std::vector<unsigned char> garbage(64, 0xFF);
    // claimed is the unpacked size the caller states. The real one is 20000, so being off by a
    // single byte either way must already be refused. An LZ4 block grows at most about 255 times,
    // which puts size * 255 + 100 out of reach for this source.
    struct Case {
        const char* what;
        std::vector<unsigned char> source;
        uint32_t claimed;
    } cases[] = {
        {"truncated block", std::vector<unsigned char>(packed.begin(), packed.begin() + size / 2), 20000},
        {"claimed size too small", packed, 19999},
        {"claimed size too large", packed, 20001},
        {"garbage", garbage, 20000},
        {"claim beyond what the source can hold", packed, static_cast<uint32_t>(size) * 255u + 100u},
        {"claim beyond the cap", packed, KMiscTools::kMaxDecompressedSize + 1},
        {"empty source", {}, 10},
    };
    for (const Case& c : cases) {
        // Starts out filled, so that finding it empty shows that a refusal clears what the array
        // held before.
        std::vector<unsigned char> out(100, 0xA5);
        EXPECT_FALSE(
            KMiscTools::decompressToVector(c.source.data(), static_cast<uint32_t>(c.source.size()), c.claimed, out))
            << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    // A fresh array and arrays that held another, longer or shorter, stream all end up the stream exactly.
    for (const size_t held : {size_t{0}, size_t{30000}, size_t{5000}}) {
        std::vector<unsigned char> out(held, 0xA5);
        ASSERT_TRUE(KMiscTools::decompressToVector(packed.data(), static_cast<uint32_t>(size), 20000, out)) << held;
        EXPECT_EQ(out, input) << held;
    }
}

TEST(KMiscToolsBase64, DecodesUpToTheFirstPadAndChecksRoom)
{
    // Two failures look different: a full group that does not fit gives -1, while a final partial
    // group that does not fit gives 0, even though "Man" before it had room. In "TW=Fu" the two
    // characters before the pad carry 12 bits, enough for one whole byte, "M".
    struct Case {
        const char* text;
        int32_t capacity;
        int32_t result;
        const char* bytes;
    } cases[] = {
        {"TWFu", 3, 3, "Man"},  {"TWE=", 3, 2, "Ma"}, {"TQ==", 3, 1, "M"}, {"TWFuTQ==", 8, 4, "ManM"},
        {"TWFu", 2, -1, ""},     // a full group that does not fit
        {"TWFuTQ==", 3, 0, ""},  // the final partial group does not fit
        {"TW=Fu", 8, 1, "M"},    // stops at the first '='
        {"", 4, 0, ""},
    };
    for (const Case& c : cases) {
        unsigned char out[16] = {};
        EXPECT_EQ(KMiscTools::decodeBase64(c.text, static_cast<int32_t>(std::strlen(c.text)), out, c.capacity),
                  c.result)
            << c.text;
        // For 0 and -1 there are no decoded bytes to compare, and -1 could not serve as a string
        // length.
        if (c.result > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.result), c.bytes) << c.text;
        }
    }
}

TEST(KMiscToolsZlib, ReturnsZlibCodes)
{
    std::vector<unsigned char> input = sample(5000);
    // This is zlib's own compressBound, not the LZ4 one of KMiscTools.
    uLongf packedSize = compressBound(5000);
    std::vector<unsigned char> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, input.data(), 5000), Z_OK);
    std::vector<unsigned char> out(5000);
    EXPECT_EQ(KMiscTools::uncompressZlib(packed.data(), static_cast<uint32_t>(packedSize), out.data(), 5000), Z_OK);
    EXPECT_EQ(out, input);
    // Room for 100 of the 5000 bytes is reported with zlib's own code for a full buffer.
    EXPECT_EQ(KMiscTools::uncompressZlib(packed.data(), static_cast<uint32_t>(packedSize), out.data(), 100),
              Z_BUF_ERROR);
    EXPECT_NE(KMiscTools::uncompressZlib(packed.data(), 10, out.data(), 5000), Z_OK);  // truncated
}

TEST(KMiscToolsPaths, MakeAbsolutePath)
{
    std::string data = KMiscTools::getDataPath();
    EXPECT_FALSE(data.empty());
    // An empty path still gets the separator, a leading slash is not doubled, backslashes become
    // slashes, and a path with a drive letter comes back unchanged.
    EXPECT_EQ(KMiscTools::makeAbsolutePath(""), data + "/");
    EXPECT_EQ(KMiscTools::makeAbsolutePath("/res/a.xml"), data + "/res/a.xml");
    EXPECT_EQ(KMiscTools::makeAbsolutePath("res\\a.xml"), data + "/res/a.xml");
    EXPECT_EQ(KMiscTools::makeAbsolutePath("c:/x"), "c:/x");
    char text[] = "a/b/c";
    // Works in place and returns the length of the text, 5, not the number of slashes replaced,
    // which is 2.
    EXPECT_EQ(KMiscTools::toBackslashes(text), 5);
    EXPECT_STREQ(text, "a\\b\\c");
}

TEST(KMiscToolsFiles, FoldersAndEnumeration)
{
    enginetest::ScratchFolder folder("tools");
    std::string made = folder / "new";
    // Widens byte by byte, which is right only while the scratch path is plain ASCII.
    std::u16string wide(made.begin(), made.end());
    EXPECT_TRUE(KMiscTools::createFolder(wide.c_str()));
    EXPECT_FALSE(KMiscTools::createFolder(wide.c_str()));  // exists already
    EXPECT_TRUE(KMiscTools::fileExistsW(wide.c_str()));
    EXPECT_TRUE(KMiscTools::fileExists(made.c_str()));
    EXPECT_FALSE(KMiscTools::fileExists((folder / "none").c_str()));

    // A set, because a folder's entries come in no fixed order.
    std::set<std::string> names;
    KMiscTools::enumerateFolder(
        made.c_str(),
        [](const char* name, bool isFolder, void* user) {
            static_cast<std::set<std::string>*>(user)->insert(std::string(name) + (isFolder ? "/" : ""));
            return true;
        },
        &names);
    // Even a new, empty folder lists itself and its parent, so callers have to skip those two
    // entries themselves.
    EXPECT_EQ(names, (std::set<std::string>{"./", "../"}));
}

TEST(KMiscToolsPause, SleepsAndPumpsTheWindow)
{
    fakes::FakeWindow window;
    KMiscTools::setWindow(&window);
    // std::clock counts processor time, not elapsed time, so a thread that sleeps barely moves it,
    // while one that spins for 60 ms would add about 60.
    std::clock_t cpuBefore = std::clock();
    int32_t before = KMiscTools::getMilliseconds();
    KMiscTools::pause(60, true);
    int32_t waited = KMiscTools::getMilliseconds() - before;
    double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    KMiscTools::setWindow(nullptr);
    EXPECT_GE(waited, 60);
    // Pumped again between its short sleeps, not once: how often depends on how soon a busy machine wakes
    // the thread, so the count is not held to the 1 ms sleeps' number.
    EXPECT_GE(window.log.count("processEvents"), 2u);
    EXPECT_LT(cpuMs, 40.0);  // it waits asleep, not spinning on the clock

    window.log.clear();
    KMiscTools::setWindow(&window);
    KMiscTools::pause(0, false);
    KMiscTools::setWindow(nullptr);
    EXPECT_EQ(window.log.count("processEvents"), 0);
}

TEST(KMiscToolsStartUp, LinesFollowTheFirstLogLine)
{
    KMiscTools::getMilliseconds();  // the first use runs the start-up; its lines wait for the log file
    enginetest::LogCapture log(enginetest::LogCapture::EarlyLines::Keep);
    std::string text = log.text();
    std::size_t start = text.find("Start log: Test 1.0");
    std::size_t system = text.find("System: running on ");
    std::size_t clock = text.find("System: using high-performance counter");
    std::size_t mask = text.find("System: cpu mask is 0x");
    std::size_t data = text.find("System: data path is " + std::string(KMiscTools::getDataPath()));
    // The message begins after a prefix of 14 characters, which is also why 14 is added to the
    // start of the second line below.
    ASSERT_EQ(start, 14u);
    // npos is the largest value, so a missing data path line would pass the last comparison below;
    // it is ruled out here. Any other missing line breaks the chain of comparisons.
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(system, text.find('\n') + 1 + 14);  // the very next line
    EXPECT_LT(start, system);
    EXPECT_LT(system, clock);
    EXPECT_LT(clock, mask);
    EXPECT_LT(mask, data);
}

TEST(KMiscToolsMessageBox, WithoutADisplayTheTextGoesToTheLogAndItAnswersOk)
{
    enginetest::LogCapture log;
    fakes::FakeWindow window;
    KMiscTools::setWindow(&window);
    EXPECT_EQ(KMiscTools::messageBox("Out of memory error", "Not enough memory to complete operation"), 1);
    KMiscTools::setWindow(nullptr);
    EXPECT_EQ(window.log.count("leaveFullScreenTemporarily"), 1);
    EXPECT_TRUE(log.contains("Out of memory error: Not enough memory to complete operation"));
}

TEST(KMiscToolsMessageBox, ABoxFromAnotherThreadLeavesTheWindowAlone)
{
    enginetest::LogCapture log;
    fakes::FakeWindow window;
    KMiscTools::setWindow(&window);
    // Starts at 0, so the expected 1 can only come from the call. The join before it is read makes
    // the worker's write visible here.
    int32_t answer = 0;
    std::thread worker([&] { answer = KMiscTools::messageBox("Loader", "failed"); });
    worker.join();
    KMiscTools::setWindow(nullptr);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(window.log.count("leaveFullScreenTemporarily"), 0);
    EXPECT_TRUE(log.contains("Loader: failed"));
}

}  // namespace
