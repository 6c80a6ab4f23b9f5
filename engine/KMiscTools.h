#pragma once
// Small system services: the start-up record (system description, data path), the millisecond clock, a
// pause that keeps the window alive, the message box, file and folder helpers, and the compression
// helpers (LZ4 blocks, zlib, base64). The start-up runs on the first use of the clock, the data path or
// the resource layer (whose own start-up runs this one first), which the application makes before
// anything else logs, so its lines are the first of every log. Every operation is static.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/KObjectBase.h"

class KWindow;

// Called for each folder entry; false stops the enumeration.
using KFolderCallback = bool (*)(const char* name, bool isFolder, void* userData);

class KMiscTools : public KObjectBase {
public:
    // The largest block decompress() accepts, whatever a header claims.
    static constexpr uint32_t kMaxDecompressedSize = 256u << 20;

    // Constructing one runs the start-up (it runs once whatever the count).
    KMiscTools();
    ~KMiscTools() override;

    // Runs the start-up once: logs "System: running on %s", the clock line, the processor mask line and
    // "System: data path is %s".
    static void startUp();

    // Milliseconds since the clock was set up (monotonic).
    static int32_t getMilliseconds();
    // Waits the given milliseconds, sleeping between polls of the clock; with pumpEvents the current
    // window processes its messages on every turn.
    static void pause(int32_t milliseconds, bool pumpEvents);
    // A modal box with an OK button (the text also goes to the log when no display can show it). Shows
    // the pointer and, on the thread that set the window, leaves full screen for the time of the box.
    // Returns 1 (OK).
    static int32_t messageBox(const char* caption, const char* text);
    static void setWindow(KWindow* window);
    static KWindow* getWindow();

    static bool createFolder(const char16_t* path);
    static bool fileExists(const char* path);
    static bool fileExistsW(const char16_t* path);
    // Calls back for every entry of a disk folder, "." and ".." included, until the callback says stop.
    static void enumerateFolder(const char* folder, KFolderCallback callback, void* userData);

    static const char* getDataPath();
    static const char* getSystemDescription();
    static const char* getOSDescription() { return getSystemDescription(); }
    // Drops one leading '/', ':' or '\\'; a path whose second character is ':' stays as it is; any other
    // is put behind the data path with "%s/%s". At most 259 characters, '\\' turned into '/'.
    static std::string makeAbsolutePath(const char* path);
    static std::string resolvePath(const char* path) { return makeAbsolutePath(path); }
    // Turns every '/' of the text into '\\' in place; returns its length.
    static int32_t toBackslashes(char* path);

    static uint16_t fromLittleEndian16(uint16_t value);
    static uint32_t fromLittleEndian32(uint32_t value);

    // One LZ4 block (no frame): the high-compression coder when highCompression is set. The destination
    // must hold compressBound(size) bytes. Returns the compressed size (0 on failure).
    static int32_t compress(const unsigned char* source, unsigned char* destination, int32_t size,
                            bool highCompression);
    static int32_t compressBound(int32_t size);
    // Decodes one LZ4 block of exactly sourceSize bytes into exactly uncompressedSize bytes, never reading
    // or writing outside either. Returns the source bytes consumed, negative for malformed input.
    static int32_t decompress(const unsigned char* source, int32_t sourceSize, unsigned char* destination,
                              int32_t uncompressedSize);
    // decompress() for outside data: the claimed size is checked against kMaxDecompressedSize and against
    // what sourceSize bytes can possibly expand to before anything is allocated. The array's memory is
    // reused (an array kept from an earlier stream takes the new one without growing); it is left empty
    // on a failure.
    static bool decompressToVector(const unsigned char* source, uint32_t sourceSize, uint32_t claimedSize,
                                   std::vector<unsigned char>& out);
    // zlib's uncompress; returns its result code (0 success).
    static int32_t uncompressZlib(const unsigned char* source, uint32_t sourceLength, unsigned char* destination,
                                  uint32_t destinationCapacity);
    // Standard base64 up to the first '='. Bytes written; -1 when a full group did not fit, 0 when the
    // final partial group did not fit. Characters outside the alphabet count as 'A'.
    static int32_t decodeBase64(const char* source, int32_t sourceLength, unsigned char* destination,
                                int32_t destinationCapacity);
};
