#pragma once
// Makes the hit masks file "res/xml/bitmatrixes.xml" from pictures: for every cel of each picture one
// bit per 4 x 4-pixel cell, set where any pixel of the cell has alpha 128 or more; rows of cells padded
// to whole 32-bit words (32 cells), little-endian; each mask deflated with zlib and written in base64.
//
// Pictures come from the command line or from the resource manifest (images marked hitmask="1").

#include <cstdint>
#include <string>
#include <vector>

namespace bitmatrix_maker {

// Alpha from this value up makes a cell solid.
constexpr uint8_t kSolidAlpha = 128;

struct AlphaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;  // width * height, rows top-down
};

// One picture to mask: its identifier, its PNG file and its cel grid (cels counted row by row).
struct MaskPicture {
    std::string id;
    std::string pngPath;
    int rows = 1;
    int cols = 1;
    int total = 0;  // 0: rows * cols
};

// Reads the PNG's alpha channel (opaque pictures read as fully solid). False with a message on failure.
bool ReadPngAlpha(const std::string& path, AlphaImage& out, std::string& error);

// The mask bytes of the cel at (x0, y0) of size width x height: the bit layout above.
std::vector<uint8_t> BuildMaskBytes(const AlphaImage& image, int x0, int y0, int width, int height);

// zlib (best compression) of the bytes, in standard base64 without line breaks.
std::string EncodeMask(const std::vector<uint8_t>& bytes);

std::string EncodeBase64(const std::vector<uint8_t>& bytes);

// Pictures of the manifest marked hitmask="1", with paths relative to dataRoot. "SetDefaults" path and
// idprefix apply as the resource manager applies them; images whose path starts with "!" are skipped.
bool ReadManifest(const std::string& manifestPath, const std::string& dataRoot, std::vector<MaskPicture>& out,
                  std::string& error);

// Parses "ID=FILE.png", "ID=FILE.png:COLSxROWS" or "ID=FILE.png:COLSxROWS:TOTAL".
bool ParsePictureArgument(const std::string& argument, MaskPicture& out);

// Writes the masks file. False with a message when a picture cannot be read or its grid does not fit.
bool WriteBitMatrixFile(const std::vector<MaskPicture>& pictures, const std::string& outPath, std::string& error);

}  // namespace bitmatrix_maker
