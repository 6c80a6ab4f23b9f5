#pragma once
// A rotating trace output for developers: lines go to "trace1.txt" in the current folder until more than
// 100000 characters were written, then to "trace2.txt" (emptied first), then "trace1.txt" again. Main
// thread only.

#include <string>

namespace Sexy {

void Trace(const std::string& text);

}  // namespace Sexy
