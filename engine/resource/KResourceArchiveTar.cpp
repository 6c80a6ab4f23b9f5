/*
 * Reads tar archives by walking the headers once at open and building a list of entries, each with
 * its name, data position and size. Later lookups search that list and go to the file only for
 * member data. The list does not change between open and close, so searching it takes no lock,
 * whereas the file position is shared with the files opened from the archive and each seek and
 * read pair needs the handle's mutex.
 */
#include "engine/resource/KResourceArchiveTar.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/resource/KResourceFileTar.h"
#include "engine/resource/KResourcePath.h"

namespace {

// A header fills one block, and member data is padded to whole blocks.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kNameOffset = 0, kNameSize = 100;
constexpr std::size_t kSizeOffset = 124, kMtimeOffset = 136, kNumberSize = 12;
constexpr std::size_t kTypeOffset = 156;
constexpr std::size_t kMagicOffset = 257;
constexpr std::size_t kPrefixOffset = 345, kPrefixSize = 155;
// The name GNU tar gives to a pseudo member whose data is the long name of the member after it.
constexpr char kLongLinkName[] = "././@LongLink";

// An octal number field: leading blanks, octal digits, ended by a blank, NUL or the field's end.
// Negative when the field does not hold one (for example GNU's base-256 form for huge sizes).
int64_t parseOctal(const unsigned char* field)
{
    // Example: "00000001750" and a NUL give 1*512 + 7*64 + 5*8 + 0 = 1000. A field of blanks or
    // NULs alone gives 0, while "12x" gives -1.
    std::size_t i = 0;
    while (i < kNumberSize && field[i] == ' ') ++i;
    if (i < kNumberSize && (field[i] & 0x80)) return -1;
    int64_t value = 0;
    for (; i < kNumberSize && field[i] >= '0' && field[i] <= '7'; ++i) {
        value = value * 8 + (field[i] - '0');
        if (value > (int64_t{1} << 40)) return -1;
    }
    if (i < kNumberSize && field[i] != ' ' && field[i] != '\0') return -1;
    return value;
}

bool allZero(const unsigned char* block)
{
    for (std::size_t i = 0; i < kBlock; ++i)
        if (block[i]) return false;
    return true;
}

std::string fieldText(const unsigned char* field, std::size_t size)
{
    // A field that is filled completely has no terminator, so the length is bounded by the field's
    // size.
    std::size_t length = strnlen(reinterpret_cast<const char*>(field), size);
    return std::string(reinterpret_cast<const char*>(field), length);
}

}  // namespace

KResourceArchiveTar::~KResourceArchiveTar()
{
    close();
}

void KResourceArchiveTar::close()
{
    mEntries.deleteAll();
    if (!mHandle) return;
    // Files opened from this archive may be reading through the same handle in other threads.
    std::lock_guard<std::mutex> guard(mHandle->mutex);
    mHandle->file.close();
}

