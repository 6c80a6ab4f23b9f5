#pragma once
// Log checks of the start-up tests: lines that must appear in a log text in a given order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frameworktest {

// True when the lines appear in this order; the first one missing or out of order is a test failure.
inline bool InOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line, at);
        if (at == std::string::npos) {
            ADD_FAILURE() << "missing or out of order: " << line;
            return false;
        }
    }
    return true;
}

}  // namespace frameworktest
