#include "engine/resource/KResourceArchiveZip.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <minizip/unzip.h>
#include <zlib.h>

#include "engine/EngineLog.h"
#include "engine/resource/KResourceFileZip.h"
#include "engine/resource/KResourcePath.h"
#include "engine/resource/KZipCipher.h"
#include "platform/system/File.h"

namespace {

constexpr uint32_t kFlagEncrypted = 1u << 0;
constexpr uint32_t kFlagDataDescriptor = 1u << 3;
constexpr uint32_t kFlagStrongEncryption = 1u << 6;
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;
// Deflate cannot expand data by more than about 1032 to 1.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr std::size_t kMaxPassword = 255;

int64_t dosTimeToSeconds(uint32_t dosDate)
{
    uint32_t date = dosDate >> 16;
    uint32_t time = dosDate & 0xFFFFu;
    std::tm local{};
    local.tm_sec = static_cast<int>(2 * (time & 0x1F));
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

bool inflateRaw(const unsigned char* in, uint64_t inSize, unsigned char* out, uint64_t outSize)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    int result = inflate(&stream, Z_FINISH);
    bool ok = result == Z_STREAM_END && stream.total_out == outSize;
    inflateEnd(&stream);
    return ok;
}

}  // namespace

KResourceArchiveZip::~KResourceArchiveZip()
{
    close();
}

void KResourceArchiveZip::close()
{
    mEntries.deleteAll();
    mByName.clear();
    if (mHandle) unzClose(static_cast<unzFile>(mHandle));
    mHandle = nullptr;
    mData.close();
    // The password should not linger in freed memory.
    std::fill(mPassword.begin(), mPassword.end(), '\0');
    mPassword.clear();
}

int32_t KResourceArchiveZip::open(const char* archivePath, int32_t, const char* password)
{
    close();
    mPath = archivePath ? archivePath : "";
    unzFile file = unzOpen64(mPath.c_str());
    if (!file) return K_RES_ARCHIVE_MISSING;
    mHandle = file;
    // Without this second handle members are still read, through minizip.
    mData.openRegular(mPath.c_str());
    plat::FileStatus status;
    mArchiveSize = plat::File::status(mPath.c_str(), status) ? status.size : 0;
    if (password && password[0]) mPassword.assign(password, strnlen(password, kMaxPassword));

    unz_global_info64 global{};
    const bool counted = unzGetGlobalInfo64(file, &global) == UNZ_OK;
    if (counted)
        EngineLog("Resource: added archive '%s' with %d %s", mPath.c_str(), static_cast<int>(global.number_entry),
                  global.number_entry == 1 ? "entry" : "entries");
    else
        EngineLog("Resource: added archive '%s'", mPath.c_str());
    const uint64_t walked = readDirectory();
    // A directory that ends before the count its end record gives (a cut archive, a damaged record, a
    // member's name or extra field running past it) leaves members out: the archive is damaged.
    if (!counted || walked != global.number_entry) {
        const std::string what = "its directory lists " + std::to_string(counted ? global.number_entry : 0) +
                                 " members and " + std::to_string(walked) + " of them could be read";
        EngineLog("Resource: archive '%s' is damaged (%s), ERROR", mPath.c_str(), what.c_str());
        noteDamage(mPath, what);
    }
    return K_RES_OK;
}

uint64_t KResourceArchiveZip::readDirectory()
{
    unzFile file = static_cast<unzFile>(mHandle);
    uint64_t walked = 0;
    if (unzGoToFirstFile(file) != UNZ_OK) return walked;
    do {
        unz_file_info64 info{};
        char name[KResourcePath::kMaxPath + 1] = {};
        if (unzGetCurrentFileInfo64(file, &info, name, KResourcePath::kMaxPath, nullptr, 0, nullptr, 0) != UNZ_OK)
            return walked;
        ++walked;
        unz64_file_pos position{};
        bool positionKnown = unzGetFilePos64(file, &position) == UNZ_OK;
        // A name too long for the buffer would be cut and could match another member's name; so would
        // a name with a NUL inside, read as text.
        bool nameWhole = info.size_filename <= KResourcePath::kMaxPath;
        if (nameWhole && std::strlen(name) != info.size_filename) {
            EngineLog("Resource: member '%s' in archive '%s' has a NUL in its name, ignored", name, mPath.c_str());
            nameWhole = false;
        }
        if (nameWhole && positionKnown) {
            auto* entry = new KResourceArchiveZipEntry();
            entry->name = name;
            entry->isFolder = !entry->name.empty() && entry->name.back() == '/';
            entry->crc = static_cast<uint32_t>(info.crc);
            entry->compressedSize = info.compressed_size;
            entry->uncompressedSize = info.uncompressed_size;
            entry->flags = static_cast<uint32_t>(info.flag);
            entry->method = static_cast<uint32_t>(info.compression_method);
            entry->dosDate = static_cast<uint32_t>(info.dosDate);
            entry->directoryOffset = position.pos_in_zip_directory;
            entry->fileNumber = position.num_of_file;
            // A flipped bit in a name leaves the directory whole and the member missing under its own
            // name: found by the name its local header gives too, it is reported as damaged when read.
            std::string localName;
            // Names match without regard to case, so a case flipped loses nothing.
            if (readLocalName(entry->directoryOffset, entry->name, localName) &&
                KResourcePath::lowerCase(localName) != KResourcePath::lowerCase(entry->name))
                entry->localName = localName;
            mEntries.append(entry);
            mByName.emplace(KResourcePath::lowerCase(entry->name), entry);
            if (!entry->localName.empty() && !entry->isFolder)
                mByName.emplace(KResourcePath::lowerCase(entry->localName), entry);
        }
        if (!positionKnown) return walked;
    } while (unzGoToNextFile(file) == UNZ_OK);
    return walked;
}

