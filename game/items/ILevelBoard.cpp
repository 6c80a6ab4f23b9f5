/*
 * Holds one process-wide pointer to the current board, replaced by the setter without taking
 * ownership.
 */
#include "game/items/ILevelBoard.h"

namespace Sexy {

namespace {

ILevelBoard* gCurrentGameBoard = nullptr;

}  // namespace

ILevelBoard* ILevelBoard::GetCurrentGameBoard()
{
    return gCurrentGameBoard;
}

void ILevelBoard::SetCurrentGameBoard(ILevelBoard* board)
{
    gCurrentGameBoard = board;
}

}  // namespace Sexy
