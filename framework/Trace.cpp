/*
 * Writes lines to one of two alternating files kept in a shared state, flushing after each line
 * and closing the file once its limit is passed, so that the next call opens the other one.
 */
#include "framework/Trace.h"

#include <cstdint>
#include <cstdio>

namespace Sexy {

namespace {

constexpr int32_t kTraceLimit = 100000;

struct TraceState {
    std::FILE* file = nullptr;
    int32_t length = 0;
    int32_t index = 1;
};

TraceState& State()
{
    static TraceState state;
    return state;
}

}  // namespace

void Trace(const std::string& text)
{
    TraceState& state = State();
    if (!state.file) {
        // From the initial 1 the index becomes 0, giving trace1.txt, then 1, giving trace2.txt.
        // When the open fails the line is dropped and the next call tries the other name.
        state.index = (state.index + 1) % 2;
        char name[32];
        std::snprintf(name, sizeof name, "trace%d.txt", int(state.index + 1));
        state.file = std::fopen(name, "w");
        if (!state.file) return;
    }
    std::fprintf(state.file, "%s\n", text.c_str());
    std::fflush(state.file);
    state.length += int32_t(text.size());
    if (state.length > kTraceLimit) {
        std::fclose(state.file);
        state.file = nullptr;
        state.length = 0;
    }
}

}  // namespace Sexy
