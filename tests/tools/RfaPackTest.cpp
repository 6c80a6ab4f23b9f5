// The rfapack data packer: members and their names, the password from the environment or a file (never
// printed), encrypted members that the engine's resource layer and Info-ZIP's unzip read back, and the
// refusals.

#include "engine/TestFiles.h"
#include "engine/resource/KResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs the rfapack program as a child process on a small folder tree and checks the archive it
// makes by reading it back through KResource and through unzip. The fixture's constructor writes
// the tree, Pack() runs the tool and keeps its text in mOutput, and Load() fetches a member from
// the archives added so far. A test therefore packs first, adds the archive with the same
// password, then loads. mOutput holds the latest run alone, so a check on it must come before the
// next Pack().
const char* const kPassword = "Pack-Test-7";

class RfaPackTest : public ::testing::Test {
protected:
    RfaPackTest() : mRun("rfapack-run")
    {
        mRun.write("res/xml/a.xml", "<a>1 &amp; 2</a>\n");
        // The explicit length keeps the zero byte at index 1; built from the literal alone, the
        // string would end there.
        mRun.write("res/scripts/x.tpc", std::string("\x01\x00\x02compiled", 11));
        mRun.write("res/scripts/x.py", "print('source')\n");
        mRun.write("res/xml/res_processed.xml", "<never/>");
        std::string big;
        for (uint32_t i = 0; i < 300000; ++i) big += char((i * 7919u) >> 3);
        mRun.write("res/big.bin", big);
        mRun.write("res/empty.txt", "");
    }
    // The archive list belongs to KResource and not to the fixture, so it is emptied here, before
    // mRun is destroyed; otherwise a later test in the same process could still find these
    // members.
    ~RfaPackTest() override { KResource::removeAllArchives(); }

