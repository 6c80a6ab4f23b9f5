#pragma once
// The engine's key indexes by name: the codes of the key table in KInput.cpp that key events carry
// (`keyIndex`), inputIsKeyDown takes and the widgets' key handlers receive. Code that means a key names it
// here, so that one key has one name and one number in the whole program.

#include <cstdint>

namespace KKeyIndex {

constexpr int32_t kLeft = 0;
constexpr int32_t kUp = 1;
constexpr int32_t kDown = 2;
constexpr int32_t kRight = 3;
constexpr int32_t kSpace = 4;
// The table lists the one shift key, and the one control key, twice: key events carry the second index,
// and inputIsKeyDown reads the same key through either.
constexpr int32_t kLeftShift = 5;
constexpr int32_t kRightShift = 6;
constexpr int32_t kReturn = 7;
constexpr int32_t kLeftControl = 8;
constexpr int32_t kRightControl = 9;
constexpr int32_t kF1 = 10;
constexpr int32_t kBackspace = 22;
constexpr int32_t kTab = 23;
constexpr int32_t kEscape = 24;
constexpr int32_t kEnd = 93;
constexpr int32_t kHome = 94;
constexpr int32_t kDelete = 95;

// F1 to F12.
constexpr int32_t Function(int32_t number)
{
    return kF1 + number - 1;
}

// The letters 'A' to 'Z'.
constexpr int32_t Letter(char letter)
{
    return 25 + (letter - 'A');
}

}  // namespace KKeyIndex
