#pragma once
// The saved-game stream that the level game hands to the profile manager: three blocks, each preceded
// by its length as a little-endian uint32:
//   object table (A) | script stream (S) | main stream (M)

#include "core/AvArray.h"

#include <cstddef>

namespace Sexy {

class SerializeContainer;

// Appends the three blocks, with their lengths, to out.
void AssembleSavedGame(const SerializeContainer& table, const SerializeContainer& script,
                       const SerializeContainer& main, AvArray<unsigned char>* out);

// The bytes of AssembleSavedGame without copying the object table, the largest block: the table must have
// been built with kSavedGameBlockHeader lead bytes (BuildObjectTable), and its array becomes the stream,
// with the block's length written into them and the other two blocks appended. The table container
// takes what `out` held (its room comes back for the next save's table) and holds no table afterwards.
// SerializeError when the table has no such lead.
constexpr int kSavedGameBlockHeader = 4;
void AssembleSavedGameAroundTable(SerializeContainer& table, const SerializeContainer& script,
                                  const SerializeContainer& main, AvArray<unsigned char>* out);

// Switches the three containers to reading and fills each with its block. A length that runs past the
// end, or bytes after the third block, raise SerializeError; the containers are then left empty.
void SplitSavedGame(const unsigned char* data, std::size_t size, SerializeContainer* table, SerializeContainer* script,
                    SerializeContainer* main);
// The same, taking the bytes: the largest block keeps their memory (moved to its front) instead of being
// copied into fresh memory. `bytes` is left empty, also after an error.
void SplitSavedGame(AvArray<unsigned char>&& bytes, SerializeContainer* table, SerializeContainer* script,
                    SerializeContainer* main);

}  // namespace Sexy
