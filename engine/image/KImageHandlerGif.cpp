/*
 * Decodes the first image of a GIF file onto an opaque canvas. decode reads the screen header and
 * colour table, skips extensions up to the first image descriptor, and fills a canvas with the
 * background colour. DecodeLzw then pulls codes from a GifCodeReader, which joins the data
 * sub-blocks into one bit stream, and sends the resulting palette indexes to GifFrame, which
 * places them row by row, interlaced or not. The canvas passes to the image only at the end, so a
 * failure leaves the image's pixels as they were.
 */
#include "engine/image/KImageHandlerGif.h"

#include "engine/EngineLog.h"
#include "engine/image/KByteReader.h"
#include "engine/image/KImage.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kMaxCodes = 4096;

// Reads the codes of one image's LZW data, least significant bit first, across its sub-blocks.
class GifCodeReader {
public:
    GifCodeReader(const KByteReader& in, size_t start) : mIn(in), mAt(start) {}

    // The next code of the given size; false when the data sub-blocks end first.
    bool next(int size, int& code)
    {
        // Fewer than size bits are held when a byte is added. Codes have at most 12 bits, so at
        // most 11 + 8 = 19 bits are waiting and the 32-bit buffer cannot overflow.
        while (mBitCount < size) {
            if (mBlockLeft == 0) {
                // A zero-length sub-block ends the image data.
                if (!mIn.has(mAt, 1) || mIn.u8(mAt) == 0) return false;
                mBlockLeft = mIn.u8(mAt++);
            }
            if (!mIn.has(mAt, 1)) return false;
            mBits |= uint32_t(mIn.u8(mAt++)) << mBitCount;
            mBitCount += 8;
            mBlockLeft--;
        }
        code = int(mBits & ((1u << size) - 1));
        mBits >>= size;
        mBitCount -= size;
        return true;
    }

private:
    const KByteReader& mIn;
    size_t mAt;
    uint32_t mBits = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
};

// The decoder state of one call: tables, stack and the frame being written.
struct GifFrame {
    int32_t canvasWidth = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    // Borrowed from decode, as is the palette; both must outlive the frame.
    uint32_t* canvas = nullptr;
    const uint32_t* palette = nullptr;
    int64_t written = 0;
    int32_t row = 0, column = 0, pass = 0;

    bool full() const { return written >= int64_t(width) * height; }

    // Row that follows row r in the interlaced order, moving to the next pass when needed.
    void advanceRow()
    {
        if (!interlaced) {
            row++;
            return;
        }
        // Start row and step of the four passes. A frame 10 rows high is filled in the order 0, 8,
        // 4, 2, 6, 1, 3, 5, 7, 9.
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        row += kStep[pass];
        // A loop, because low frames have empty passes: with 3 rows, pass 1 would start at row 4,
        // so the walk goes straight on to pass 2 and row 2.
        while (row >= height && pass < 3) {
            pass++;
            row = kStart[pass];
        }
    }

    void emit(uint8_t index)
    {
        // A string may run past the end of the frame; its surplus pixels are dropped here.
        if (full()) return;
        if (row < height) canvas[size_t(top + row) * size_t(canvasWidth) + size_t(left + column)] = palette[index];
        written++;
        if (++column >= width) {
            column = 0;
            advanceRow();
        }
    }
};

