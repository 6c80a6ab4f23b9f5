#pragma once
// The in-memory byte stream of every binary file the framework reads or writes (property files, player
// files, saved games) and of XML documents before they are written. It holds the bytes, the number of
// valid bits and separate read and write positions in bits. Reads never go past the bytes present: a
// read at the end gives 0 and does not move.
//
// Buffer string: a 16-bit count of UTF-16 units (low byte first), then each unit on its own as UTF-8 of
// one to three bytes (a surrogate as the three-byte form of its own value). The reader takes those
// surrogate forms back, so names beyond U+FFFF survive a round trip.

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

class Buffer {
public:
    static constexpr size_t kMaxStringUnits = 65535;

    Buffer() = default;
    virtual ~Buffer() = default;

    void WriteByte(int32_t value);
    void WriteLong(int32_t value);
    void WriteBytes(const uint8_t* bytes, int32_t count);
    // A text longer than kMaxStringUnits is cut there (before a pair that would be split) with a log line.
    void WriteUTF8String(const std::u16string& text);

    int32_t ReadByte();
    int32_t ReadLong();
    void ReadBytes(uint8_t* destination, int32_t count);
    std::u16string ReadUTF8String();
    // As above; `whole` tells whether every unit the count announced was read.
    std::u16string ReadUTF8String(bool& whole);

    const uint8_t* GetDataPtr() const { return mData.empty() ? nullptr : mData.data(); }
    int32_t GetDataLen() const { return (mDataBitSize + 7) / 8; }
    void SetData(const uint8_t* bytes, int32_t count);
    void Clear();
    void SeekFront() { mReadBitPos = 0; }
    bool AtEnd() const { return mReadBitPos >= mDataBitSize; }
    // Whole bytes left to read.
    int32_t BytesLeft() const { return mReadBitPos >= mDataBitSize ? 0 : (mDataBitSize - mReadBitPos) / 8; }

private:
    std::vector<uint8_t> mData;
    int32_t mDataBitSize = 0;
    int32_t mReadBitPos = 0;
    int32_t mWriteBitPos = 0;
};

// Loads a file into the buffer (positions and data reset first). From disk: the path on disk, at most
// byteLimit bytes when byteLimit > 0. Otherwise through the resource layer (archives, then the data
// folder), whole. False, with the buffer unchanged, when the file cannot be read; from disk, a path that
// names anything but a regular file (a folder, a named pipe) is not read (logged).
bool ReadBufferFromFile(const std::u16string& path, Buffer& buffer, bool fromDisk = true, int32_t byteLimit = 0);

// Replaces the file with the buffer's bytes, creating its folders first. The bytes go to a temporary file
// in the same folder that is renamed over the old file once every write and the close succeeded; on any
// failure the old file stays and the result is false.
bool WriteBufferToFile(const std::u16string& path, const Buffer& buffer);
// The same for bytes held elsewhere: a large file assembled in place goes out without a copy into a Buffer.
bool WriteBytesToFile(const std::u16string& path, const uint8_t* bytes, size_t length);
// Keeps the bytes of a damaged file beside it without replacing anything: under the name of an earlier
// copy that holds the same bytes (a file that stays damaged is read again and again, and is kept once),
// else under the next free name (FreeDamagedCopyPath). The name it is kept under; empty when it could not
// be written.
std::u16string KeepDamagedCopy(const std::u16string& path, const Buffer& bytes);
// Why this thread's last failed write failed (an errno value; 0 after a write that succeeded), and its
// text for a log line or a message: "no room left on the disk" for a full disk or quota.
int GetLastWriteError();
std::string WriteErrorText(int error);
// Whether the errno value means that the disk (or the player's quota on it) is full.
bool IsNoRoomError(int error);

}  // namespace Sexy
