#pragma once
// The two-way tagged byte stream of saved games and of the level scripts' data.
//
// One object is both writer and reader: a class lists its fields once, in its Serialize, and the same
// calls append the fields while the container is writing and fill them in while it is reading. Every
// record is a one-byte tag (serialize/SerializeTags.h) and a little-endian payload.
//
// The container also numbers the objects met while writing (ids from 1; 0 is a null pointer) and,
// on reading, finds an object's body in the object table by its id.
//
// Reading is bounds-checked throughout: a wrong tag, a record that runs past the end of the bytes, a
// negative length or a count larger than the bytes that follow raise SerializeError, and the value
// being read is left as it was. Nothing ends the program.

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "serialize/SerializeIdMap.h"
#include "serialize/SerializeIdTable.h"
#include "serialize/SerializeTags.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace Sexy {

class ISerializeItem;

class SerializeContainer {
public:
    // Deepest nesting of object bodies read from the table (a body whose references lead to a body
    // whose references lead ...). It keeps a crafted stream from exhausting the loading thread's stack.
    static constexpr int kMaxBodyNesting = 1000;

    SerializeContainer();
    virtual ~SerializeContainer();
    SerializeContainer(const SerializeContainer&) = delete;
    SerializeContainer& operator=(const SerializeContainer&) = delete;

    // Modes. A new container writes; to read, the owner sets reading on and writing off, then fills
    // the buffer. The record operations write when writing is on and read otherwise.
    bool IsWriting() const { return mWriting; }
    bool IsReading() const { return mReading; }
    void SetWriting(bool writing) { mWriting = writing; }
    void SetReading(bool reading) { mReading = reading; }

    // The stream's bytes: a saver takes them after writing, a loader copies one block into them. The
    // array holds exactly the bytes written when GetBuffer returns; a record written after that may
    // lengthen it with room for the next records, so take the array again after writing.
    AvArray<unsigned char>& GetBuffer()
    {
        SettleBuffer();
        return mBuffer;
    }
    const AvArray<unsigned char>& GetBuffer() const
    {
        SettleBuffer();
        return mBuffer;
    }

    // Two-way records. Reading takes the common case in line: the expected tag with its whole payload
    // there. Anything else goes the general way, which also reports what is wrong.
    void SerializeBool(bool* value)
    {
        if (!mWriting && mReadPos < ReadEnd()) {
            const unsigned char tag = mBuffer.data()[mReadPos];
            if (tag == kSerializeTagTrue || tag == kSerializeTagFalse) {
                ++mReadPos;
                *value = tag == kSerializeTagTrue;
                return;
            }
        }
        SerializeBoolRecord(value);
    }
    void SerializeInt(int* value)
    {
        if (const unsigned char* at = mWriting ? nullptr : TakeTagged(kSerializeTagInt, 4)) {
            *value = static_cast<int>(LoadUInt32(at));
            return;
        }
        SerializeIntRecord(value);
    }
    void SerializeUInt(unsigned int* value)
    {
        if (const unsigned char* at = mWriting ? nullptr : TakeTagged(kSerializeTagUInt, 4)) {
            *value = LoadUInt32(at);
            return;
        }
        SerializeUIntRecord(value);
    }
    void SerializeFloat(float* value)
    {
        if (const unsigned char* at = mWriting ? nullptr : TakeTagged(kSerializeTagFloat, 4)) {
            const unsigned int bits = LoadUInt32(at);
            std::memcpy(value, &bits, sizeof(*value));
            return;
        }
        SerializeFloatRecord(value);
    }
    void SerializeStdString(std::string* value);
    void SerializeString(AvString* value);
    void SerializeCell(NCell* value);
    void SerializePoint(TPoint<int>* value);
    void SerializePointF(TPoint<float>* value);
    void SerializeRect(TRect<int>* value);
    // Tag 11, count, untagged int32 elements. Reading appends to what the array already holds.
    void SerializeIntArray(AvArray<int>* value);
    // Tag 11 and an untagged count, for owners that write the elements themselves.
    void SerializeArrayHeader(int* count);

    // Untagged forms.
    void WriteByte(unsigned char value);
    void WriteInt(int value);
    int ReadInt();
    void WriteBytes(const void* source, int count);
    void ReadBytes(void* destination, int count);
    void WriteStdStringRaw(const std::string& value);
    void ReadStdStringRaw(std::string* value);
    // The bytes of an untagged string record (its length, then the bytes) as a view into the buffer, valid
    // until the buffer next changes: for readers that copy them elsewhere at once.
    std::string_view ReadStringRawView();

    // Positions, for the level scripts' serializer.
    int GetAppendPos() const { return static_cast<int>(WrittenSize()); }
    int GetReadPos() const { return mReadPos; }
    void SetReadPos(int position);
    void MoveReadPos(int delta);
    unsigned char ReadByte()
    {
        if (mReadPos < ReadEnd()) return mBuffer.data()[mReadPos++];
        Need(1);  // raises SerializeError
        return 0;
    }
    void WriteIntAt(int position, int value);

    // Bytes left between the read position and the end of what may be read (the end of the buffer, or
    // of the object body being read).
    int GetBytesLeft() const { return ReadEnd() - mReadPos; }

