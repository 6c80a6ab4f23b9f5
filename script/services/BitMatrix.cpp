/*
 * Loads coarse picture masks from XML and answers point tests on them. LoadAllFrom walks the
 * pictures, LoadPicture checks the shape and charges kept masks to a budget shared by the whole
 * file, and DecodeMask turns text into words. Get hands out copies that have their own bounds,
 * offsets and centred flag over the same bits. IsSet maps a pixel to a cell, and CellBit reads it.
 * The registry and the cel-offset rule are process-wide and are used without a lock.
 */
#include "script/services/BitMatrix.h"

#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "script/services/IPictureCelOffsets.h"
#include "script/services/XmlResource.h"

#include <pugixml.hpp>
#include <zlib.h>

namespace Sexy {

namespace {

// Set by SetCelOffsets; the object has to stay alive for as long as Get can be called, or be
// replaced by null first.
IPictureCelOffsets* gCelOffsets = nullptr;

// The text of an "f" element without the blanks and line breaks an editor may have put into it.
std::string CompactText(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') out.push_back(*p);
    }
    return out;
}

// Decodes and inflates one mask; null when the data is not exactly `size` bytes of a zlib stream.
std::shared_ptr<const BitMatrix::Bits> DecodeMask(const std::string& text, int32_t size, int32_t width, int32_t height)
{
    // Base64 yields three bytes for four characters, so the text's length is more than enough; the
    // extra bytes keep the buffer from being empty.
    std::vector<unsigned char> packed(text.size() + 3);
    const int32_t packedLength = KMiscTools::decodeBase64(text.data(), static_cast<int32_t>(text.size()), packed.data(),
                                                          static_cast<int32_t>(packed.size()));
    if (packedLength <= 0) return nullptr;
    std::vector<unsigned char> raw(static_cast<size_t>(size));
    uLongf rawLength = static_cast<uLongf>(size);
    // uncompress fails if the stream holds more than size bytes and sets rawLength to what it
    // wrote, so the comparison catches a shorter stream.
    if (uncompress(raw.data(), &rawLength, packed.data(), static_cast<uLong>(packedLength)) != Z_OK ||
        rawLength != static_cast<uLongf>(size))
        return nullptr;
    // Only the words the layout needs are kept; "size" was checked to cover them.
    auto bits = std::make_shared<BitMatrix::Bits>(static_cast<size_t>(BitMatrix::MaskBytes(width, height) / 4));
    for (size_t i = 0; i < bits->size(); ++i) {
        // Built byte by byte, so the word is the same on hosts of either byte order: bytes 01 00
        // 00 80 give 0x80000001, which sets cells 0 and 31.
        const unsigned char* b = raw.data() + i * 4;
        (*bits)[i] = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    return bits;
}

// The sides are limited before MaskBytes is called, so its rounding up cannot overflow. The lower
// limit on size lets DecodeMask read every word of the layout. The upper one, 128 words x 4096
// rows x 4 bytes = 2 MiB, bounds the buffer allocated from a number in the file.
bool ShapeFits(int32_t width, int32_t height, int32_t size)
{
    if (width <= 0 || height <= 0 || width > BitMatrix::kMaxSide || height > BitMatrix::kMaxSide) return false;
    return size >= BitMatrix::MaskBytes(width, height) &&
           size <= BitMatrix::MaskBytes(BitMatrix::kMaxSide, BitMatrix::kMaxSide);
}

// What is left of the file's total for mask bytes.
struct MaskBudget {
    // Charged with MaskBytes of each kept mask, not with the "size" attribute, which may be
    // larger.
    int64_t left = BitMatrix::kMaxTotalBytes;
    bool spent = false;
};

// Returns one entry per "f", null where a mask was dropped, so that an index in the list remains
// the cel's position. A refused shape gives an empty list instead.
std::vector<yasper::ptr<BitMatrix>> LoadPicture(const pugi::xml_node& bm, MaskBudget& budget)
{
    const std::string id = bm.attribute("id").value();
    const int32_t width = ParseXmlInteger(bm.attribute("w").value());
    const int32_t height = ParseXmlInteger(bm.attribute("h").value());
    const int32_t size = ParseXmlInteger(bm.attribute("size").value());
    std::vector<yasper::ptr<BitMatrix>> masks;
    if (!ShapeFits(width, height, size)) {
        EngineLog("Bitmatrix '%s': size %d does not fit %d x %d pixels; its masks are dropped", id.c_str(), size, width,
                  height);
        return masks;
    }
    const int64_t maskBytes = BitMatrix::MaskBytes(width, height);
    int cel = 0;
    for (pugi::xml_node f = bm.child("f"); f; f = f.next_sibling("f"), ++cel) {
        // Tested before decoding, so a mask past the total is never inflated. Once spent is set,
        // even a smaller mask of a later picture is refused, and the log line is written only
        // once.
        if (budget.spent || maskBytes > budget.left) {
            if (!budget.spent)
                EngineLog("Bitmatrix '%s': masks from %d on pass the total of %lld bytes; they and all later masks "
                          "are dropped",
                          id.c_str(), cel, static_cast<long long>(BitMatrix::kMaxTotalBytes));
            budget.spent = true;
            masks.emplace_back();
            continue;
        }
        std::shared_ptr<const BitMatrix::Bits> bits = DecodeMask(CompactText(f.child_value()), size, width, height);
        if (!bits) {
            EngineLog("Bitmatrix '%s': mask %d is damaged and is dropped", id.c_str(), cel);
            masks.emplace_back();
            continue;
        }
        budget.left -= maskBytes;
        masks.emplace_back(new BitMatrix(width, height, bits, false));
    }
    return masks;
}

}  // namespace

BitMatrix::BitMatrix(int32_t width, int32_t height, std::shared_ptr<const Bits> bits, bool shared)
    : right(width),
      bottom(height),
      mWidth(width),
      mHeight(height),
      mCellsWide((width + 3) / 4),
      mCellsHigh((height + 3) / 4),
      mBits(std::move(bits)),
      mShared(shared)
{}

// Both divisions round up: 130 pixels make 33 cells, which take 2 words.
int32_t BitMatrix::StrideWords(int32_t width)
{
    const int32_t cells = (width + 3) / 4;
    return (cells + 31) / 32;
}

// For 130 x 10 pixels this is 2 words x 3 rows of cells x 4 bytes = 24 bytes.
int64_t BitMatrix::MaskBytes(int32_t width, int32_t height)
{
    return static_cast<int64_t>(StrideWords(width)) * ((height + 3) / 4) * 4;
}

BitMatrix::Registry& BitMatrix::GetRegistry()
{
    static Registry* registry = new Registry();  // lives until exit; copies share its bits anyway
    return *registry;
}

void BitMatrix::SetCelOffsets(IPictureCelOffsets* celOffsets)
{
    gCelOffsets = celOffsets;
}

void BitMatrix::LoadAll()
{
    LoadAllFrom(kFilePath);
}

void BitMatrix::LoadAllFrom(const char* path)
{
    pugi::xml_document doc;
    // A failed load leaves the registry as it was.
    if (!LoadXmlResource(path, doc)) return;
    Registry& registry = GetRegistry();
    MaskBudget budget;
    for (pugi::xml_node bm = doc.child("root").child("bm"); bm; bm = bm.next_sibling("bm"))
        registry[bm.attribute("id").value()] = LoadPicture(bm, budget);  // a repeated id replaces the earlier masks
    EngineLog("Bitmatrixes loaded.");
}

yasper::ptr<BitMatrix> BitMatrix::Get(const std::string& id, int index, bool centred)
{
    // The installed rule may answer with any number, so the position is checked for both ends
    // before it is used as an index.
    const int position = gCelOffsets ? gCelOffsets->GetCelOffset(id, index) : index;
    const Registry& registry = GetRegistry();
    const auto it = registry.find(id);
    if (it == registry.end() || position < 0 || static_cast<size_t>(position) >= it->second.size())
        return yasper::ptr<BitMatrix>();
    const yasper::ptr<BitMatrix>& source = it->second[static_cast<size_t>(position)];
    if (!source.IsValid()) return yasper::ptr<BitMatrix>();
    const BitMatrix& registered = *source;
    // A new object for each request, so a caller can change its bounds or offsets without touching
    // the registered mask.
    BitMatrix* copy = new BitMatrix(registered.mWidth, registered.mHeight, registered.mBits, true);
    copy->left = registered.left;
    copy->top = registered.top;
    copy->right = registered.right;
    copy->bottom = registered.bottom;
    copy->offsetX = registered.offsetX;
    copy->offsetY = registered.offsetY;
    copy->centred = centred;
    return yasper::ptr<BitMatrix>(copy);
}

bool BitMatrix::IsSet(int32_t x, int32_t y) const
{
    if (!mBits || mBits->empty()) return false;
    // In 64 bits, adding half a side and subtracting an offset cannot overflow, whatever point is
    // asked for.
    int64_t px = x;
    int64_t py = y;
    if (centred) {
        // A centred mask has its origin in the middle: with a width of 10, x = -5 becomes column 0
        // and x = 5 becomes column 10, which the inclusive right bound lets through and which lies
        // in cell 2.
        px += mWidth / 2;
        py += mHeight / 2;
    }
    px -= offsetX;
    if (px < left || px > right) return false;
    py -= offsetY;
    if (py < top || py > bottom) return false;
    // Negative values need their own test, because division rounds toward zero and -1 / 4 would
    // give cell 0.
    if (px < 0 || py < 0 || px / 4 >= mCellsWide || py / 4 >= mCellsHigh)
        return false;  // on the far edge of a picture whose side is a multiple of 4, or bounds moved out
    return CellBit(static_cast<int32_t>(px / 4), static_cast<int32_t>(py / 4));
}

bool BitMatrix::CellBit(int32_t cx, int32_t cy) const
{
    // The stride is a multiple of 32, so cx alone decides the bit. With a width of 130 the stride
    // is 64, and cell (32, 1) is bit 0 of word (64 + 32) / 32 = 3.
    const int64_t stride = static_cast<int64_t>(StrideWords(mWidth)) * 32;
    const int64_t word = (cy * stride + cx) / 32;
    if (word < 0 || static_cast<size_t>(word) >= mBits->size()) return false;
    return ((*mBits)[static_cast<size_t>(word)] >> (cx % 32)) & 1u;
}

}  // namespace Sexy
