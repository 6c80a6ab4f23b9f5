/*
 * Builds an XML file of compressed hit masks from the alpha channels of PNG pictures. The picture
 * list comes from a resource manifest or from single command arguments; WriteBitMatrixFile then
 * reads each picture, cuts it into cels and reduces each cel to one bit per 4 x 4 pixel block. The
 * bits are deflated with zlib and written as Base64 text. Most steps report failure by returning
 * false with a message in the error string, and the first failing picture ends the run before the
 * output is saved.
 */
#include "tools/BitMatrixMaker.h"

#include "engine/image/KImage.h"

#include <png.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bitmatrix_maker {

namespace {

// The fallback covers a missing attribute only; one that is present but holds no number gives 0.
// Base zero also accepts hexadecimal and octal, so "010" is 8.
int ReadIntAttribute(const pugi::xml_node& node, const char* name, int fallback)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? static_cast<int>(std::strtol(attribute.value(), nullptr, 0)) : fallback;
}

std::string WithForwardSlashes(std::string path)
{
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// Removes a single slash at most, so a caller can add exactly one of its own to a normally written
// path.
std::string WithoutTrailingSlash(std::string text)
{
    if (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

// The file name without folder and extension, as the manifest's default identifier.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "a/b.c.png" gives "b.c".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

bool HasPngExtension(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // tolower is undefined for negative values, which a plain char may hold for non-ASCII bytes,
    // hence the cast first.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

}  // namespace

// Uses libpng's two-step reading: the first call reads the header, the second decodes the pixels.
// The size check sits between them, before the pixel buffer is allocated.
bool ReadPngAlpha(const std::string& path, AlphaImage& out, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read '" + path + "': " + image.message;
        return false;
    }
    // The header's size is the file's word only: the engine's picture limits bound what is allocated.
    if (!KImage::isAcceptableSize(image.width, image.height)) {
        error = "picture '" + path + "' is too large: " + std::to_string(image.width) + " x " +
                std::to_string(image.height);
        // Leaving before the finishing call means libpng's state from the first step has to be
        // released here.
        png_image_free(&image);
        return false;
    }
    // Two bytes per pixel, grey then alpha, whatever the file's own format; a picture without
    // transparency gets alpha 255 throughout.
    image.format = PNG_FORMAT_GA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = "cannot decode '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.alpha.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // Alpha is the second byte of each pair, so pixel 3 is read from byte 7.
    for (size_t i = 0; i < out.alpha.size(); ++i) out.alpha[i] = pixels[i * 2 + 1];
    return true;
}

// A block's bit is set as soon as one of its pixels reaches kSolidAlpha. Rows of blocks are padded
// to whole 32-bit words: a 10 x 6 area has 3 x 2 blocks, one word per row and 8 bytes in all. Its
// last pixel (9, 5) lies in block (2, 1), which is bit 2 of byte 4.
std::vector<uint8_t> BuildMaskBytes(const AlphaImage& image, int x0, int y0, int width, int height)
{
    // Rounded up, so a partly filled block at the right or bottom edge still gets its bit.
    const int cellsWide = (width + 3) / 4;
    const int cellsHigh = (height + 3) / 4;
    const int strideWords = (cellsWide + 31) / 32;
    std::vector<uint8_t> bytes(static_cast<size_t>(strideWords) * static_cast<size_t>(cellsHigh) * 4, 0);
    for (int y = 0; y < height; ++y) {
        const int py = y0 + y;
        // Parts of the area outside the picture stay clear, and the test keeps the alpha index in
        // range.
        if (py < 0 || py >= image.height) continue;
        for (int x = 0; x < width; ++x) {
            const int px = x0 + x;
            if (px < 0 || px >= image.width) continue;
            if (image.alpha[static_cast<size_t>(py) * static_cast<size_t>(image.width) + static_cast<size_t>(px)] <
                kSolidAlpha)
                continue;
            const int cx = x / 4;
            const int cy = y / 4;
            const size_t word =
                (static_cast<size_t>(cy) * static_cast<size_t>(strideWords) * 32 + static_cast<size_t>(cx)) / 32;
            const int bit = cx % 32;
            // The lowest bit comes first within each byte and the bytes are addressed singly, so
            // the layout does not depend on the host's byte order. Block column 13 is bit 5 of
            // byte 1.
            bytes[word * 4 + static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
    return bytes;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    // One leftover byte makes two characters and "==", two make three and "=". The single byte
    // 0x4D gives the group 0x4D0000, so indices 19 and 16, and "TQ==".
    if (rest > 0) {
        const uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// An empty string can signal failure because a zlib stream has a header even for empty input, so a
// successful result is never empty.
std::string EncodeMask(const std::vector<uint8_t>& bytes)
{
    uLongf packedLength = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> packed(packedLength);
    if (compress2(packed.data(), &packedLength, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return std::string();
    // compress2 has replaced the worst-case length with the real one; without the cut the unused
    // tail would be encoded too.
    packed.resize(packedLength);
    return EncodeBase64(packed);
}

// Pictures are appended to the list without clearing it. A manifest that parses but holds no
// matching entries still succeeds.
bool ReadManifest(const std::string& manifestPath, const std::string& dataRoot, std::vector<MaskPicture>& out,
                  std::string& error)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(manifestPath.c_str());
    if (!result) {
        error = "cannot read manifest '" + manifestPath + "': " + result.description();
        return false;
    }
    // Declared outside the section loop, so defaults carry over into later sections until another
    // SetDefaults replaces them. They affect only entries that follow in document order.
    std::string defaultPath;
    std::string idPrefix;
    for (pugi::xml_node section : doc.child("ResourceManifest").children("Resources")) {
        for (pugi::xml_node node : section.children()) {
            const std::string kind = node.name();
            if (kind == "SetDefaults") {
                if (pugi::xml_attribute path = node.attribute("path"))
                    defaultPath = WithoutTrailingSlash(path.value()) + "/";
                if (pugi::xml_attribute prefix = node.attribute("idprefix"))
                    idPrefix = WithoutTrailingSlash(prefix.value());
                continue;
            }
            // Only the exact text "1" selects a picture; "true" is passed over.
            if (kind != "Image" || !node.attribute("hitmask") ||
                std::strcmp(node.attribute("hitmask").value(), "1") != 0)
                continue;
            const std::string written = node.attribute("path").value();
            if (written.empty() || written[0] == '!') continue;
            MaskPicture picture;
            const std::string path = WithForwardSlashes(defaultPath + written);
            const std::string id = node.attribute("id").value();
            // The prefix goes before a written id as well as one taken from the file name: prefix
            // "IMG_" and path "items/coin.png" without an id give "IMG_coin".
            picture.id = idPrefix + (id.empty() ? BaseName(path) : id);
            // With the root "data", "items/coin" becomes "data/items/coin.png"; an empty root
            // leaves the path relative to the working folder.
            picture.pngPath = (dataRoot.empty() ? "" : WithoutTrailingSlash(dataRoot) + "/") + path +
                              (HasPngExtension(path) ? "" : ".png");
            picture.rows = ReadIntAttribute(node, "rows", 1);
            picture.cols = ReadIntAttribute(node, "cols", 1);
            // Zero stands for a full grid, which WriteBitMatrixFile resolves to rows times
            // columns.
            picture.total = ReadIntAttribute(node, "total", 0);
            out.push_back(picture);
        }
    }
    return true;
}

// Reads id=path, optionally followed by :COLSxROWS and :TOTAL, so "coin=a.png:4x2:7" means 4
// columns, 2 rows and 7 cels. The path ends at the first colon and so cannot contain one. On
// failure the output may already be partly filled.
bool ParsePictureArgument(const std::string& argument, MaskPicture& out)
{
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    out = MaskPicture();
    out.id = argument.substr(0, equals);
    std::string rest = argument.substr(equals + 1);
    const size_t colon = rest.find(':');
    out.pngPath = rest.substr(0, colon);
    if (out.pngPath.empty()) return false;
    if (colon == std::string::npos) return true;
    const std::string grid = rest.substr(colon + 1);
    char separator = 0;
    std::istringstream in(grid);
    if (!(in >> out.cols >> separator >> out.rows) || separator != 'x') return false;
    if (in.peek() == ':') {
        in.get();
        if (!(in >> out.total)) return false;
    }
    // The text must end after the last number, so "4x2z" is refused.
    return in.eof() || in.peek() == std::char_traits<char>::eof();
}

bool WriteBitMatrixFile(const std::vector<MaskPicture>& pictures, const std::string& outPath, std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    for (const MaskPicture& picture : pictures) {
        AlphaImage image;
        if (!ReadPngAlpha(picture.pngPath, image, error)) return false;
        // Rejecting grids of zero or less protects the divisions below, and the size comparison
        // guarantees cels of at least one pixel each way.
        if (picture.rows <= 0 || picture.cols <= 0 || image.width < picture.cols || image.height < picture.rows) {
            error = "picture '" + picture.id + "': its grid does not fit " + std::to_string(image.width) + " x " +
                    std::to_string(image.height);
            return false;
        }
        // Pixels left over by the division belong to no cel: a width of 10 in 3 columns gives cels
        // of 3 and ignores the last pixel column.
        const int celWidth = image.width / picture.cols;
        const int celHeight = image.height / picture.rows;
        const int cels = picture.total > 0 ? picture.total : picture.rows * picture.cols;
        if (cels > picture.rows * picture.cols) {
            error = "picture '" + picture.id + "': more cels than its grid holds";
            return false;
        }
        pugi::xml_node bm = root.append_child("bm");
        bm.append_attribute("id") = picture.id.c_str();
        bm.append_attribute("w") = celWidth;
        bm.append_attribute("h") = celHeight;
        for (int cel = 0; cel < cels; ++cel) {
            // Cels are numbered row by row: with 4 columns, cel 6 is in column 2 of row 1.
            const int x0 = (cel % picture.cols) * celWidth;
            const int y0 = (cel / picture.cols) * celHeight;
            const std::vector<uint8_t> bytes = BuildMaskBytes(image, x0, y0, celWidth, celHeight);
            // The byte count before compression is the same for all cels of a picture, so it is
            // stored once.
            if (cel == 0) bm.append_attribute("size") = static_cast<unsigned>(bytes.size());
            const std::string encoded = EncodeMask(bytes);
            if (encoded.empty()) {
                error = "picture '" + picture.id + "': compression failed";
                return false;
            }
            bm.append_child("f").text().set(encoded.c_str());
        }
    }
    // Saved only after all pictures have succeeded, so a bad picture leaves an existing output
    // file untouched.
    if (!doc.save_file(outPath.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
        error = "cannot write '" + outPath + "'";
        return false;
    }
    return true;
}

}  // namespace bitmatrix_maker
