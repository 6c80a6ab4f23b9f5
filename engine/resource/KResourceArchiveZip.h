#pragma once
// A zip archive, read through minizip. The directory is read once when the archive opens. Members are
// read raw, decrypted here when they carry the traditional password encryption, inflated with zlib and
// checked against their CRC; a member failing any of these checks is unreadable, never handed out.
// Several threads may read members at once: the minizip handle (and a second handle of the archive file
// that reads a member's bytes in one piece) is used under the archive's own lock, decryption and
// inflating run outside it.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/KList.h"
#include "engine/resource/KResourceArchive.h"
#include "platform/system/File.h"

struct KResourceArchiveZipEntry : KObjectListable {
    std::string name;  // as stored, '/' separators
    bool isFolder = false;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t flags = 0;
    uint32_t method = 0;
    uint32_t dosDate = 0;  // date in the high 16 bits, time in the low 16
    uint64_t directoryOffset = 0;
    uint64_t fileNumber = 0;
    // The name its local header gives, when that differs from the directory's: one of the two is
    // damaged, and the member is found by either and read by neither.
    std::string localName;
};

class KResourceArchiveZip : public KResourceArchive {
public:
    // Largest member size accepted before anything is allocated. Every read holds the whole member in
    // memory (and a caller may copy it once more); the game's largest members are a few megabytes.
    static constexpr uint64_t kMaxMemberSize = uint64_t(256) << 20;

    ~KResourceArchiveZip() override;

    int32_t open(const char* archivePath, int32_t flags, const char* password) override;
    bool enumerate(const char* folder, KResourceEnumerateCallback callback, void* userData) override;
    bool getFileInfo(const char* path, KResourceFileInfo& info) override;
    KResourceFile* openFile(const char* path) override;
    bool loadFile(const char* path, unsigned char*& buffer, uint32_t& size) override;

    int32_t entryCount() const { return mEntries.count; }

private:
    const KResourceArchiveZipEntry* find(const char* path, bool filesOnly);
    bool readMember(const KResourceArchiveZipEntry& entry, const char* path, std::unique_ptr<unsigned char[]>& data);
    bool readRaw(const KResourceArchiveZipEntry& entry, std::unique_ptr<unsigned char[]>& raw, std::string& why);
    bool decode(const KResourceArchiveZipEntry& entry, unsigned char* raw, uint64_t rawSize,
                std::unique_ptr<unsigned char[]>& data, std::string& why) const;
    // Reads the directory into the entries; the number of members walked whole.
    uint64_t readDirectory();
    // The name in the local header of the member whose directory record is at `directoryOffset`; false
    // when that header cannot be found (the archive then goes unchecked there).
    bool readLocalName(uint64_t directoryOffset, const std::string& name, std::string& localName);
    void close();

    void* mHandle = nullptr;
    std::string mPath;
    std::string mPassword;
    uint64_t mArchiveSize = 0;
    KList<KResourceArchiveZipEntry> mEntries;
    std::unordered_map<std::string, KResourceArchiveZipEntry*> mByName;  // lower-case name -> first entry
    std::mutex mMutex;
    plat::File mData;  // the archive again, for reading members' bytes in one piece (under mMutex)
};
