// CTest runs the cases of this program side by side in one working folder, and the level fixtures
// write and precompile their scripts under a relative "res/scripts". Each process therefore works in a
// folder of its own, so that no case reads a script another case is writing or removing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ProcessFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        mHome = std::filesystem::current_path();
        mFolder = mHome / ("run." + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
        std::filesystem::current_path(mFolder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(mHome);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

private:
    std::filesystem::path mHome;
    std::filesystem::path mFolder;
};

const ::testing::Environment* const kProcessFolder =
    ::testing::AddGlobalTestEnvironment(new ProcessFolderEnvironment());

}  // namespace
