/*
 * Turns the files under a run folder's "res" into an encrypted zip in three steps that must run in
 * order: listing, writing, reading back. The sorted name list built by the first step drives the
 * other two, and each name doubles as a path relative to the run folder. Compression and
 * encryption happen here in memory, so minizip only receives finished bytes to frame. The first
 * failure stops the chain and leaves its message for the caller.
 */
#include "tools/RfaPacker.h"

#include "engine/resource/KResourceArchiveZip.h"
#include "engine/resource/KZipCipher.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const fs::path& path, std::vector<unsigned char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Raw deflate (no zlib header), as zip members hold it.
bool Deflate(const std::vector<unsigned char>& plain, std::vector<unsigned char>& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // With room for the worst case, the single Z_FINISH call below can consume all input; any
    // result but Z_STREAM_END counts as failure.
    out.resize(deflateBound(&stream, uLong(plain.size())));
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = uInt(plain.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

}  // namespace

RfaPacker::RfaPacker(std::string runFolder, std::string password, bool withSources)
    : mRunFolder(std::move(runFolder)), mPassword(std::move(password)), mWithSources(withSources)
{}

bool RfaPacker::Fail(const std::string& message)
{
    // Keeps the first message, so a later failure during cleanup cannot hide the cause. The
    // constant false lets callers write "return Fail(...)".
    if (mError.empty()) mError = message;
    return false;
}

bool RfaPacker::CollectMembers()
{
    const fs::path root = fs::path(mRunFolder) / "res";
    std::error_code error;
    if (!fs::is_directory(root, error)) return Fail("no folder " + root.string());
    // The error_code overloads report through "error" instead of throwing; an error ends the loop
    // and is turned into a failure after it.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        // For run folder "run", the file "run/res/xml/a.xml" becomes "res/xml/a.xml".
        const std::string name = "res/" + it->path().lexically_relative(root).generic_string();
        if (name == "res/xml/res_processed.xml") continue;
        if (!mWithSources && EndsWith(name, ".py")) continue;
        if (name.size() > kMaxNameLength) return Fail("member name longer than 255 bytes: " + name);
        if (it->file_size(error) > kMaxMemberSize) return Fail("member larger than 64 MiB: " + name);
        mMembers.push_back(name);
    }
    if (error) return Fail("cannot read " + root.string() + ": " + error.message());
    // Directory iteration has no specified order.
    std::sort(mMembers.begin(), mMembers.end());
    return true;
}

bool RfaPacker::WriteArchive(const std::string& archivePath)
{
    zipFile zip = zipOpen64(archivePath.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return Fail("cannot create " + archivePath);
    std::random_device entropy;
    bool ok = true;
    for (const std::string& name : mMembers) {
        std::vector<unsigned char> plain;
        // The size is tested again because the file may have grown since it was listed; the limit
        // also keeps the 32-bit casts below lossless.
        if (!ReadWhole(fs::path(mRunFolder) / name, plain) || plain.size() > kMaxMemberSize) {
            ok = Fail("cannot read " + name);
            break;
        }
        // Taken over the plain bytes, before compression: it supplies the header's check byte and
        // is stored as the member's CRC.
        const uint32_t crc = uint32_t(crc32(0, plain.data(), uInt(plain.size())));
        std::vector<unsigned char> packed(KZipCipher::kHeaderSize);
        std::vector<unsigned char> deflated;
        if (!Deflate(plain, deflated)) {
            ok = Fail("cannot compress " + name);
            break;
        }
        // Fills all but the last header byte with random values. That one is for the check byte,
        // the CRC's top byte: 0xCB for a CRC of 0xCBF43926.
        for (size_t i = 0; i + 1 < KZipCipher::kHeaderSize; ++i) packed[i] = static_cast<unsigned char>(entropy());
        // The cipher's keys change with every byte processed, so each member needs a fresh cipher,
        // and the header must be sealed before the data is encrypted.
        KZipCipher cipher(mPassword.c_str());
        cipher.sealHeader(packed.data(), static_cast<uint8_t>(crc >> 24));
        cipher.encrypt(deflated.data(), deflated.size());
        packed.insert(packed.end(), deflated.begin(), deflated.end());

        zip_fileinfo info{};
        info.tmz_date.tm_year = 1980;  // a fixed date keeps archives of the same data identical
        // Raw mode: the bytes are already deflated and encrypted; flag bit 0 marks the member encrypted.
        if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1,
                                    -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, packed.data(), unsigned(packed.size())) != ZIP_OK ||
            zipCloseFileInZipRaw64(zip, plain.size(), crc) != ZIP_OK) {
            ok = Fail("cannot write " + name);
            break;
        }
    }
    // Also reached after a break, so the zip handle is released on failure too.
    if (zipClose(zip, nullptr) != ZIP_OK) ok = Fail("cannot finish " + archivePath);
    return ok;
}

bool RfaPacker::VerifyArchive(const std::string& archivePath)
{
    KResourceArchiveZip archive;
    if (archive.open(archivePath.c_str(), 0, mPassword.c_str()) != 0) return Fail("cannot reopen " + archivePath);
    for (const std::string& name : mMembers) {
        std::vector<unsigned char> plain;
        ReadWhole(fs::path(mRunFolder) / name, plain);
        unsigned char* bytes = nullptr;
        uint32_t size = 0;
        if (!archive.loadFile(name.c_str(), bytes, size)) return Fail("cannot read back " + name);
        // Takes over the loaded buffer, so the early return below frees it as well.
        std::unique_ptr<unsigned char[]> owned(bytes);
        if (size != plain.size() || !std::equal(plain.begin(), plain.end(), bytes))
            return Fail("member differs when read back: " + name);
    }
    return true;
}

bool RfaPacker::Pack(const std::string& archivePath)
{
    mMembers.clear();
    mError.clear();
    if (mPassword.empty()) return Fail("no password (set HARROWIND_RFA_PASSWORD or give --password-file)");
    // The archive is written and checked beside its place and moved there only when whole, so a failed
    // pack leaves whatever stands at the path (the previous archive, a file, a folder) as it was.
    const std::string partial = archivePath + ".part";
    // Short-circuiting means a step runs only if the one before it succeeded.
    bool ok = CollectMembers() && WriteArchive(partial) && VerifyArchive(partial);
    if (ok && std::rename(partial.c_str(), archivePath.c_str()) != 0) ok = Fail("cannot replace " + archivePath);
    if (!ok) std::remove(partial.c_str());
    return ok;
}
