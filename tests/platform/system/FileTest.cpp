/*
 * Runs plat::File against real files, folders, a pipe and a link on disk. The fixture gives each
 * test an empty folder named after it, and at() builds the paths inside it. The tests mostly write
 * a file through one open, then reopen it or ask for its status, so each check sees what reached
 * the disk. Refusals are checked next to successes, because callers learn of a failure only from a
 * false, zero or -1 result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/File.h"

namespace {

using plat::File;
using plat::FileStatus;

// A fresh folder below the test's working folder.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = std::string("file-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // What an aborted run left must go first: createFolder fails on a folder that exists,
        // which would end the set-up.
        std::system(("rm -rf '" + mRoot + "'").c_str());
        ASSERT_TRUE(File::createFolder(mRoot.c_str(), 0700));
    }
    void TearDown() override { std::system(("rm -rf '" + mRoot + "'").c_str()); }
    std::string at(const std::string& name) const { return mRoot + "/" + name; }

    std::string mRoot;
};

TEST_F(FileTest, WritesReadsSeeksAndTells)
{
    File out;
    ASSERT_TRUE(out.open(at("data.bin").c_str(), File::Mode::Write));
    EXPECT_EQ(out.write("0123456789", 10), 10u);
    EXPECT_TRUE(out.close());
    EXPECT_FALSE(out.isOpen());

    File in;
    ASSERT_TRUE(in.openRegular(at("data.bin").c_str()));
    FileStatus status;
    ASSERT_TRUE(in.status(status));
    EXPECT_TRUE(status.isRegular);
    EXPECT_EQ(status.size, 10u);
    char text[8] = {};
    ASSERT_TRUE(in.seek(-4, File::Origin::End));
    // Ten bytes less four from the end is position 6, so only "6789" is left for the eight-byte
    // read that follows.
    EXPECT_EQ(in.tell(), 6);
    EXPECT_EQ(in.read(text, sizeof text), 4u) << "fewer bytes at the end of the file";
    EXPECT_EQ(std::string(text, 4), "6789");
    ASSERT_TRUE(in.seek(2, File::Origin::Start));
    // The origin is the position just set: 2 + 3 = 5, so the next two bytes are "56" and the
    // position ends at 7, which the moved-to object must still report below.
    ASSERT_TRUE(in.seek(3, File::Origin::Current));
    EXPECT_EQ(in.read(text, 2), 2u);
    EXPECT_EQ(std::string(text, 2), "56");

    // Moving hands the open file over; the moved-from object holds nothing.
    File moved(std::move(in));
    EXPECT_TRUE(moved.isOpen());
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(in.read(text, 1), 0u);
    EXPECT_FALSE(in.seek(0, File::Origin::Start));
    EXPECT_EQ(in.tell(), -1);
    EXPECT_EQ(moved.tell(), 7);

    // Writing empties a file that exists.
    ASSERT_TRUE(out.open(at("data.bin").c_str(), File::Mode::Write));
    // Nothing is written between open and close, so the size of 0 below comes from the opening
    // alone.
    out.close();
    ASSERT_TRUE(File::status(at("data.bin").c_str(), status));
    EXPECT_EQ(status.size, 0u);
}

TEST_F(FileTest, OpeningRefusesWhatIsNoRegularFile)
{
    ASSERT_TRUE(File::createFolder(at("folder").c_str(), 0700));
    File file;
    EXPECT_FALSE(file.openRegular(at("folder").c_str())) << "a folder opens as a stream, but is refused";
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.openRegular(at("missing").c_str()));
    // A named pipe with no writer: refused at once (a plain open for reading would wait for a writer).
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(file.openRegular(at("pipe").c_str()));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.openRegular("/dev/null")) << "a device";
    // A link to a regular file is the file.
    ASSERT_TRUE(file.open(at("real").c_str(), File::Mode::Write));
    ASSERT_EQ(file.write("ab", 2), 2u);
    ASSERT_TRUE(file.close());
    // A relative link target is resolved from the link's own folder, so "real" without the test
    // folder's path is right here.
    ASSERT_EQ(symlink("real", at("link").c_str()), 0);
    ASSERT_TRUE(file.openRegular(at("link").c_str()));
    char two[2] = {};
    EXPECT_EQ(file.read(two, 2), 2u);
    EXPECT_FALSE(file.failed());
    file.close();
    EXPECT_FALSE(file.open(nullptr, File::Mode::Read));
    // Opening for writing creates the file but not the folders above it.
    EXPECT_FALSE(file.open(at("missing/inside").c_str(), File::Mode::Write));

    FileStatus status;
    ASSERT_TRUE(File::status(at("folder").c_str(), status));
    EXPECT_TRUE(status.isFolder);
    EXPECT_FALSE(status.isRegular);
    EXPECT_FALSE(File::status(at("missing").c_str(), status));
    EXPECT_FALSE(File::status(nullptr, status));
    EXPECT_FALSE(File::createFolder(at("folder").c_str(), 0700)) << "exists already";
    EXPECT_FALSE(File::createFolder("", 0700));
}

TEST_F(FileTest, ListsEveryEntryUntilTheCallbackStops)
{
    ASSERT_TRUE(File::createFolder(at("sub").c_str(), 0700));
    File file;
    ASSERT_TRUE(file.open(at("a.txt").c_str(), File::Mode::Write));
    file.close();

    // Travels through listFolder as the untyped data pointer, since the callback captures nothing.
    // Names are sorted into sets because a folder's entries come in no fixed order.
    struct Seen {
        std::set<std::string> folders;
        std::set<std::string> files;
        int calls = 0;
        // Far more than the entries in the test folder, so the first listing is never cut short.
        int stopAfter = 100;
    } seen;
    auto record = [](const char* name, bool isFolder, void* data) {
        auto* s = static_cast<Seen*>(data);
        (isFolder ? s->folders : s->files).insert(name);
        // True asks for the next entry. With stopAfter at 1 the first call counts to 1, 1 < 1 is
        // false, and the listing ends there.
        return ++s->calls < s->stopAfter;
    };
    ASSERT_TRUE(File::listFolder(mRoot.c_str(), record, &seen));
    // The folder's own entry and its parent's are reported too, so a callback that walks down
    // folders has to skip them.
    EXPECT_EQ(seen.folders, (std::set<std::string>{".", "..", "sub"}));
    EXPECT_EQ(seen.files, (std::set<std::string>{"a.txt"}));

    Seen once;
    once.stopAfter = 1;
    // Stopping early still counts as success; false is kept for a folder that cannot be listed.
    ASSERT_TRUE(File::listFolder(mRoot.c_str(), record, &once));
    EXPECT_EQ(once.calls, 1);
    EXPECT_FALSE(File::listFolder(at("missing").c_str(), record, &seen));
}

}  // namespace
