// The saved-game file: header bytes, round trips (small and incompressible), the header read, damaged
// files that must fail the read without touching the caller's stream, and the current player's file.

#include "game/profile/ProfileManager.h"

#include "ProfileFiles.h"
#include "ProfileTestSupport.h"
#include "engine/KMiscTools.h"
#include "engine/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>

using namespace Sexy;
using profiletest::DataPath;
using profiletest::ReadBytes;
using Bytes = std::vector<unsigned char>;

namespace {

// Save files are named after the current player, so SetUp stores the name "Abc" and the tests work
// on save_Abc.dat. Tests that need a damaged or hand-made save write that file directly and then
// read it through the manager.
class SaveFileTest : public profiletest::ProfileFilesTest {
protected:
    void SetUp() override
    {
        ProfileFilesTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // player name.
        ASSERT_TRUE(manager.StoreCurrentUserName(u"Abc"));
    }

    // Appends a 32-bit value low byte first, the order of the header words: 1000 becomes E8 03 00
    // 00. The cast to unsigned makes negative values shift as plain bits, so -1 becomes four FF
    // bytes.
    void PutLong(Bytes& bytes, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i)));
    }

    ProfileManager manager;
};

TEST_F(SaveFileTest, ASaveOnAFullDiskLeavesTheOldOneAndSaysWhy)
{
    const AvArray<unsigned char> stream(1000, 7);
    ASSERT_TRUE(manager.WriteSave(stream, 1, 1));
    const std::string save = DataPath(u"save_Abc.dat");
    const Bytes before = ReadBytes(save);
    // WriteSave first writes to the save's name plus ".tmp". With that name linked to /dev/full,
    // where every write reports a full disk, the failure comes before the old save could be
    // replaced.
    ASSERT_EQ(symlink("/dev/full", (save + ".tmp").c_str()), 0);
    enginetest::LogCapture log;
    EXPECT_FALSE(manager.WriteSave(AvArray<unsigned char>(2000, 9), 1, 2));
    EXPECT_TRUE(manager.WasOutOfRoom());
    EXPECT_TRUE(log.contains("(no room left on the disk)")) << log.text();
    EXPECT_EQ(ReadBytes(save), before);
    // Removes the link, not the device, so that the next save can create a real temporary file.
    // The result is ignored, since the failed save may have removed it already.
    std::remove((save + ".tmp").c_str());
    EXPECT_TRUE(manager.WriteSave(stream, 1, 1));
    // The flag describes the latest save only: a successful one clears it.
    EXPECT_FALSE(manager.WasOutOfRoom());
}

TEST_F(SaveFileTest, HeaderBytesAndRoundTrip)
{
    const AvArray<unsigned char> stream(10, 0);
    // Without a profile script object the game mode reads as empty, which is "normal" (0).
    ASSERT_TRUE(manager.WriteSave(stream, 2, 5));
    const Bytes file = ReadBytes(DataPath(u"save_Abc.dat"));
    // Guards the iterator range below and shows that a body follows the 16 header bytes.
    ASSERT_GT(file.size(), 16u);
    // Four 32-bit words, low byte first: mode 0, episode 2, level 5 and the uncompressed length 10
    // (0x0A).
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0x0A, 0, 0, 0}));

    AvArray<unsigned char> loaded;
    ASSERT_TRUE(manager.ReadSave(loaded));
    EXPECT_EQ(loaded, stream);

    int episode = 0;
    int level = 0;
    // Starts with a value no mode has, so "normal" must come from the file.
    std::string mode = "kept";
    ASSERT_TRUE(manager.ReadSaveHeader(episode, level, mode));
    EXPECT_EQ(episode, 2);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(mode, "normal");
}

TEST_F(SaveFileTest, RandomMebibyteRoundTrip)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    AvArray<unsigned char> stream;
    for (int i = 0; i < (1 << 20); ++i) stream.push_back(static_cast<unsigned char>(random()));
    ASSERT_TRUE(manager.WriteSave(stream, 1, 1));
    // Random bytes do not shrink; the coder's own overhead makes the body longer than the stream.
    // The output buffer must therefore be sized for the worst case and not for the stream's
    // length.
    EXPECT_GT(ReadBytes(DataPath(u"save_Abc.dat")).size(), stream.size() + 16);
    AvArray<unsigned char> loaded;
    ASSERT_TRUE(manager.ReadSave(loaded));
    EXPECT_TRUE(loaded == stream);
}

