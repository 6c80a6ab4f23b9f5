// The start-up check: the start-up check program runs as its own process in the real offscreen window,
// on the "game.rfa" the build packed beside it from the sample's first configuration files. The archive's
// globals name the profile folder, so the log and the settings file end up there; the test reads them
// after the program has exited.

#include "engine/TestFiles.h"
#include "framework/FileUtils.h"
#include "framework/LogOrder.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/ProfileFolderName.h"
#include "framework/widgets/TextConversion.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Runs the program with its arguments and gives its exit code (-1 when it did not exit normally).
int32_t RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using frameworktest::InOrder;

}  // namespace

TEST(StartupCheck, StartsRunsLoadsClosesAndShutsDownOnThePackedArchive)
{
    // "PROFILE_PATH_NAME" of the archive's globals.
    ASSERT_TRUE(SetProfileFolderName(u"Harrowind"));
    const std::string folder = WStringToString(GetUserDataFolder());
    RemoveFile(GetUserDataFolder() + u"log.txt");
    RemoveFile(GetUserDataFolder() + u"settings.xml");

    ASSERT_EQ(RunProgram({HARROWIND_STARTUP_CHECK_APP}), 0);

    const std::string log = enginetest::readText(folder + "log.txt");
    ASSERT_FALSE(log.empty());
    InOrder(log, {"Resource: added archive 'game.rfa'", "Z -> Trying to create window",
                  "Z -> Window was created (looks like)", "Z -> Creating app managers", "Z -> new ImageManager()",
                  "Z -> new FontManager()", "Z -> new MusicManager()", "Z -> new SoundManager()", "Z -> new Graphics()",
                  "Z -> new WidgetManager()", "Z -> Complete app managers creation", "Setting up Exception Handler",
                  "Initialization hook", "startup check: init hook, icon 1", "Z -> App init complete"});
    // Three loading threads run to the end, then the close request shuts down in order.
    InOrder(log, {"Z -> App init complete", "TryStartNextThread 0/3", "TryStartNextThread 1/3",
                  "TryStartNextThread 2/3", "startup check: loading threads completed, progress 1",
                  "startup check: close request", "Seconds       = ", "startup check: shutdown hook after"});
    for (int32_t key = 0; key < 3; ++key)
        EXPECT_NE(log.find("startup check: loading key " + std::to_string(key) + " done"), std::string::npos);
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("exception"), std::string::npos);
    EXPECT_EQ(log.find(HARROWIND_TEST_RFA_PASSWORD), std::string::npos);

    // The settings file is written at the end: it holds what the shutdown hook stored without writing.
    const std::string settings = enginetest::readText(folder + "settings.xml");
    EXPECT_NE(settings.find("StartupCheckTurns"), std::string::npos) << settings;
    EXPECT_NE(settings.find("MusicVolume"), std::string::npos);
    EXPECT_EQ(settings.find(HARROWIND_TEST_RFA_PASSWORD), std::string::npos);
}
