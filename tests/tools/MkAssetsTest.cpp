// mkassets as a program: deterministic output, terrain rows the level reader decodes back to the map,
// clean sounds and loops, well-formed bitmap fonts, and bad input that fails with file, line and reason
// and leaves nothing behind.

#include "ToolRun.h"

#include "core/AvArray.h"
#include "core/AvString.h"
#include "core/TileCodes.h"
#include "engine/image/KImage.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;
using namespace tooltest;

namespace {

const std::string kFixture = std::string(HARROWIND_FIXTURES_DIR) + "/mkassets";

// Generates the fixture once per test binary into `dir`.
RunResult Generate(const std::string& assets, const std::string& dir)
{
    return Run(Tool("MKASSETS") + " " + assets + " " + dir);
}

const std::string& FixtureOutput()
{
    static const std::string dir = [] {
        const std::string d = FreshDir("mkassets_fixture_out");
        const RunResult r = Generate(kFixture + "/assets.xml", d);
        EXPECT_EQ(r.status, 0) << r.output;
        return d;
    }();
    return dir;
}

std::map<std::string, std::string> FilesUnder(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path().string());
    }
    return files;
}

struct Pcm {
    int channels = 0;
    std::vector<float> samples;  // interleaved, -1..1
};

Pcm DecodeVorbis(const std::string& path)
{
    Pcm pcm;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return pcm;
    pcm.channels = ov_info(&vf, -1)->channels;
    char buffer[8192];
    int section = 0;
    long n;
    while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        for (long i = 0; i + 1 < n; i += 2) {
            int16_t v;
            std::memcpy(&v, buffer + i, 2);
            pcm.samples.push_back(v / 32768.0f);
        }
    }
    ov_clear(&vf);
    return pcm;
}

struct Wav {
    int channels = 0, bits = 0;
    std::vector<std::string> chunks;  // ids in file order
    std::vector<uint32_t> sizes;
    Pcm pcm;
};

uint32_t Le(const std::string& b, size_t pos, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | uint8_t(b[pos + size_t(i)]);
    return v;
}

