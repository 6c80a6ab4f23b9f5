/*
 * Checks KResource end to end against real archives on disk. A scratch folder shared by a suite
 * holds a small source tree and three zips made from it. A test registers one of them, or a copy
 * with chosen bytes changed, and reads members back through load, which turns a failed read into
 * the text "<missing>". The list of archives belongs to the process, so TearDown empties it after
 * each test, and loops that register several archives empty it between rounds. The tar tests reuse
 * the same fixture but mostly build their archives in memory with TarBuilder. The zip and tar
 * commands must be on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "TarBuilder.h"
#include "engine/KMiscTools.h"
#include "engine/TestFiles.h"
#include "engine/resource/KResource.h"
#include "engine/resource/KResourceArchiveTar.h"

namespace {

using enginetest::LogCapture;
using enginetest::ScratchFolder;
using enginetest::TarBuilder;

// Pasted between single quotes into shell commands, so it must not contain a single quote itself.
const char* const kPassword = "Test-Pass-42";
// Some tests search the bytes of stored.zip for this text and flip its fourth character, and the
// piecewise test reads its last 10 bytes, so it must stay longer than that.
const std::string kGlobals = "<globals version=\"1\"/>";

// Letters that depend on their position, so that lost or shifted bytes show. Index 1 gives 7, 'h';
// index 13 gives 91 + 1 = 92, and 92 % 26 = 14, 'o'. The text repeats every 169 bytes, since 169 *
// 7 + 13 = 1196 = 46 * 26, so it also compresses well.
std::string pattern(std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return text;
}

// The archives of the data set, built once with the zip and tar commands.
class ResourceTest : public ::testing::Test {
protected:
    // TarTest inherits this function, so googletest runs it once for each of the two suites;
    // TearDownTestSuite frees the first data set before the second is made.
    static void SetUpTestSuite()
    {
        mData = new ScratchFolder("resource-data");
        mData->write("src/res/xml/globals.xml", kGlobals);
        mData->write("src/res/scripts/main.py", "print('hi')\n");
        mData->write("src/res/big.bin", pattern(300000));
        mData->write("disk-only.txt", "from disk");
        std::string src = *mData / "src";
        // Zipping from inside src makes the member names start with "res/", and writing the
        // archive one level up keeps it out of its own input. With -r, zip also stores entries for
        // the folders, such as "res/xml/", which the file info test looks up.
        ASSERT_TRUE(enginetest::run("cd '" + src + "' && zip -q -r -P '" + kPassword + "' ../game.rfa res"));
        ASSERT_TRUE(enginetest::run("cd '" + src + "' && zip -q -r ../plain.zip res"));
        // With -0 the bytes are stored uncompressed, so tests can find kGlobals verbatim in the
        // archive and damage exactly one byte of it.
        ASSERT_TRUE(enginetest::run("cd '" + src + "' && zip -q -0 -r ../stored.zip res/xml"));
    }
    static void TearDownTestSuite()
    {
        delete mData;
        mData = nullptr;
    }
    // Without this, an archive left by one test would answer lookups in the next, because earlier
    // archives win. It runs before the fixture is destroyed, so a tar in TarTest's mFolder is
    // released before its folder goes.
    void TearDown() override { KResource::removeAllArchives(); }

    // Gives one result for every kind of failure: not found, wrong password, bad CRC or refused
    // size. A test that must tell them apart has to look at the log or at getArchiveDamage. An
    // empty member would give an empty string, not "<missing>".
    static std::string load(const std::string& path)
    {
        std::vector<unsigned char> bytes;
        if (!KResource::loadFile(path.c_str(), bytes)) return "<missing>";
        return std::string(bytes.begin(), bytes.end());
    }
    // Several tests below name a loop variable "at" too, which hides this function inside those
    // loops.
    static std::string at(const std::string& name) { return *mData / name; }

    static ScratchFolder* mData;
};

ScratchFolder* ResourceTest::mData = nullptr;

TEST_F(ResourceTest, LookupRules)
{
    ASSERT_EQ(KResource::addArchive(at("game.rfa").c_str(), 0, kPassword), K_RES_OK);
    std::string dataPath = KMiscTools::getDataPath();
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"res/xml/globals.xml", kGlobals},
        {"RES/Xml/GLOBALS.xml", kGlobals},
        {"res\\xml\\globals.xml", kGlobals},
        {dataPath + "/res/xml/globals.xml", kGlobals},
        {dataPath + "\\res\\xml\\globals.xml", kGlobals},
        {"res/xml/", "<missing>"},                      // a folder entry is never a file
        {"res/xml/globals.xm", "<missing>"},            // names match whole
        {at("disk-only.txt"), "from disk"},             // not in the archive: the disk, as given
        {at("src/res/../disk-only.txt"), "<missing>"},  // no climbing on disk
        {"../outside.txt", "<missing>"},
        {"/etc/passwd", "<missing>"},  // no absolute paths on disk
        {"", "<missing>"},
    };
    // The path is printed with a mismatch, because the expected text alone would not tell the
    // "<missing>" rows apart.
    for (const Case& c : cases) EXPECT_EQ(load(c.path), c.expected) << c.path;
    EXPECT_EQ(load("res/big.bin"), pattern(300000));
}

TEST_F(ResourceTest, DiskAloneWhenNoArchiveIsRegistered)
{
    EXPECT_EQ(load(at("src/res/xml/globals.xml")), kGlobals);
    EXPECT_EQ(load(at("src\\res\\xml\\globals.xml")), kGlobals);
    // This relative name exists only below the data set's src folder, so with no archive to answer
    // for it, nothing may be found.
    EXPECT_EQ(load("res/xml/globals.xml"), "<missing>");
}

TEST_F(ResourceTest, FileInfoFindsFolderEntriesButCallsThemFiles)
{
    ASSERT_EQ(KResource::addArchive(at("plain.zip").c_str(), 0, nullptr), K_RES_OK);
    KResourceFileInfo info;
    // The trailing slash belongs to the name under which zip stores a folder. For a zip the entry
    // is reported as a file; for a tar, GnuTarLongNamesFromTheTarCommand expects isFolder to be
    // true for the same name.
    ASSERT_TRUE(KResource::getFileInfo("res/xml/", info));
    EXPECT_FALSE(info.isFolder);
    EXPECT_TRUE(info.inArchive);
    ASSERT_TRUE(KResource::getFileInfo("res/big.bin", info));
    // The uncompressed size, as the caller needs it for a buffer, not the smaller size that the
    // deflated member takes in the archive.
    EXPECT_EQ(info.size, 300000u);
    EXPECT_GT(info.modificationTime, 0);
    ASSERT_TRUE(KResource::getFileInfo(at("disk-only.txt").c_str(), info));
    EXPECT_FALSE(info.inArchive);
    EXPECT_EQ(info.size, 9u);
}

// A zip's directory is not encrypted, so registering succeeds with a wrong password or none, and
// the failure shows only when a member is read. Callers cannot take K_RES_OK from addArchive as
// proof that the password fits.
TEST_F(ResourceTest, WrongOrMissingPasswordMakesEveryMemberUnreadable)
{
    LogCapture log;
    ASSERT_EQ(KResource::addArchive(at("game.rfa").c_str(), 0, "not-the-password"), K_RES_OK);
    EXPECT_EQ(load("res/xml/globals.xml"), "<missing>");
    EXPECT_EQ(load("res/big.bin"), "<missing>");
    // The first registration has to go, or the second one would stand behind it and the case
    // without a password would not be tested alone.
    KResource::removeAllArchives();
    ASSERT_EQ(KResource::addArchive(at("game.rfa").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load("res/scripts/main.py"), "<missing>");
    EXPECT_TRUE(log.contains("is unreadable"));
    EXPECT_FALSE(log.contains("not-the-password"));
}

TEST_F(ResourceTest, PasswordNeverReachesTheLog)
{
    LogCapture log;
    ASSERT_EQ(KResource::addArchive(at("game.rfa").c_str(), 0, kPassword), K_RES_OK);
    EXPECT_EQ(load("res/xml/globals.xml"), kGlobals);
    // Finding this line first proves that the capture works, which gives the next check its
    // meaning. The match stops at "with", so the test does not depend on the rest of the line.
    EXPECT_TRUE(log.contains("Resource: added archive '" + at("game.rfa") + "' with"));
    EXPECT_FALSE(log.contains(kPassword));
}

TEST_F(ResourceTest, StreamedMemberWithDataDescriptorDecrypts)
{
    // Read from standard input, zip writes the CRC after the data; the header check uses the time.
    ScratchFolder folder("streamed");
    // The / binds tighter than the +, so folder / "s.zip" is a finished path before it is joined
    // into the command. Data read from standard input is stored under the member name "-", which
    // is why the test loads that name.
    ASSERT_TRUE(enginetest::run("printf 'streamed text' | zip -q -P '" + std::string(kPassword) + "' '" +
                                folder / "s.zip" + "' -"));
    ASSERT_EQ(KResource::addArchive((folder / "s.zip").c_str(), 0, kPassword), K_RES_OK);
    EXPECT_EQ(load("-"), "streamed text");
}

TEST_F(ResourceTest, DamagedMemberFailsItsCrcCheck)
{
    ScratchFolder folder("damaged");
    std::string bytes = enginetest::readText(at("stored.zip"));
    std::size_t data = bytes.find(kGlobals);
    ASSERT_NE(data, std::string::npos);
    // Turns the 'o' of "<globals" into 'O'. Lengths, headers and names stay as they were, so only
    // the CRC can give the change away.
    bytes[data + 3] ^= 0x20;
    enginetest::writeText(folder / "d.zip", bytes);
    ASSERT_EQ(KResource::addArchive((folder / "d.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load("res/xml/globals.xml"), "<missing>");
}

TEST_F(ResourceTest, ImpossibleSizeInTheDirectoryIsRefusedBeforeAllocating)
{
    ScratchFolder folder("huge");
    std::string bytes = enginetest::readText(at("plain.zip"));
    // Every central-directory record claims 2 GiB uncompressed.
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
        const char huge[4] = {'\xff', '\xff', '\xff', '\x7f'};
        bytes.replace(at + 24, 4, huge, 4);
    }
    enginetest::writeText(folder / "h.zip", bytes);
    // The directory still parses, so the archive registers; the size is refused for each member
    // when that is read.
    ASSERT_EQ(KResource::addArchive((folder / "h.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load("res/big.bin"), "<missing>");
    EXPECT_EQ(load("res/xml/globals.xml"), "<missing>");
}

TEST_F(ResourceTest, MemberNameWithANulInsideIsIgnored)
{
    // "res/a.txt" followed by a NUL and more text comes first: read as text, its name would be the
    // real member's.
    ScratchFolder folder("nul-name");
    // The '~' holds the place of the NUL. It is replaced one for one, so the name lengths written
    // by zip stay right. This file is also listed first in the zip command, so that it comes ahead
    // of the real member.
    folder.write("res/a.txt~evil", "evil");
    folder.write("res/a.txt", "good");
    ASSERT_TRUE(enginetest::run("cd '" + folder.path() + "' && zip -q n.zip res/a.txt~evil res/a.txt"));
    std::string bytes = enginetest::readText(folder / "n.zip");
    int patched = 0;
    // Searching again from the same position still moves on, because the '~' that made the match
    // is gone by then. Index 9 is the length of "res/a.txt".
    for (std::size_t at = bytes.find("res/a.txt~"); at != std::string::npos; at = bytes.find("res/a.txt~", at)) {
        bytes[at + 9] = '\0';
        ++patched;
    }
    ASSERT_EQ(patched, 2);  // the local header and the central directory
    enginetest::writeText(folder / "n.zip", bytes);
    LogCapture log;
    ASSERT_EQ(KResource::addArchive((folder / "n.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load("res/a.txt"), "good");
    EXPECT_TRUE(log.contains("has a NUL in its name, ignored")) << log.text();
}

TEST_F(ResourceTest, MemberPastTheMemoryLimitIsRefusedBeforeAllocating)
{
    // 300 kB of noise deflate to about as much, which deflate's ratio would let inflate to more than
    // 256 MiB: the local header and the directory both claim one byte more than that.
    ScratchFolder folder("past-limit");
    // The generator's top byte is used because its low bits repeat after short cycles. The fixed
    // seed gives the same noise on every run.
    std::string noise(300000, '\0');
    unsigned seed = 7;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    folder.write("res/noise.bin", noise);
    ASSERT_TRUE(enginetest::run("cd '" + folder.path() + "' && zip -q n.zip res/noise.bin"));
    std::string bytes = enginetest::readText(folder / "n.zip");
    // 268435457, or 0x10000001, stored lowest byte first as 01 00 00 10. Deflate can reach about
    // 1032 to 1, so 300000 bytes could inflate to some 309 million; a check of the ratio alone
    // would let this claim pass, and only the fixed limit stops it.
    const uint64_t claimed = (uint64_t(256) << 20) + 1;
    const char size[4] = {static_cast<char>(claimed), static_cast<char>(claimed >> 8), static_cast<char>(claimed >> 16),
                          static_cast<char>(claimed >> 24)};
    // The size stands at offset 22 in a local header but at 24 in a central record. The archive
    // has a single member, so the first match of each signature is the right one.
    bytes.replace(bytes.find("PK\x03\x04") + 22, 4, size, 4);
    bytes.replace(bytes.find("PK\x01\x02") + 24, 4, size, 4);
    enginetest::writeText(folder / "n.zip", bytes);
    LogCapture log;
    ASSERT_EQ(KResource::addArchive((folder / "n.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load("res/noise.bin"), "<missing>");
    EXPECT_TRUE(log.contains("is unreadable (268435457 bytes, more than the 268435456 a member may take in memory)"))
        << log.text();
}

// A zip's end record is its last part, so half a file has none and is not taken as a zip. The
// result is K_RES_OK with no members, so the return code does not tell a damaged archive from an
// empty one; ADamagedArchiveIsReportedByPath shows that getArchiveDamage does.
TEST_F(ResourceTest, TruncatedZipOpensAsAnEmptyTar)
{
    ScratchFolder folder("truncated");
    std::string bytes = enginetest::readText(at("plain.zip"));
    enginetest::writeText(folder / "t.zip", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(KResource::addArchive((folder / "t.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load("res/xml/globals.xml"), "<missing>");
    EXPECT_EQ(load("res/big.bin"), "<missing>");
}

TEST_F(ResourceTest, RandomDamageNeverYieldsWrongData)
{
    ScratchFolder folder("random");
    const std::string original = enginetest::readText(at("game.rfa"));
    const std::string expected[] = {kGlobals, "print('hi')\n", pattern(300000)};
    const char* names[] = {"res/xml/globals.xml", "res/scripts/main.py", "res/big.bin"};
    // The seed runs on through all rounds, so a failure repeats on every run, but a round's damage
    // depends on the rounds before it.
    unsigned seed = 12345;
    for (int round = 0; round < 40; ++round) {
        std::string bytes = original;
        for (int hit = 0; hit < 1 + round % 4; ++hit) {
            seed = seed * 1103515245u + 12345u;
            // The mask lies between 1 and 255, so a hit always changes its byte: a top byte of 255
            // gives 1 + 0 = 1, and 254 gives 255. Rounds make one to four hits in turn.
            bytes[(seed >> 8) % bytes.size()] ^= static_cast<char>(1 + (seed >> 24) % 255);
        }
        std::string path = folder / ("r" + std::to_string(round) + ".rfa");
        enginetest::writeText(path, bytes);
        // The result is not checked, since damage may or may not stop the archive from opening.
        // What counts is that a member comes back either whole or not at all.
        KResource::addArchive(path.c_str(), K_RES_ARCHIVE_QUIET, kPassword);
        for (int i = 0; i < 3; ++i) {
            std::string got = load(names[i]);
            EXPECT_TRUE(got == expected[i] || got == "<missing>") << "round " << round << " " << names[i];
        }
        // Earlier archives win, so one left here would go on answering in place of the later
        // rounds' files.
        KResource::removeAllArchives();
    }
}

// An archive that is there but cannot be read is reported as damaged, by path, whichever way it was
// damaged: its directory when it opens, a member when that is read.
TEST_F(ResourceTest, ADamagedArchiveIsReportedByPath)
{
    ScratchFolder folder("damaged");
    const std::string original = enginetest::readText(at("plain.zip"));
    const std::size_t end = original.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    uint32_t directory = 0;
    // The end record holds the directory's size at offset 12 and its offset at 16. Copying the
    // four bytes straight into an integer, here and in put32, relies on a little-endian machine.
    std::memcpy(&directory, original.data() + end + 16, 4);
    // Takes the bytes by value, so each case is patched from an untouched original.
    const auto put32 = [](std::string bytes, std::size_t at, uint32_t value) {
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // Every second central record's name and extra lengths at 65535.
    std::string longNames = original;
    int record = 0;
    // Starting at the directory keeps the search out of the compressed data. The two 16-bit
    // lengths stand side by side at offset 28, so four ff bytes set both. The first record stays
    // intact, so the directory starts out well and breaks off further on.
    for (std::size_t at = longNames.find("PK\x01\x02", directory); at != std::string::npos && at < end;
         at = longNames.find("PK\x01\x02", at + 4))
        if (record++ % 2 == 1) longNames.replace(at + 28, 4, "\xff\xff\xff\xff");
    std::string noise(original.size(), '\0');
    unsigned seed = 77;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::string zeroedEnd = original;
    std::fill(zeroedEnd.begin() + std::ptrdiff_t(end), zeroedEnd.end(), '\0');
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"whole", original, false},
        {"empty", "", true},
        {"cut at 100 bytes", original.substr(0, 100), true},
        {"cut in half", original.substr(0, original.size() / 2), true},
        {"cut in the end record", original.substr(0, end + 10), true},
        {"end record zeroed", zeroedEnd, true},
        {"directory offset near 2^32", put32(original, end + 16, 0xFFFFFFF0u), true},
        {"directory size near 2^32", put32(original, end + 12, 0xFFFFFFF0u), true},
        {"name and extra lengths 65535", longNames, true},
        {"random bytes", noise, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "game.rfa";
        enginetest::writeText(path, c.bytes);
        LogCapture log;
        // The quiet flag drops the message about a missing archive, but the damage must be logged
        // all the same, as checked below.
        KResource::addArchive(path.c_str(), K_RES_ARCHIVE_QUIET, nullptr);
        std::string damagedPath;
        const std::string damage = KResource::getArchiveDamage(damagedPath);
        EXPECT_EQ(!damage.empty(), c.damaged) << damage;
        EXPECT_EQ(damagedPath, c.damaged ? path : "");
        if (c.damaged) {
            EXPECT_TRUE(log.contains("Resource: archive '" + path + "' is damaged (")) << log.text();
        }
        KResource::removeAllArchives();
    }

    // A bit of a stored member flipped: the directory reads whole, the member does not.
    std::string flipped = enginetest::readText(at("stored.zip"));
    const std::size_t member = flipped.find(kGlobals);
    ASSERT_NE(member, std::string::npos);
    // 'o' is 0x6f and becomes 0x6b, 'k'. Opening does not read members, so the damage is empty
    // after addArchive and set only once load has failed.
    flipped[member + 3] = static_cast<char>(flipped[member + 3] ^ 0x04);
    const std::string path = folder / "flipped.rfa";
    enginetest::writeText(path, flipped);
    KResource::addArchive(path.c_str(), K_RES_ARCHIVE_QUIET, nullptr);
    std::string damagedPath;
    EXPECT_EQ(KResource::getArchiveDamage(damagedPath), "");
    EXPECT_EQ(load("res/xml/globals.xml"), "<missing>");
    EXPECT_NE(KResource::getArchiveDamage(damagedPath), "");
    EXPECT_EQ(damagedPath, path);
}

// A member damaged where the directory reads whole: its bytes, or its name in the directory or in its local
// header. It is found by the name the game asks for and named by it, when read, as often as it is read; the
// log says it once. A name that differs only in case loses nothing.
TEST_F(ResourceTest, ADamagedMemberIsNamedOnceWhenRead)
{
    ScratchFolder folder("damaged-member");
    const std::string original = enginetest::readText(at("stored.zip"));
    const std::size_t end = original.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    uint32_t directory = 0;
    std::memcpy(&directory, original.data() + end + 16, 4);
    const std::string name = "res/xml/globals.xml";
    // A local header comes before its data and the directory follows all members, so the first
    // match is the local name. The search from the directory's offset gives the central one.
    const std::size_t local = original.find(name);
    const std::size_t central = original.find(name, directory);
    ASSERT_LT(local, directory);
    ASSERT_NE(central, std::string::npos);
    const auto flip = [&](std::size_t at, char bits) {
        std::string bytes = original;
        bytes[at] = static_cast<char>(bytes[at] ^ bits);
        return bytes;
    };
    // The message gives the directory's name first and the local header's second, whichever of
    // them is damaged.
    const std::string twoNames = "' is unreadable (its directory record and its local header give two names, '";
    struct Case {
        const char* name;
        std::string bytes;
        std::string damage;  // empty: the member reads whole
    };
    // "res/xml/" is 8 characters long, so offset 8 is the 'g' of "globals.xml". Flipping bit 0x01
    // makes it 'f', a different name; flipping 0x20 makes it 'G', which lookups treat as the same.
    const Case cases[] = {
        {"a stored byte", flip(original.find(kGlobals) + 3, 0x04), "'" + name + "' is unreadable (CRC mismatch)"},
        {"the directory's name", flip(central + 8, 0x01),
         "'" + name + twoNames + "res/xml/flobals.xml' and '" + name + "')"},
        {"the local header's name", flip(local + 8, 0x01),
         "'" + name + twoNames + name + "' and 'res/xml/flobals.xml')"},
        {"the directory's name in upper case", flip(central + 8, 0x20), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "member.rfa";
        enginetest::writeText(path, c.bytes);
        // A fresh capture for each case, so the lines counted below come from this archive alone.
        LogCapture log;
        KResource::addArchive(path.c_str(), K_RES_ARCHIVE_QUIET, nullptr);
        std::string damagedPath;
        EXPECT_EQ(KResource::getArchiveDamage(damagedPath), "");
        // Two reads, so that the count of log lines can show the second one failing without being
        // logged again.
        for (int read = 0; read < 2; ++read) EXPECT_EQ(load(name), c.damage.empty() ? kGlobals : "<missing>");
        EXPECT_EQ(KResource::getArchiveDamage(damagedPath), c.damage);
        const std::string text = log.text();
        std::size_t lines = 0;
        for (std::size_t at = text.find("is unreadable"); at != std::string::npos;
             at = text.find("is unreadable", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.damage.empty() ? 0u : 1u) << text;
        KResource::removeAllArchives();
    }
}

TEST_F(ResourceTest, MissingArchiveIsLoggedUnlessQuiet)
{
    LogCapture log;
    // The quiet call has to come first: the capture keeps what was logged, so after the loud call
    // the check for no message would fail.
    EXPECT_EQ(KResource::addArchive("no-such.rfa", K_RES_ARCHIVE_QUIET, kPassword), K_RES_ARCHIVE_MISSING);
    EXPECT_FALSE(log.contains("missing archive"));
    EXPECT_EQ(KResource::addArchive("no-such.rfa", 0, kPassword), K_RES_ARCHIVE_MISSING);
    EXPECT_TRUE(log.contains("Resource: missing archive 'no-such.rfa'"));
}

// Members are read from the offsets minizip reports: bytes before the archive (a self-extracting stub)
// move every member, and each kind of member must still come out whole.
TEST_F(ResourceTest, MembersReadWholeBehindBytesBeforeTheArchive)
{
    ScratchFolder folder("prefixed");
    struct Case {
        const char* archive;
        const char* password;
        const char* member;
    } cases[] = {
        {"game.rfa", kPassword, "res/big.bin"},          // encrypted and deflated
        {"plain.zip", nullptr, "res/big.bin"},           // deflated
        {"stored.zip", nullptr, "res/xml/globals.xml"},  // stored as it is
    };
    for (const Case& c : cases) {
        const std::string path = folder / (std::string("prefixed-") + c.archive);
        // The offsets inside the zip still count from its own start, so each is now 4099 too low
        // and the reader has to add the shift. 4099 is 4096 + 3, so the members do not line up
        // with any power-of-two block either.
        enginetest::writeText(path, std::string(4099, 'J') + enginetest::readText(at(c.archive)));
        ASSERT_EQ(KResource::addArchive(path.c_str(), 0, c.password), K_RES_OK) << c.archive;
        const std::string expected = enginetest::readText(at(std::string("src/") + c.member));
        EXPECT_EQ(load(c.member), expected) << c.archive;
        // The second read must start again at the member's beginning, not where the first one left
        // the archive's file.
        EXPECT_EQ(load(c.member), expected) << c.archive << ", read again";
        KResource::removeAllArchives();
    }
}

TEST_F(ResourceTest, EarlierArchiveWins)
{
    ScratchFolder folder("order");
    folder.write("a/res/xml/globals.xml", "first");
    ASSERT_TRUE(enginetest::run("cd '" + folder / "a" + "' && zip -q -r ../a.zip res"));
    ASSERT_EQ(KResource::addArchive((folder / "a.zip").c_str(), 0, nullptr), K_RES_OK);
    ASSERT_EQ(KResource::addArchive(at("plain.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load("res/xml/globals.xml"), "first");
    // The first archive has no such member, so the lookup has to go on to the next one.
    EXPECT_EQ(load("res/scripts/main.py"), "print('hi')\n");
}

TEST_F(ResourceTest, ZipMemberReadsPiecewiseWithZerosPastTheEnd)
{
    ASSERT_EQ(KResource::addArchive(at("plain.zip").c_str(), 0, nullptr), K_RES_OK);
    KResource file;
    char buffer[100];
    // The failing calls come before the good one on purpose: the same object must still open after
    // being refused.
    EXPECT_EQ(file.read(buffer, sizeof buffer), K_RES_NOT_OPEN);
    EXPECT_EQ(file.open("res/xml/globals.xml", 0), K_RES_BAD_MODE);
    EXPECT_EQ(file.open("res/none.xml"), K_RES_NOT_FOUND);
    ASSERT_EQ(file.open("res/xml/globals.xml"), K_RES_OK);

    int32_t size = 0;
    EXPECT_EQ(file.seek(K_RES_SEEK_END, 0), K_RES_OK);
    EXPECT_EQ(file.tell(size), K_RES_OK);
    EXPECT_EQ(size, static_cast<int32_t>(kGlobals.size()));

    // The text is 22 bytes long, so this stands at 12. A read of 100 then gives 10 real bytes and
    // 90 zeros and still succeeds; the next one starts at the end, fails, and zeroes the buffer
    // too. Tar members behave differently, see MemberReadsPiecewise.
    ASSERT_EQ(file.seek(K_RES_SEEK_SET, size - 10), K_RES_OK);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(file.read(buffer, sizeof buffer), K_RES_OK);
    EXPECT_EQ(std::string(buffer, 10), kGlobals.substr(kGlobals.size() - 10));
    EXPECT_EQ(std::string(buffer + 10, 90), std::string(90, '\0'));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(file.read(buffer, sizeof buffer), K_RES_IO_ERROR);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, '\0'));

    // A position before the start is accepted: the 8 bytes read are four zeros for -4 to -1, then
    // "<glo".
    ASSERT_EQ(file.seek(K_RES_SEEK_SET, -4), K_RES_OK);
    EXPECT_EQ(file.read(buffer, 8), K_RES_OK);
    EXPECT_EQ(std::string(buffer, 8), std::string(4, '\0') + kGlobals.substr(0, 4));
}

TEST_F(ResourceTest, DiskFileReadsPiecewise)
{
    KResource file;
    ASSERT_EQ(file.open(at("disk-only.txt").c_str()), K_RES_OK);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, 4), K_RES_OK);
    EXPECT_EQ(std::string(buffer, 4), "from");
    // Of the 9 bytes 5 are left, and on disk a short read counts as an error even though some
    // bytes were there.
    EXPECT_EQ(file.read(buffer, 16), K_RES_IO_ERROR);
    EXPECT_EQ(file.open(at("src").c_str()), K_RES_NOT_FOUND);  // a folder is not a file
}

TEST_F(ResourceTest, ConcurrentLoadsFromSeveralThreadsAgree)
{
    ASSERT_EQ(KResource::addArchive(at("game.rfa").c_str(), 0, kPassword), K_RES_OK);
    ScratchFolder folder("concurrent");
    enginetest::writeText(folder / "t.tar",
                          TarBuilder().file("tar/a.txt", "alpha").file("tar/b.txt", pattern(5000)).bytes());
    ASSERT_EQ(KResource::addArchive((folder / "t.tar").c_str(), 0, nullptr), K_RES_OK);
    const std::string big = pattern(300000);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                if (load("res/xml/globals.xml") != kGlobals) ++failures;
                // Each thread loads the large member in 6 of its 30 rounds, shifted by its number:
                // thread 0 in rounds 0, 5, 10, thread 1 in rounds 4, 9, 14. Long reads thus
                // overlap short ones in other threads.
                if ((i + t) % 5 == 0 && load("res/big.bin") != big) ++failures;
                if (load("tar/b.txt") != pattern(5000)) ++failures;
                KResource file;
                char text[5];
                if (file.open("tar/a.txt") != K_RES_OK || file.read(text, 5) != K_RES_OK ||
                    std::string(text, 5) != "alpha")
                    ++failures;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// --- tar ---

class TarTest : public ResourceTest {
protected:
    // To be called once per test: a second call would delete the first folder while its archive is
    // still registered. A failed ASSERT returns only from this helper, and the test itself goes
    // on.
    void addTar(const std::string& bytes)
    {
        mFolder = std::make_unique<ScratchFolder>("tar");
        enginetest::writeText(*mFolder / "t.tar", bytes);
        ASSERT_EQ(KResource::addArchive((*mFolder / "t.tar").c_str(), 0, nullptr), K_RES_OK);
    }
    std::unique_ptr<ScratchFolder> mFolder;
};

TEST_F(TarTest, LongNamesApplyToExactlyTheNextHeader)
{
    // 168 characters, more than the 100 that a tar header's name field holds, so the name travels
    // in an entry of its own. It replaces the name of the next header, "res/short-one", which must
    // then not be found, and has no effect on the one after.
    std::string longName = "res/" + std::string(150, 'n') + "/deep/file.txt";
    addTar(TarBuilder()
               .longName(longName)
               .file("res/short-one", "long")
               .file("res/after.txt", "after")
               .file("name.txt", "prefixed", "res/prefix")
               .bytes());
    EXPECT_EQ(load(longName), "long");
    EXPECT_EQ(load("res/short-one"), "<missing>");
    EXPECT_EQ(load("RES/AFTER.TXT"), "after");
    EXPECT_EQ(load("res/prefix/name.txt"), "prefixed");
}

TEST_F(TarTest, GnuTarLongNamesFromTheTarCommand)
{
    ScratchFolder folder("gnutar");
    std::string longName = "res/" + std::string(120, 'q') + ".txt";
    folder.write("src/" + longName, "from gnu tar");
    ASSERT_TRUE(enginetest::run("cd '" + folder / "src" + "' && tar --format=gnu -cf ../g.tar res"));
    ASSERT_EQ(KResource::addArchive((folder / "g.tar").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(load(longName), "from gnu tar");
    KResourceFileInfo info;
    ASSERT_TRUE(KResource::getFileInfo("res/", info));
    EXPECT_TRUE(info.isFolder);
}

TEST_F(TarTest, EndsAtTheSecondZeroBlock)
{
    addTar(TarBuilder().file("a.txt", "a").zeroBlock().zeroBlock().file("b.txt", "b").bytes());
    EXPECT_EQ(load("a.txt"), "a");
    EXPECT_EQ(load("b.txt"), "<missing>");
}

TEST_F(TarTest, SizesBeyondTheFileEndTheWalkWithAWarning)
{
    LogCapture log;
    std::string bytes = TarBuilder().file("a.txt", "a").file("b.txt", pattern(2000)).bytes();
    addTar(bytes.substr(0, bytes.size() - 1024));  // b.txt's data cut short
    EXPECT_EQ(load("a.txt"), "a");
    EXPECT_EQ(load("b.txt"), "<missing>");
    EXPECT_TRUE(log.contains("seems to be invalid, WARNING"));
}

TEST_F(TarTest, HugeOrUnreadableSizeFieldsEndTheWalk)
{
    // Eleven octal sevens are 8589934591, one byte short of 8 GiB and too large for 32 bits. The
    // next header's position follows from the size, so nothing after this member can be found, and
    // c.txt is lost with it.
    addTar(TarBuilder()
               .file("a.txt", "a")
               .header("big.bin", 0, '0', "", "77777777777")
               .data("x")
               .file("c.txt", "c")
               .bytes());
    EXPECT_EQ(load("a.txt"), "a");
    EXPECT_EQ(load("big.bin"), "<missing>");
    EXPECT_EQ(load("c.txt"), "<missing>");
}

TEST_F(TarTest, MemberReadsPiecewise)
{
    addTar(TarBuilder().file("m.txt", "0123456789").bytes());
    KResource file;
    ASSERT_EQ(file.open("m.txt"), K_RES_OK);
    char buffer[8];
    ASSERT_EQ(file.seek(K_RES_SEEK_SET, 6), K_RES_OK);
    std::memset(buffer, 'x', sizeof buffer);
    // Unlike a zip member, a tar member reports a short read as an error, though the 4 bytes that
    // were left are delivered. At the very end it is the other way round: the read succeeds and
    // leaves the buffer alone.
    EXPECT_EQ(file.read(buffer, 8), K_RES_IO_ERROR);  // only 4 bytes left
    EXPECT_EQ(std::string(buffer, 4), "6789");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(file.read(buffer, 8), K_RES_OK);  // at the end: nothing read, buffer untouched
    EXPECT_EQ(std::string(buffer, 8), "xxxxxxxx");
    KResource::removeAllArchives();
    EXPECT_EQ(file.read(buffer, 1), K_RES_NOT_OPEN);  // the archive's file is gone
}

TEST_F(TarTest, EnumeratesDirectChildren)
{
    // Used directly, without KResource's list, because the test needs the archive object itself to
    // enumerate it.
    KResourceArchiveTar tar;
    mFolder = std::make_unique<ScratchFolder>("tar-enum");
    enginetest::writeText(*mFolder / "e.tar", TarBuilder()
                                                  .header("res/", 0, '5')
                                                  .header("res/xml/", 0, '5')
                                                  .file("res/xml/a.xml", "a")
                                                  .file("res/top.txt", "t")
                                                  .bytes());
    ASSERT_EQ(tar.open((*mFolder / "e.tar").c_str(), 0, nullptr), K_RES_OK);
    std::vector<std::string> seen;
    auto collect = [](const char* name, bool isFolder, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(name) + (isFolder ? "[dir]" : ""));
        return true;
    };
    // The names come relative to the folder and in archive order. Neither "res/" itself nor the
    // deeper "res/xml/a.xml" is listed, and a folder keeps its trailing slash. The user pointer
    // carries the vector, as the callback captures nothing.
    EXPECT_TRUE(tar.enumerate("res", collect, &seen));
    EXPECT_EQ(seen, (std::vector<std::string>{"xml/[dir]", "top.txt"}));
}

}  // namespace