bool KResourceArchiveZip::readLocalName(uint64_t directoryOffset, const std::string& name, std::string& localName)
{
    // The directory record: signature, then the name's length at 28 and the local header's offset at 42.
    // Only a record at the offset minizip gives (an archive with nothing before it) is checked.
    unsigned char record[46];
    if (!mData.isOpen() || !mData.seek(static_cast<int64_t>(directoryOffset), plat::File::Origin::Start) ||
        mData.read(record, sizeof record) != sizeof record || std::memcmp(record, "PK\x01\x02", 4) != 0)
        return false;
    const auto read16 = [](const unsigned char* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; };
    const auto read32 = [&](const unsigned char* at) { return read16(at) | read16(at + 2) << 16; };
    const uint32_t localOffset = read32(record + 42);
    // A zip64 offset lives in the extra field: such a member goes unchecked.
    if (read16(record + 28) != name.size() || localOffset == 0xFFFFFFFFu) return false;
    unsigned char header[30];
    if (!mData.seek(localOffset, plat::File::Origin::Start) || mData.read(header, sizeof header) != sizeof header ||
        std::memcmp(header, "PK\x03\x04", 4) != 0)
        return false;
    localName.assign(read16(header + 26), '\0');
    return mData.read(&localName[0], localName.size()) == localName.size();
}

const KResourceArchiveZipEntry* KResourceArchiveZip::find(const char* path, bool filesOnly)
{
    if (!path) return nullptr;
    // The index answers misses too: a folder's name ends in '/' and a file's never does, so entries
    // sharing one lowered name are all files or all folders, and a folder found here hides no file. The
    // loaders probe several names per file (extensions, alpha files): a miss must not cost a walk through
    // every member.
    auto it = mByName.find(KResourcePath::lowerCase(path));
    if (it == mByName.end() || (filesOnly && it->second->isFolder)) return nullptr;
    return it->second;
}

bool KResourceArchiveZip::enumerate(const char* folder, KResourceEnumerateCallback callback, void* userData)
{
    return enumerateEntries(mEntries, folder, callback, userData);
}

bool KResourceArchiveZip::getFileInfo(const char* path, KResourceFileInfo& info)
{
    const KResourceArchiveZipEntry* entry = find(path, false);
    if (!entry) return false;
    info.isFolder = false;
    info.inArchive = true;
    info.size = static_cast<uint32_t>(entry->uncompressedSize);
    info.modificationTime = dosTimeToSeconds(entry->dosDate);
    return true;
}

bool KResourceArchiveZip::readRaw(const KResourceArchiveZipEntry& entry, std::unique_ptr<unsigned char[]>& raw,
                                  std::string& why)
{
    std::lock_guard<std::mutex> guard(mMutex);
    unzFile file = static_cast<unzFile>(mHandle);
    if (!file) return false;
    unz64_file_pos position{entry.directoryOffset, entry.fileNumber};
    if (unzGoToFilePos64(file, &position) != UNZ_OK) {
        why = "bad directory entry";
        return false;
    }
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(file, &method, &level, 1) != UNZ_OK) {
        why = "bad local header";
        return false;
    }
    raw.reset(new unsigned char[entry.compressedSize ? entry.compressedSize : 1]);
    uint64_t got = 0;
    // The member's bytes in one read from where minizip found them: its own raw reads copy them through a
    // small buffer, a seek and a read for every 16 KiB.
    const uint64_t start = unzGetCurrentFileZStreamPos64(file);
    if (mData.isOpen() && mData.seek(static_cast<int64_t>(start), plat::File::Origin::Start)) {
        got = mData.read(raw.get(), entry.compressedSize);
    } else {
        while (got < entry.compressedSize) {
            uint64_t chunk = std::min<uint64_t>(entry.compressedSize - got, 1u << 30);
            int read = unzReadCurrentFile(file, raw.get() + got, static_cast<unsigned>(chunk));
            if (read <= 0) break;
            got += static_cast<uint64_t>(read);
        }
    }
    unzCloseCurrentFile(file);
    if (got != entry.compressedSize) {
        why = "truncated data";
        return false;
    }
    return true;
}

