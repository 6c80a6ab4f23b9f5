#pragma once
// Debug mode's record of what a loaded level's interface shows (LevelStateDump.h), written once the
// panels the load sends back in have come to rest, so that a test compares it with the record the save
// wrote. A loaded level's panels are not where they end up at its hand-back: its scripts give the
// workers' panels their faces again and the counters slide in on the first updates. The record waits
// for at least a fifth of a second of running level and then for no panel to be sliding; after ten
// seconds it is written as things stand.

#include <cstdint>

namespace Sexy {

class Game;

class HudViewAfterLoad {
public:
    // Waits for the level loaded now.
    void Start() { mUpdates = 0; }
    // No record for a level that closes before its panels came to rest.
    void Stop() { mUpdates = kIdle; }
    // One update of the running level: the record, once its time has come.
    void Update(Game& game);
    bool IsWaiting() const { return mUpdates != kIdle; }

private:
    static constexpr int32_t kIdle = -1;
    static constexpr int32_t kFirstUpdates = 20;
    static constexpr int32_t kLastUpdate = 1000;

    int32_t mUpdates = kIdle;
};

}  // namespace Sexy
