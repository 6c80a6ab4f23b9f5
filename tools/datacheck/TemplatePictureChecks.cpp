// The pictures of the item templates as the level board shows them: a random image whose picture does not
// outlast the update that starts its run is never drawn running, an item whose pictures all lie in
// layers the board does not draw is invisible on the map, a door is clicked on its picture only, an item's
// higher level shows a picture of its own, a placement zone's picture is drawn strong enough to read
// under the board's half-transparent tint, and a thing standing on the map holds its cell.

#include "tools/datacheck/DataCheck.h"
#include "tools/datacheck/Manifest.h"
#include "tools/datacheck/MediaFiles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

// The game's update step: a random image's run starts in an update and advances by this much in it, so
// a picture no longer than this ends its run before it is ever drawn.
constexpr int32_t kUpdateMs = 10;

// The board draws each item's layers from "under_bottom" up to "tips" (LevelBoard::Draw); "earth" and
// "road" only appear in whole-item pictures (dialogs, the interface).
const std::set<std::string> kBoardLayers = {"under_bottom", "bottom",      "fog_of_war",   "bottom_over",
                                            "normal",       "normal_over", "effects",      "overimages",
                                            "flying",       "items_ui",    "over_effects", "tips"};
const std::set<std::string> kOtherLayers = {"earth", "road"};

// An image or effect entry: its attributes as the variant ends up with them.
using Entry = std::map<std::string, std::string>;

// The entries of one kind of a variant by uid, and the uids disabled so far.
struct EntrySet {
    std::map<std::string, Entry> entries;
    std::set<std::string> disabled;
};

