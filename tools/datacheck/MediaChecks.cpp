// Checks of the generated media: each entry of the assets file has its file, and the file decodes.

#include "tools/datacheck/DataCheck.h"
#include "tools/datacheck/MediaFiles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

// The form "suffix" turns "a/b.png" into "a/b_.png", and any other form gives "a/_b.png". The
// alpha picture is a .png whatever the extension of the colour picture.
std::string AlphaPathOf(const std::string& path, const std::string& form)
{
    const fs::path p(path);
    const std::string stem = p.stem().string();
    return (p.parent_path() / (form == "suffix" ? stem + "_.png" : "_" + stem + ".png")).string();
}

// Stops at a picture that does not decode, since the later tests need its real size. After that, a
// wrong size, a wrong grid and a wrong alpha picture are each reported independently.
void CheckPicture(CheckContext& ctx, const AssetRecord& r)
{
    int32_t w = 0, h = 0;
    if (!PictureSize(ctx.Res(r.path), &w, &h)) {
        ctx.Problem(r.path + " (" + r.id + ") is missing or does not decode");
        return;
    }
    if (w != r.width || h != r.height) {
        ctx.Problem(r.path + " is " + std::to_string(w) + "x" + std::to_string(h) + ", the catalogue says " +
                    std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    // The tests for zero or negative counts must stay in front of the remainders, which would
    // otherwise divide by zero. The grid is held against the decoded size, not the listed one: a
    // picture 100 wide with 3 columns leaves 1 over and is reported.
    if (r.cols <= 0 || r.rows <= 0 || w % r.cols != 0 || h % r.rows != 0) {
        ctx.Problem(r.path + ": the cel grid " + std::to_string(r.cols) + "x" + std::to_string(r.rows) +
                    " does not divide it");
    }
    const auto alpha = r.attrs.find("alpha");
    if (alpha != r.attrs.end()) {
        // The alpha picture is compared with the size of the decoded colour picture, so a wrong
        // size in the catalogue does not cause a second report here.
        const std::string a = AlphaPathOf(r.path, alpha->second);
        int32_t aw = 0, ah = 0;
        if (!PictureSize(ctx.Res(a), &aw, &ah)) {
            ctx.Problem(a + " (alpha of " + r.path + ") is missing or does not decode");
        } else if (aw != w || ah != h) {
            ctx.Problem(a + " differs in size from " + r.path);
        }
    }
}

// The planes are read before the characters, because each character's rectangle is tested against
// the size its page turned out to have.
void CheckBitmapFont(CheckContext& ctx, const AssetRecord& r)
{
    pugi::xml_document doc;
    if (!doc.load_file(ctx.Res(r.path).c_str())) {
        ctx.Problem(r.path + " (" + r.id + ") is missing or not XML");
        return;
    }
    const pugi::xml_node root = doc.child("VizidFont");
    if (!root) {
        ctx.Problem(r.path + " has no VizidFont root");
        return;
    }
    // Indexed by plane id, 0 to 7. A page that no plane describes stays 0x0, so a character placed
    // on it with ordinary coordinates is reported too.
    int32_t pageW[8] = {}, pageH[8] = {};
    for (pugi::xml_node plane : root.child("ImagePlanes").children("Plane")) {
        const int id = plane.attribute("id").as_int(-1);
        // The range test comes first, as the id is then used as an index into both arrays; a plane
        // without an id reads as -1 and fails it.
        if (id < 0 || id > 7 || !PictureSize(ctx.Res(plane.attribute("path").value()), &pageW[id], &pageH[id])) {
            ctx.Problem(r.path + ": page \"" + plane.attribute("path").value() + "\" is missing or does not decode");
        }
    }
    int32_t chars = 0;
    for (pugi::xml_node c : root.child("FontTable").children("Char")) {
        chars++;
        const int page = c.attribute("graphic_id").as_int();
        // The right and bottom edges are inclusive: on a page 256 wide, an sx2 of 255 still fits
        // and 256 does not.
        const int x2 = c.attribute("sx2").as_int(), y2 = c.attribute("sy2").as_int();
        if (page < 0 || page > 7 || c.attribute("sx1").as_int() < 0 || c.attribute("sy1").as_int() < 0 ||
            x2 >= pageW[page] || y2 >= pageH[page]) {
            ctx.Problem(r.path + ": character \"" + c.attribute("code").value() + "\" lies outside its page");
        }
    }
    if (chars == 0) ctx.Problem(r.path + " lists no characters");
}

}  // namespace

// Without an assets path there is nothing to compare and the check passes silently. The element
// name of each record picks its test; "music" has no branch here, as CheckMusicLength covers it,
// and other unlisted kinds are passed over.
void CheckAssetFiles(CheckContext& ctx)
{
    if (ctx.assetsPath.empty()) return;
    std::vector<AssetRecord> assets;
    if (!ReadAssets(ctx.assetsPath, &assets)) {
        ctx.Problem("cannot read " + ctx.assetsPath);
        return;
    }
    for (const AssetRecord& r : assets) {
        if (r.kind == "image") {
            CheckPicture(ctx, r);
        } else if (r.kind == "font") {
            CheckBitmapFont(ctx, r);
        } else if (r.kind == "sound") {
            std::string why;
            // The extension decides the test, in lower case only: a .wav has its chunks walked,
            // and everything else must decode as Vorbis. There 0 bytes fails as well as -1, so a
            // stream without samples is reported.
            if (r.path.size() > 4 && r.path.compare(r.path.size() - 4, 4, ".wav") == 0) {
                if (!WavLooksRight(ctx.Res(r.path), &why)) ctx.Problem(r.path + " (" + r.id + "): " + why);
            } else if (VorbisDecodedBytes(ctx.Res(r.path)) <= 0) {
                ctx.Problem(r.path + " (" + r.id + ") is missing or does not decode");
            }
        } else if (r.kind == "movie") {
            MovieFacts facts;
            // A movie entry without width or height is expected to be 160x120.
            const int32_t w = std::atoi(r.attrs.count("width") ? r.attrs.at("width").c_str() : "160");
            const int32_t h = std::atoi(r.attrs.count("height") ? r.attrs.at("height").c_str() : "120");
            if (!MovieDecodes(ctx.Res(r.path), &facts)) {
                ctx.Problem(r.path + " (" + r.id + ") is missing or does not decode as Theora with a Vorbis track");
            } else if (facts.width != w || facts.height != h) {
                ctx.Problem(r.path + " shows " + std::to_string(facts.width) + "x" + std::to_string(facts.height) +
                            ", the catalogue says " + std::to_string(w) + "x" + std::to_string(h));
            }
        }
    }
}

void CheckMusicLength(CheckContext& ctx)
{
    // Every track of the catalogue and every other one the run folder holds.
    std::vector<std::string> tracks;
    std::vector<AssetRecord> assets;
    // A failed read is not reported here, because CheckAssetFiles already does that; the tracks
    // found in the folder are still checked.
    if (!ctx.assetsPath.empty()) ReadAssets(ctx.assetsPath, &assets);
    for (const AssetRecord& r : assets) {
        if (r.kind == "music") tracks.push_back(r.path);
    }
    std::error_code ec;
    // With the error code a missing folder gives an empty loop instead of an exception. The names
    // are built with the same "res/music/" start that the catalogue's paths need to have, or the
    // search below would not match them and a track would be tested twice.
    for (const auto& entry : fs::directory_iterator(ctx.Res("res/music"), ec)) {
        const std::string rel = "res/music/" + entry.path().filename().string();
        if (entry.path().extension() == ".ogg" && std::find(tracks.begin(), tracks.end(), rel) == tracks.end()) {
            tracks.push_back(rel);
        }
    }
    for (const std::string& t : tracks) {
        const int64_t bytes = VorbisDecodedBytes(ctx.Res(t));
        // A negative count means a failure to decode, so it must be told apart before the length
        // test. The limit itself is too short: 32768 bytes is reported and 32769 passes.
        if (bytes < 0) {
            ctx.Problem(t + " is missing or does not decode");
        } else if (bytes <= 32768) {
            ctx.Problem(t + " decodes to " + std::to_string(bytes) + " bytes, not more than 32768");
        }
    }
}

// An empty file counts as missing. The regular-file test runs first, so the size is asked only of
// a file that exists.
void CheckFontCopies(CheckContext& ctx)
{
    for (const char* f : {"res/fonts/DejaVuSans.ttf", "res/fonts/DejaVuSans-Bold.ttf", "res/fonts/sys/arial.ttf",
                          "res/LICENSES/DejaVu-fonts.txt"}) {
        std::error_code ec;
        if (!fs::is_regular_file(ctx.Res(f), ec) || fs::file_size(ctx.Res(f), ec) == 0)
            ctx.Problem(std::string(f) + " is missing");
    }
}

}  // namespace datacheck
