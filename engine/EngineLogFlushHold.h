#pragma once
// A burst of engine log lines (a saved game's per-object lines, thousands of them): while at least one
// hold is active the lines go to the log file's buffer without a flush each, in the order written, and
// the last release flushes them. Outside a hold every line is flushed as it is written.

void EngineLogHoldFlushes();
void EngineLogReleaseFlushes();

// Holds the flushes for its lifetime.
class EngineLogFlushHold {
public:
    EngineLogFlushHold() { EngineLogHoldFlushes(); }
    ~EngineLogFlushHold() { EngineLogReleaseFlushes(); }
    EngineLogFlushHold(const EngineLogFlushHold&) = delete;
    EngineLogFlushHold& operator=(const EngineLogFlushHold&) = delete;
};