bool Flag(const Entry& entry, const char* name)
{
    const auto found = entry.find(name);
    if (found == entry.end() || found->second.empty()) return false;
    const char c = found->second[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

std::string Text(const Entry& entry, const char* name)
{
    const auto found = entry.find(name);
    return found == entry.end() ? std::string() : found->second;
}

// The game's merge of a variant's entries: an entry whose uid exists changes the attributes it gives and
// goes when it ends up disabled; a new entry is added unless it is disabled or its uid was disabled before.
void MergeEntries(const pugi::xml_node& group, EntrySet* set)
{
    for (const pugi::xml_node element : group.children()) {
        const std::string uid = element.attribute("uid").value();
        Entry read;
        for (const pugi::xml_attribute a : element.attributes()) read[a.name()] = a.value();
        const auto existing = set->entries.find(uid);
        if (existing != set->entries.end()) {
            // An empty text leaves the text as it was; an empty number or flag reads as 0.
            static const std::set<std::string> kTexts = {"uid", "name", "subtype", "image", "layer", "eff_name"};
            for (const auto& [name, value] : read)
                if (!value.empty() || !kTexts.count(name)) existing->second[name] = value;
            if (Flag(existing->second, "disabled")) {
                set->entries.erase(existing);
                set->disabled.insert(uid);
            }
            continue;
        }
        if (Flag(read, "disabled"))
            set->disabled.insert(uid);
        else if (!set->disabled.count(uid))
            set->entries[uid] = read;
    }
}

// The layer name an entry is drawn in: "normal" when it names none.
std::string LayerOf(const Entry& entry)
{
    const std::string layer = Text(entry, "layer");
    return layer.empty() ? "normal" : layer;
}

void CheckVariant(CheckContext& ctx, const std::string& who, const EntrySet& images, const EntrySet& effects,
                  const std::map<std::string, int32_t>& pictureTimes)
{
    bool drawn = false;
    std::vector<std::string> hidden;
    for (const auto& [uid, image] : images.entries) {
        const std::string picture = Text(image, "image");
        const std::string name = Text(image, "name");
        // A "click_only" member only gives the item its click area: it is never drawn.
        if (picture.empty() || name == "click_only") continue;
        const std::string layer = LayerOf(image);
        if (kBoardLayers.count(layer)) {
            drawn = true;
        } else {
            const std::string where =
                kOtherLayers.count(layer) ? "layer \"" + layer + "\"" : "the unknown layer \"" + layer + "\"";
            hidden.push_back(picture + " (\"" + name + "\") sits in " + where);
        }
        if (!Flag(image, "is_random") && !Flag(image, "is_rnd_first")) continue;
        const auto time = pictureTimes.find(picture);
        if (time == pictureTimes.end()) continue;  // the manifest checks name a missing picture
        const int32_t length = std::max(1, time->second);
        if (length <= kUpdateMs)
            ctx.Problem(who + ": the random image \"" + name + "\" shows " + picture + ", whose animation lasts " +
                        std::to_string(length) + " ms: a run no longer than one update (" + std::to_string(kUpdateMs) +
                        " ms) starts and ends before it is drawn");
    }
    for (const auto& [uid, effect] : effects.entries)
        if (!Text(effect, "eff_name").empty() && kBoardLayers.count(LayerOf(effect))) drawn = true;
    if (drawn || hidden.empty()) return;
    std::string text = who + (hidden.size() == 1 ? ": its only picture " : ": each of its pictures ");
    for (size_t i = 0; i < hidden.size(); ++i) text += (i ? ", " : "") + hidden[i];
    ctx.Problem(text + ", which the level board does not draw");
}

// A door takes the player to another location: it answers only a click on its picture (its hit mask), so a
// click on the ground beside it centres the view as everywhere else. A click rectangle would stretch it
// over that ground.
void CheckDoorClicks(CheckContext& ctx, const std::string& who, const pugi::xml_node& variant)
{
    for (const pugi::xml_node a : variant.child("attributes").children("a")) {
        const pugi::xml_attribute rect = a.attribute("click_rect");
        if (!rect) continue;
        int32_t x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(rect.value(), "%d;%d;%d;%d", &x, &y, &w, &h) == 4 && w > 0 && h > 0)
            ctx.Problem(who + ": a door with the click rectangle \"" + rect.value() +
                        "\", which takes clicks on the ground beside its picture");
    }
}

// The image an entry named "default" shows ("" when the variant has none); its cels count as the same
// picture, as a farm's turning sails do.
std::string DefaultPicture(const EntrySet& images)
{
    for (const auto& [uid, image] : images.entries)
        if (Text(image, "name") == "default") return Text(image, "image");
    return std::string();
}

// The board tints a zone's picture ("holo") at about half strength (DrawZones): a picture whose fill is
// itself faint leaves the zone barely visible over grass.
constexpr int32_t kZoneFillAlpha = 0xC0;

// The fill's alpha of a generated diamond picture: the last two digits of its first colour ("#RRGGBBAA"),
// 255 for an opaque "#RRGGBB"; -1 when the catalogue gives none.
int32_t DiamondFillAlpha(const AssetRecord& asset)
{
    const auto colors = asset.attrs.find("colors");
    if (colors == asset.attrs.end() || colors->second.size() < 7 || colors->second[0] != '#') return -1;
    const std::string first = colors->second.substr(0, colors->second.find(' '));
    if (first.size() == 7) return 255;
    if (first.size() != 9) return -1;
    return static_cast<int32_t>(std::strtol(first.substr(7, 2).c_str(), nullptr, 16));
}

void CheckZonePictures(CheckContext& ctx, const std::string& who, const EntrySet& images,
                       const std::map<std::string, AssetRecord>& assets)
{
    for (const auto& [uid, image] : images.entries) {
        if (Text(image, "name") != "holo") continue;
        const std::string picture = Text(image, "image");
        const auto asset = assets.find(picture);
        if (asset == assets.end()) continue;
        const int32_t alpha = DiamondFillAlpha(asset->second);
        if (alpha >= 0 && alpha < kZoneFillAlpha)
            ctx.Problem(who + ": its zone picture " + picture + " is filled at alpha " + std::to_string(alpha) +
                        ", below " + std::to_string(kZoneFillAlpha) +
                        ": under the board's half-transparent tint the zone hardly shows over the grass");
    }
}

// Things that only cover the ground (grass, bushes, the river's waves, the fog's helpers, the fields): a
// building clears them away or they lie flat. Everything else that stands on the map holds its cell.
const std::set<std::string> kGroundCover = {"grass", "bush", "waves", "no_fog", "field"};

// The codes of a footprint's text ("x;y;w;h;row...", rows run-length coded: a base-36 value and its
// repeat count less one); empty when it covers nothing.
std::vector<int32_t> FootprintCodes(const std::string& text)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at = text.find(';'); at != std::string::npos; from = at + 1, at = text.find(';', from))
        fields.push_back(text.substr(from, at - from));
    fields.push_back(text.substr(from));
    std::vector<int32_t> codes;
    if (fields.size() < 4 || std::atoi(fields[2].c_str()) <= 0 || std::atoi(fields[3].c_str()) <= 0) return codes;
    const auto digit = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    };
    for (size_t f = 4; f < fields.size(); ++f)
        for (size_t i = 0; i < fields[f].size(); i += 2) {
            const int32_t repeat = i + 1 < fields[f].size() ? digit(fields[f][i + 1]) + 1 : 1;
            for (int32_t n = 0; n < repeat; ++n) codes.push_back(digit(fields[f][i]));
        }
    return codes;
}

