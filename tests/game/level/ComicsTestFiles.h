#pragma once
// Files the comics tests put into their folder. Tests run as parallel processes in one folder: files are
// replaced whole, never rewritten in place.

#include "framework/widgets/WidgetsTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace comicstest {

inline void Install(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    widgets_test::WriteText(temp, text);
    std::filesystem::rename(temp, path);
}

}  // namespace comicstest
