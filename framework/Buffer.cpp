/*
 * Moves values in and out of a growing byte vector and carries that vector to and from disk.
 * Writing and reading keep separate bit positions; longs and blocks go through the single-byte
 * calls, while the string reader takes only its count that way and decodes the units straight from
 * the vector. A load gathers the whole file before it touches the caller's buffer. A write goes to
 * a temporary file that is renamed into place, and the reason of a failure stays in a per-thread
 * variable until the next write.
 */
#include "framework/Buffer.h"

#include "core/Utf8.h"
#include "engine/EngineLog.h"
#include "engine/resource/KResource.h"
#include "framework/FileUtils.h"
#include "framework/widgets/PathNames.h"
#include "framework/widgets/TextConversion.h"
#include "platform/system/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace Sexy {

namespace {

// Why this thread's last failed write failed (errno).
thread_local int gLastWriteError = 0;

}  // namespace

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Decodes one unit of a Buffer string: strict UTF-8, plus the three-byte form of a surrogate value that
// the writer produces for units beyond U+FFFF.
int DecodeBufferUnit(const uint8_t* cursor, int available, char16_t& out)
{
    // The decoder gets its own pointer, so cursor still marks the first byte for the surrogate
    // test below.
    const uint8_t* p = cursor;
    const int used = DecodeUtf8Char(p, available, out);
    if (used > 0) return used;
    // ED followed by A0 to BF is the range strict UTF-8 refuses, D800 to DFFF. ED A0 BD gives
    // 0xD000 | 0x800 | 0x3D = 0xD83D.
    if (available >= 3 && cursor[0] == 0xED && cursor[1] >= 0xA0 && cursor[1] <= 0xBF && (cursor[2] & 0xC0) == 0x80) {
        out = char16_t(0xD000 | ((cursor[1] & 0x3F) << 6) | (cursor[2] & 0x3F));
        return 3;
    }
    return 0;
}

}  // namespace

void Buffer::WriteByte(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value) & 0xFFu;
    const int32_t shift = mWriteBitPos % 8;
    if (shift == 0 || mData.empty()) {
        mData.push_back(static_cast<uint8_t>(bits));
    } else {
        // Off a byte boundary the value is split over two bytes: with shift 3, 0xFF puts 0xF8 into
        // the last byte and 0x07 into a new one.
        mData.back() = static_cast<uint8_t>(mData.back() | ((bits << shift) & 0xFFu));
        mData.push_back(static_cast<uint8_t>(bits >> (8 - shift)));
    }
    mWriteBitPos += 8;
    if (mWriteBitPos > mDataBitSize) mDataBitSize = mWriteBitPos;
}

void Buffer::WriteLong(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int32_t shift = 0; shift < 32; shift += 8) WriteByte(int32_t((bits >> shift) & 0xFFu));
}

void Buffer::WriteBytes(const uint8_t* bytes, int32_t count)
{
    for (int32_t i = 0; bytes && i < count; ++i) WriteByte(bytes[i]);
}

void Buffer::WriteUTF8String(const std::u16string& text)
{
    // Strings start on a whole byte, and ReadUTF8String skips to the same boundary; the two must
    // stay in step.
    if (mWriteBitPos % 8 != 0) mWriteBitPos += 8 - mWriteBitPos % 8;
    size_t count = text.size();
    if (count > kMaxStringUnits) {
        count = kMaxStringUnits;
        // The last unit kept must not be the first half of a pair, so the cut may leave 65534
        // units.
        if (IsHighSurrogate(text[count - 1])) --count;
        EngineLog("Sexy::Buffer::WriteUTF8String :Warning: a text of %zu units was cut to %zu.", text.size(), count);
    }
    // The count is in UTF-16 units, not bytes: 300 units are stored as 2C 01, however many bytes
    // follow.
    WriteByte(int32_t(count & 0xFF));
    WriteByte(int32_t(count >> 8));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = text[i];
        if (unit < 0x80) {
            WriteByte(int32_t(unit));
        } else if (unit < 0x800) {
            WriteByte(int32_t(0xC0 | (unit >> 6)));
            WriteByte(int32_t(0x80 | (unit & 0x3F)));
        } else {
            // Surrogates take this branch one by one, so a pair costs six bytes: D83D DE00 becomes
            // ED A0 BD ED B8 80.
            WriteByte(int32_t(0xE0 | (unit >> 12)));
            WriteByte(int32_t(0x80 | ((unit >> 6) & 0x3F)));
            WriteByte(int32_t(0x80 | (unit & 0x3F)));
        }
    }
}

