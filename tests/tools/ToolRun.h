#pragma once
// Helpers for tests that run the developer tools as programs: run a command line, read files, make a
// fresh folder, and copy the generator's fixture so a test can break a copy of it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tooltest {

struct RunResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

inline RunResult Run(const std::string& command)
{
    RunResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string Tool(const char* variable)
{
    const char* path = std::getenv(variable);
    return path ? path : "";
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// CTest runs each test in a process of its own, several at once in one working folder: the folder's name
// carries the process id so that no test removes another's files.
inline std::string FreshDir(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::current_path() / (name + "." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A copy of the generator's fixture (assets file, map, level source) in a fresh folder.
inline std::string CopyFixture(const std::string& name)
{
    const std::string dir = FreshDir(name);
    std::filesystem::copy(std::string(HARROWIND_FIXTURES_DIR) + "/mkassets", dir,
                          std::filesystem::copy_options::recursive);
    return dir;
}

inline size_t CountFiles(const std::string& dir)
{
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

}  // namespace tooltest