// A tree, a post or a chest with no footprint is cleared away by a building laid over it; one whose
// footprint leaves free ground (codes 2 and 3) gets a building or a field drawn over it.
void CheckHeldCell(CheckContext& ctx, const std::string& who, const pugi::xml_node& item, const pugi::xml_node& variant)
{
    const std::string type = item.attribute("type").value();
    if ((type != "tree" && type != "different") || kGroundCover.count(item.attribute("subtype").value())) return;
    for (const pugi::xml_node a : variant.child("attributes").children("a")) {
        const pugi::xml_attribute footprint = a.attribute("pass_map");
        if (!footprint) continue;
        const std::vector<int32_t> codes = FootprintCodes(footprint.value());
        const bool held = std::any_of(codes.begin(), codes.end(), [](int32_t c) { return c != 0 && c != 2 && c != 3; });
        if (!held)
            ctx.Problem(who + ": its footprint \"" + footprint.value() +
                        "\" leaves its cell free ground: a building or a field is laid over it");
    }
}

void CheckTemplatesFile(CheckContext& ctx, const fs::path& file, const std::string& rel,
                        const std::map<std::string, int32_t>& pictureTimes,
                        const std::map<std::string, AssetRecord>& assets)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return;  // the items check reports it
    for (const pugi::xml_node group : doc.child("root").child("templates").children()) {
        for (const pugi::xml_node item : group.children("template")) {
            // Variants after variant 0 start as copies of it.
            bool haveBase = false;
            EntrySet baseImages, baseEffects;
            std::string firstLevelPicture;
            for (const pugi::xml_node variant : item.children("variant")) {
                EntrySet images = baseImages, effects = baseEffects;
                MergeEntries(variant.child("images"), &images);
                MergeEntries(variant.child("effects"), &effects);
                if (!haveBase && variant.attribute("index").as_int() == 0) {
                    haveBase = true;
                    baseImages = images;
                    baseEffects = effects;
                }
                const std::string who = rel + ": " + item.attribute("name").value() + " variant " +
                                        variant.attribute("index").value() + " (" + variant.attribute("name").value() +
                                        ")";
                CheckVariant(ctx, who, images, effects, pictureTimes);
                CheckZonePictures(ctx, who, images, assets);
                // A level the player upgrades to must look upgraded on the map.
                const std::string level = variant.attribute("name").value();
                const std::string picture = DefaultPicture(images);
                if (level == "level_1")
                    firstLevelPicture = picture;
                else if (level.rfind("level_", 0) == 0 && !picture.empty() && picture == firstLevelPicture)
                    ctx.Problem(who + ": it shows " + picture +
                                ", the picture of its level_1: the upgraded item looks the same on the map");
                if (std::string(item.attribute("subtype").value()) == "door") CheckDoorClicks(ctx, who, variant);
                CheckHeldCell(ctx, who, item, variant);
            }
        }
    }
}

}  // namespace

void CheckTemplatePictures(CheckContext& ctx)
{
    std::vector<ManifestEntry> manifest;
    ReadManifest(ctx, &manifest);
    std::map<std::string, int32_t> pictureTimes;
    for (const ManifestEntry& e : manifest)
        if (e.kind == "Image") pictureTimes[e.id] = e.animTime;
    std::vector<AssetRecord> catalogue;
    if (!ctx.assetsPath.empty()) ReadAssets(ctx.assetsPath, &catalogue);
    std::map<std::string, AssetRecord> assets;
    for (const AssetRecord& asset : catalogue) assets[asset.id] = asset;
    std::error_code ec;
    std::vector<fs::path> folders;
    for (const auto& folder : fs::directory_iterator(ctx.Res("res/xml"), ec))
        if (folder.is_directory()) folders.push_back(folder.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        const fs::path file = folder / "templates.xml";
        if (fs::is_regular_file(file, ec))
            CheckTemplatesFile(ctx, file, "res/xml/" + folder.filename().string() + "/templates.xml", pictureTimes,
                               assets);
    }
}

}  // namespace datacheck
