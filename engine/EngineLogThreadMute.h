#pragma once
// Keeps the calling thread's engine log lines out of the log and counts them, for work done ahead on a
// helper thread: when that work had something to say, it is thrown away, and the thread that needs it
// does it again and says it in its place, so the log reads as if nothing had been done ahead. Mutes
// nest; other threads log as usual meanwhile.

#include <cstdint>

// Mutes the calling thread (once more).
void EngineLogMuteThread();
// Ends one mute of the calling thread.
void EngineLogUnmuteThread();
// The lines muted on the calling thread since it was first muted (counted while any mute is active).
int32_t EngineLogMutedLines();

// Mutes the calling thread for its lifetime.
class EngineLogThreadMute {
public:
    EngineLogThreadMute() : mBefore(EngineLogMutedLines()) { EngineLogMuteThread(); }
    ~EngineLogThreadMute() { EngineLogUnmuteThread(); }
    EngineLogThreadMute(const EngineLogThreadMute&) = delete;
    EngineLogThreadMute& operator=(const EngineLogThreadMute&) = delete;
    // The lines muted since this mute began.
    int32_t MutedLines() const { return EngineLogMutedLines() - mBefore; }

private:
    const int32_t mBefore;
};
