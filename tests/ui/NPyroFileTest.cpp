// The effect-file object over cached bytes: reads and seeks stay inside the data, and the cache reads each
// path from disk once and holds nothing for files that are missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/NPyroFile.h"
#include "ui/PyroTestSupport.h"

using Sexy::NPyroFile;
using Sexy::PyroDataCache;

namespace {

class NPyroFileTest : public ::testing::Test {
protected:
    void TearDown() override { NPyroFile::ClearCache(); }
};

struct SeekCase {
    int start;
    int offset;
    int origin;
    int result;
    int position;
};

}  // namespace

TEST_F(NPyroFileTest, SeekAndReadStayInsideTheData)
{
    ui_test::WriteEffect("ten_bytes", "0123456789");
    const std::vector<SeekCase> cases = {
        {3, 4, 0, 0, 4},   {3, 10, 0, 0, 10}, {3, 11, 0, -1, 3}, {3, -1, 0, -1, 3}, {3, 2, 1, 0, 5},
        {3, -3, 1, 0, 0},  {3, -4, 1, -1, 3}, {3, 8, 1, -1, 3},  {3, 0, 2, 0, 10},  {3, 10, 2, 0, 0},
        {3, 11, 2, -1, 3}, {3, -1, 2, -1, 3}, {3, 0, 3, -1, 3},
    };
    NPyroFile file("res/fx/ten_bytes.pyro");
    ASSERT_FALSE(file.IsOpenFailed());
    ASSERT_EQ(file.GetSize(), 10);
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " origin " << c.origin);
        ASSERT_EQ(file.Seek(c.start, 0), 0);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result);
        EXPECT_EQ(file.Tell(), c.position);
    }

    char buffer[16] = {};
    ASSERT_EQ(file.Seek(6, 0), 0);
    EXPECT_EQ(file.Read(buffer, -1), -1);
    EXPECT_EQ(file.Read(buffer, 5), -1);  // one byte short: nothing copied, position kept
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(file.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Read(buffer, 0), 0);
    EXPECT_EQ(file.Read(buffer, 1), -1);
    EXPECT_EQ(file.Write("x", 1), -1);
}

TEST_F(NPyroFileTest, EachPathIsReadFromDiskOnce)
{
    ui_test::WriteEffect("read_once", "abc");
    NPyroFile first("res/fx/read_once.pyro");
    ASSERT_EQ(NPyroFile::GetCache().size(), 1u);
    const PyroDataCache cached = NPyroFile::GetCache().at(Sexy::AvString("res/fx/read_once.pyro"));
    EXPECT_EQ(cached.size, 3);

    // The disk no longer has the file, or has other bytes: the cache answers.
    std::remove("res/fx/read_once.pyro");
    NPyroFile second("res/fx/read_once.pyro");
    EXPECT_FALSE(second.IsOpenFailed());
    char bytes[3];
    ASSERT_EQ(second.Read(bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    EXPECT_EQ(NPyroFile::GetCache().size(), 1u);

    // Emptied, the cache reads the disk again, which no longer has it.
    NPyroFile::ClearCache();
    EXPECT_EQ(NPyroFile::GetCache().size(), 0u);
    NPyroFile third("res/fx/read_once.pyro");
    EXPECT_TRUE(third.IsOpenFailed());
    EXPECT_EQ(third.GetSize(), 0);
    EXPECT_EQ(third.Read(bytes, 1), -1);
    EXPECT_EQ(NPyroFile::GetCache().size(), 0u);  // a missing file is not cached
}
