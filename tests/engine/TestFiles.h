#pragma once
// Small file helpers for the engine tests: scratch folders below the test's working folder, whole-file
// reads and writes, shell commands for building archives, and a log file whose lines a test can read.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/EngineLog.h"

namespace enginetest {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// A fresh folder (relative to the working folder) removed again at the end of the test.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) : mPath(name + "-" + std::to_string(getpid()))
    {
        run("rm -rf '" + mPath + "' && mkdir -p '" + mPath + "'");
    }
    ~ScratchFolder() { run("rm -rf '" + mPath + "'"); }
    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    // Writes a file, making its folders.
    void write(const std::string& name, const std::string& text) const
    {
        std::string full = *this / name;
        run("mkdir -p \"$(dirname '" + full + "')\"");
        writeText(full, text);
    }

private:
    std::string mPath;
};

// Opens the engine log in a file of its own for the test's lifetime; text() returns what was written.
// Lines logged while no log was open (by earlier tests of the same process, too) wait in the log's
// early buffer and land in the next log opened; a capture drops them unless asked to keep them. The file
// is named by its full path in the working folder of the capture's start, so a test that changes
// folders afterwards still reads and removes the file the log writes.
class LogCapture {
public:
    enum class EarlyLines { Drop, Keep };

    explicit LogCapture(EarlyLines early = EarlyLines::Drop)
        : mPath(std::filesystem::absolute("log-" + std::to_string(getpid()) + ".txt").string())
    {
        EngineLogOpen(mPath.c_str(), "Test", "1.0", false);
        if (early == EarlyLines::Keep) return;
        EngineLogClose();
        EngineLogOpen(mPath.c_str(), "Test", "1.0", false);
    }
    ~LogCapture()
    {
        EngineLogClose();
        std::remove(mPath.c_str());
    }
    std::string text() const { return readText(mPath); }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

}  // namespace enginetest
