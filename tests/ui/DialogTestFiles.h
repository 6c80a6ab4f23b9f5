#pragma once
// Dialog description files written by the tests under the working folder, where the resource layer
// finds them; each test names its own file, since tests run in parallel processes. LoadManager writes
// a file and builds the manager from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ui/XmlDialogManager.h"

namespace ui_test {

// "res/test/<suite>_<test>_<suffix>" for the running test.
inline std::string TestDataPath(const std::string& suffix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + suffix;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return "res/test/" + name;
}

inline void WriteDataFile(const std::string& path, const std::string& contents)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

inline std::unique_ptr<Sexy::XmlDialogManager> LoadManager(const std::string& xml, Sexy::IWidgetsHost* app = nullptr)
{
    const std::string path = TestDataPath("dialogs.xml");
    WriteDataFile(path, xml);
    return std::make_unique<Sexy::XmlDialogManager>(app, path);
}

}  // namespace ui_test