// One manager keeps the array of its last file: saves of growing and shrinking streams each write exactly
// their header and their own compressed body, however much room the last one left.
TEST_F(SaveFileTest, SavesOfChangingSizesEachWriteExactlyTheirOwnFile)
{
    std::mt19937 random(11);
    // The sizes alternate between large and small. After 1 MiB the 10-byte stream would leave old
    // bytes at the end of the file if the whole kept array were written, and the next size must
    // make the array grow again.
    for (const int size : {1 << 20, 10, (1 << 21) + 3, 100000, 1 << 20}) {
        SCOPED_TRACE(size);
        AvArray<unsigned char> stream;
        // Only seven different values, so the body does compress, unlike in the random test above.
        for (int i = 0; i < size; ++i) stream.push_back(static_cast<unsigned char>(random() % 7));
        ASSERT_TRUE(manager.WriteSave(stream, 3, size % 100));
        Bytes expected;
        for (const int32_t value : {0, 3, size % 100, size}) PutLong(expected, value);
        // The expected body is compressed separately into a buffer of worst-case size and then cut
        // to the length the coder returned. The last argument must be false, the fast coder, to
        // match the bytes WriteSave produces.
        Bytes body(static_cast<size_t>(KMiscTools::compressBound(size)));
        body.resize(static_cast<size_t>(KMiscTools::compress(stream.data(), body.data(), size, false)));
        expected.insert(expected.end(), body.begin(), body.end());
        EXPECT_EQ(ReadBytes(DataPath(u"save_Abc.dat")), expected);
        AvArray<unsigned char> loaded;
        ASSERT_TRUE(manager.ReadSave(loaded));
        EXPECT_TRUE(loaded == stream);
    }
}

// A read into a room decompresses into the room's memory when it is large enough, whatever stale bytes it
// holds, and the stream's earlier array becomes the room.
TEST_F(SaveFileTest, AReadIntoARoomUsesItsMemoryAndHandsBackTheStreamsArray)
{
    std::mt19937 random(5);
    AvArray<unsigned char> stream;
    for (int i = 0; i < 300000; ++i) stream.push_back(static_cast<unsigned char>(random() % 11));
    ASSERT_TRUE(manager.WriteSave(stream, 1, 2));
    struct Case {
        const char* what;
        size_t size, capacity;
    };
    // The stream has 300000 bytes, so the first two rooms are too small and the last two are large
    // enough. A capacity no greater than the size makes reserve do nothing.
    for (const Case& c : {Case{"empty room", 0, 0}, Case{"room too small", 1000, 1000},
                          Case{"room larger, stale bytes", 200000, 400000}, Case{"room larger, empty", 0, 600000}}) {
        SCOPED_TRACE(c.what);
        AvArray<unsigned char> room(c.size, 'r');
        room.reserve(c.capacity);
        // Both addresses are taken before the read; comparing them afterwards shows which
        // allocation ended up where, which equal contents could not show.
        const unsigned char* roomMemory = room.data();
        AvArray<unsigned char> loaded(7, 'k');
        const unsigned char* loadedMemory = loaded.data();
        ASSERT_TRUE(manager.ReadSave(loaded, &room));
        EXPECT_TRUE(loaded == stream);
        // A room that is too small has to get new memory, so its address is compared only when it
        // could hold all 300000 bytes.
        if (c.capacity >= stream.size()) {
            EXPECT_EQ(loaded.data(), roomMemory);
        }
        // This holds in every case, even when the room's own memory was not used: the caller gets
        // the old array back with its seven bytes untouched.
        EXPECT_EQ(room.data(), loadedMemory);
        EXPECT_EQ(room, AvArray<unsigned char>(7, 'k'));
    }
}

// Saves written with either coder of the block format (older saves used the high-compression one) read
// back the same stream.
TEST_F(SaveFileTest, ASaveOfEitherCoderLoads)
{
    AvArray<unsigned char> stream;
    // The largest value is 22 + 80 = 102, so the cast loses nothing. The pattern repeats every 483
    // bytes, which gives both coders long matches to find.
    for (int i = 0; i < 200000; ++i) stream.push_back(static_cast<unsigned char>((i / 7) % 23 + (i % 3) * 40));
    const int32_t length = static_cast<int32_t>(stream.size());
    for (const bool high : {true, false}) {
        SCOPED_TRACE(high ? "high-compression coder" : "fast coder");
        Bytes packed(static_cast<size_t>(KMiscTools::compressBound(length)));
        const int32_t packedLength = KMiscTools::compress(stream.data(), packed.data(), length, high);
        ASSERT_GT(packedLength, 0);
        // The file is put together by hand so that the test, and not WriteSave, chooses the coder.
        // Nothing in the header tells which coder was used.
        Bytes file;
        PutLong(file, 0);
        PutLong(file, 1);
        PutLong(file, 3);
        PutLong(file, length);
        // Only the bytes the coder produced are copied; the rest of the worst-case buffer would
        // count as bytes after the body, which the read refuses.
        file.insert(file.end(), packed.begin(), packed.begin() + packedLength);
        profiletest::WriteBytes(DataPath(u"save_Abc.dat"), file);
        AvArray<unsigned char> loaded;
        ASSERT_TRUE(manager.ReadSave(loaded));
        EXPECT_TRUE(loaded == stream);
    }
}

