#pragma once
// What the level board asks of the level game that owns it: whether the game is paused, and the two
// steps that read another location of the level into the board and start it again. The level game
// implements it; tests use a fake.

#include <cstdint>

namespace Sexy {

class ILevelGame {
public:
    virtual ~ILevelGame() = default;

    // The game's pause flag: a paused game's board does not update.
    virtual bool IsPaused() = 0;
    // Reads the level file of a location into the existing board (newBoard false: a new map and
    // cluster of it), or builds a new board and interface (newBoard true). False when the file could
    // not be read whole; returns at once while the application shuts down.
    virtual bool PreStart(int32_t episode, int32_t level, int32_t locationIndex, bool newBoard) = 0;
    // Adds the board and the interface to the widget tree when needed, leaves pause and starts the
    // board's level.
    virtual void Start(bool showStartDialog) = 0;
};

}  // namespace Sexy