    // Runs the packer with the environment prefix and arguments; returns its exit status.
    int Pack(const std::string& environment, const std::string& args)
    {
        const char* tool = std::getenv("RFAPACK");
        EXPECT_NE(tool, nullptr);
        // The output files live in this process's own folder: the tests run at once in one working folder.
        const std::string out = mRun / "pack-out.txt";
        const std::string err = mRun / "pack-err.txt";
        // The environment prefix sets the variable for this one command and leaves the test
        // process's own environment alone.
        const std::string command =
            environment + " " + std::string(tool ? tool : "rfapack") + " " + args + " >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        mOutput = enginetest::readText(out) + enginetest::readText(err);
        // system() returns a wait status, not the exit code. A shell ended by a signal gives -1,
        // which cannot be taken for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A failed lookup becomes "<missing>", so that it differs from an empty member, which gives
    // "".
    static std::string Load(const char* name)
    {
        std::vector<unsigned char> data;
        if (!KResource::loadFile(name, data)) return "<missing>";
        return std::string(data.begin(), data.end());
    }

    enginetest::ScratchFolder mRun;
    std::string mOutput;
};

TEST_F(RfaPackTest, PacksEncryptedMembersThatReadBack)
{
    const std::string archive = mRun / "game.rfa";
    ASSERT_EQ(Pack(std::string("HARROWIND_RFA_PASSWORD=") + kPassword, mRun.path() + " " + archive), 0) << mOutput;
    EXPECT_EQ(mOutput.find(kPassword), std::string::npos);
    // The constructor wrote six files; without x.py and res_processed.xml, four are left.
    // pack-out.txt and pack-err.txt, which the shell creates in the same folder before the tool
    // starts, must not be counted either.
    EXPECT_NE(mOutput.find("4 members"), std::string::npos) << mOutput;

    ASSERT_EQ(KResource::addArchive(archive.c_str(), 0, kPassword), K_RES_OK);
    EXPECT_EQ(Load("res/xml/a.xml"), enginetest::readText(mRun / "res/xml/a.xml"));
    EXPECT_EQ(Load("res/big.bin"), enginetest::readText(mRun / "res/big.bin"));
    EXPECT_EQ(Load("res/scripts/x.tpc"), enginetest::readText(mRun / "res/scripts/x.tpc"));
    EXPECT_EQ(Load("res/empty.txt"), "");
    EXPECT_EQ(Load("res/scripts/x.py"), "<missing>");
    EXPECT_EQ(Load("res/xml/res_processed.xml"), "<missing>");

    // Any zip reader with the password gets the same bytes; without it, nothing.
    ASSERT_TRUE(
        enginetest::run(std::string("unzip -qq -P ") + kPassword + " -p '" + archive + "' res/big.bin > unzipped.bin"));
    EXPECT_EQ(enginetest::readText("unzipped.bin"), enginetest::readText(mRun / "res/big.bin"));
    EXPECT_FALSE(enginetest::run("unzip -qq -P wrong -p '" + archive + "' res/xml/a.xml > /dev/null 2>&1"));
    std::remove("unzipped.bin");
}

TEST_F(RfaPackTest, PasswordFileAndSources)
{
    // The file ends in a newline but the archive is opened with kPassword alone, so the packer
    // must leave the newline out of the password.
    enginetest::writeText("pw.txt", std::string(kPassword) + "\n");
    const std::string archive = mRun / "with-sources.rfa";
    ASSERT_EQ(Pack("", "--with-sources --password-file pw.txt " + mRun.path() + " " + archive), 0) << mOutput;
    std::remove("pw.txt");
    EXPECT_EQ(mOutput.find(kPassword), std::string::npos);
    ASSERT_EQ(KResource::addArchive(archive.c_str(), 0, kPassword), K_RES_OK);
    EXPECT_EQ(Load("res/scripts/x.py"), "print('source')\n");
}

TEST_F(RfaPackTest, Refusals)
{
    const std::string archive = mRun / "refused.rfa";
    const std::string environment = std::string("HARROWIND_RFA_PASSWORD=") + kPassword;
    EXPECT_NE(Pack("HARROWIND_RFA_PASSWORD=", mRun.path() + " " + archive), 0);  // no password
    EXPECT_NE(mOutput.find("no password"), std::string::npos);
    EXPECT_NE(Pack(environment, archive), 0);  // usage
    EXPECT_NE(Pack(environment, "--password " + std::string(kPassword) + " a b"), 0);

    // The file name alone, 252 characters, is within the usual limit of 255 for one name, so the
    // file can be created; it is the path inside the archive that is too long.
    mRun.write("res/" + std::string(252, 'n'), "x");  // "res/" + 252 = 256 bytes
    EXPECT_NE(Pack(environment, mRun.path() + " " + archive), 0);
    EXPECT_NE(mOutput.find("longer than 255"), std::string::npos) << mOutput;
    EXPECT_FALSE(enginetest::run("test -e '" + archive + "'"));
    // Removed so that the next pack gets past the names and is refused for the size.
    enginetest::run("rm '" + (mRun / ("res/" + std::string(252, 'n'))) + "'");

    ASSERT_TRUE(enginetest::run("truncate -s 65M '" + (mRun / "res/huge.bin") + "'"));
    EXPECT_NE(Pack(environment, mRun.path() + " " + archive), 0);
    EXPECT_NE(mOutput.find("larger than 64 MiB: res/huge.bin"), std::string::npos) << mOutput;
    EXPECT_FALSE(enginetest::run("test -e '" + archive + "'"));
}

TEST_F(RfaPackTest, AFailedPackLeavesWhatStoodAtThePath)
{
    const std::string environment = std::string("HARROWIND_RFA_PASSWORD=") + kPassword;
    const std::string previous = mRun / "previous.rfa";
    ASSERT_EQ(Pack(environment, mRun.path() + " " + previous), 0) << mOutput;
    const std::string before = enginetest::readText(previous);
    mRun.write("kept.txt", "not an archive");
    // The folder has something in it, so a file cannot be renamed over it; the last checks depend
    // on that.
    ASSERT_TRUE(enginetest::run("mkdir -p '" + (mRun / "folder.rfa/inside") + "'"));

    ASSERT_TRUE(enginetest::run("truncate -s 65M '" + (mRun / "res/huge.bin") + "'"));
    for (const std::string& path : {previous, mRun / "kept.txt", mRun / "folder.rfa"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(Pack(environment, mRun.path() + " " + path), 0);
        EXPECT_FALSE(enginetest::run("test -e '" + path + ".part'"));
    }
    EXPECT_EQ(enginetest::readText(previous), before);
    EXPECT_EQ(enginetest::readText(mRun / "kept.txt"), "not an archive");
    EXPECT_TRUE(enginetest::run("test -d '" + (mRun / "folder.rfa/inside") + "'"));
    // With the oversized file gone, the next pack gets as far as putting the archive in place;
    // otherwise it would be refused for the size again.
    enginetest::run("rm '" + (mRun / "res/huge.bin") + "'");

    // A pack that cannot take the path's place fails and leaves the folder.
    EXPECT_NE(Pack(environment, mRun.path() + " " + (mRun / "folder.rfa")), 0);
    EXPECT_NE(mOutput.find("cannot replace"), std::string::npos) << mOutput;
    EXPECT_TRUE(enginetest::run("test -d '" + (mRun / "folder.rfa/inside") + "'"));
    EXPECT_FALSE(enginetest::run("test -e '" + (mRun / "folder.rfa") + ".part'"));
}

}  // namespace
