#pragma once
// Whole saved games for the world tests: roots written into a main stream whose objects go once into
// the object table, then read back the way the level game loads them.

#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeRegistries.h"

#include <functional>
#include <memory>

namespace worldtest {

inline Sexy::AvArray<unsigned char> SaveGame(const std::function<void(Sexy::SerializeContainer&)>& writeRoots)
{
    Sexy::SerializeContainer main;
    Sexy::SerializeContainer script;
    writeRoots(main);
    std::unique_ptr<Sexy::SerializeContainer> table(main.BuildObjectTable());
    Sexy::AvArray<unsigned char> out;
    Sexy::AssembleSavedGame(*table, script, main, &out);
    return out;
}

// Reads the roots, then empties the load registries as the end of a load does.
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
    Sexy::ClearSerializeRegistries();
}

}  // namespace worldtest
