#pragma once
// The player-file tests' surroundings: an application for the settings and message boxes, and the
// per-user data folder, emptied of player files before each test.

#include "framework/Buffer.h"
#include "framework/FileUtils.h"
#include "framework/SexyAppBase.h"
#include "framework/SexyProperties.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/ProfileFolderName.h"
#include "framework/widgets/TextConversion.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace profiletest {

// CTest runs the tests of one program at the same time in one per-user folder, so each test process
// names a profile folder of its own after the first test it runs.
inline std::u16string DataFolder()
{
    static const bool named = [] {
        std::string name = "HarrowindProfileTests";
        if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
            name = name + "-" + test->test_suite_name() + "-" + test->name();
        return Sexy::SetProfileFolderName(Sexy::StringToWString(name));
    }();
    (void)named;
    return Sexy::GetUserDataFolder();
}

inline std::string DataPath(const std::u16string& name)
{
    return Sexy::WStringToString(DataFolder() + name);
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Every entry of the data folder but "." and "..".
inline std::vector<std::string> FolderEntries()
{
    std::vector<std::string> names;
    DIR* dir = opendir(Sexy::WStringToString(DataFolder()).c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

class TestApp : public Sexy::SexyAppBase {
public:
    Sexy::SexyProperties* GetLanguageStrings() override { return languageStrings.get(); }
    std::unique_ptr<Sexy::SexyProperties> languageStrings;
};

// Runs with an application and a data folder without player files.
class ProfileFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFolder();
        for (const std::string& name : FolderEntries())
            std::remove((Sexy::WStringToString(DataFolder()) + name).c_str());
        app.ReadSettings();
    }
    TestApp app;
};

}  // namespace profiletest
