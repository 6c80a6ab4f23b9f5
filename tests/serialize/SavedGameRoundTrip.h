#pragma once
// Whole saved games for the tests of every layer that saves: roots written into a main stream whose
// objects go once into the object table, assembled with an empty script stream, then split and read
// back the way the level game loads them.

#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeRegistries.h"

#include <functional>
#include <memory>

namespace savedgametest {

// A saved game whose main container gets the root records from writeRoots and, after the object table
// is built, the second-pass records from secondPass.
inline Sexy::AvArray<unsigned char> SaveGame(const std::function<void(Sexy::SerializeContainer&)>& writeRoots,
                                             const std::function<void(Sexy::SerializeContainer&)>& secondPass = nullptr)
{
    Sexy::SerializeContainer main;
    Sexy::SerializeContainer script;
    writeRoots(main);
    std::unique_ptr<Sexy::SerializeContainer> table(main.BuildObjectTable());
    if (secondPass) secondPass(main);
    Sexy::AvArray<unsigned char> out;
    Sexy::AssembleSavedGame(*table, script, main, &out);
    return out;
}

// Reads a saved game made by SaveGame: the roots through readRoots, then the ownership check.
inline void LoadGame(const Sexy::AvArray<unsigned char>& bytes,
                     const std::function<void(Sexy::SerializeContainer&)>& readRoots)
{
    Sexy::SerializeContainer table;
    Sexy::SerializeContainer script;
    Sexy::SerializeContainer main;
    Sexy::SplitSavedGame(bytes.data(), bytes.size(), &table, &script, &main);
    main.LinkObjectTable(&table);
    readRoots(main);
    main.CheckRawReferences();
}

// LoadGame, then empties the load registries as the end of a load does, also when the load throws, so
// that a failed test leaves none of its objects to the next.
inline void LoadGameAndClear(const Sexy::AvArray<unsigned char>& bytes,
                             const std::function<void(Sexy::SerializeContainer&)>& readRoots)
{
    try {
        LoadGame(bytes, readRoots);
    } catch (...) {
        Sexy::ClearSerializeRegistries();
        throw;
    }
    Sexy::ClearSerializeRegistries();
}

// A counted pointer saved as the only root of a whole saved game and read into a fresh one, the load
// registries empty before the save, after it and after the load.
template <class T>
yasper::ptr<T> RoundTripShared(yasper::ptr<T> saved)
{
    Sexy::ClearSerializeRegistries();
    const Sexy::AvArray<unsigned char> bytes =
        SaveGame([&](Sexy::SerializeContainer& main) { Sexy::SerializeSharedPtr(&main, &saved); });
    Sexy::ClearSerializeRegistries();
    yasper::ptr<T> loaded;
    LoadGameAndClear(bytes, [&](Sexy::SerializeContainer& main) { Sexy::SerializeSharedPtr(&main, &loaded); });
    return loaded;
}

}  // namespace savedgametest