TEST_F(SaveFileTest, HeaderModes)
{
    struct Case {
        int32_t mode;
        const char* expected;
    };
    // The last two numbers are no known mode. They do not fail the read but leave the caller's
    // string as it was, here "given".
    const Case cases[] = {{0, "normal"}, {1, "relax"}, {2, "hard"}, {3, "easy"}, {7, "given"}, {-1, "given"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Twelve bytes are enough: the header read needs neither the length word nor a body.
        Bytes file;
        PutLong(file, c.mode);
        PutLong(file, 4);
        PutLong(file, 6);
        profiletest::WriteBytes(DataPath(u"save_Abc.dat"), file);
        int episode = 0;
        int level = 0;
        std::string mode = "given";
        ASSERT_TRUE(manager.ReadSaveHeader(episode, level, mode));
        EXPECT_EQ(mode, c.expected);
        EXPECT_EQ(episode, 4);
        EXPECT_EQ(level, 6);
    }
    // Shorter than the three words: false.
    profiletest::WriteBytes(DataPath(u"save_Abc.dat"), Bytes(11, 0));
    int episode = 0;
    int level = 0;
    std::string mode;
    EXPECT_FALSE(manager.ReadSaveHeader(episode, level, mode));
}

TEST_F(SaveFileTest, DamagedSavesFailTheRead)
{
    enginetest::LogCapture log;
    const AvArray<unsigned char> stream(1000, 'x');
    ASSERT_TRUE(manager.WriteSave(stream, 1, 2));
    // Each damaged file starts from this good one and changes one thing, so a case that loads
    // points at a single missing check. Its length word is 1000, stored as E8 03 00 00.
    const Bytes good = ReadBytes(DataPath(u"save_Abc.dat"));

    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    cases.push_back({"15 bytes", Bytes(good.begin(), good.begin() + 15)});
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 16)});
    Bytes negative = good;
    // Byte 15 is the top byte of the length word; 0x80 sets the sign bit and makes 1000 a negative
    // number.
    negative[15] = 0x80;
    cases.push_back({"negative length", negative});
    Bytes huge = good;
    huge[12] = 0x01;
    huge[13] = 0x00;
    huge[14] = 0x00;
    huge[15] = 0x10;  // 256 MiB + 1
    cases.push_back({"length over the limit", huge});
    Bytes longer = good;
    // Only the low byte changes: 0x3E8 becomes 0x3E9. The body still unpacks to 1000 bytes, so a
    // stated length that differs by one either way must be noticed.
    longer[12] = 0xE9;  // 1001
    cases.push_back({"length one more", longer});
    Bytes shorter = good;
    shorter[12] = 0xE7;  // 999
    cases.push_back({"length one less", shorter});
    cases.push_back({"body cut", Bytes(good.begin(), good.end() - 3)});
    Bytes extra = good;
    extra.push_back(0);
    cases.push_back({"byte after the body", extra});
    Bytes garbage = good;
    // Starts after the 16 header bytes, so the header stays valid and only decoding the body can
    // fail.
    for (size_t i = 16; i < garbage.size(); ++i) garbage[i] = 0xFF;
    cases.push_back({"garbage body", garbage});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profiletest::WriteBytes(DataPath(u"save_Abc.dat"), c.file);
        // A recognisable content that a failed read has to leave alone, so a game in memory is not
        // lost to a bad file.
        AvArray<unsigned char> loaded(3, 'k');
        EXPECT_FALSE(manager.ReadSave(loaded));
        EXPECT_EQ(loaded, AvArray<unsigned char>(3, 'k'));
        // Read into a room, the failure leaves the stream as it was and the room its memory.
        AvArray<unsigned char> room(5000, 'r');
        EXPECT_FALSE(manager.ReadSave(loaded, &room));
        EXPECT_EQ(loaded, AvArray<unsigned char>(3, 'k'));
        // The room may lose its contents but not its memory, so the caller can pass it to a later
        // read without a new allocation.
        EXPECT_GE(room.capacity(), 5000u);
    }
    EXPECT_TRUE(log.contains("ProfileManager::ReadSave"));

    // A saved game that is no regular file is not read: a folder's end lies at the largest offset, and a
    // named pipe would hold the loading thread until something wrote to it.
    const std::string path = DataPath(u"save_Abc.dat");
    for (const char* kind : {"folder", "pipe"}) {
        SCOPED_TRACE(kind);
        // mkfifo and mkdir fail if the name exists, so the file left by the last damaged case goes
        // first. On the second pass nothing is left and the failed remove does not matter.
        std::remove(path.c_str());
        ASSERT_EQ(std::string(kind) == "pipe" ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
        AvArray<unsigned char> loaded(3, 'k');
        EXPECT_FALSE(manager.ReadSave(loaded));
        EXPECT_EQ(loaded, AvArray<unsigned char>(3, 'k'));
        EXPECT_TRUE(log.contains("the saved game is not a regular file that can be read")) << log.text();
        // This removes a pipe and an empty folder alike, so it also shows that the read put
        // nothing into the folder.
        EXPECT_EQ(std::remove(path.c_str()), 0);
    }
}

