/*
 * Tests hit masks from both ends: reading them from XML and asking them about points, and
 * producing that XML from PNG pictures. The fixture tests build mask text with MaskXml and
 * EncodeMask, load it through LoadXml, then fetch masks by id and index with BitMatrix::Get. A
 * mask keeps one bit for each 4 x 4 block of pixels, in 32-bit words per row of cells. The
 * registry and the cel offset rule are static and outlive a test, so the fixture resets both.
 * GeneratedFileFromPicturesLoads joins the two halves by loading a file the maker wrote.
 */
#include "DataFiles.h"

#include "engine/TestFiles.h"
#include "engine/image/KImage.h"
#include "script/services/BitMatrix.h"
#include "script/services/IPictureCelOffsets.h"
#include "tools/BitMatrixMaker.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <zlib.h>

using namespace Sexy;
using namespace services_test;
using namespace bitmatrix_maker;

namespace {

// Writes an RGBA PNG whose alpha is solid where solid(x, y) says so.
template <class Solid>
void WritePng(const std::string& path, int width, int height, Solid solid)
{
    // Zero filled, so green and blue stay 0 and the loop sets red and alpha alone.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            p[0] = 200;
            // The pixels that are not solid get alpha 40 rather than 0, so a picture also shows
            // that faint pixels do not count as solid.
            p[3] = solid(x, y) ? 255 : 40;
        }
    png_image image;
    // libpng's simplified interface requires the structure to be zeroed and its version set before
    // use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Creates the parent folder, which libpng does not do when it opens the file by name.
    WriteDataFile(path, "");
    // A row stride of 0 lets libpng work it out from the width. A failed ASSERT returns from this
    // helper only, so the calling test runs on, already marked as failed.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
}

// The size attribute comes from the caller and is not computed from the cels, so a test can
// declare a size that disagrees with the picture or with the data.
std::string MaskXml(const std::string& id, int w, int h, int size, const std::vector<std::string>& cels)
{
    std::string xml = "<bm id=\"" + id + "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\" size=\"" +
                      std::to_string(size) + "\">";
    // The order of the cels in the text gives the index that BitMatrix::Get takes.
    for (const std::string& cel : cels) xml += "<f>" + cel + "</f>";
    return xml + "</bm>\n";
}

// The path depends on the running test alone, so a second call within one test would overwrite the
// first file. Several pictures therefore go into one body.
void LoadXml(const std::string& body)
{
    const std::string path = TestDataPath("bitmatrixes.xml");
    WriteDataFile(path, "<root>\n" + body + "</root>\n");
    BitMatrix::LoadAllFrom(path.c_str());
}

// A 10 x 6 mask with only cell (2, 1) set: bit 2 of word 1.
std::vector<uint8_t> SingleCellMask()
{
    // Two rows of cells with one 4-byte word each. Byte 4 is the low byte of the second word,
    // which holds cell row 1, and bit 2 in it is column 2.
    std::vector<uint8_t> bytes(8, 0);
    bytes[4] = 1u << 2;
    return bytes;
}

class BitMatrixTest : public ::testing::Test {
protected:
    ~BitMatrixTest() override
    {
        // A test may have installed a rule that lives on its own stack, so the static pointer must
        // not survive into the next test.
        BitMatrix::SetCelOffsets(nullptr);
        BitMatrix::GetRegistry().Clear();
    }
};

TEST_F(BitMatrixTest, LayoutOfATenBySixMask)
{
    // 10 pixels need 3 cells, which fit one 32-bit word, and 6 pixels need 2 rows, so the mask
    // takes 2 x 4 = 8 bytes. One word covers 32 x 4 = 128 pixels, so a width of 129 needs a
    // second.
    EXPECT_EQ(BitMatrix::StrideWords(10), 1);
    EXPECT_EQ(BitMatrix::MaskBytes(10, 6), 8);
    EXPECT_EQ(BitMatrix::StrideWords(129), 2);
    LoadXml(MaskXml("pic", 10, 6, 8, {EncodeMask(SingleCellMask())}));
    yasper::ptr<BitMatrix> mask = BitMatrix::Get("pic", 0, false);
    ASSERT_TRUE(mask.IsValid());
    EXPECT_EQ(mask->GetCellsWide(), 3);
    EXPECT_EQ(mask->GetCellsHigh(), 2);
    EXPECT_TRUE(mask->IsShared());
    // Cell (2, 1) spans x 8 to 11 and y 4 to 7. The picture ends at 10 x 6, which leaves x 8 to 9
    // and y 4 to 5 as the set pixels.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(mask->IsSet(x, y), x >= 8 && y >= 4) << x << "," << y;
}

