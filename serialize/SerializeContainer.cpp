// The record side of SerializeContainer: tags, payloads, untagged forms and positions.
// The object table and identity side are in SerializeContainerTable.cpp.

#include "serialize/SerializeContainer.h"

#include "serialize/SerializeError.h"
#include "serialize/SerializeTags.h"

#include <algorithm>
#include <cstring>

namespace Sexy {

namespace {

// The least room a container takes when it first writes, and the most room zero-filled at once: an
// array kept from a larger save is touched only as far as the records reach.
constexpr size_t kFirstRoom = 256;
constexpr size_t kRoomStep = size_t{64} << 10;

// Shifts fix the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01, which
// LoadUInt32 reassembles.
void PutUInt32(unsigned char* at, unsigned int value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
    at[2] = static_cast<unsigned char>(value >> 16);
    at[3] = static_cast<unsigned char>(value >> 24);
}

// Copies the bit pattern instead of converting the number, so each float, negative zero included,
// comes back exactly; BitsToFloat is the inverse.
unsigned int FloatBits(float value)
{
    unsigned int bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsToFloat(unsigned int bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

SerializeContainer::SerializeContainer() = default;

// The linked table container is held by a plain pointer and is not freed here.
SerializeContainer::~SerializeContainer() = default;

// Called by AppendRoom when the cursor has too little room left. A fresh container asked for 5
// bytes reserves 256 and sizes the array to its capacity, up to 64 KB; with 256 bytes written and
// 5 more wanted, capacity doubles to 512.
void SerializeContainer::MakeRoom(size_t count)
{
    // Must be taken before the resize, because it is measured from the cursor.
    const size_t used = WrittenSize();
    // Drops the unused room first, so that a reallocation moves only bytes really written.
    mBuffer.resize(used);
    const size_t needed = used + count;
    if (mBuffer.capacity() < needed) mBuffer.reserve(std::max({needed, mBuffer.capacity() * 2, kFirstRoom}));
    mBuffer.resize(std::min(mBuffer.capacity(), used + std::max(count, kRoomStep)));
    // The reserve may have moved the array, so both pointers are derived again from its new start.
    mWriteAt = mBuffer.data() + used;
    mRoomEnd = mBuffer.data() + mBuffer.size();
}

void SerializeContainer::SettleBuffer() const
{
    // A null cursor means the array already has its exact size.
    if (!mWriteAt) return;
    mBuffer.resize(static_cast<size_t>(mWriteAt - mBuffer.data()));
    // With both pointers null the room counts as zero, so the next append goes through MakeRoom.
    // That lets the owner resize or swap the array after GetBuffer without leaving a stale cursor
    // behind.
    mWriteAt = nullptr;
    mRoomEnd = nullptr;
}

// The check throws before the position moves: at position 10 of 12 bytes, a request for 4 fails
// and the position stays 10.
void SerializeContainer::Need(int count) const
{
    if (count < 0 || count > GetBytesLeft())
        ThrowSerializeError("Serialized data ends early (%d bytes needed at %d, %d left)", count, mReadPos,
                            GetBytesLeft());
}

void SerializeContainer::ReadRaw(void* destination, int count)
{
    Need(count);
    // An empty array may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) std::memcpy(destination, mBuffer.data() + mReadPos, static_cast<size_t>(count));
    mReadPos += count;
}

unsigned int SerializeContainer::ReadUInt32()
{
    Need(4);
    const unsigned int value = LoadUInt32(mBuffer.data() + mReadPos);
    mReadPos += 4;
    return value;
}

void SerializeContainer::WriteUInt32(unsigned int value)
{
    PutUInt32(AppendRoom(4), value);
}

void SerializeContainer::ThrowWrongTag(const char* message)
{
    throw SerializeError(message);
}

void SerializeContainer::ExpectEnd(const char* what) const
{
    if (GetBytesLeft() != 0)
        ThrowSerializeError("Serialized %s has %d bytes after its last record", what, GetBytesLeft());
}

int SerializeContainer::ReadElementCount()
{
    const int count = ReadInt();
    // With 10 bytes left, a count of 10 passes and 11 raises. Callers can therefore loop or
    // reserve by the count without a damaged value driving them far beyond the data.
    if (count < 0 || count > GetBytesLeft())
        ThrowSerializeError("Serialized count %d does not fit the %d bytes left", count, GetBytesLeft());
    return count;
}

// ---- two-way records ----

void SerializeContainer::SerializeBoolRecord(bool* value)
{
    // The tag itself carries the value, so a bool takes one byte and has no payload.
    if (mWriting) {
        WriteByte(*value ? kSerializeTagTrue : kSerializeTagFalse);
        return;
    }
    const unsigned char tag = ReadByte();
    if (tag != kSerializeTagTrue && tag != kSerializeTagFalse) throw SerializeError("Serialized is not Boolean");
    *value = tag == kSerializeTagTrue;
}

void SerializeContainer::SerializeIntRecord(int* value)
{
    if (mWriting) {
        // Tag and payload are claimed together, so the room is checked once for all five bytes.
        unsigned char* at = AppendRoom(5);
        at[0] = kSerializeTagInt;
        PutUInt32(at + 1, static_cast<unsigned int>(*value));
        return;
    }
    // SerializeInt comes here in reading only when the tag differs or fewer than five bytes are
    // left, so one of these two reads then raises the matching error.
    ExpectTag(kSerializeTagInt, "Serialized is not Int");
    *value = ReadInt();
}

void SerializeContainer::SerializeUIntRecord(unsigned int* value)
{
    if (mWriting) {
        unsigned char* at = AppendRoom(5);
        at[0] = kSerializeTagUInt;
        PutUInt32(at + 1, *value);
        return;
    }
    ExpectTag(kSerializeTagUInt, "Serialized is not UInt");
    *value = ReadUInt32();
}

void SerializeContainer::SerializeFloatRecord(float* value)
{
    if (mWriting) {
        unsigned char* at = AppendRoom(5);
        at[0] = kSerializeTagFloat;
        PutUInt32(at + 1, FloatBits(*value));
        return;
    }
    ExpectTag(kSerializeTagFloat, "Serialized is not Float");
    *value = BitsToFloat(ReadUInt32());
}

void SerializeContainer::SerializeStdString(std::string* value)
{
    if (mWriting) {
        WriteByte(kSerializeTagString);
        WriteStdStringRaw(*value);
        return;
    }
    ExpectTag(kSerializeTagString, "Serialized is not String");
    ReadStdStringRaw(value);
}

void SerializeContainer::SerializeString(AvString* value)
{
    if (mWriting) {
        WriteByte(kSerializeTagString);
        WriteStdStringRaw(*value);
        return;
    }
    ExpectTag(kSerializeTagString, "Serialized is not String");
    // The view points into the buffer, so the text is copied once, straight into the string,
    // before anything can change the buffer.
    const std::string_view text = ReadStringRawView();
    static_cast<std::string&>(*value).assign(text.data(), text.size());
}

// The record gives the column first; the cell keeps the row first.
void SerializeContainer::SerializeCell(NCell* value)
{
    if (mWriting) {
        WriteByte(kSerializeTagCell);
        WriteInt(value->col);
        WriteInt(value->row);
        return;
    }
    // Needs nine bytes, the tag and two ints. On null the position has not moved, so the general
    // way below starts again at the same tag byte.
    if (const unsigned char* at = TakeTagged(kSerializeTagCell, 8)) {
        value->col = static_cast<int>(LoadUInt32(at));
        value->row = static_cast<int>(LoadUInt32(at + 4));
        return;
    }
    ExpectTag(kSerializeTagCell, "Serialized is not Cell");
    // Both numbers are read into locals first; if the second is cut off, the cell keeps its old
    // column as well as its old row.
    const int col = ReadInt();
    const int row = ReadInt();
    value->col = col;
    value->row = row;
}

void SerializeContainer::SerializePoint(TPoint<int>* value)
{
    if (mWriting) {
        WriteByte(kSerializeTagPoint);
        WriteInt(value->x);
        WriteInt(value->y);
        return;
    }
    if (const unsigned char* at = TakeTagged(kSerializeTagPoint, 8)) {
        value->x = static_cast<int>(LoadUInt32(at));
        value->y = static_cast<int>(LoadUInt32(at + 4));
        return;
    }
    ExpectTag(kSerializeTagPoint, "Serialized is not Point");
    const int x = ReadInt();
    const int y = ReadInt();
    value->x = x;
    value->y = y;
}

void SerializeContainer::SerializePointF(TPoint<float>* value)
{
    if (mWriting) {
        WriteByte(kSerializeTagPointF);
        WriteUInt32(FloatBits(value->x));
        WriteUInt32(FloatBits(value->y));
        return;
    }
    if (const unsigned char* at = TakeTagged(kSerializeTagPointF, 8)) {
        value->x = BitsToFloat(LoadUInt32(at));
        value->y = BitsToFloat(LoadUInt32(at + 4));
        return;
    }
    ExpectTag(kSerializeTagPointF, "Serialized is not PointF");
    const float x = BitsToFloat(ReadUInt32());
    const float y = BitsToFloat(ReadUInt32());
    value->x = x;
    value->y = y;
}

void SerializeContainer::SerializeRect(TRect<int>* value)
{
    if (mWriting) {
        WriteByte(kSerializeTagRect);
        WriteInt(value->x);
        WriteInt(value->y);
        WriteInt(value->width);
        WriteInt(value->height);
        return;
    }
    ExpectTag(kSerializeTagRect, "Serialized is not Rect");
    // All four fields are collected before any is stored, so a record cut short leaves the
    // rectangle unchanged.
    int fields[4];
    for (int& field : fields) field = ReadInt();
    value->x = fields[0];
    value->y = fields[1];
    value->width = fields[2];
    value->height = fields[3];
}

void SerializeContainer::SerializeIntArray(AvArray<int>* value)
{
    if (mWriting) {
        WriteByte(kSerializeTagArray);
        WriteInt(static_cast<int>(value->size()));
        for (int element : *value) WriteInt(element);
        return;
    }
    ExpectTag(kSerializeTagArray, "Serialized is not Array");
    const int count = ReadElementCount();
    // ReadElementCount allows for one byte per element, but these take four: with 10 bytes left a
    // count of 3 passes there and fails here, since 10 / 4 is 2. After this check the loop cannot
    // run out of data, so the array is never left partly extended.
    if (count > GetBytesLeft() / 4)
        ThrowSerializeError("Serialized count %d does not fit the %d bytes left", count, GetBytesLeft());
    const size_t first = value->size();
    value->reserve(first + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) value->push_back(ReadInt());
}

// The owner must write exactly this many elements after the header and read as many back. In
// reading, the count is only known to fit at one byte per element, so larger elements still rely
// on the checks of their own reads.
void SerializeContainer::SerializeArrayHeader(int* count)
{
    if (mWriting) {
        WriteByte(kSerializeTagArray);
        WriteInt(*count);
        return;
    }
    ExpectTag(kSerializeTagArray, "Serialized is not Array");
    *count = ReadElementCount();
}

// ---- untagged forms ----

void SerializeContainer::WriteByte(unsigned char value)
{
    *AppendRoom(1) = value;
}

// The cast keeps the two's complement bits: -1 is written as four FF bytes, and ReadInt turns them
// back into -1.
void SerializeContainer::WriteInt(int value)
{
    WriteUInt32(static_cast<unsigned int>(value));
}

int SerializeContainer::ReadInt()
{
    return static_cast<int>(ReadUInt32());
}

// The source must not lie inside this container's own buffer, because AppendRoom may move the
// array before the copy is made.
void SerializeContainer::WriteBytes(const void* source, int count)
{
    if (count < 1) return;
    std::memcpy(AppendRoom(static_cast<size_t>(count)), source, static_cast<size_t>(count));
}

void SerializeContainer::ReadBytes(void* destination, int count)
{
    // A zero or negative count leaves destination and position alone; it does not raise, as
    // ReadRaw would for a negative one.
    if (count < 1) return;
    ReadRaw(destination, count);
}

// The length counts bytes and no terminator is stored, so embedded zero bytes survive and an empty
// string is just a zero length.
void SerializeContainer::WriteStdStringRaw(const std::string& value)
{
    WriteInt(static_cast<int>(value.size()));
    WriteBytes(value.data(), static_cast<int>(value.size()));
}

void SerializeContainer::ReadStdStringRaw(std::string* value)
{
    const std::string_view text = ReadStringRawView();
    value->assign(text.data(), text.size());
}

std::string_view SerializeContainer::ReadStringRawView()
{
    const int length = ReadInt();
    // Checked before the view is formed, so it cannot reach past the readable end. A string of 3
    // bytes advances the position by 7 in all, 4 for the length and 3 for the text.
    if (length < 0 || length > GetBytesLeft())
        ThrowSerializeError("Serialized string length %d does not fit the %d bytes left", length, GetBytesLeft());
    const std::string_view text(reinterpret_cast<const char*>(mBuffer.data()) + mReadPos, static_cast<size_t>(length));
    mReadPos += length;
    return text;
}

// ---- positions ----

void SerializeContainer::SetReadPos(int position)
{
    // The end itself is a valid position, with nothing left to read. While an object body is being
    // read, the end is that body's end and not the buffer's.
    if (position < 0 || position > ReadEnd())
        ThrowSerializeError("Serialized read position %d is outside the %d bytes", position, ReadEnd());
    mReadPos = position;
}

void SerializeContainer::MoveReadPos(int delta)
{
    // Compares the delta with its limits instead of adding first, so a huge delta cannot overflow
    // the sum. At position 10 of 25 bytes, -10 to 15 is accepted.
    if (delta < -mReadPos || delta > GetBytesLeft())
        ThrowSerializeError("Serialized read position %d%+d is outside the %d bytes", mReadPos, delta, ReadEnd());
    mReadPos += delta;
}

// Overwrites four bytes already written and leaves the append cursor where it is.
void SerializeContainer::WriteIntAt(int position, int value)
{
    const int written = static_cast<int>(WrittenSize());
    // Measured against the bytes written, not the zero-filled room behind them: with 10 written
    // the last valid position is 6, and with fewer than 4 there is none.
    if (position < 0 || position > written - 4)
        ThrowSerializeError("Serialized write position %d is outside the %d bytes", position, written);
    PutUInt32(mBuffer.data() + position, static_cast<unsigned int>(value));
}

}  // namespace Sexy