Wav ReadWav(const std::string& path)
{
    Wav w;
    const std::string b = ReadFile(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return w;
    for (size_t pos = 12; pos + 8 <= b.size();) {
        const std::string id = b.substr(pos, 4);
        const uint32_t size = Le(b, pos + 4, 4);
        w.chunks.push_back(id);
        w.sizes.push_back(size);
        if (id == "fmt ") {
            w.channels = int(Le(b, pos + 10, 2));
            w.bits = int(Le(b, pos + 22, 2));
        } else if (id == "data") {
            w.pcm.channels = w.channels;
            for (size_t i = 0; i < size; i += size_t(w.bits / 8)) {
                const size_t at = pos + 8 + i;
                w.pcm.samples.push_back(w.bits == 8 ? (uint8_t(b[at]) - 128) / 128.0f
                                                    : int16_t(Le(b, at, 2)) / 32768.0f);
            }
        }
        pos += 8 + size + (size & 1);
    }
    return w;
}

float Peak(const Pcm& pcm)
{
    float peak = 0;
    for (float s : pcm.samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

}  // namespace

TEST(MkAssets, TwoRunsWriteTheSameBytes)
{
    const std::string second = FreshDir("mkassets_second_run");
    const RunResult r = Generate(kFixture + "/assets.xml", second);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto a = FilesUnder(FixtureOutput());
    const auto b = FilesUnder(second);
    ASSERT_GE(a.size(), 12u);  // every kind of output, companions and font pages included
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs between two runs";
    }
}

TEST(MkAssets, TerrainRowsDecodeBackToTheMapAndKeepTheLevelsItems)
{
    // tiny.map: 9 columns, 8 rows, one character per 3 x 2 cells.
    const char* blocks[] = {"X.~", ",=~", ":#+", "*.."};
    const std::map<char, int> codes = {{'X', 0}, {',', 1}, {'.', 2}, {':', 3}, {'=', 4},
                                       {'#', 5}, {'~', 6}, {'+', 8}, {'*', 9}};
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((FixtureOutput() + "/res/xml/campaign/level9_1.xml").c_str()));
    const pugi::xml_node pass = doc.child("root").child("passabilities");
    EXPECT_EQ(pass.attribute("rows").as_int(), 8);
    EXPECT_EQ(pass.attribute("columns").as_int(), 9);
    int r = 0;
    for (pugi::xml_node row = pass.child("row"); row; row = row.next_sibling("row"), r++) {
        ASSERT_LT(r, 8);
        Sexy::AvArray<int> tiles;
        tiles.resize(9, 2);
        Sexy::DecodeRleTiles(0, tiles, Sexy::AvString(row.attribute("tiles").value()));
        for (int c = 0; c < 9; c++) {
            EXPECT_EQ(tiles[size_t(c)], codes.at(blocks[r / 2][c / 3])) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(r, 8);
    EXPECT_STREQ(doc.child("root").child("items").child("item").attribute("name").value(), "hq1");
}

TEST(MkAssets, SoundsStayBelowFullScaleAndLoopsJoinAtSilence)
{
    const Wav click = ReadWav(FixtureOutput() + "/res/sounds/click.wav");
    EXPECT_EQ(click.bits, 8);
    EXPECT_EQ(click.channels, 1);
    const Wav coin = ReadWav(FixtureOutput() + "/res/sounds/coin.wav");
    EXPECT_EQ(coin.bits, 16);
    EXPECT_EQ(coin.channels, 2);
    ASSERT_EQ(coin.chunks.size(), 3u);
    EXPECT_EQ(coin.chunks[1], "note");
    EXPECT_EQ(coin.sizes[1] % 2, 1u) << "the chunk before \"data\" has an odd length";
    EXPECT_EQ(coin.chunks[2], "data");

    struct Case {
        const char* what;
        Pcm pcm;
        bool loops;
    };
    const Case cases[] = {
        {"click", click.pcm, false},
        {"coin", coin.pcm, false},
        {"wind loop", DecodeVorbis(FixtureOutput() + "/res/sounds/wind.ogg"), true},
        {"music", DecodeVorbis(FixtureOutput() + "/res/music/theme.ogg"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.pcm.samples.size(), 100u);
        const float peak = Peak(c.pcm);
        EXPECT_GT(peak, 0.3f) << "audible";
        EXPECT_LT(peak, 0.95f) << "below full scale";
        if (!c.loops) continue;
        const size_t ch = size_t(c.pcm.channels);
        const size_t frames = c.pcm.samples.size() / ch;
        // The generator joins the loop at silence; the lossy codec leaves a little noise there, well
        // under the signal's own sample-to-sample steps.
        float typicalStep = 0;
        for (size_t i = ch; i < c.pcm.samples.size(); i++) {
            typicalStep = std::max(typicalStep, std::fabs(c.pcm.samples[i] - c.pcm.samples[i - ch]));
        }
        for (size_t k = 0; k < ch; k++) {
            const float first = c.pcm.samples[k];
            const float last = c.pcm.samples[(frames - 1) * ch + k];
            EXPECT_LT(std::fabs(first), 0.03f) << "loop starts at silence";
            EXPECT_LT(std::fabs(last), 0.03f) << "loop ends at silence";
            EXPECT_LT(std::fabs(first - last), std::min(0.04f, typicalStep / 4)) << "no step at the join";
        }
    }
    // The music decodes to far more than the 32768 bytes a stream needs.
    EXPECT_GT(cases[3].pcm.samples.size() * 2, 32768u);
}

TEST(MkAssets, BitmapFontDescribesItsPage)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((FixtureOutput() + "/res/fonts/digits.xml").c_str()));
    const pugi::xml_node root = doc.child("VizidFont");
    ASSERT_TRUE(root);
    // The reader adds 2 to the stored ascent; the real ascent and descent make the line height.
    EXPECT_EQ(root.attribute("ascent").as_int() + 2 + root.attribute("descent").as_int(),
              root.attribute("height").as_int());
    const std::string page = root.child("ImagePlanes").child("Plane").attribute("path").value();
    EXPECT_EQ(page, "res/fonts/digits_0.png");
    const std::string png = ReadFile(FixtureOutput() + "/" + page);
    ASSERT_GT(png.size(), 24u);
    const uint32_t w = uint32_t(uint8_t(png[18])) << 8 | uint8_t(png[19]);
    const uint32_t h = uint32_t(uint8_t(png[22])) << 8 | uint8_t(png[23]);
    std::string codes;
    for (pugi::xml_node c : root.child("FontTable").children("Char")) {
        codes += c.attribute("code").value();
        EXPECT_GE(c.attribute("sx2").as_int(), c.attribute("sx1").as_int());
        EXPECT_LT(uint32_t(c.attribute("sx2").as_int()), w);
        EXPECT_LT(uint32_t(c.attribute("sy2").as_int()), h);
        EXPECT_GT(c.attribute("advance").as_int(), 0);
    }
    EXPECT_EQ(codes, " 0123456789+-/:%x");
}

TEST(MkAssets, BadInputFailsWithFileLineAndReasonAndWritesNothing)
{
    struct Case {
        const char* what;
        const char* file;  // the fixture file to change
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"unknown recipe", "assets.xml", "recipe=\"panel\"", "recipe=\"sparkle\"",
         "assets.xml:4: unknown recipe \"sparkle\""},
        {"zero size", "assets.xml", "size=\"64x32\"", "size=\"0x32\"", "assets.xml:4: size 0x32 is empty"},
        {"too large", "assets.xml", "size=\"64x32\"", "size=\"5000x32\"",
         "assets.xml:4: size 5000x32 is beyond the picture limit"},
        {"grid", "assets.xml", "size=\"64x48\" cols=\"2\"", "size=\"64x48\" cols=\"3\"",
         "assets.xml:5: the cel grid 3x1 does not divide"},
        {"row length", "maps/tiny.map", ",=~", ",=~~", "tiny.map:5: terrain line of 4 characters, expected 3"},
        {"terrain character", "maps/tiny.map", ":#+", ":Q+", "tiny.map:6: unknown terrain character 'Q'"},
        {"missing line", "maps/tiny.map", "*..\n", "", "tiny.map:6: 3 terrain lines, the size needs 4"},
        // Numbers that passed their checks and asked for gigabytes or overflowed.
        {"map of billions of cells", "maps/tiny.map", "size 9 8\nblock 3 2", "size 50000 50000\nblock 50000 50000",
         "tiny.map:1: the map size 50000x50000 is beyond the limit of 2048"},
        {"font size nan", "assets.xml", "size=\"12\"", "size=\"nan\"",
         "assets.xml:8: attribute \"size\" is not a number: nan"},
        {"sample rate", "assets.xml", "seconds=\"0.08\"", "seconds=\"0.08\" rate=\"1e9\"",
         "assets.xml:9: attribute \"rate\" is beyond the limit of 1000000: 1e9"},
        {"sound rate", "assets.xml", "seconds=\"0.08\"", "seconds=\"0.08\" rate=\"200000\"",
         "assets.xml:9: rate out of 8000..48000"},
        {"music channels", "assets.xml", "tempo=\"120\"", "tempo=\"120\" channels=\"100000\"",
         "assets.xml:12: channels is 1 or 2"},
        {"long movie", "assets.xml", "fps=\"5\" seconds=\"1\"", "fps=\"5\" seconds=\"100000\"",
         "assets.xml:13: seconds out of range"},
        {"wide movie", "assets.xml", "width=\"32\"", "width=\"20000\"", "assets.xml:13: movie size out of 16..1920"},
        {"huge cell count", "assets.xml", "cells=\"3\"", "cells=\"2e9\"",
         "attribute \"cells\" is beyond the limit of 1000000: 2e9"},
        // Found only while generating, after other files were written: those are taken back.
        {"glyph missing", "assets.xml", "chars=\"digits\"", "chars=\"&#xE000;\"", "the face has no glyph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = CopyFixture("mkassets_bad");
        const std::string path = dir + "/" + c.file;
        std::string text = ReadFile(path);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        WriteFile(path, text);
        const std::string out = FreshDir("mkassets_bad_out");
        const RunResult r = Generate(dir + "/assets.xml", out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(CountFiles(out), 0u) << "no partial output";
    }
}

TEST(MkAssets, ALongCatalogueIsReadInOnePass)
{
    // Each entry's line number used to be counted from the start of the file: 50,000 entries took
    // minutes before the bad last one was reported.
    const std::string dir = FreshDir("mkassets_long");
    std::string text = "<assets>\n";
    const int32_t entries = 50000;
    for (int32_t i = 0; i < entries; i++)
        text += "<image id=\"I" + std::to_string(i) + "\" path=\"res/images/p" + std::to_string(i) +
                ".png\" size=\"8x8\" recipe=\"panel\"/>\n";
    text += "<image id=\"LAST\" path=\"res/images/last.png\" size=\"0x8\" recipe=\"panel\"/>\n</assets>\n";
    WriteFile(dir + "/assets.xml", text);
    const std::string out = FreshDir("mkassets_long_out");
    const RunResult r = Generate(dir + "/assets.xml", out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("assets.xml:" + std::to_string(entries + 2) + ": size 0x8 is empty"), std::string::npos)
        << r.output.substr(0, 400);
    EXPECT_EQ(CountFiles(out), 0u);
}

// A slider stretches the first third of its track picture as a box to its own width: the sample's track
// is three whole troughs side by side, so that the first third's right end is drawn like its left one (the
// volume sliders used to end in the cut middle of one long trough).
TEST(MkAssets, TheSamplesSliderTrackBeginsWithAWholeTrough)
{
    const std::string catalogue = ReadFile(kFixture + "/../../../data/assets.xml");
    const size_t at = catalogue.find("<image id=\"IMG_SLIDER_TRACK\"");
    ASSERT_NE(at, std::string::npos);
    std::string entry = catalogue.substr(at, catalogue.find("/>", at) + 2 - at);
    const std::string dir = FreshDir("mkassets_track");
    WriteFile(dir + "/assets.xml", "<assets>\n" + entry + "\n</assets>\n");
    const std::string out = FreshDir("mkassets_track_out");
    const RunResult r = Generate(dir + "/assets.xml", out);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string png = ReadFile(out + "/res/images/menu/slider_track.png");
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(png.data()), png.size()));
    const int32_t width = image.getWidth();
    const auto alpha = [&image, width](int32_t x, int32_t y) { return image.GetPixels()[y * width + x] >> 24; };
    const int32_t third = width / 3;
    const int32_t middle = image.getHeight() / 2 - 1;
    EXPECT_GT(alpha(third / 2, middle), 200u) << "the trough's middle";
    EXPECT_LT(alpha(0, middle), 40u) << "before its left end";
    EXPECT_GT(alpha(third - 4, middle), 200u) << "its right end's frame, inside the source box";
    EXPECT_LT(alpha(third - 1, middle), 40u) << "past its right end, the column after the source box";
}