TEST_F(BitMatrixTest, CentredOffsetsAndFarEdges)
{
    std::vector<uint8_t> full(8, 0);
    full[0] = full[4] = 0x07;  // all 3 x 2 cells
    // 12 x 8 is a whole number of cells, so the right and bottom bounds fall exactly where the
    // cells end. With 10 x 6 the last cell would reach past the picture and hide an error of one
    // pixel.
    LoadXml(MaskXml("full", 12, 8, 8, {EncodeMask(full)}) + MaskXml("one", 10, 6, 8, {EncodeMask(SingleCellMask())}));

    yasper::ptr<BitMatrix> centred = BitMatrix::Get("one", 0, true);
    ASSERT_TRUE(centred.IsValid());
    EXPECT_TRUE(centred->centred);
    EXPECT_FALSE(centred->IsSet(0, 0)) << "(0, 0) is the centre (5, 3): cell (1, 0)";
    // A centred mask adds half the size to the point: 3 + 5 = 8 and 1 + 3 = 4, which is in cell
    // (2, 1).
    EXPECT_TRUE(centred->IsSet(3, 1)) << "(8, 4)";

    yasper::ptr<BitMatrix> moved = BitMatrix::Get("one", 0, false);
    moved->offsetX = 100;
    moved->offsetY = 50;
    // The offset is subtracted before the cell is looked up: 108 - 100 = 8 and 54 - 50 = 4.
    EXPECT_TRUE(moved->IsSet(108, 54));
    EXPECT_FALSE(moved->IsSet(8, 4));

    yasper::ptr<BitMatrix> edge = BitMatrix::Get("full", 0, false);
    EXPECT_TRUE(edge->IsSet(11, 7));
    EXPECT_FALSE(edge->IsSet(12, 7)) << "the right bound passes the bounds test but has no cell";
    EXPECT_FALSE(edge->IsSet(11, 8));
    EXPECT_FALSE(edge->IsSet(-1, 0));
    // With the left bound at -8, x = -4 passes the bounds test, so the answer now rests on the
    // cell itself, which lies one column left of column 0.
    edge->left = -8;
    EXPECT_FALSE(edge->IsSet(-4, 0)) << "bounds moved out of the cells answer false";
}

TEST_F(BitMatrixTest, IndexPastCelsAndUnknownPicture)
{
    LoadXml(MaskXml("pic", 10, 6, 8, {EncodeMask(SingleCellMask()), EncodeMask(SingleCellMask())}));
    // Two cels give the valid indices 0 and 1. An index on either side of them, or an unknown id,
    // yields an empty pointer and no exception.
    EXPECT_TRUE(BitMatrix::Get("pic", 1, false).IsValid());
    EXPECT_FALSE(BitMatrix::Get("pic", 2, false).IsValid());
    EXPECT_FALSE(BitMatrix::Get("pic", -1, false).IsValid());
    EXPECT_FALSE(BitMatrix::Get("nothing", 0, false).IsValid());
}

TEST_F(BitMatrixTest, RepeatedIdReplacesTheMasks)
{
    // The second entry is a single 4 x 4 cell held in one word. A list of one mask with width 4
    // shows that the later entry replaced the two earlier masks and was not appended to them.
    LoadXml(MaskXml("pic", 10, 6, 8, {EncodeMask(SingleCellMask()), EncodeMask(SingleCellMask())}) +
            MaskXml("pic", 4, 4, 4, {EncodeMask({1, 0, 0, 0})}));
    ASSERT_EQ(BitMatrix::GetRegistry().at("pic").size(), 1u);
    EXPECT_EQ(BitMatrix::Get("pic", 0, false)->GetWidth(), 4);
}