TEST_F(SaveFileTest, TheCurrentPlayerChoosesTheFile)
{
    const AvArray<unsigned char> stream(4, 1);
    ASSERT_TRUE(manager.WriteSave(stream, 1, 3));
    // Changing the name changes the file at once, with the same manager: "Other" has no save, so
    // both reads fail although save_Abc.dat exists.
    ASSERT_TRUE(manager.StoreCurrentUserName(u"Other"));
    int episode = 0;
    int level = 0;
    std::string mode;
    EXPECT_FALSE(manager.ReadSaveHeader(episode, level, mode));
    AvArray<unsigned char> loaded;
    EXPECT_FALSE(manager.ReadSave(loaded));
    // With no file for "Other" this has nothing to delete and must leave the other player's save
    // in place.
    manager.RemoveSave();
    EXPECT_TRUE(profiletest::Exists(DataPath(u"save_Abc.dat")));

    ASSERT_TRUE(manager.StoreCurrentUserName(u"Abc"));
    EXPECT_TRUE(manager.ReadSaveHeader(episode, level, mode));
    EXPECT_EQ(level, 3);
    manager.RemoveSave();
    EXPECT_FALSE(profiletest::Exists(DataPath(u"save_Abc.dat")));
}

using NoUserNameTest = profiletest::ProfileFilesTest;

TEST_F(NoUserNameTest, NoUserNameUsesNoFile)
{
    ProfileManager manager;
    std::u16string name;
    // Checks the starting point: the plain base fixture stores no player name.
    ASSERT_FALSE(app.ReadStoredString(u"UserName", &name));
    // This is the name an empty player name would lead to. Its 20 zero bytes are enough for a
    // header read, so a manager that used the file would succeed below where it must fail.
    profiletest::WriteBytes(DataPath(u"save_.dat"), Bytes(20, 0));
    EXPECT_EQ(manager.GetSaveFileName(), u"");
    EXPECT_FALSE(manager.WriteSave(AvArray<unsigned char>(4, 0), 1, 1));
    AvArray<unsigned char> loaded;
    EXPECT_FALSE(manager.ReadSave(loaded));
    int episode = 0;
    int level = 0;
    std::string mode;
    EXPECT_FALSE(manager.ReadSaveHeader(episode, level, mode));
    manager.RemoveSave();
    // The one entry is the file written above: WriteSave added nothing and RemoveSave did not
    // delete it.
    EXPECT_EQ(profiletest::FolderEntries().size(), 1u);
}

TEST_F(SaveFileTest, SavedRecordsSurviveTheFile)
{
    // A stream made by the serializer goes through the file and splits again.
    const AvArray<unsigned char> stream = profiletest::SaveGame([](SerializeContainer& c) {
        int value = 42;
        AvString text = "abc";
        c.SerializeInt(&value);
        c.SerializeString(&text);
    });
    ASSERT_TRUE(manager.WriteSave(stream, 2, 1));
    AvArray<unsigned char> loaded;
    ASSERT_TRUE(manager.ReadSave(loaded));
    int value = 0;
    AvString text;
    // Records carry no help for reading out of order here: the int and the string are taken in the
    // order in which they were written.
    profiletest::LoadGame(loaded, [&](SerializeContainer& c) {
        c.SerializeInt(&value);
        c.SerializeString(&text);
    });
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text, "abc");
}

}  // namespace