// The sample's chest as its templates show it: the opened chest whose coin flies to the gold bar glints
// with gold, the emptied one (the cave's, once the lantern is taken) shows its bare floor.
TEST(MkAssets, TheSamplesEmptiedChestShowsNoGold)
{
    const std::string data = kFixture + "/../../../data";
    const std::string catalogue = ReadFile(data + "/assets.xml");
    const size_t at = catalogue.find("<image id=\"IMG_CHEST1\"");
    ASSERT_NE(at, std::string::npos);
    const std::string entry = catalogue.substr(at, catalogue.find("/>", at) + 2 - at);
    const std::string dir = FreshDir("mkassets_chest");
    WriteFile(dir + "/assets.xml", "<assets>\n" + entry + "\n</assets>\n");
    const std::string out = FreshDir("mkassets_chest_out");
    const RunResult r = Generate(dir + "/assets.xml", out);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string png = ReadFile(out + "/res/images/items/chest1.png");
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(png.data()), png.size()));
    pugi::xml_document entryXml;
    ASSERT_TRUE(entryXml.load_string(entry.c_str()));
    const int32_t cels = entryXml.first_child().attribute("cols").as_int(1);
    const int32_t celWidth = image.getWidth() / cels;
    const auto goldPixels = [&image, celWidth](int32_t cel) {
        int32_t count = 0;
        for (int32_t y = 0; y < image.getHeight(); ++y) {
            for (int32_t x = cel * celWidth; x < (cel + 1) * celWidth; ++x) {
                // Gold whichever way round the decoder packs red and blue: those two far apart, green high.
                const uint32_t pixel = image.GetPixels()[y * image.getWidth() + x];
                const uint32_t alpha = pixel >> 24, one = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF,
                               other = pixel & 0xFF;
                if (alpha > 200 && std::max(one, other) > 220 && green > 170 && std::min(one, other) < 120) ++count;
            }
        }
        return count;
    };
    pugi::xml_document templates;
    ASSERT_TRUE(templates.load_file((data + "/res/xml/campaign/templates.xml").c_str()));
    const pugi::xml_node chest = templates.find_node([](const pugi::xml_node& node) {
        return std::strcmp(node.name(), "template") == 0 && std::strcmp(node.attribute("name").value(), "chest1") == 0;
    });
    ASSERT_TRUE(chest);
    const auto frameOf = [&chest](const char* variant) {
        return chest.find_child_by_attribute("variant", "name", variant)
            .child("images")
            .find_child_by_attribute("i", "name", "default")
            .attribute("frame")
            .as_int(0);
    };
    ASSERT_LT(frameOf("emptied"), cels);
    EXPECT_GT(goldPixels(frameOf("open")), 10) << "the opened chest's gold";
    EXPECT_EQ(goldPixels(frameOf("emptied")), 0) << "the emptied chest's frame " << frameOf("emptied");
}

