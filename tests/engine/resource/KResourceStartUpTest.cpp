#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TarBuilder.h"
#include "engine/TestFiles.h"
#include "engine/resource/KResource.h"

namespace {

// Registering the first archive starts the resource layer, which runs the system start-up first: in a
// fresh process, the system's lines stand in the log before the archive's, and disk files are found.
TEST(KResourceStartUp, SystemLinesComeBeforeTheFirstArchive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                enginetest::ScratchFolder folder("start-up");
                enginetest::writeText(folder / "a.tar", enginetest::TarBuilder().file("a.txt", "alpha").bytes());
                folder.write("disk.txt", "disk");
                enginetest::LogCapture log;
                const bool added = KResource::addArchive((folder / "a.tar").c_str(), 0, nullptr) == K_RES_OK;
                std::vector<unsigned char> disk;
                const bool found = KResource::loadFile((folder / "disk.txt").c_str(), disk) && disk.size() == 4;
                const std::string text = log.text();
                const std::size_t system = text.find("System: running on ");
                const std::size_t dataPath = text.find("System: data path is ");
                const std::size_t archive = text.find("Resource: added archive");
                ok = added && found && system != std::string::npos && dataPath != std::string::npos &&
                     archive != std::string::npos && system < dataPath && dataPath < archive;
            }
            std::_Exit(ok ? 0 : 1);  // the scratch folder and the log file are gone by now
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
