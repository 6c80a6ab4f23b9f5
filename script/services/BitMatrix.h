#pragma once
// Coarse hit masks of pictures: one bit per cell of 4 x 4 pixels, set where the picture is solid. Every
// mask comes from "res/xml/bitmatrixes.xml", loaded once into a process-wide registry from picture
// identifier to the masks of its cels, in cel order.
//
// Bit layout: each row of cells takes a whole number of 32-bit words (the row stride is the width in
// cells rounded up to 32 cells); cell (cx, cy) is bit cx % 32 of the little-endian word
// (cy * stride + cx) / 32.
//
// File: root "root"; per picture a "bm" with "id", "w", "h" (pixels) and "size" (bytes of one mask);
// inside it one "f" per cel whose text is base64 of a zlib stream that inflates to exactly "size" bytes.
// The file is outside input: a mask whose data does not decode, inflate to "size" bytes or cover w x h
// is dropped with a log line and that cel has no mask. Masks compress so well that a small file could
// hold gigabytes of them: once the masks of one file reach kMaxTotalBytes, the rest are dropped too.

#include "core/AvHashDict.h"
#include "core/Pooled.h"
#include "platform/yasper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sexy {

class IPictureCelOffsets;

class BitMatrix : public Pooled<BitMatrix, 512> {
public:
    using Bits = std::vector<uint32_t>;
    // Identifier -> masks of the picture's cels; a null entry is a cel whose mask was dropped.
    using Registry = AvHashDict<std::string, std::vector<yasper::ptr<BitMatrix>>>;

    static constexpr const char* kFilePath = "res/xml/bitmatrixes.xml";
    // Largest picture side accepted from the file.
    static constexpr int32_t kMaxSide = 16384;
    // Most mask bytes one file may hold in total: 32 masks of the largest pictures, and a hundred times
    // what a game's worth of full-screen pictures needs.
    static constexpr int64_t kMaxTotalBytes = int64_t(64) << 20;

    // A mask of width x height pixels with the given bits (whole words of the layout above).
    BitMatrix(int32_t width, int32_t height, std::shared_ptr<const Bits> bits, bool shared);
    virtual ~BitMatrix() = default;

    // Reads kFilePath into the registry; logs "Bitmatrixes loaded." when the file was read.
    static void LoadAll();
    static void LoadAllFrom(const char* path);
    // A copy of the registered mask for cel `index` of the picture (position chosen by the installed
    // cel-offset rule), sharing its bits, with the centred flag from the request; null when the picture,
    // the position or the mask does not exist.
    static yasper::ptr<BitMatrix> Get(const std::string& id, int index, bool centred);
    static Registry& GetRegistry();
    // The picture layer's cel-offset rule (not owned; null: the index is the position).
    static void SetCelOffsets(IPictureCelOffsets* celOffsets);

    // Words per row of cells for a width in pixels, and bytes of a whole mask.
    static int32_t StrideWords(int32_t width);
    static int64_t MaskBytes(int32_t width, int32_t height);

    // Whether the point (pixels, relative to the mask's origin) lies on a set cell. Points outside the
    // bounds, or outside the stored cells, answer false.
    bool IsSet(int32_t x, int32_t y) const;

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    int32_t GetCellsWide() const { return mCellsWide; }
    int32_t GetCellsHigh() const { return mCellsHigh; }
    const Bits* GetBits() const { return mBits.get(); }
    bool IsShared() const { return mShared; }

    bool centred = true;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;

private:
    bool CellBit(int32_t cx, int32_t cy) const;

    int32_t mWidth;
    int32_t mHeight;
    int32_t mCellsWide;
    int32_t mCellsHigh;
    // Shared by the registered mask and its copies, so a copy never outlives its bits.
    std::shared_ptr<const Bits> mBits;
    bool mShared;
};

}  // namespace Sexy