    // Reads one tag byte and raises SerializeError with the message unless it is the expected one.
    void ExpectTag(unsigned char tag, const char* message)
    {
        if (ReadByte() != tag) ThrowWrongTag(message);
    }
    // Raises SerializeError ("Serialized <what> has N bytes after its last record") unless everything
    // has been read: a stream read whole ends where its last record does.
    void ExpectEnd(const char* what) const;
    // Reads an untagged element count for a record whose elements take at least one byte each; a
    // negative count or one larger than the bytes left raises SerializeError.
    int ReadElementCount();

    // Object identity, writing side. The key of an object is the address of its ISerializeItem part.
    bool HasItem(ISerializeItem* key) const;
    int GetItemIndex(ISerializeItem* key) const;
    int GetOrAssignId(ISerializeItem* key);

    // Builds the object table from this (main) container's numbered objects: every object reachable
    // from them, its body written once. Afterwards this container numbers no new objects: a pointer
    // record for an object the table does not hold raises SerializeError, so the save fails instead
    // of storing an object without a body. The caller owns the returned table container. The table's bytes
    // go into the storage of `room` when one is given (what it held goes), so a caller that keeps the last
    // table's array writes the next one into memory already reserved and touched. With `leadBytes`, that
    // many zero bytes come before the table in its array (the saved game's block length goes there, see
    // AssembleSavedGameAroundTable); the table's positions then count them.
    SerializeContainer* BuildObjectTable(AvArray<unsigned char>* room = nullptr, int leadBytes = 0);
    // The lead bytes a table container was built with (0 for any other container).
    int GetTableLead() const { return mTableLead; }

    // Object identity, reading side. Links this (main) container to the table container and indexes
    // the table; a damaged table raises SerializeError.
    void LinkObjectTable(SerializeContainer* table);
    // Reads the body stored for the id into the object; false when the linked table has none. The
    // body must end exactly where its stored length says.
    bool ReadObjectBody(int id, ISerializeItem* object);
    // Notes that a plain-pointer record resolved to the id (see CheckRawReferences).
    void NoteRawReference(int id);
    // Raises SerializeError when an object named by a plain-pointer record during this load is held by
    // nothing but the load registry: clearing the registry would destroy it under those pointers.
    // Called after the roots and the second pass have been read, before the registries are cleared.
    void CheckRawReferences() const;

private:
    // Writing appends through a cursor into room the array already has: while records are appended the
    // array runs past the bytes written (the room, zero-filled once), and SettleBuffer cuts it back to
    // them. One check per record instead of one per byte; the bytes are those of appending each alone.
    unsigned char* AppendRoom(size_t count)
    {
        if (static_cast<size_t>(mRoomEnd - mWriteAt) < count) MakeRoom(count);
        unsigned char* at = mWriteAt;
        mWriteAt += count;
        return at;
    }
    void MakeRoom(size_t count);
    void SettleBuffer() const;
    size_t WrittenSize() const { return mWriteAt ? static_cast<size_t>(mWriteAt - mBuffer.data()) : mBuffer.size(); }

    [[noreturn]] static void ThrowWrongTag(const char* message);
    // The out-of-line sides of the records above: writing, and reading the general way.
    void SerializeBoolRecord(bool* value);
    void SerializeIntRecord(int* value);
    void SerializeUIntRecord(unsigned int* value);
    void SerializeFloatRecord(float* value);

    int ReadEnd() const { return mBodyEnd >= 0 ? mBodyEnd : static_cast<int>(WrittenSize()); }
    void Need(int count) const;
    void ReadRaw(void* destination, int count);
    unsigned int ReadUInt32();
    static unsigned int LoadUInt32(const unsigned char* at)
    {
        return static_cast<unsigned int>(at[0]) | static_cast<unsigned int>(at[1]) << 8 |
               static_cast<unsigned int>(at[2]) << 16 | static_cast<unsigned int>(at[3]) << 24;
    }
    // The common case of reading a tagged record: when the tag and `payload` bytes after it are there,
    // moves past them and returns where the payload starts; otherwise reads nothing and returns null, and
    // the caller reads the record the general way, which reports what is wrong.
    const unsigned char* TakeTagged(unsigned char tag, int payload)
    {
        if (ReadEnd() - mReadPos <= payload) return nullptr;
        const unsigned char* at = mBuffer.data() + mReadPos;
        if (*at != tag) return nullptr;
        mReadPos += 1 + payload;
        return at + 1;
    }
    void WriteUInt32(unsigned int value);
    void WriteObjectTablePasses();

    bool mWriting = true;
    bool mReading = false;
    // Mutable so that a const GetBuffer can cut the room off; the bytes written never change by it.
    mutable AvArray<unsigned char> mBuffer;
    mutable unsigned char* mWriteAt = nullptr;  // next byte while the array has room past it, else null
    mutable unsigned char* mRoomEnd = nullptr;  // end of that room, else null
    int mReadPos = 0;
    int mNextId = 1;
    SerializeIdMap mIds;  // every object numbered, in id order
    SerializeContainer* mTableLink = nullptr;
    SerializeIdTable<int> mBodyOffsets;  // table container: id -> its body's position

    bool mTableBuilt = false;  // main container after BuildObjectTable: no new ids
    int mTableLead = 0;        // table container: bytes before the table in its array
    int mBodyEnd = -1;         // end of the body being read, or -1: the whole buffer
    int mBodyNesting = 0;
    SerializeIdTable<bool> mRawReferences;  // ids named by plain-pointer records (value unused)
};

}  // namespace Sexy
