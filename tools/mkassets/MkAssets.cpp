// mkassets: makes the sample game's media from the assets file.
//
//   mkassets [--labels] [--sheet <file.png>] [--fonts <folder>] <assets.xml> <output folder>
//
// Every entry of the assets file becomes a file under the output folder: pictures (PNG, or JPEG with a
// grey PNG alpha companion), bitmap fonts (page PNGs plus the description), sounds (WAV or Ogg
// Vorbis), music (looping Ogg Vorbis) and the movie (Ogg Theora with a Vorbis track). Terrain pictures
// also write the "row" elements of their level file. --labels prints each picture's id on it;
// --sheet writes one contact sheet of all pictures; --fonts names the folder of the DejaVu faces.
//
// The whole input is checked before anything is written; on any error the message names the file, the
// line and the reason, files written so far are removed and the exit status is 1 (2 for usage errors).

#include "tools/mkassets/AssetCatalogue.h"
#include "tools/mkassets/FontBaker.h"
#include "tools/mkassets/ImageFiles.h"
#include "tools/mkassets/MovieWriter.h"
#include "tools/mkassets/Recipes.h"
#include "tools/mkassets/SoundSynth.h"
#include "tools/mkassets/TerrainMap.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace mkassets;
namespace fs = std::filesystem;

