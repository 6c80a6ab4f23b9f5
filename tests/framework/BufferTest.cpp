#include "framework/Buffer.h"
#include "FrameworkTestFiles.h"
#include "framework/FileUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Sexy;
using namespace frameworktest;

namespace {

std::string Data(const Buffer& buffer)
{
    const uint8_t* p = buffer.GetDataPtr();
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(buffer.GetDataLen())) : std::string();
}

}  // namespace

TEST(Buffer, WritesLittleEndianNumbersAndStringsByteForByte)
{
    Buffer buffer;
    buffer.WriteLong(0x01020304);
    buffer.WriteUTF8String(u"A\u00E9\u20AC");
    buffer.WriteUTF8String(u"");
    EXPECT_EQ(Data(buffer), std::string("\x04\x03\x02\x01"
                                        "\x03\x00\x41\xC3\xA9\xE2\x82\xAC"
                                        "\x00\x00",
                                        14));
    buffer.SeekFront();
    EXPECT_EQ(buffer.ReadLong(), 0x01020304);
    EXPECT_EQ(buffer.ReadUTF8String(), u"A\u00E9\u20AC");
    EXPECT_EQ(buffer.ReadUTF8String(), u"");
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_EQ(buffer.ReadByte(), 0);  // past the end: 0, and the position stays
    EXPECT_EQ(buffer.ReadLong(), 0);
}

TEST(Buffer, EmptyBufferAndBitPositionsThatAreNotWholeBytes)
{
    Buffer empty;
    EXPECT_EQ(empty.GetDataPtr(), nullptr);
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(empty.ReadByte(), 0);
    EXPECT_EQ(empty.ReadUTF8String(), u"");

    const uint8_t bytes[] = {0xF0, 0x0F, 0xAA};
    Buffer buffer;
    buffer.SetData(bytes, 3);
    EXPECT_EQ(buffer.ReadByte(), 0xF0);
    EXPECT_EQ(buffer.GetDataLen(), 3);
}

TEST(Buffer, NamesBeyondTheBasicPlaneSurviveARoundTrip)
{
    // U+1F600 is written as the three-byte forms of its two surrogates (the bytes stay as they always
    // were); the reader takes them back.
    const std::u16string name = u"ab\U0001F600c";
    Buffer buffer;
    buffer.WriteUTF8String(name);
    EXPECT_EQ(Data(buffer), std::string("\x05\x00"
                                        "ab\xED\xA0\xBD\xED\xB8\x80"
                                        "c",
                                        11));
    buffer.SeekFront();
    EXPECT_EQ(buffer.ReadUTF8String(), name);
}

TEST(Buffer, CutStringsStopAtTheLastGoodCharacter)
{
    struct Case {
        std::string bytes;
        std::u16string text;
        bool whole;
    };
    const Case cases[] = {
        {std::string("\x03\x00"
                     "ab",
                     4),
         u"ab", false},  // ends early
        {std::string("\x03\x00"
                     "a\xFF"
                     "b",
                     5),
         u"a", false},  // a byte the decoder refuses
        {std::string("\x02\x00"
                     "a\xC3",
                     4),
         u"a", false},                         // a sequence cut in two
        {std::string("\x05", 1), u"", false},  // not even a whole count
        {std::string("\x01\x00"
                     "ab",
                     4),
         u"a", true},  // the count rules, not the bytes
    };
    for (const Case& c : cases) {
        Buffer buffer;
        buffer.SetData(reinterpret_cast<const uint8_t*>(c.bytes.data()), int32_t(c.bytes.size()));
        bool whole = !c.whole;
        EXPECT_EQ(buffer.ReadUTF8String(whole), c.text);
        EXPECT_EQ(whole, c.whole);
    }
}

TEST(Buffer, OverlongTextsAreCutWithoutSplittingAPair)
{
    enginetest::LogCapture log;
    std::u16string text(65534, u'x');
    text += u"\U0001F600";  // the pair would straddle the limit
    text += u"tail";
    Buffer buffer;
    buffer.WriteUTF8String(text);
    buffer.SeekFront();
    EXPECT_EQ(buffer.ReadUTF8String(), std::u16string(65534, u'x'));
    EXPECT_TRUE(log.contains("cut to 65534"));
}

