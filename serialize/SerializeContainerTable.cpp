// The identity side of SerializeContainer: numbering objects while writing, the object table (every
// object's body once, under its id) and finding bodies again while reading.
//
// Object table layout: int32 N, then N records of
//   3 | 3, int32 id | 14 | int32 L | L bytes of body

#include "serialize/SerializeContainer.h"

#include "serialize/ISerializeItem.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeRegistries.h"
#include "serialize/SerializeTags.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace Sexy {

namespace {

// Bytes of a table record besides its body: lead byte, tag-3 id, separator, length.
constexpr int kTableRecordOverhead = 1 + 5 + 1 + 4;

// The size of the last object table built: the next save of the same game writes about as much, so its
// table reserves that room once instead of growing step by step.
std::atomic<size_t> gLastTableBytes{0};
std::atomic<size_t> gLastTableObjects{0};

// Restores a container's read window when a body read ends, also when it ends by an error.
class BodyWindow {
public:
    BodyWindow(int& position, int& end, int& nesting)
        : mPosition(position), mEnd(end), mNesting(nesting), mSavedPosition(position), mSavedEnd(end)
    {
        ++mNesting;
    }
    ~BodyWindow()
    {
        mPosition = mSavedPosition;
        mEnd = mSavedEnd;
        --mNesting;
    }
    BodyWindow(const BodyWindow&) = delete;
    BodyWindow& operator=(const BodyWindow&) = delete;

private:
    int& mPosition;
    int& mEnd;
    int& mNesting;
    int mSavedPosition;
    int mSavedEnd;
};

}  // namespace

bool SerializeContainer::HasItem(ISerializeItem* key) const
{
    return mIds.Find(key) != 0;
}

int SerializeContainer::GetItemIndex(ISerializeItem* key) const
{
    return mIds.Find(key);
}

int SerializeContainer::GetOrAssignId(ISerializeItem* key)
{
    if (const int found = mIds.Find(key)) return found;
    if (mTableBuilt) throw SerializeError("Object written after the object table was built would have no body");
    const int id = mNextId++;
    mIds.Add(key, id);
    return id;
}

SerializeContainer* SerializeContainer::BuildObjectTable(AvArray<unsigned char>* room, int leadBytes)
{
    std::unique_ptr<SerializeContainer> table(new SerializeContainer());
    // Room for every object the last table numbered: the tens of thousands of a large level go in
    // without the map growing and rehashing step by step.
    table->mIds.Reserve(std::max(gLastTableObjects.load(std::memory_order_relaxed), mIds.Count()));
    // This container numbered its objects in id order, so they are the first pass's records in order.
    for (const SerializeIdMap::Entry& entry : mIds.Entries()) table->mIds.Add(entry.first, entry.second);
    table->mNextId = mNextId;
    if (room) {
        table->mBuffer.swap(*room);
        table->mBuffer.clear();
    }
    table->mBuffer.reserve(
        std::max(gLastTableBytes.load(std::memory_order_relaxed), mIds.Count() * size_t{kTableRecordOverhead} + 4));
    table->mTableLead = std::max(leadBytes, 0);
    for (int i = 0; i < table->mTableLead; ++i) table->WriteByte(0);
    table->WriteInt(0);  // placeholder of the record count
    table->WriteObjectTablePasses();
    table->SettleBuffer();
    table->mWriting = false;
    gLastTableBytes.store(table->mBuffer.size(), std::memory_order_relaxed);
    gLastTableObjects.store(table->mIds.Count(), std::memory_order_relaxed);
    mTableBuilt = true;
    return table.release();
}

