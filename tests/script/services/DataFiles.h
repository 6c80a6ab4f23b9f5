#pragma once
// Data files written by the tests under the working folder, where the resource layer finds them. Each
// test names its own file so that tests run in parallel processes never share one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace services_test {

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

}  // namespace services_test
