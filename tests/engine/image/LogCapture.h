#pragma once
// Sends the engine log to a fresh file in the test's working folder so a test can look for the lines
// a failure must write.

#include "engine/EngineLog.h"

#include <fstream>
#include <sstream>
#include <string>

class LogCapture {
public:
    explicit LogCapture(const char* file = "media-test-log.txt") : mPath(file)
    {
        EngineLogOpen(mPath.c_str(), "test", "log", false);
    }
    ~LogCapture() { EngineLogClose(); }

    std::string text() const
    {
        std::ifstream in(mPath);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

private:
    std::string mPath;
};