int32_t KResourceArchiveTar::open(const char* archivePath, int32_t, const char*)
{
    close();
    mPath = archivePath ? archivePath : "";
    plat::File file;
    if (!file.open(mPath.c_str(), plat::File::Mode::Read)) return K_RES_NOT_FOUND;
    // A fresh handle for each opening, so that files from an earlier one never read from the new
    // archive. Nobody else has it yet, which is why readDirectory works without the mutex.
    mHandle = std::make_shared<KTarFileHandle>();
    mHandle->file = std::move(file);
    // Stays 0 when the end cannot be found; the walk then lists nothing and the archive is noted
    // as damaged.
    uint64_t length = 0;
    if (mHandle->file.seek(0, plat::File::Origin::End)) {
        int64_t end = mHandle->file.tell();
        length = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    readDirectory(length);
    EngineLog("Resource: added archive '%s' with %d %s", mPath.c_str(), mEntries.count,
              mEntries.count == 1 ? "entry" : "entries");
    // A zip archive that minizip cannot open (empty, cut, its end record damaged) arrives here and
    // reads as a tar archive without members: the archive is there and cannot be read.
    if (mEntries.count == 0) {
        EngineLog("Resource: archive '%s' is damaged (it is no archive that holds a member), ERROR", mPath.c_str());
        noteDamage(mPath, "it is no archive that holds a member");
    }
    // Success even without members: the archive gets registered, and KResource::getArchiveDamage
    // can then report it.
    return K_RES_OK;
}

void KResourceArchiveTar::readDirectory(uint64_t fileLength)
{
    plat::File& file = mHandle->file;
    uint64_t offset = 0;
    int zeroBlocks = 0;
    std::string longName;
    bool longNamePending = false;
    while (offset < fileLength) {
        unsigned char block[kBlock];
        if (!file.seek(static_cast<int64_t>(offset), plat::File::Origin::Start)) break;
        std::size_t got = file.read(block, kBlock);
        // The zero padding lets a cut final block of zeros pass as an end mark; a cut block with
        // any other content is dropped below.
        if (got < kBlock) std::memset(block + got, 0, kBlock - got);
        if (allZero(block)) {
            // Two zero blocks in a row end an archive; a single one is stepped over.
            if (++zeroBlocks == 2 || got < kBlock) break;
            offset += kBlock;
            continue;
        }
        zeroBlocks = 0;
        if (got < kBlock) break;

        block[kNameOffset + kNameSize - 1] = '\0';
        std::string name = fieldText(block + kNameOffset, kNameSize);
        int64_t size = parseOctal(block + kSizeOffset);
        uint64_t dataOffset = offset + kBlock;
        // A size that is unreadable or runs past the end of the file ends the walk: nothing claimed by
        // a header is trusted beyond what the file really holds.
        if (size < 0 || dataOffset + static_cast<uint64_t>(size) > fileLength || size > 0xFFFFFFFFll) {
            // Entries listed before this point stay usable.
            EngineLog("Resource: archive '%s' seems to be invalid, WARNING", mPath.c_str());
            break;
        }

        bool setsLongName = name == kLongLinkName;
        if (setsLongName) {
            std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(size, KResourcePath::kMaxPath));
            char text[KResourcePath::kMaxPath + 1] = {};
            longName.clear();
            // The full header block was just read, so the file already stands at the data. strnlen
            // drops the NUL that may end the stored name. If the read fails, longName stays empty
            // and the next header's own name is used.
            if (file.read(text, wanted) == wanted) longName.assign(text, strnlen(text, wanted));
            longNamePending = true;
        } else {
            char type = static_cast<char>(block[kTypeOffset]);
            // Regular files ('0', or NUL in old archives) and folders ('5') are listed. Other
            // types, such as links, are passed over, but still use up a pending long name.
            if (type == '0' || type == '\0' || type == '5') {
                auto* entry = new KTarEntry();
                entry->isFolder = type == '5';
                entry->dataOffset = entry->isFolder ? 0 : dataOffset;
                entry->size = entry->isFolder ? 0 : static_cast<uint32_t>(size);
                int64_t mtime = parseOctal(block + kMtimeOffset);
                entry->modificationTime = mtime > 0 ? mtime : 0;
                // Six bytes, so the NUL after "ustar" counts. GNU headers have a blank there and
                // use the prefix area for other data, which must not end up in the name. With a
                // real prefix, "data/gfx" and "a.png" give "data/gfx/a.png".
                bool ustar = std::memcmp(block + kMagicOffset, "ustar", 6) == 0;
                std::string prefix = fieldText(block + kPrefixOffset, kPrefixSize);
                if (longNamePending && !longName.empty())
                    entry->name = longName;
                else if (ustar && !prefix.empty())
                    entry->name = prefix + "/" + name;
                else
                    entry->name = name;
                if (entry->name.size() > KResourcePath::kMaxPath) entry->name.resize(KResourcePath::kMaxPath);
                mEntries.append(entry);
            }
            longNamePending = false;  // a long name belongs to exactly one following header
            longName.clear();
        }
        // Rounds the data up to whole blocks: size 1000 gives (1000 + 511) / 512 = 2 blocks, 1024
        // bytes; size 0 adds nothing. The header's size is used, so data of unlisted types is
        // skipped too.
        offset = dataOffset + (static_cast<uint64_t>(size) + kBlock - 1) / kBlock * kBlock;
    }
}

// Walks the list from its head, so the first of several entries with one name wins. With filesOnly
// a folder does not hide a later file of the same name.
KTarEntry* KResourceArchiveTar::find(const char* path, bool filesOnly)
{
    if (!path) return nullptr;
    std::size_t length = std::strlen(path);
    for (KTarEntry* e = mEntries.head; e; e = KList<KTarEntry>::after(e)) {
        if (filesOnly && e->isFolder) continue;
        // The longer length plus one takes in the terminator, so "map" does not pass for "map.txt"
        // (n = 8). The count is capped at 256.
        std::size_t n = std::min<std::size_t>(256, std::max(length, e->name.size()) + 1);
        if (KResourcePath::equalNoCase(e->name.c_str(), path, n)) return e;
    }
    return nullptr;
}

bool KResourceArchiveTar::enumerate(const char* folder, KResourceEnumerateCallback callback, void* userData)
{
    return enumerateEntries(mEntries, folder, callback, userData);
}

bool KResourceArchiveTar::getFileInfo(const char* path, KResourceFileInfo& info)
{
    KTarEntry* entry = find(path, false);
    if (!entry) return false;
    info.isFolder = entry->isFolder;
    info.inArchive = true;
    info.size = entry->size;
    info.modificationTime = entry->modificationTime;
    return true;
}

KResourceFile* KResourceArchiveTar::openFile(const char* path)
{
    KTarEntry* entry = find(path, true);
    if (!entry || !mHandle) return nullptr;
    // The file gets the shared handle and the range of its data, which readDirectory has checked
    // against the file's length.
    return new KResourceFileTar(mHandle, entry->dataOffset, entry->size);
}

bool KResourceArchiveTar::loadFile(const char* path, unsigned char*& buffer, uint32_t& size)
{
    KTarEntry* entry = find(path, true);
    if (!entry || !mHandle) return false;
    std::unique_ptr<unsigned char[]> data(new unsigned char[entry->size ? entry->size : 1]);
    {
        // Seek and read have to happen under one lock, or another reader could move the shared
        // position between them.
        std::lock_guard<std::mutex> guard(mHandle->mutex);
        plat::File& file = mHandle->file;
        if (!file.seek(static_cast<int64_t>(entry->dataOffset), plat::File::Origin::Start) ||
            file.read(data.get(), entry->size) != entry->size)
            return false;
    }
    // Reached only after a full read, so a failure leaves the caller's buffer and size untouched.
    buffer = data.release();
    size = entry->size;
    return true;
}