bool KResourceArchiveZip::decode(const KResourceArchiveZipEntry& entry, unsigned char* raw, uint64_t rawSize,
                                 std::unique_ptr<unsigned char[]>& data, std::string& why) const
{
    if (entry.flags & kFlagEncrypted) {
        if (mPassword.empty()) {
            why = "password needed";
            return false;
        }
        if (rawSize < KZipCipher::kHeaderSize) {
            why = "truncated data";
            return false;
        }
        KZipCipher cipher(mPassword.c_str());
        uint8_t check = (entry.flags & kFlagDataDescriptor) ? static_cast<uint8_t>(entry.dosDate >> 8)
                                                            : static_cast<uint8_t>(entry.crc >> 24);
        if (!cipher.openHeader(raw, check)) {
            why = "wrong password";
            return false;
        }
        raw += KZipCipher::kHeaderSize;
        rawSize -= KZipCipher::kHeaderSize;
        cipher.decrypt(raw, rawSize);
    }
    data.reset(new unsigned char[entry.uncompressedSize ? entry.uncompressedSize : 1]);
    if (entry.method == kMethodStored) {
        if (rawSize != entry.uncompressedSize) {
            why = "damaged data";
            return false;
        }
        std::memcpy(data.get(), raw, rawSize);
    } else if (!inflateRaw(raw, rawSize, data.get(), entry.uncompressedSize)) {
        why = "damaged data";
        return false;
    }
    if (crc32(0L, data.get(), static_cast<uInt>(entry.uncompressedSize)) != entry.crc) {
        why = "CRC mismatch";
        return false;
    }
    return true;
}

bool KResourceArchiveZip::readMember(const KResourceArchiveZipEntry& entry, const char* path,
                                     std::unique_ptr<unsigned char[]>& data)
{
    std::string why;
    bool sizesSane =
        entry.uncompressedSize <= kMaxMemberSize && entry.compressedSize <= mArchiveSize &&
        entry.compressedSize <= 2 * kMaxMemberSize &&
        (entry.method != kMethodDeflated || entry.uncompressedSize <= entry.compressedSize * kMaxDeflateRatio + 1024);
    bool methodKnown = entry.method == kMethodStored || entry.method == kMethodDeflated;
    std::unique_ptr<unsigned char[]> raw;
    if (!entry.localName.empty()) {
        why = "its directory record and its local header give two names, '" + entry.name + "' and '" + entry.localName +
              "'";
    } else if (entry.uncompressedSize > kMaxMemberSize) {
        why = std::to_string(entry.uncompressedSize) + " bytes, more than the " + std::to_string(kMaxMemberSize) +
              " a member may take in memory";
    } else if (!sizesSane) {
        why = "impossible sizes";
    } else if (!methodKnown || (entry.flags & kFlagStrongEncryption)) {
        why = "unsupported compression or encryption";
    } else if (readRaw(entry, raw, why) && decode(entry, raw.get(), entry.compressedSize, data, why)) {
        return true;
    }
    data.reset();
    // The name the game asked for: a member whose name is damaged is known to the game by the other one.
    // Said once: a member found damaged stays so.
    if (!why.empty() && noteDamage(mPath, "'" + std::string(path) + "' is unreadable (" + why + ")"))
        EngineLog("Resource: '%s' in archive '%s' is unreadable (%s), ERROR", path, mPath.c_str(), why.c_str());
    return false;
}

KResourceFile* KResourceArchiveZip::openFile(const char* path)
{
    const KResourceArchiveZipEntry* entry = find(path, true);
    std::unique_ptr<unsigned char[]> data;
    if (!entry || !readMember(*entry, path, data)) return nullptr;
    return new KResourceFileZip(std::move(data), static_cast<uint32_t>(entry->uncompressedSize));
}

bool KResourceArchiveZip::loadFile(const char* path, unsigned char*& buffer, uint32_t& size)
{
    const KResourceArchiveZipEntry* entry = find(path, true);
    std::unique_ptr<unsigned char[]> data;
    if (!entry || !readMember(*entry, path, data)) return false;
    buffer = data.release();
    size = static_cast<uint32_t>(entry->uncompressedSize);
    return true;
}