TEST_F(BitMatrixTest, CelOffsetRuleChoosesThePosition)
{
    class Offsets : public IPictureCelOffsets {
    public:
        // Moves the index for "pic" alone, so index 0 asks for the cel at position 2.
        int GetCelOffset(const std::string& id, int index) override { return id == "pic" ? index + 2 : index; }
    } offsets;
    std::vector<uint8_t> empty(8, 0);
    // Only the cel at position 2 has a set cell, so a hit at (8, 4) proves that the rule was
    // applied.
    LoadXml(MaskXml("pic", 10, 6, 8, {EncodeMask(empty), EncodeMask(empty), EncodeMask(SingleCellMask())}));
    // Set after loading, which suffices because the rule acts when a mask is fetched.
    BitMatrix::SetCelOffsets(&offsets);
    yasper::ptr<BitMatrix> mask = BitMatrix::Get("pic", 0, false);
    ASSERT_TRUE(mask.IsValid());
    EXPECT_TRUE(mask->IsSet(8, 4));
    // 1 + 2 = 3 is past the last position, 2, so the limit is checked on the moved index and not
    // on the one passed in.
    EXPECT_FALSE(BitMatrix::Get("pic", 1, false).IsValid());
}

TEST_F(BitMatrixTest, DamagedMasksAreDroppedAndKeepTheirPlace)
{
    const std::string good = EncodeMask(SingleCellMask());
    const std::string shortMask = EncodeMask(std::vector<uint8_t>(4, 0xFF));  // inflates to 4 of 8 bytes
    const std::string longMask = EncodeMask(std::vector<uint8_t>(64, 0xFF));
    // In order: text that is not base64, no text, too few bytes for a compressed stream, too
    // little data, too much data, a stream cut in half, and a good mask. The good one comes last,
    // so finding it at index 6 proves that each dropped mask still holds its place.
    LoadXml(MaskXml("pic", 10, 6, 8, {"!!!!", "", "AAAA", shortMask, longMask, good.substr(0, good.size() / 2), good}) +
            MaskXml("toosmall", 200, 200, 8, {good}) +    // size does not cover 200 x 200
            MaskXml("nosize", 0, 6, 8, {good}) +          // no width
            MaskXml("huge", 100000, 100000, 8, {good}));  // beyond the largest picture
    const auto& masks = BitMatrix::GetRegistry().at("pic");
    ASSERT_EQ(masks.size(), 7u);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(BitMatrix::Get("pic", i, false).IsValid()) << i;
    EXPECT_TRUE(BitMatrix::Get("pic", 6, false)->IsSet(8, 4));
    EXPECT_FALSE(BitMatrix::Get("toosmall", 0, false).IsValid());
    EXPECT_FALSE(BitMatrix::Get("nosize", 0, false).IsValid());
    EXPECT_FALSE(BitMatrix::Get("huge", 0, false).IsValid());
}

TEST_F(BitMatrixTest, MasksPastTheFileTotalAreDropped)
{
    // Each mask of the largest picture inflates from a few kilobytes of text to 2 MiB.
    const int64_t maskBytes = BitMatrix::MaskBytes(BitMatrix::kMaxSide, BitMatrix::kMaxSide);
    // Rounds down to the number of largest masks that the total could hold if nothing else were
    // loaded.
    const int fitting = static_cast<int>(BitMatrix::kMaxTotalBytes / maskBytes);
    // One set bit among zeros compresses well, which keeps the XML small, and it gives the
    // IsSet(0, 0) check below something to find.
    std::vector<uint8_t> solid(static_cast<size_t>(maskBytes), 0);
    solid[0] = 1;
    // Eight more masks than could fit, all sharing one encoded text, so the compression runs once.
    const std::vector<std::string> cels(static_cast<size_t>(fitting + 8), EncodeMask(solid));
    // Must exist before LoadXml, because the message is logged while the file is being read.
    enginetest::LogCapture log;
    LoadXml(MaskXml("pic", 10, 6, 8, {EncodeMask(SingleCellMask())}) +
            MaskXml("huge", BitMatrix::kMaxSide, BitMatrix::kMaxSide, static_cast<int>(maskBytes), cels) +
            MaskXml("after", 10, 6, 8, {EncodeMask(SingleCellMask())}));
    // Masks dropped for the total keep their places too, like damaged ones.
    ASSERT_EQ(BitMatrix::GetRegistry().at("huge").size(), cels.size());
    int loaded = 0;
    for (size_t i = 0; i < cels.size(); ++i) loaded += BitMatrix::Get("huge", static_cast<int>(i), false).IsValid();
    // The small first mask took its bytes from the total: one large mask fewer fits.
    EXPECT_EQ(loaded, fitting - 1);
    EXPECT_TRUE(BitMatrix::Get("huge", 0, false)->IsSet(0, 0));
    EXPECT_TRUE(BitMatrix::Get("pic", 0, false).IsValid());
    // The masks that were kept leave at least one large mask less 8 bytes unused, so this 8-byte
    // mask would have fitted. Passing the total once ends loading for the rest of the file.
    EXPECT_FALSE(BitMatrix::Get("after", 0, false).IsValid()) << "masks after the total are dropped";
    EXPECT_TRUE(log.contains("Bitmatrix 'huge': masks from " + std::to_string(fitting - 1) + " on pass the total"))
        << log.text();
}