namespace {

// Hands back the exit status, so that main can print the text and leave in one statement.
int Usage()
{
    std::fprintf(stderr,
                 "usage: mkassets [--labels] [--sheet <file.png>] [--fonts <folder>] <assets.xml> <output folder>\n");
    return 2;
}

// Remembers what was written, so a failure can take it all back.
class Output {
public:
    explicit Output(std::string root) : mRoot(std::move(root)) {}
    // Records the path before the caller opens the file, so that a write that fails halfway is
    // still taken back by RemoveAll. Missing parent folders are created on the way, but only the
    // file itself is recorded. The argument must be a relative path: joining an absolute one would
    // drop mRoot.
    std::string Prepare(const std::string& relative)
    {
        const fs::path p = fs::path(mRoot) / relative;
        fs::create_directories(p.parent_path());
        mWritten.push_back(p.string());
        return p.string();
    }
    void RemoveAll()
    {
        for (const std::string& p : mWritten) {
            // The overload with an error code does not throw. That matters because this loop runs
            // inside main's catch handler, and because a recorded path may never have become a
            // file.
            std::error_code ignored;
            fs::remove(p, ignored);
        }
    }

private:
    std::string mRoot;
    std::vector<std::string> mWritten;
};

// Joins the keys of the same two tables that RecipeOf searches, so a name from this list is found
// there.
std::vector<std::string> RecipeNames()
{
    std::vector<std::string> names;
    for (const auto& r : InterfaceRecipes()) names.push_back(r.first);
    for (const auto& r : MapRecipes()) names.push_back(r.first);
    return names;
}

// The interface table is searched first, so it wins if both tables hold the name. A name in
// neither makes at() throw, which ends in main's catch block.
const ImageRecipe& RecipeOf(const std::string& name)
{
    const auto it = InterfaceRecipes().find(name);
    return it != InterfaceRecipes().end() ? it->second : MapRecipes().at(name);
}

// Reads a level file (or starts an empty one) and checks its grid against the map.
void LoadLevel(const AssetEntry& e, const std::string& dataDir, const TerrainMap& map, pugi::xml_document* doc)
{
    // The level is read from the data folder, while WriteLevel writes the result to the same
    // relative path under the output folder.
    const std::string source = dataDir + "/" + e.Attr("level");
    // A missing level file is no error: the document stays empty and the lines below build its
    // skeleton.
    if (fs::exists(source)) {
        const pugi::xml_parse_result parsed = doc->load_file(source.c_str());
        if (!parsed) throw AssetError(source, 0, std::string("not well-formed XML: ") + parsed.description());
    }
    // Only nodes that are absent get created, so whatever else an existing level holds stays as it
    // is. The changes are made in memory; saving is left to WriteLevel.
    pugi::xml_node root = doc->child("root");
    if (!root) root = doc->append_child("root");
    pugi::xml_node pass = root.child("passabilities");
    if (!pass) pass = root.prepend_child("passabilities");
    for (const char* attr : {"rows", "columns"}) {
        const int32_t want = std::strcmp(attr, "rows") == 0 ? map.Rows() : map.Columns();
        // An absent attribute passes, since WriteLevel fills it in later. Text that is not a
        // number reads as 0 and so is refused for a map with a nonzero size.
        if (pass.attribute(attr) && pass.attribute(attr).as_int() != want) {
            throw AssetError(source, 0,
                             std::string("passabilities \"") + attr + "\" " + pass.attribute(attr).value() +
                                 " differs from the map's " + std::to_string(want));
        }
    }
    if (!root.child("items")) root.append_child("items");
}

// Loads the level again, swaps its rows for those of the map and keeps everything else.
void WriteLevel(const AssetEntry& e, const std::string& dataDir, const TerrainMap& map, Output& out)
{
    pugi::xml_document doc;
    LoadLevel(e, dataDir, map, &doc);
    // The old rows have to go before new ones are appended: a level that came with 20 rows would
    // otherwise end up with 40.
    pugi::xml_node pass = doc.child("root").child("passabilities");
    while (pass.child("row")) pass.remove_child(pass.child("row"));
    // Attributes that are already there need no update, because LoadLevel has thrown if they
    // differ from the map.
    if (!pass.attribute("rows")) pass.append_attribute("rows") = map.Rows();
    if (!pass.attribute("columns")) pass.append_attribute("columns") = map.Columns();
    for (int32_t r = 0; r < map.Rows(); r++)
        pass.append_child("row").append_attribute("tiles") = map.RowTiles(r).c_str();
    const std::string path = out.Prepare(e.Attr("level"));
    // pugixml reports a failed save only through the return value; the exception is what makes
    // main remove the files.
    if (!doc.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Cuts at the last dot of the whole path, so "fonts/small.xml" gives "fonts/small". A path without
// any dot comes back whole.
std::string WithoutExtension(const std::string& path)
{
    return path.substr(0, path.rfind('.'));
}

// The grey alpha file next to a JPEG: "_name.png" (form "prefix") or "name_.png" (form "suffix").
std::string AlphaPathOf(const std::string& path, const std::string& form)
{
    // The folder is kept: "ui/panel.jpg" gives "ui/panel_.png" for "suffix". Any other form, not
    // just "prefix", gives "ui/_panel.png".
    const fs::path p(path);
    const std::string stem = p.stem().string();
    const std::string name = form == "suffix" ? stem + "_.png" : "_" + stem + ".png";
    return (p.parent_path() / name).string();
}

// Runs the recipe, adds the label, writes the file and then hands the canvas to the contact sheet.
// The label is drawn before the write, so it shows both in the file and on the sheet. A null sheet
// means that none was asked for.
void MakeImage(const AssetEntry& e, RecipeContext& ctx, bool labels, Output& out,
               std::vector<std::pair<std::string, Canvas>>* sheet)
{
    Canvas canvas = RecipeOf(e.recipe)(e, ctx);
    if (labels && !e.id.empty()) {
        // A quarter of the picture's height, held between 8 and 12: height 40 gives 10, height 20
        // gives 8 and height 100 gives 12. The painter is shared through the context, so other
        // users have to set their own size.
        ctx.regular->SetSize(std::max(8, std::min(12, e.height / 4)));
        ctx.regular->Draw(canvas, 2, float(canvas.Height() - 3), e.id, {1, 1, 0.3f, 1});
    }
    // The length test keeps size() - 4 from wrapping around on short paths. The comparison is
    // case-sensitive, and whatever does not end in ".jpg" is written as PNG.
    const bool jpeg = e.path.size() > 4 && e.path.compare(e.path.size() - 4, 4, ".jpg") == 0;
    if (jpeg) {
        // JPEG has no alpha channel, so transparency survives only if the entry has an "alpha"
        // attribute that asks for the second file.
        WriteJpeg(out.Prepare(e.path), canvas, int32_t(e.Number("quality", 85)));
        if (!e.Attr("alpha").empty()) WriteAlphaPng(out.Prepare(AlphaPathOf(e.path, e.Attr("alpha"))), canvas);
    } else {
        WritePng(out.Prepare(e.path), canvas);
    }
    // Moving has to come last, as the writers above still need the canvas.
    if (sheet) sheet->emplace_back(e.id.empty() ? e.path : e.id, std::move(canvas));
}

void MakeFont(const AssetEntry& e, const std::string& fontsDir, Output& out)
{
    FontSettings settings;
    settings.style = e.Attr("face", "regular");
    // Any style other than "bold" falls back to the regular face.
    settings.facePath = fontsDir + (settings.style == "bold" ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    settings.name = e.id;
    settings.size = int32_t(e.Number("size", 16));
    settings.top = e.ColorAt(0, {1, 1, 1, 1});
    // Without a second colour the bottom takes the top colour, which makes the glyphs one flat
    // colour instead of a gradient.
    settings.bottom = e.ColorAt(1, settings.top);
    settings.outline = int32_t(e.Number("outline", 0));
    settings.outlineColor = e.ColorAt(2, {0.1f, 0.07f, 0.04f, 1});
    // "text" and "digits" are shorthands for fixed sets; any other value is taken literally as the
    // characters to bake.
    const std::string chars = e.Attr("chars");
    if (chars == "text") {
        // Covers the 95 printable ASCII characters. The counter ends at 127, which still fits a
        // signed char.
        for (char c = ' '; c <= '~'; c++) settings.chars += c;
        settings.chars += "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
        // The Russian texts' quotation marks and dash.
        settings.chars += "«»—";
    } else if (chars == "digits") {
        settings.chars = " 0123456789+-/:%x";
    } else {
        settings.chars = chars;
    }
    std::vector<std::string> pages;
    const std::string stem = WithoutExtension(e.path);
    // BakeFont is given the page names before the number of pages is known, so eight are made up
    // front, such as "fonts/small_0.png" for "fonts/small.xml". Only names of pages that come back
    // are used below, and there must be no more than eight of them.
    for (int32_t i = 0; i < 8; i++) pages.push_back(stem + "_" + std::to_string(i) + ".png");
    const BakedFont font = BakeFont(settings, pages);
    for (size_t i = 0; i < font.pages.size(); i++) WritePng(out.Prepare(pages[i]), font.pages[i]);
    const std::string xmlPath = out.Prepare(e.path);
    // Binary mode writes the description byte for byte, without newline translation.
    std::ofstream xml(xmlPath, std::ios::binary);
    xml << font.xml;
    if (!xml) throw std::runtime_error("cannot write " + xmlPath);
}

// Synthesizes the whole sound in memory first; the extension then picks the format. "bits" and
// "extra_chunk" count only for ".wav", "quality" only for Vorbis.
void MakeSoundFile(const AssetEntry& e, Output& out)
{
    SoundSettings settings;
    settings.recipe = e.recipe;
    settings.seconds = e.Number("seconds", 0.5f);
    settings.rate = int32_t(e.Number("rate", 22050));
    settings.channels = int32_t(e.Number("channels", 1));
    settings.seed = e.seed;
    settings.loop = e.Attr("loop") == "1";
    const Audio audio = MakeSound(settings);
    const std::string path = out.Prepare(e.path);
    if (e.path.compare(e.path.size() - 4, 4, ".wav") == 0) {
        WriteWav(path, audio, int32_t(e.Number("bits", 16)), e.Attr("extra_chunk") == "1");
    } else {
        WriteVorbis(path, audio, e.Number("quality", 0.2f), int32_t(e.seed));
    }
}

// Unlike sounds, music is written as Vorbis whatever the path's extension says.
void MakeMusicFile(const AssetEntry& e, Output& out)
{
    MusicSettings settings;
    settings.key = int32_t(e.Number("key", 0));
    settings.tempo = e.Number("tempo", 100);
    settings.seconds = e.Number("seconds", 24);
    settings.rate = int32_t(e.Number("rate", 22050));
    settings.channels = int32_t(e.Number("channels", 2));
    settings.seed = e.seed;
    settings.mood = e.Attr("mood", "bright");
    WriteVorbis(out.Prepare(e.path), MakeMusic(settings), e.Number("quality", 0.3f), int32_t(e.seed));
}

// All pictures side by side, each scaled to fit a 200 x 200 box, with its id underneath.
void WriteSheet(const std::string& path, const std::vector<std::pair<std::string, Canvas>>& pictures, TextPainter& text)
{
    const int32_t box = 200, captionH = 16, columns = 8;
    // Rounds up, so 17 pictures take (17 + 7) / 8 = 3 rows. Without pictures the height below
    // still allows for one row, so the canvas is never zero pixels high.
    const int32_t rows = int32_t((pictures.size() + columns - 1) / columns);
    Canvas sheet(columns * (box + 8), std::max(1, rows) * (box + captionH + 8));
    // A checkerboard of 8-pixel squares makes the transparent parts of the pictures visible.
    sheet.Shade([](float x, float y, const Color&) {
        const bool dark = (int32_t(x) / 8 + int32_t(y) / 8) % 2 == 0;
        return dark ? Color{0.55f, 0.55f, 0.58f, 1} : Color{0.68f, 0.68f, 0.7f, 1};
    });
    // MakeImage may have left another size on this shared painter.
    text.SetSize(11);
    for (size_t i = 0; i < pictures.size(); i++) {
        const Canvas& p = pictures[i].second;
        // Cells are 208 by 224 pixels with a margin of 4: picture 9 sits in column 1, row 1, at x
        // 212 and y 228.
        const int32_t x0 = int32_t(i % columns) * (box + 8) + 4;
        const int32_t y0 = int32_t(i / columns) * (box + captionH + 8) + 4;
        // Pictures are only ever shrunk: 800 x 400 gets scale 0.25 and becomes 200 x 100, while 64
        // x 32 stays as it is.
        const float scale = std::min(1.0f, float(box) / float(std::max(p.Width(), p.Height())));
        // The lower limit of 1 keeps very thin pictures from vanishing: 1000 x 3 at scale 0.2
        // would otherwise have height 0.
        const int32_t w = std::max(1, int32_t(p.Width() * scale)), h = std::max(1, int32_t(p.Height() * scale));
        Canvas small(w, h);
        // Box filter: average the source pixels that fall into each sheet pixel.
        for (int32_t y = 0; y < h; y++) {
            for (int32_t x = 0; x < w; x++) {
                const int32_t sx0 = int32_t(x / scale), sy0 = int32_t(y / scale);
                // At scale 0.25, sheet pixel 1 averages source pixels 4 to 7. At least one source
                // pixel is always taken, so n cannot be 0 in the division below.
                const int32_t sx1 = std::max(sx0 + 1, int32_t((x + 1) / scale)),
                              sy1 = std::max(sy0 + 1, int32_t((y + 1) / scale));
                Color sum{0, 0, 0, 0};
                int32_t n = 0;
                for (int32_t sy = sy0; sy < sy1; sy++) {
                    for (int32_t sx = sx0; sx < sx1; sx++) {
                        const Color c = p.Get(sx, sy);
                        // Colours are weighted by alpha, so clear pixels don't darken the edges:
                        // one opaque red pixel among three clear ones gives pure red with alpha
                        // 0.25.
                        sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                        n++;
                    }
                }
                if (sum.a > 0) small.Set(x, y, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / float(n)});
            }
        }
        sheet.Draw(small, x0 + (box - w) / 2, y0 + (box - h) / 2);
        text.Draw(sheet, float(x0), float(y0 + box + 12), pictures[i].first, {0, 0, 0, 1});
    }
    // The path is used as given on the command line, not placed under the output folder.
    WritePng(path, sheet);
}

}  // namespace

// Goes over the entries twice: the first pass only checks the maps and levels, the second makes
// the files in catalogue order. Exceptions from either pass end in the one catch block.
int main(int argc, char** argv)
{
    bool labels = false;
    std::string sheetPath, fontsDir = "/usr/share/fonts/truetype/dejavu";
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--labels") {
            labels = true;
        } else if (a == "--sheet" && i + 1 < argc) {
            sheetPath = argv[++i];
        } else if (a == "--fonts" && i + 1 < argc) {
            fontsDir = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            // Also reached when --sheet or --fonts is the last argument, since both need a value
            // after them.
            return Usage();
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2) return Usage();
    const std::string assetsPath = args[0];
    // A bare file name has an empty parent path; "." stands in for it, as dataDir + "/" would
    // otherwise point at the root folder.
    const std::string dataDir =
        fs::path(assetsPath).parent_path().empty() ? "." : fs::path(assetsPath).parent_path().string();
    // Declared outside the try block so that the catch block can still reach the list of files.
    Output out(args[1]);
    try {
        const std::vector<AssetEntry> entries = ReadCatalogue(assetsPath, RecipeNames());
        // Maps and level files are input too: check them all before the first write.
        for (const AssetEntry& e : entries) {
            if (e.kind != AssetKind::Image || e.recipe != "terrain") continue;
            if (e.Attr("map").empty()) e.Fail("a terrain picture needs a \"map\"");
            for (const char* attr : {"map", "level"}) {
                const std::string p = e.Attr(attr);
                // Refuses ".." anywhere in the path, even inside a name such as "a..b". An empty
                // path passes here, because "level" is optional and "map" was tested above.
                if (p.find("..") != std::string::npos || (!p.empty() && p[0] == '/')) {
                    e.Fail(std::string("the ") + attr + " path leaves the data folder: " + p);
                }
            }
            const TerrainMap map = TerrainMap::Read(dataDir + "/" + e.Attr("map"));
            if (map.BackgroundWidth() != e.width || map.BackgroundHeight() != e.height) {
                e.Fail("the map's background is " + std::to_string(map.BackgroundWidth()) + "x" +
                       std::to_string(map.BackgroundHeight()) + ", the picture " + e.Attr("size"));
            }
            if (!e.Attr("level").empty()) {
                // Loaded just for the checks; the document is dropped and WriteLevel reads the
                // file again.
                pugi::xml_document doc;
                LoadLevel(e, dataDir, map, &doc);
            }
        }
        // The context holds pointers to both painters, so they must outlive the loop over the
        // entries.
        TextPainter regular(fontsDir + "/DejaVuSans.ttf");
        TextPainter bold(fontsDir + "/DejaVuSans-Bold.ttf");
        RecipeContext ctx{&regular, &bold, dataDir};
        std::vector<std::pair<std::string, Canvas>> sheet;
        for (const AssetEntry& e : entries) {
            switch (e.kind) {
            case AssetKind::Image:
                // Passing null spares keeping every canvas in memory when no sheet is wanted.
                MakeImage(e, ctx, labels, out, sheetPath.empty() ? nullptr : &sheet);
                if (e.recipe == "terrain" && !e.Attr("level").empty()) {
                    WriteLevel(e, dataDir, TerrainMap::Read(dataDir + "/" + e.Attr("map")), out);
                }
                break;
            case AssetKind::Font: MakeFont(e, fontsDir, out); break;
            case AssetKind::Sound: MakeSoundFile(e, out); break;
            case AssetKind::Music: MakeMusicFile(e, out); break;
            case AssetKind::Movie: {
                MovieSettings settings;
                settings.width = int32_t(e.Number("width", 160));
                settings.height = int32_t(e.Number("height", 120));
                settings.fps = int32_t(e.Number("fps", 15));
                settings.seconds = e.Number("seconds", 3);
                settings.seed = e.seed;
                WriteMovie(out.Prepare(e.path), settings);
                break;
            }
            }
        }
        if (!sheetPath.empty()) WriteSheet(sheetPath, sheet, regular);
    } catch (const std::exception& ex) {
        out.RemoveAll();
        std::fprintf(stderr, "mkassets: %s\n", ex.what());
        return 1;
    }
    return 0;
}
