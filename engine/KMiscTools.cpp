/*
 * Provides static helpers for time, messages, paths, files and compression on top of the platform
 * layer, LZ4 and zlib. The shared ToolsState is filled once by startUp, which the clock and the
 * description and data path getters call themselves, so callers need no set-up order for them. The
 * current window is kept there as well, for pause to pump and messageBox to take out of full
 * screen. UTF-16 paths are converted to UTF-8 before they reach the file layer, and the
 * decompression helpers check sizes before they decode.
 */
#include "engine/KMiscTools.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include "engine/EngineLog.h"
#include "engine/KInput.h"
#include "engine/KWindow.h"
#include "platform/system/File.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/SystemMessageBox.h"

namespace {

// The two strings are written only inside the call_once block and read after it, so they need no
// lock. The window fields can change later and are therefore atomic.
struct ToolsState {
    std::once_flag started;
    std::chrono::steady_clock::time_point clockBase = std::chrono::steady_clock::now();
    std::string description;
    std::string dataPath;
    std::atomic<KWindow*> window{nullptr};
    // The thread that set the window (the main thread): only it may touch the window.
    std::atomic<std::thread::id> windowThread{};
};

ToolsState& state()
{
    // Allocated and not deleted, so threads or static destructors that still run at exit can use
    // it, and pointers into its strings stay valid.
    static ToolsState* instance = new ToolsState();
    return *instance;
}

// Converts up to the terminating zero; null gives an empty string. A surrogate pair becomes one
// code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string toUtf8(const char16_t* text)
{
    std::string out;
    for (const char16_t* p = text; p && *p; ++p) {
        uint32_t c = *p;
        // Looking at p[1] stays inside the text: at worst it is the terminator, which fails the
        // range test.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
            ++p;
        }
        // The size of the code point decides the length, one to four bytes, with six bits in each
        // continuation byte. Example: U+00E9 becomes C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

}  // namespace

KMiscTools::KMiscTools()
{
    startUp();
}

KMiscTools::~KMiscTools() = default;

void KMiscTools::startUp()
{
    ToolsState& s = state();
    // Concurrent first callers wait here until the block has finished, so they see complete
    // strings. Code in the block must not call startUp, getDataPath or getMilliseconds, since
    // entering the same once_flag again would deadlock.
    std::call_once(s.started, [&s] {
        s.description = plat::SystemInfo::description();
        EngineLog("System: running on %s", s.description.c_str());
        // Time zero for getMilliseconds; it replaces the value set when the state was constructed.
        s.clockBase = std::chrono::steady_clock::now();
        // The monotonic clock is consistent across processors, so the main thread is not bound to one
        // (threads it starts would inherit the binding).
        EngineLog("System: using high-performance counter");
        EngineLog("System: cpu mask is 0x%X", plat::SystemInfo::cpuMask());
        s.dataPath = plat::SystemInfo::executableFolder();
        if (s.dataPath.size() > 259) s.dataPath.resize(259);
        EngineLog("System: data path is %s", s.dataPath.c_str());
    });
}

int32_t KMiscTools::getMilliseconds()
{
    startUp();
    auto elapsed = std::chrono::steady_clock::now() - state().clockBase;
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void KMiscTools::pause(int32_t milliseconds, bool pumpEvents)
{
    int32_t start = getMilliseconds();
    for (;;) {
        int32_t elapsed = getMilliseconds() - start;
        // A clock reading below the start ends the wait instead of prolonging it.
        if (elapsed < 0) return;
        if (pumpEvents) {
            // The window is fetched on every turn, because processing events may change it. Events
            // are pumped at least once, even for a wait of 0 ms.
            if (KWindow* window = getWindow()) window->processEvents();
            // Measured again because handling events takes time: if it used 12 ms of a 10 ms
            // pause, the function returns without sleeping.
            elapsed = getMilliseconds() - start;
        }
        if (elapsed >= milliseconds) return;
        // Sleep instead of spinning; at most 1 ms so the window keeps being pumped and the wait stays exact.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int32_t KMiscTools::messageBox(const char* caption, const char* text)
{
    // Read before inputShowPointer, which clears the flag. The saved value decides whether the
    // pointer is hidden again after the box closes.
    bool wasHidden = inputIsPointerHidden();
    if (wasHidden) inputShowPointer();
    // A box asked for by a worker thread leaves the window alone: it belongs to the main thread.
    KWindow* window = getWindow();
    if (window && state().windowThread.load() == std::this_thread::get_id()) window->leaveFullScreenTemporarily();
    if (!plat::SystemMessageBox::canShowWindow())
        EngineLog("Message box: %s: %s", caption ? caption : "", text ? text : "");
    int32_t answer = plat::SystemMessageBox::show(caption, text);
    if (wasHidden) inputHidePointer();
    return answer;
}

void KMiscTools::setWindow(KWindow* window)
{
    // Stored before the window, so a thread that sees the new window also sees its owner. Call
    // this on the thread that owns the window, since messageBox compares against it.
    state().windowThread.store(std::this_thread::get_id());
    state().window.store(window);
}

KWindow* KMiscTools::getWindow()
{
    return state().window.load();
}

bool KMiscTools::createFolder(const char16_t* path)
{
    std::string utf8 = toUtf8(path);
    // A null or empty path fails here without reaching the file layer. Mode 0700 gives access to
    // the owner only.
    return !utf8.empty() && plat::File::createFolder(utf8.c_str(), 0700);
}

bool KMiscTools::fileExists(const char* path)
{
    plat::FileStatus status;
    return path && plat::File::status(path, status);
}

bool KMiscTools::fileExistsW(const char16_t* path)
{
    std::string utf8 = toUtf8(path);
    return fileExists(utf8.c_str());
}

void KMiscTools::enumerateFolder(const char* folder, KFolderCallback callback, void* userData)
{
    plat::File::listFolder(folder, callback, userData);
}

const char* KMiscTools::getDataPath()
{
    startUp();
    // The pointer stays valid for the whole run, as the string does not change after the start-up.
    return state().dataPath.c_str();
}

const char* KMiscTools::getSystemDescription()
{
    startUp();
    return state().description.c_str();
}

std::string KMiscTools::makeAbsolutePath(const char* path)
{
    std::string text = path ? path : "";
    // Removes a single leading character, so "/data/a.png" lands below the data path and "/C:/x"
    // is recognised as a drive path by the next line. A null or empty path gives the data path
    // followed by "/".
    if (!text.empty() && (text[0] == '/' || text[0] == ':' || text[0] == '\\')) text.erase(0, 1);
    std::string result = (text.size() >= 2 && text[1] == ':') ? text : std::string(getDataPath()) + "/" + text;
    if (result.size() > 259) result.resize(259);
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

int32_t KMiscTools::toBackslashes(char* path)
{
    if (!path) return 0;
    int32_t length = 0;
    for (; path[length]; ++length)
        if (path[length] == '/') path[length] = '\\';
    return length;
}

uint16_t KMiscTools::fromLittleEndian16(uint16_t value)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Swapping is its own inverse, so the same call also converts a native value to little-endian.
    // 0x1234 becomes 0x3412 here.
    return __builtin_bswap16(value);
#else
    return value;
#endif
}

uint32_t KMiscTools::fromLittleEndian32(uint32_t value)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap32(value);
#else
    return value;
#endif
}

int32_t KMiscTools::compressBound(int32_t size)
{
    // LZ4 returns 0 for a size outside the range it supports.
    return LZ4_compressBound(size);
}

int32_t KMiscTools::compress(const unsigned char* source, unsigned char* destination, int32_t size,
                             bool highCompression)
{
    if (!source || !destination || size < 0) return 0;
    const char* in = reinterpret_cast<const char*>(source);
    char* out = reinterpret_cast<char*>(destination);
    // The caller passes no buffer size, so the coder is given the bound itself as its limit.
    int capacity = LZ4_compressBound(size);
    return highCompression ? LZ4_compress_HC(in, out, size, capacity, LZ4HC_CLEVEL_DEFAULT)
                           : LZ4_compress_default(in, out, size, capacity);
}

int32_t KMiscTools::decompress(const unsigned char* source, int32_t sourceSize, unsigned char* destination,
                               int32_t uncompressedSize)
{
    if (!source || !destination || sourceSize <= 0 || uncompressedSize < 0) return -1;
    int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(destination),
                                       sourceSize, uncompressedSize);
    // LZ4 reports the bytes produced, or a negative value for malformed input. Output shorter than
    // expected counts as a failure too, so a caller never takes a partly filled buffer for a full
    // one.
    return produced == uncompressedSize ? sourceSize : -1;
}

bool KMiscTools::decompressToVector(const unsigned char* source, uint32_t sourceSize, uint32_t claimedSize,
                                    std::vector<unsigned char>& out)
{
    // One LZ4 input byte expands to at most 255 output bytes.
    uint64_t possible = static_cast<uint64_t>(sourceSize) * 255u + 16u;
    // Ten source bytes can give at most 10 * 255 + 16 = 2566, so a claim of 3000 is refused before
    // any allocation. The product is formed in 64 bits because it would overflow 32 bits for large
    // sources. The last test keeps the cast to int32_t below from turning negative.
    if (claimedSize > kMaxDecompressedSize || claimedSize > possible || sourceSize > 0x7FFFFFFFu) {
        out.clear();
        return false;
    }
    // Only room beyond what the array already holds is cleared: the decompression writes every byte.
    out.resize(claimedSize);
    if (decompress(source, static_cast<int32_t>(sourceSize), out.data(), static_cast<int32_t>(claimedSize)) < 0) {
        out.clear();
        return false;
    }
    return true;
}

int32_t KMiscTools::uncompressZlib(const unsigned char* source, uint32_t sourceLength, unsigned char* destination,
                                   uint32_t destinationCapacity)
{
    // zlib reads the capacity from this variable and writes the produced length back. That length
    // is not passed on, so the caller must know the size by other means.
    uLongf length = destinationCapacity;
    return uncompress(destination, &length, source, sourceLength);
}

int32_t KMiscTools::decodeBase64(const char* source, int32_t sourceLength, unsigned char* destination,
                                 int32_t destinationCapacity)
{
    int32_t written = 0;
    int group[4];
    int count = 0;
    // Collects four 6-bit values and writes them as three bytes: "TWFu" has the values 19, 22, 5,
    // 46 and gives 77, 97, 110, which is "Man".
    for (int32_t i = 0; i < sourceLength && source[i] != '='; ++i) {
        group[count++] = base64Value(source[i]);
        if (count < 4) continue;
        // Checked per group, before its first byte is written; earlier groups stay in the
        // destination when this fails.
        if (destinationCapacity - written < 3) return -1;
        destination[written++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
        destination[written++] = static_cast<unsigned char>(((group[1] & 0x0F) << 4) | (group[2] >> 2));
        destination[written++] = static_cast<unsigned char>(((group[2] & 0x03) << 6) | group[3]);
        count = 0;
    }
    // Two leftover characters carry one byte and three carry two. A single one holds only six bits
    // and is dropped. Example: "TQ==" stops at '=' with count 2 and gives the one byte 77, "M".
    int tail = count >= 2 ? count - 1 : 0;
    if (tail == 0) return written;
    if (destinationCapacity - written < tail) return 0;
    destination[written++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
    if (tail == 2) destination[written++] = static_cast<unsigned char>(((group[1] & 0x0F) << 4) | (group[2] >> 2));
    return written;
}