TEST_F(BitMatrixTest, MissingFileLeavesTheRegistryEmpty)
{
    BitMatrix::LoadAllFrom("res/test/no_such_bitmatrixes.xml");
    EXPECT_TRUE(BitMatrix::GetRegistry().empty());
}

TEST_F(BitMatrixTest, CopiesOutliveAReload)
{
    LoadXml(MaskXml("pic", 10, 6, 8, {EncodeMask(SingleCellMask())}));
    yasper::ptr<BitMatrix> copy = BitMatrix::Get("pic", 0, false);
    // Drops the registry's own masks, as a reload would, while the copy is still in use.
    BitMatrix::GetRegistry().Clear();
    EXPECT_TRUE(copy->IsSet(8, 4)) << "the copy still holds its bits";
}

TEST_F(BitMatrixTest, GeneratedFileFromPicturesLoads)
{
    // A 2 x 1 grid of 20 x 12 cels: the left cel solid in its top-left 4 x 4 cell and on the pixel (19, 11),
    // the right cel solid nowhere but pixel (5, 5) (cell (1, 1)).
    const std::string png = TestDataPath("sprite.png");
    // The cels are 20 pixels wide, so x = 25 is pixel 5 of the right cel.
    WritePng(png, 40, 12, [](int x, int y) { return (x < 4 && y < 4) || (x == 19 && y == 11) || (x == 25 && y == 5); });
    MaskPicture picture;
    // The argument reads id=path, then columns x rows after a colon.
    ASSERT_TRUE(ParsePictureArgument("IMG_SPRITE=" + png + ":2x1", picture));
    const std::string out = TestDataPath("generated.xml");
    std::string error;
    ASSERT_TRUE(WriteBitMatrixFile({picture}, out, error)) << error;

    BitMatrix::LoadAllFrom(out.c_str());
    yasper::ptr<BitMatrix> left = BitMatrix::Get("IMG_SPRITE", 0, false);
    yasper::ptr<BitMatrix> right = BitMatrix::Get("IMG_SPRITE", 1, false);
    ASSERT_TRUE(left.IsValid());
    ASSERT_TRUE(right.IsValid());
    EXPECT_FALSE(BitMatrix::Get("IMG_SPRITE", 2, false).IsValid());
    EXPECT_EQ(left->GetWidth(), 20);
    EXPECT_EQ(left->GetHeight(), 12);
    EXPECT_TRUE(left->IsSet(0, 0));
    EXPECT_TRUE(left->IsSet(3, 3));
    EXPECT_FALSE(left->IsSet(4, 0));
    // The point asked for is not solid itself. One solid pixel sets its whole cell, here x 16 to
    // 19 and y 8 to 11.
    EXPECT_TRUE(left->IsSet(16, 8)) << "cell (4, 2) holds the pixel (19, 11)";
    // This pixel has alpha 40, below what the maker takes as solid.
    EXPECT_FALSE(right->IsSet(0, 0));
    EXPECT_TRUE(right->IsSet(4, 4));
    EXPECT_TRUE(right->IsSet(7, 7));
}