bool DecodeLzw(const KByteReader& in, size_t at, GifFrame& frame)
{
    if (!in.has(at, 1)) return true;  // no data: the frame keeps the background
    const int minSize = in.u8(at++);
    // With 11 the first codes already have 12 bits, the longest size used, and the clear and end
    // codes still fit in the 4096-entry tables.
    if (minSize < 1 || minSize > 11) {
        EngineLog("GIF: invalid LZW code size %d", minSize);
        return false;
    }
    const int clearCode = 1 << minSize;
    const int endCode = clearCode + 1;

    std::unique_ptr<uint16_t[]> prefix(new uint16_t[kMaxCodes]);
    std::unique_ptr<uint8_t[]> suffix(new uint8_t[kMaxCodes]);
    // One extra place, because the unwinding loop can fill kMaxCodes entries and the root
    // character is pushed after it.
    std::unique_ptr<uint8_t[]> stack(new uint8_t[kMaxCodes + 1]);
    for (int i = 0; i < clearCode; i++) {
        prefix[i] = 0;
        suffix[i] = uint8_t(i);
    }

    GifCodeReader reader(in, at);
    int codeSize = minSize + 1;
    // The two codes after the plain characters are taken by clear and end, so strings start at
    // clearCode + 2.
    int nextFree = clearCode + 2;
    int previous = -1;
    uint8_t firstChar = 0;
    int code;
    while (!frame.full() && reader.next(codeSize, code)) {
        if (code == clearCode) {
            codeSize = minSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode) break;
        if (previous < 0) {
            // The first code after a clear stands for itself.
            if (code >= clearCode) {
                EngineLog("GIF: invalid LZW code");
                return false;
            }
            firstChar = uint8_t(code);
            frame.emit(firstChar);
            previous = code;
            continue;
        }
        // A code may name a finished entry or the one about to be added, but nothing beyond; in a
        // full table there is no entry about to be added.
        if (code > nextFree || (code == nextFree && nextFree >= kMaxCodes)) {
            EngineLog("GIF: invalid LZW code");
            return false;
        }
        // Unwind the string of the code (or of the previous code plus its first character).
        int depth = 0;
        int walk = code;
        // This entry is not stored yet, but it must be the previous string plus that string's
        // first character. If the previous string was the single index 7, the result is 7, 7.
        if (code == nextFree) {
            stack[depth++] = firstChar;
            walk = previous;
        }
        // Each prefix is a lower code than its entry, so the walk ends at a plain character. It
        // yields the string backwards, and the stack turns it round again.
        while (walk >= clearCode) {
            if (depth >= kMaxCodes) {
                EngineLog("GIF: stack overflow");
                return false;
            }
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        stack[depth++] = uint8_t(walk);
        firstChar = uint8_t(walk);
        while (depth > 0) frame.emit(stack[--depth]);

        // Once the table is full it stays as it is, and codes keep using it until a clear code
        // arrives.
        if (nextFree < kMaxCodes) {
            prefix[nextFree] = uint16_t(previous);
            suffix[nextFree] = firstChar;
            nextFree++;
            // Codes grow as soon as the next free one no longer fits. With minSize 2 codes start
            // at 3 bits; when nextFree reaches 8, which is above 7, the size becomes 4.
            if (nextFree > (1 << codeSize) - 1 && codeSize < 12) codeSize++;
        }
        previous = code;
    }
    // Data that ends early is accepted: the pixels written so far stay and the rest keep the
    // background.
    return true;
}

// Reads a colour table of 2^((flags & 7) + 1) entries into the palette; false when it is cut off.
bool ReadColourTable(const KByteReader& in, size_t& at, uint8_t flags, uint32_t* palette)
{
    // The three flag bits give 2 to 256 entries, so the table always fits the 256-entry palette.
    const int entries = 1 << ((flags & 7) + 1);
    if (!in.has(at, size_t(entries) * 3)) return false;
    for (int i = 0; i < entries; i++) {
        const size_t e = at + size_t(i) * 3;
        palette[i] = KImagePixel(in.u8(e), in.u8(e + 1), in.u8(e + 2), 255);
    }
    at += size_t(entries) * 3;
    return true;
}

// Skips the sub-blocks of an extension; false when the data ends inside them.
bool SkipSubBlocks(const KByteReader& in, size_t& at)
{
    while (in.has(at, 1)) {
        const uint8_t length = in.u8(at++);
        if (length == 0) return true;
        // This may move past the end of the data; the loop test then fails and the function
        // returns false.
        at += length;
    }
    return false;
}

}  // namespace