int32_t Buffer::ReadByte()
{
    const int32_t p = mReadBitPos;
    const size_t n = mData.size();
    // Rounding up asks for the second byte only when the read straddles two: at bit 8 byte 1 must
    // exist, at bit 3 also byte 1, since the value spans bytes 0 and 1.
    if (p < 0 || size_t((p + 7) / 8) >= n) return 0;
    const int32_t shift = p % 8;
    int32_t value;
    if (shift == 0) {
        value = mData[size_t(p / 8)];
    } else {
        value = (mData[size_t(p / 8)] >> shift) | ((mData[size_t(p / 8) + 1] << (8 - shift)) & 0xFF);
    }
    mReadBitPos += 8;
    return value;
}

int32_t Buffer::ReadLong()
{
    uint32_t value = 0;
    // Bytes missing at the end count as 0: with only 78 56 left the result is 0x5678.
    for (int32_t shift = 0; shift < 32; shift += 8) value |= uint32_t(ReadByte()) << shift;
    return static_cast<int32_t>(value);
}

void Buffer::ReadBytes(uint8_t* destination, int32_t count)
{
    for (int32_t i = 0; destination && i < count; ++i) destination[i] = static_cast<uint8_t>(ReadByte());
}

std::u16string Buffer::ReadUTF8String()
{
    bool whole = false;
    return ReadUTF8String(whole);
}

std::u16string Buffer::ReadUTF8String(bool& whole)
{
    if (mReadBitPos % 8 != 0) mReadBitPos += 8 - mReadBitPos % 8;
    // Tested before the count is read, because ReadByte gives 0 at the end and a missing count
    // would pass for an empty string.
    whole = BytesLeft() >= 2;
    const int32_t low = ReadByte();
    const int32_t count = low | (ReadByte() << 8);
    std::u16string text;
    int32_t left = BytesLeft();
    while (left > 0 && int32_t(text.size()) < count) {
        char16_t unit = 0;
        const int used = DecodeBufferUnit(mData.data() + mReadBitPos / 8, left, unit);
        // A malformed or cut-off unit ends the text; the units before it are returned and whole
        // becomes false.
        if (used == 0) break;
        text += unit;
        left -= used;
        mReadBitPos += 8 * used;
    }
    whole = whole && int32_t(text.size()) == count;
    return text;
}

void Buffer::SetData(const uint8_t* bytes, int32_t count)
{
    // Null bytes or a negative count store an empty buffer. The bit size below is count * 8, so
    // callers keep count within INT32_MAX / 8.
    if (!bytes || count < 0) count = 0;
    mData.assign(bytes, bytes + count);
    mDataBitSize = count * 8;
}