TEST(BitMatrixMaker, ManifestPicturesAndArguments)
{
    const std::string rootDir = TestDataPath("data");
    // Covers the cases of the reader: a path with backslashes, an id made from the prefix and the
    // path, a picture without a hit mask, an explicit id whose path already ends in .png, and a
    // path starting with an exclamation mark. Only the two pictures with a hit mask and a real
    // path are returned.
    WriteDataFile(rootDir + "/res/xml/resources.xml",
                  "<ResourceManifest>\n"
                  " <Resources id=\"INIT\">\n"
                  "  <SetDefaults path=\"res\\images\\\" idprefix=\"IMG_\"/>\n"
                  "  <Image path=\"button\" hitmask=\"1\" cols=\"3\"/>\n"
                  "  <Image path=\"plain\"/>\n"
                  "  <Image id=\"FACE\" path=\"faces/face.png\" hitmask=\"1\" rows=\"2\" total=\"3\"/>\n"
                  "  <Image path=\"!program\" hitmask=\"1\"/>\n"
                  " </Resources>\n"
                  "</ResourceManifest>\n");
    std::vector<MaskPicture> pictures;
    std::string error;
    ASSERT_TRUE(ReadManifest(rootDir + "/res/xml/resources.xml", rootDir, pictures, error)) << error;
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].id, "IMG_button");
    EXPECT_EQ(pictures[0].pngPath, rootDir + "/res/images/button.png");
    EXPECT_EQ(pictures[0].cols, 3);
    // The prefix goes before an explicit id as well.
    EXPECT_EQ(pictures[1].id, "IMG_FACE");
    EXPECT_EQ(pictures[1].pngPath, rootDir + "/res/images/faces/face.png");
    EXPECT_EQ(pictures[1].rows, 2);
    EXPECT_EQ(pictures[1].total, 3);

    MaskPicture picture;
    // The third part is the number of cels, which may be less than the grid holds: 7 of 4 x 2 = 8.
    EXPECT_TRUE(ParsePictureArgument("A=a.png:4x2:7", picture));
    EXPECT_EQ(picture.cols, 4);
    EXPECT_EQ(picture.rows, 2);
    EXPECT_EQ(picture.total, 7);
    // Refused in turn for an empty id, a grid that is not written with x, and a missing equals
    // sign.
    EXPECT_FALSE(ParsePictureArgument("=a.png", picture));
    EXPECT_FALSE(ParsePictureArgument("A=a.png:4by2", picture));
    EXPECT_FALSE(ParsePictureArgument("noequals", picture));
    // Two bytes, three bytes and one byte cover the three paddings: one equals sign, none and two.
    EXPECT_EQ(EncodeBase64({'M', 'a'}), "TWE=");
    EXPECT_EQ(EncodeBase64({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(EncodeBase64({'M'}), "TQ==");
}

// A PNG that declares width x height and holds the first byte of its first row.
std::string PngHeaderOnly(uint32_t width, uint32_t height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    // PNG stores its numbers with the high byte first.
    auto put32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
    };
    // The length counts the data alone, while the checksum covers the type and the data.
    auto chunk = [&](const std::string& type, const std::string& data) {
        put32(png, static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
        png += body;
        put32(png, static_cast<uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string header;
    put32(header, width);
    put32(header, height);
    // The length is given because the text contains zero bytes, at which the string would
    // otherwise end.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, not interlaced
    chunk("IHDR", header);
    Bytef row[16];
    uLongf rowLength = sizeof row;
    // One filter byte is far less than the declared picture needs, so a reader that went on to
    // decode would fail for another reason than the size.
    const Bytef filter = 0;
    compress(row, &rowLength, &filter, 1);
    chunk("IDAT", std::string(reinterpret_cast<const char*>(row), rowLength));
    chunk("IEND", "");
    return png;
}

TEST(BitMatrixMaker, PicturesPastTheEngineLimitsAreRefusedBeforeDecoding)
{
    // The cases are both sides too long, one side over by a single pixel with few pixels in all,
    // and sides that are each allowed but multiply to 67,108,864 pixels.
    struct Case {
        uint32_t width, height;
    } cases[] = {
        {40000, 40000}, {KImage::kMaxSide + 1, 16}, {8192, 8192},  // each side fits, the pixel count does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = TestDataPath("declared.png");
        WriteDataFile(path, PngHeaderOnly(c.width, c.height));
        AlphaImage image;
        std::string error;
        EXPECT_FALSE(ReadPngAlpha(path, image, error));
        // The wording matters: it tells a refusal by size from a failure over the missing pixel
        // data.
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
        EXPECT_TRUE(image.alpha.empty());
    }
}

TEST(BitMatrixMaker, MissingPictureFails)
{
    MaskPicture picture;
    picture.id = "X";
    picture.pngPath = "res/test/absent.png";
    std::string error;
    // A picture that cannot be read fails the whole file, and the error names its path.
    EXPECT_FALSE(WriteBitMatrixFile({picture}, TestDataPath("out.xml"), error));
    EXPECT_NE(error.find("absent.png"), std::string::npos);
}

}  // namespace