bool KImageHandlerGif::decode(const unsigned char* data, size_t size, KImage* image)
{
    KByteReader in(data, size);
    if (!in.has(0, 13) || in.u8(0) != 'G' || in.u8(1) != 'I' || in.u8(2) != 'F') {
        EngineLog("GIF: not a GIF file");
        return false;
    }
    const int32_t screenWidth = in.le16(6);
    const int32_t screenHeight = in.le16(8);
    const uint8_t screenFlags = in.u8(10);
    const uint8_t background = in.u8(11);

    uint32_t palette[256];
    // A grey ramp stands in for files without any colour table and for indexes beyond a short one.
    for (int i = 0; i < 256; i++) palette[i] = KImagePixel(i, i, i, 255);
    size_t at = 13;
    if (screenFlags & 0x80) {
        const size_t entries = size_t(1) << ((screenFlags & 7) + 1);
        if (!in.has(0, 26 + 3 * entries) || !ReadColourTable(in, at, screenFlags, palette)) {
            EngineLog("GIF: file is too short");
            return false;
        }
    }

    // Walk the blocks up to the first image.
    for (;;) {
        if (!in.has(at, 1)) {
            EngineLog("GIF: no image found");
            return false;
        }
        const uint8_t block = in.u8(at++);
        // 0x2C starts an image descriptor and 0x21 an extension. Anything else, such as the file's
        // end mark, means there is no image to show.
        if (block == 0x2C) break;
        if (block != 0x21 || !in.has(at, 1)) {
            EngineLog("GIF: no image found");
            return false;
        }
        at++;  // the extension's label; graphic control blocks are skipped like any other
        if (!SkipSubBlocks(in, at)) {
            EngineLog("GIF: file is too short");
            return false;
        }
    }

    if (!in.has(at, 9)) {
        EngineLog("GIF: file is too short");
        return false;
    }
    GifFrame frame;
    frame.left = in.le16(at);
    frame.top = in.le16(at + 2);
    frame.width = in.le16(at + 4);
    frame.height = in.le16(at + 6);
    const uint8_t imageFlags = in.u8(at + 8);
    at += 9;
    frame.interlaced = (imageFlags & 0x40) != 0;
    // The image's own table overwrites the palette from entry 0; entries beyond its length keep
    // their earlier colours.
    if ((imageFlags & 0x80) && !ReadColourTable(in, at, imageFlags, palette)) {
        EngineLog("GIF: file is too short");
        return false;
    }

    // The canvas grows when the frame sticks out of the screen: width 100 with a frame 20 wide at
    // left 90 gives 110. This keeps all positions computed in emit inside the array.
    const int64_t canvasWidth = std::max<int64_t>(screenWidth, int64_t(frame.left) + frame.width);
    const int64_t canvasHeight = std::max<int64_t>(screenHeight, int64_t(frame.top) + frame.height);
    if (!KImage::isAcceptableSize(canvasWidth, canvasHeight)) {
        EngineLog("GIF: unsupported image size %lldx%lld", static_cast<long long>(canvasWidth),
                  static_cast<long long>(canvasHeight));
        return false;
    }
    const size_t count = size_t(canvasWidth) * size_t(canvasHeight);
    std::unique_ptr<uint32_t[]> canvas(new uint32_t[count]);
    for (size_t i = 0; i < count; i++) canvas[i] = palette[background];

    frame.canvasWidth = int32_t(canvasWidth);
    frame.canvas = canvas.get();
    frame.palette = palette;
    // A frame without area has nothing to decode and leaves a plain background picture.
    if (frame.width > 0 && frame.height > 0 && !DecodeLzw(in, at, frame)) return false;
    image->setPixels(int32_t(canvasWidth), int32_t(canvasHeight), false, canvas.release());
    return true;
}

bool KImageHandlerGif::encode(unsigned char**, size_t*, KImage*, int)
{
    EngineLog("GIF: encoding isn't supported");
    return false;
}