// Writes one pass of records for the objects numbered so far, then a pass for every object those
// bodies numbered for the first time, until a pass numbers nothing new. Ids rise with numbering, so
// the records go in id order and the same game state gives the same bytes.
void SerializeContainer::WriteObjectTablePasses()
{
    size_t next = 0;
    while (next < mIds.Count()) {
        const size_t passEnd = mIds.Count();
        for (; next < passEnd; ++next) {
            // A copy: the bodies number new objects, which may move the map's entries.
            const SerializeIdMap::Entry entry = mIds.At(next);
            WriteByte(kSerializeTagInt);
            int id = entry.second;
            SerializeInt(&id);
            WriteByte(kSerializeTagSharedPtr);
            const int lengthPos = GetAppendPos();
            WriteInt(0);
            entry.first->SerializeWrapper(this);
            WriteIntAt(lengthPos, GetAppendPos() - lengthPos - 4);
        }
    }
    WriteIntAt(mTableLead, static_cast<int>(mIds.Count()));
}

void SerializeContainer::LinkObjectTable(SerializeContainer* table)
{
    mTableLink = table;
    table->mTableLink = table;
    SerializeContainer& t = *table;
    t.mReadPos = 0;
    const int count = t.ReadInt();
    if (count < 0 || count > t.GetBytesLeft() / kTableRecordOverhead)
        ThrowSerializeError("Serialized object table count %d does not fit the %d bytes left", count, t.GetBytesLeft());
    // A game numbers its objects 1 .. count: every table below then takes them without growing.
    t.mBodyOffsets.Reserve(static_cast<size_t>(count));
    ReserveSerializeRegistries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        t.ExpectTag(kSerializeTagInt, "NOT INT");
        int id = 0;
        t.SerializeInt(&id);
        t.ExpectTag(kSerializeTagSharedPtr, "NOT SPTR");
        const int length = t.ReadInt();
        if (id <= 0) ThrowSerializeError("Serialized object table holds the invalid id %d", id);
        if (length < 0 || length > t.GetBytesLeft())
            ThrowSerializeError("Serialized body length %d of object %d does not fit the %d bytes left", length, id,
                                t.GetBytesLeft());
        t.mBodyOffsets.Insert(id, t.mReadPos);  // the first body of an id wins
        t.mReadPos += length;
    }
    t.ExpectEnd("object table");
}

bool SerializeContainer::ReadObjectBody(int id, ISerializeItem* object)
{
    SerializeContainer* table = mTableLink;
    int offset = 0;
    if (!table || !table->mBodyOffsets.TryGet(id, &offset)) return false;
    if (table->mBodyNesting >= kMaxBodyNesting)
        ThrowSerializeError("Serialized objects nest deeper than %d bodies", kMaxBodyNesting);
    // The body's length is the int32 stored right before it; LinkObjectTable checked that it fits.
    const unsigned char* lengthBytes = table->mBuffer.data() + offset - 4;
    const int length = static_cast<int>(
        static_cast<unsigned int>(lengthBytes[0]) | static_cast<unsigned int>(lengthBytes[1]) << 8 |
        static_cast<unsigned int>(lengthBytes[2]) << 16 | static_cast<unsigned int>(lengthBytes[3]) << 24);
    BodyWindow window(table->mReadPos, table->mBodyEnd, table->mBodyNesting);
    table->mReadPos = offset;
    table->mBodyEnd = offset + length;
    object->SerializeWrapper(table);
    if (table->mReadPos != offset + length)
        ThrowSerializeError("Serialized body of object %d is %d bytes long but %d were read", id, length,
                            table->mReadPos - offset);
    return true;
}

void SerializeContainer::NoteRawReference(int id)
{
    SerializeContainer* holder = mTableLink ? mTableLink : this;
    holder->mRawReferences.Insert(id, true);
}

void SerializeContainer::CheckRawReferences() const
{
    const SerializeContainer* holder = mTableLink ? mTableLink : this;
    auto& shared = GetSerializeItemRegistry();
    for (const auto& entry : holder->mRawReferences) {
        yasper::ptr<ISerializeItem> item;
        if (shared.TryGet(entry.first, &item) && item.GetCount() <= 2)
            ThrowSerializeError("Serialized object %d is only held by plain pointers", entry.first);
    }
}

}  // namespace Sexy