// The dialogs draw the sample's dialog picture as a nine-cell box, whose corners keep a third of the
// picture each way and whose middle third is stretched or squeezed to the dialog's height. Its middle
// third's first and last rows look alike (a top-to-foot gradient showed as a light and a dark band where a
// short dialog squeezed it), and every dialog is at least as high as the two corner thirds (a shorter one
// drew its lower third over its upper one).
TEST(MkAssets, TheSamplesDialogPictureShowsNoSeamInAnyDialog)
{
    const std::string data = kFixture + "/../../../data";
    const std::string catalogue = ReadFile(data + "/assets.xml");
    const size_t at = catalogue.find("<image id=\"IMG_DLG_BG\"");
    ASSERT_NE(at, std::string::npos);
    const std::string entry = catalogue.substr(at, catalogue.find("/>", at) + 2 - at);
    const std::string dir = FreshDir("mkassets_dialog");
    WriteFile(dir + "/assets.xml", "<assets>\n" + entry + "\n</assets>\n");
    const std::string out = FreshDir("mkassets_dialog_out");
    const RunResult r = Generate(dir + "/assets.xml", out);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string png = ReadFile(out + "/res/images/menu/dlg_bg.png");
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(png.data()), png.size()));
    const int32_t width = image.getWidth();
    const int32_t third = int32_t(float(image.getHeight()) * 0.33333334f);
    // A row's mean channels over a run of columns: the paper's grain averages out.
    const auto mean = [&image, width](int32_t y, int32_t left, int32_t right) {
        std::vector<double> sum(3, 0.0);
        for (int32_t x = left; x < right; ++x) {
            const uint32_t pixel = image.GetPixels()[y * width + x];
            for (int32_t c = 0; c < 3; ++c) sum[size_t(c)] += double((pixel >> (8 * c)) & 0xFF);
        }
        for (double& s : sum) s /= double(right - left);
        return sum;
    };
    const struct {
        const char* part;
        int32_t left, right;
    } parts[] = {{"the frame", 4, 16}, {"the paper", 40, width - 40}};
    for (const auto& part : parts) {
        const std::vector<double> top = mean(third, part.left, part.right);
        const std::vector<double> foot = mean(2 * third - 1, part.left, part.right);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(top[c], foot[c], 2.0)
                << part.part << ", channel " << c << ", rows " << third << " and " << 2 * third - 1;
    }
    pugi::xml_document dialogs;
    ASSERT_TRUE(dialogs.load_file((data + "/res/xml/dialogs.xml").c_str()));
    int32_t checked = 0;
    for (const pugi::xml_node& dialog : dialogs.child("root").child("dialogs").children("dialog")) {
        if (std::strcmp(dialog.child("images").attribute("bg").value(), "IMG_DLG_BG") != 0) continue;
        const std::string height = dialog.child("rect").attribute("h").value();
        const int32_t rows = height == "image" ? image.getHeight() : std::atoi(height.c_str());
        EXPECT_GE(rows, 2 * third) << dialog.attribute("id").value();
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The game draws the pointer's picture centred on the pointer, one pixel up and left of it. The sample's arrow
// has its tip there, with nothing above or left of it: a tip at the picture's corner showed every click half a
// picture up and left of the place it took (the sawmill refused where its green zone showed under the tip).
TEST(MkAssets, TheSamplesArrowPointsWhereTheGameTakesThePointer)
{
    const std::string data = kFixture + "/../../../data";
    const std::string catalogue = ReadFile(data + "/assets.xml");
    const size_t at = catalogue.find("<image id=\"IMAGE_CURSOR\"");
    ASSERT_NE(at, std::string::npos);
    const std::string entry = catalogue.substr(at, catalogue.find("/>", at) + 2 - at);
    const std::string dir = FreshDir("mkassets_cursor");
    WriteFile(dir + "/assets.xml", "<assets>\n" + entry + "\n</assets>\n");
    const std::string out = FreshDir("mkassets_cursor_out");
    const RunResult r = Generate(dir + "/assets.xml", out);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string png = ReadFile(out + "/res/images/cursor/cursor.png");
    KImage image;
    ASSERT_TRUE(image.decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(png.data()), png.size()));
    const int32_t width = image.getWidth();
    const int32_t height = image.getHeight();
    const auto alpha = [&image, width](int32_t x, int32_t y) { return image.GetPixels()[y * width + x] >> 24; };
    // The opaque pixel nearest the picture's top left corner (the tip) and the extent of the whole arrow.
    int32_t left = width, top = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (alpha(x, y) < 128) continue;
            left = std::min(left, x);
            top = std::min(top, y);
        }
    }
    const int32_t hotX = width / 2 + 1;
    const int32_t hotY = height / 2 + 1;
    EXPECT_LE(std::abs(left - hotX), 2) << "the arrow's left edge, the pointer's column being " << hotX;
    EXPECT_LE(std::abs(top - hotY), 2) << "the arrow's tip, the pointer's row being " << hotY;
    EXPECT_GT(alpha(hotX + 2, hotY + 6), 128u) << "the arrow just below its tip";
}
