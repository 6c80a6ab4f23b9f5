#pragma once
// Whole saved games for the world tests: roots written into a main stream whose objects go once into
// the object table, then read back the way the level game loads them.

#include "serialize/SavedGameRoundTrip.h"

#include <functional>

namespace worldtest {

using savedgametest::SaveGame;
// Reads the roots, then empties the load registries as the end of a load does; a failed load leaves
// them to the test, which sees what the load had made.
inline void LoadGame(const Sexy::AvArray<unsigned char>& bytes,
                     const std::function<void(Sexy::SerializeContainer&)>& readRoots)
{
    savedgametest::LoadGame(bytes, readRoots);
    Sexy::ClearSerializeRegistries();
}

}  // namespace worldtest