void Buffer::Clear()
{
    mData.clear();
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

bool ReadBufferFromFile(const std::u16string& path, Buffer& buffer, bool fromDisk, int32_t byteLimit)
{
    std::vector<unsigned char> bytes;
    const std::string narrow = WStringToString(path);
    if (narrow.empty()) return false;
    if (fromDisk) {
        // Only a regular file: a named pipe would hold the reader until something writes to it.
        plat::File file;
        if (!file.openRegular(narrow.c_str())) {
            plat::FileStatus status;
            // A missing file fails without a log line; only something that exists and is not a
            // regular file is reported.
            if (plat::File::status(narrow.c_str(), status) && !status.isRegular)
                EngineLog("ReadBufferFromFile: '%s' is not a regular file; it is not read", narrow.c_str());
            return false;
        }
        unsigned char chunk[65536];
        for (;;) {
            size_t want = sizeof chunk;
            if (byteLimit > 0) {
                if (bytes.size() >= size_t(byteLimit)) break;
                want = std::min(want, size_t(byteLimit) - bytes.size());
            }
            const size_t got = file.read(chunk, want);
            bytes.insert(bytes.end(), chunk, chunk + got);
            // A short chunk leaves before the size test and still fits: 4096 full chunks make
            // 268435456 bytes, one more than INT32_MAX / 8, so the test has already refused
            // anything that long.
            if (got < want) break;
            // More than the bit positions can count: refuse rather than wrap.
            if (bytes.size() > size_t(INT32_MAX / 8)) return false;
        }
        // A short read can mean an error as well as the end of the file, and half a file must not
        // pass for a whole one.
        if (file.failed()) return false;
    } else {
        if (!KResource::loadFile(narrow.c_str(), bytes)) return false;
        if (bytes.size() > size_t(INT32_MAX / 8)) return false;
    }
    buffer.Clear();
    buffer.SetData(bytes.data(), int32_t(bytes.size()));
    return true;
}

bool WriteBufferToFile(const std::u16string& path, const Buffer& buffer)
{
    return WriteBytesToFile(path, buffer.GetDataPtr(), size_t(buffer.GetDataLen()));
}

bool WriteBytesToFile(const std::u16string& path, const uint8_t* bytes, size_t length)
{
    const std::string narrow = WStringToString(path);
    if (narrow.empty()) return false;
    const std::u16string folder = GetFileDir(path);
    if (!folder.empty()) MkDir(folder);
    const std::string temporary = narrow + ".tmp";
    gLastWriteError = 0;
    // The first failure's reason is the one kept: the clean-up after it sets errno again.
    const auto failed = [](bool ok) {
        if (!ok && gLastWriteError == 0) gLastWriteError = errno != 0 ? errno : EIO;
        return !ok;
    };
    // Cleared so that a value left by earlier calls, such as the folder creation, is not taken for
    // the reason; a failure that sets none is recorded as EIO.
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (failed(file != nullptr)) return false;
    bool ok = !failed(length == 0 || std::fwrite(bytes, 1, length, file) == length);
    // The call stands before "&& ok" so that flush and close run even after a failed write.
    // Buffered bytes may fail only here, so the rename waits for both.
    ok = !failed(std::fflush(file) == 0) && ok;
    ok = !failed(std::fclose(file) == 0) && ok;
    if (ok) ok = !failed(std::rename(temporary.c_str(), narrow.c_str()) == 0);
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

std::u16string KeepDamagedCopy(const std::u16string& path, const Buffer& bytes)
{
    const int32_t length = bytes.GetDataLen();
    const std::u16string first = path + u".damaged";
    for (int number = 1; number <= kMaxDamagedCopies; ++number) {
        const std::u16string name = number == 1 ? first : first + u"." + StringToWString(std::to_string(number));
        // The search ends at the first free name, which is also the one FreeDamagedCopyPath finds
        // below.
        if (!FileExists(name)) break;
        Buffer earlier;
        // One byte past the copy's length tells an equal file from a longer one.
        if (!ReadBufferFromFile(name, earlier, true, length + 1) || earlier.GetDataLen() != length) continue;
        // An empty buffer has a null data pointer, so equal lengths of 0 are settled without
        // memcmp.
        if (length == 0 || std::memcmp(earlier.GetDataPtr(), bytes.GetDataPtr(), size_t(length)) == 0) return name;
    }
    const std::u16string kept = FreeDamagedCopyPath(path);
    if (kept.empty() || !WriteBufferToFile(kept, bytes)) return std::u16string();
    return kept;
}

int GetLastWriteError()
{
    return gLastWriteError;
}

bool IsNoRoomError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

std::string WriteErrorText(int error)
{
    if (IsNoRoomError(error)) return "no room left on the disk";
    return error != 0 ? std::strerror(error) : std::string();
}

}  // namespace Sexy