TEST(Buffer, FilesAreReadWithALimitAndWrittenWhole)
{
    enginetest::ScratchFolder folder("buffer-files");
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += char(i);
    folder.write("in.bin", hundred);

    Buffer buffer;
    ASSERT_TRUE(ReadBufferFromFile(Wide(folder / "in.bin"), buffer, true, 12));
    EXPECT_EQ(buffer.GetDataLen(), 12);
    EXPECT_EQ(Data(buffer), hundred.substr(0, 12));
    ASSERT_TRUE(ReadBufferFromFile(Wide(folder / "in.bin"), buffer, true, 0));
    EXPECT_EQ(Data(buffer), hundred);
    EXPECT_FALSE(ReadBufferFromFile(Wide(folder / "missing.bin"), buffer));
    EXPECT_EQ(Data(buffer), hundred);  // unchanged by the failed read
    // Through the resource layer the whole file is read, whatever the limit.
    ASSERT_TRUE(ReadBufferFromFile(Wide(folder / "in.bin"), buffer, false, 12));
    EXPECT_EQ(Data(buffer), hundred);
    EXPECT_FALSE(ReadBufferFromFile(Wide(folder / "missing.bin"), buffer, false));

    Buffer ten;
    for (int i = 0; i < 10; ++i) ten.WriteByte(i);
    const std::string out = folder / "made/deeper/out.bin";
    ASSERT_TRUE(WriteBufferToFile(Wide(out), ten));
    EXPECT_EQ(enginetest::readText(out), hundred.substr(0, 10));
    EXPECT_FALSE(enginetest::run("test -e '" + out + ".tmp'"));
}

TEST(Buffer, AFailedWriteReportsFailureAndKeepsTheOldFile)
{
    enginetest::ScratchFolder folder("buffer-keep");
    folder.write("settings.dat", "old contents");
    folder.write("blocker", "I am a file");
    const std::string path = folder / "settings.dat";
    // The temporary file lands on /dev/full: the open succeeds and the write fails.
    ASSERT_EQ(symlink("/dev/full", (path + ".tmp").c_str()), 0);
    Buffer buffer;
    buffer.WriteByte('n');
    EXPECT_FALSE(WriteBufferToFile(Wide(path), buffer));
    EXPECT_EQ(enginetest::readText(path), "old contents");
    // A folder part that is a file cannot be written at all.
    EXPECT_FALSE(WriteBufferToFile(Wide(folder / "blocker/inside.dat"), buffer));
    EXPECT_EQ(enginetest::readText(folder / "blocker"), "I am a file");
}

// A damaged file is read again at each use while it stays damaged: the copy kept beside it must neither
// replace an earlier copy of other bytes nor pile up copies of the same bytes.
TEST(Buffer, DamagedCopiesKeepEarlierCopiesAndAreKeptOnce)
{
    enginetest::ScratchFolder folder("buffer-damaged");
    const std::string path = folder / "users.dat";
    folder.write("users.dat.damaged", "an earlier copy");
    const auto bytes = [](const std::string& text) {
        Buffer buffer;
        buffer.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
        return buffer;
    };
    EXPECT_EQ(KeepDamagedCopy(Wide(path), bytes("damaged once")), Wide(path + ".damaged.2"));
    EXPECT_EQ(KeepDamagedCopy(Wide(path), bytes("damaged once")), Wide(path + ".damaged.2"));
    // A longer file that begins with a kept copy's bytes is not that copy.
    EXPECT_EQ(KeepDamagedCopy(Wide(path), bytes("damaged once more")), Wide(path + ".damaged.3"));
    EXPECT_EQ(KeepDamagedCopy(Wide(path), bytes("damaged")), Wide(path + ".damaged.4"));
    EXPECT_EQ(enginetest::readText(path + ".damaged"), "an earlier copy");
    EXPECT_EQ(enginetest::readText(path + ".damaged.2"), "damaged once");
    EXPECT_EQ(enginetest::readText(path + ".damaged.3"), "damaged once more");
    // With every name taken (here by folders), nothing is written and nothing replaced.
    for (int number = 5; number <= kMaxDamagedCopies; ++number)
        ASSERT_EQ(mkdir((path + ".damaged." + std::to_string(number)).c_str(), 0700), 0);
    EXPECT_EQ(KeepDamagedCopy(Wide(path), bytes("damaged again")), std::u16string());
    EXPECT_EQ(KeepDamagedCopy(Wide(path), bytes("damaged")), Wide(path + ".damaged.4"));
}
