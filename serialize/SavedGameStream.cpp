#include "serialize/SavedGameStream.h"

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

#include <cstdint>
#include <cstring>

namespace Sexy {

namespace {

void PutLength(size_t length, unsigned char* at)
{
    for (int i = 0; i < kSavedGameBlockHeader; ++i) at[i] = static_cast<unsigned char>(length >> (8 * i));
}

void AppendBlock(const SerializeContainer& block, AvArray<unsigned char>* out)
{
    const AvArray<unsigned char>& bytes = block.GetBuffer();
    unsigned char length[kSavedGameBlockHeader];
    PutLength(bytes.size(), length);
    out->insert(out->end(), length, length + kSavedGameBlockHeader);
    out->insert(out->end(), bytes.begin(), bytes.end());
}

// Room for `more` bytes behind what the array holds. An array kept from the last save is used as it is
// while it holds the file; when it must grow it takes an eighth more, so that the next save, a little
// larger as the level goes on, fits into the same memory. A fresh array takes the file's size exactly.
void ReserveFile(AvArray<unsigned char>* out, size_t more)
{
    const size_t needed = out->size() + more;
    if (out->capacity() < needed) out->reserve(out->capacity() == 0 ? needed : needed + needed / 8);
}

// Where one length-prefixed block at *offset lies; advances the offset past it.
struct BlockPlace {
    std::size_t start = 0;
    std::size_t length = 0;
};

BlockPlace PlaceBlock(const unsigned char* data, std::size_t size, std::size_t* offset, const char* name)
{
    if (size - *offset < 4) ThrowSerializeError("Saved game ends before the length of its %s", name);
    const unsigned char* at = data + *offset;
    const uint32_t length = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                            static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    *offset += 4;
    if (length > size - *offset || length > 0x7fffffffu)
        ThrowSerializeError("Saved game's %s of %u bytes runs past its end", name, length);
    const BlockPlace place{*offset, length};
    *offset += length;
    return place;
}

constexpr const char* kBlockNames[3] = {"object table", "script stream", "main stream"};

// The three blocks' places; SerializeError unless they fill the bytes exactly.
void PlaceBlocks(const unsigned char* data, std::size_t size, BlockPlace (&places)[3])
{
    std::size_t offset = 0;
    for (int i = 0; i < 3; ++i) places[i] = PlaceBlock(data, size, &offset, kBlockNames[i]);
    if (offset != size) ThrowSerializeError("Saved game has %zu bytes after its last block", size - offset);
}

// Copies each block but the one numbered `skip` into its container; on a failure every container is left
// empty.
void CopyBlocks(const unsigned char* data, const BlockPlace (&places)[3], SerializeContainer* const (&blocks)[3],
                int skip)
{
    try {
        for (int i = 0; i < 3; ++i)
            if (i != skip)
                blocks[i]->GetBuffer().assign(data + places[i].start, data + places[i].start + places[i].length);
    } catch (...) {
        for (SerializeContainer* block : blocks) block->GetBuffer().clear();
        throw;
    }
}

void StartReading(SerializeContainer* block)
{
    block->SetReading(true);
    block->SetWriting(false);
    block->GetBuffer().clear();
    block->SetReadPos(0);
}

}  // namespace

void AssembleSavedGame(const SerializeContainer& table, const SerializeContainer& script,
                       const SerializeContainer& main, AvArray<unsigned char>* out)
{
    // One allocation for the whole file: growing it block by block would copy the megabytes written so
    // far at each step.
    ReserveFile(out, 3 * kSavedGameBlockHeader + table.GetBuffer().size() + script.GetBuffer().size() +
                         main.GetBuffer().size());
    AppendBlock(table, out);
    AppendBlock(script, out);
    AppendBlock(main, out);
}

void AssembleSavedGameAroundTable(SerializeContainer& table, const SerializeContainer& script,
                                  const SerializeContainer& main, AvArray<unsigned char>* out)
{
    if (table.GetTableLead() != kSavedGameBlockHeader || table.GetBuffer().size() < size_t{kSavedGameBlockHeader})
        ThrowSerializeError("The object table has no room for its block length");
    out->clear();
    out->swap(table.GetBuffer());
    PutLength(out->size() - kSavedGameBlockHeader, out->data());
    ReserveFile(out, 2 * kSavedGameBlockHeader + script.GetBuffer().size() + main.GetBuffer().size());
    AppendBlock(script, out);
    AppendBlock(main, out);
}

void SplitSavedGame(const unsigned char* data, std::size_t size, SerializeContainer* table, SerializeContainer* script,
                    SerializeContainer* main)
{
    SerializeContainer* blocks[3] = {table, script, main};
    for (SerializeContainer* block : blocks) StartReading(block);
    BlockPlace places[3];
    PlaceBlocks(data, size, places);
    CopyBlocks(data, places, blocks, -1);
}

void SplitSavedGame(AvArray<unsigned char>&& bytes, SerializeContainer* table, SerializeContainer* script,
                    SerializeContainer* main)
{
    AvArray<unsigned char> taken;
    taken.swap(bytes);
    SerializeContainer* blocks[3] = {table, script, main};
    for (SerializeContainer* block : blocks) StartReading(block);
    BlockPlace places[3];
    PlaceBlocks(taken.data(), taken.size(), places);
    int largest = 0;
    for (int i = 1; i < 3; ++i)
        if (places[i].length > places[largest].length) largest = i;
    CopyBlocks(taken.data(), places, blocks, largest);
    unsigned char* front = taken.data();
    if (places[largest].length > 0) std::memmove(front, front + places[largest].start, places[largest].length);
    taken.resize(places[largest].length);
    blocks[largest]->GetBuffer().swap(taken);
}

}  // namespace Sexy
