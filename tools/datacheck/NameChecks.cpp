// Checks of names: the manifest's ids against the files and the catalogue, collisions between fonts and
// pictures, the terrain rows of the level files, the groups, pictures and templates the level settings
// name, and the ids and styles the dialog descriptions name.

#include "tools/datacheck/DataCheck.h"
#include "tools/datacheck/Manifest.h"
#include "tools/datacheck/MediaFiles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace datacheck {

namespace fs = std::filesystem;

namespace {

// The path is relative to the resource root that ctx.Res applies. A folder of that name does not
// count, and the error_code overload turns a missing or unreadable path into false instead of an
// exception.
bool Exists(const CheckContext& ctx, const std::string& rel)
{
    std::error_code ec;
    return fs::is_regular_file(ctx.Res(rel), ec);
}

// The last dot counts as an extension when it stands after the last slash of either kind. So
// "fx.old/smoke" has none: its dot is at 2 and its slash at 6.
bool HasExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// The file a resource path names, probing extensions the way the loaders do; "" when none exists.
std::string FindFile(const CheckContext& ctx, const std::string& path, const std::vector<const char*>& extensions)
{
    // The exact path wins over any probing, so a path that already exists is returned unchanged
    // whatever its extension.
    if (Exists(ctx, path)) return path;
    // A path that spells out its extension is not tried with another: "pic.png" fails here even
    // when pic.dds lies beside it.
    if (HasExtension(path)) return "";
    // The order of the list decides when several files share the name, so callers pass the
    // preferred format first.
    for (const char* ext : extensions) {
        if (Exists(ctx, path + ext)) return path + ext;
    }
    return "";
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

// Returns the digits part of a settings file's name, or "" when the name is not of that form.
// "level_settings1_2.xml" becomes "level1_2.xml" for the name test and gives the key "1_2". A
// valid key holds digits, so an empty result can safely mean "not a settings file".
std::string LevelSettingsKey(const std::string& name)
{
    const std::string prefix = "level_settings";
    // rfind with position 0 matches only at the start. It has to come first: substr throws when
    // its start lies past the end of a name shorter than the prefix.
    if (name.rfind(prefix, 0) != 0 || !IsLevelFileName("level" + name.substr(prefix.size()))) return "";
    // The 4 is the length of ".xml", which the name test above has already confirmed. For
    // "level_settings1_2.xml" that is 21 - 14 - 4 = 3 characters.
    return name.substr(prefix.size(), name.size() - prefix.size() - 4);
}

// Accepts "level", then two or three groups of digits joined by single underscores, then ".xml".
// "level1_2.xml" and "level1_2_3.xml" pass, "level1.xml" has too few groups, and
// "level_settings1_2.xml" fails at the underscore that no digit precedes. Letter case matters.
bool IsLevelFileName(const std::string& name)
{
    const std::string head = "level", tail = ".xml";
    // The length test comes first so that the subtraction for the tail cannot wrap around, and so
    // that "level.xml", with nothing between head and tail, is refused.
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    // Groups are counted by their separators, so the count starts at one. The digit flag says
    // whether the current group has a digit yet; it is cleared at each underscore, which rejects
    // "level1__2.xml".
    int32_t groups = 1;
    bool digit = false;
    for (size_t i = head.size(); i < name.size() - tail.size(); i++) {
        if (std::isdigit(static_cast<unsigned char>(name[i]))) {
            digit = true;
        } else if (name[i] == '_' && digit) {
            groups++;
            digit = false;
        } else {
            return false;
        }
    }
    // A trailing underscore leaves the flag false, so "level1_2_.xml" is refused although its
    // group count is in range.
    return digit && (groups == 2 || groups == 3);
}

// Goes through the manifest's entries and tests in turn that the file exists, that an image's grid
// divides its pixels, and that the grid agrees with the catalogue's. An entry without a file gets
// that one report and skips the grid tests.
void CheckManifestIds(CheckContext& ctx)
{
    std::vector<ManifestEntry> manifest;
    if (!ReadManifest(ctx, &manifest)) return;  // no manifest yet: the catalogue checks stand alone
    std::vector<AssetRecord> assets;
    // The result is not tested: with no catalogue entries the map below stays empty and the
    // comparison of grids finds nothing to compare.
    if (!ctx.assetsPath.empty()) ReadAssets(ctx.assetsPath, &assets);
    // The map points into the assets vector, so that vector must not grow or be moved while the
    // map is in use. If an id repeats, the later record replaces the earlier one.
    std::map<std::string, const AssetRecord*> pictures;
    for (const AssetRecord& a : assets) {
        if (a.kind == "image" && !a.id.empty()) pictures[a.id] = &a;
    }
    for (const ManifestEntry& e : manifest) {
        // Entries with an empty path or one that starts with '!' are passed over without a report.
        if (e.path.empty() || e.path[0] == '!') continue;
        std::string file;
        if (e.kind == "Image") {
            file = FindFile(ctx, e.path, {".dds", ".png", ".jpg"});
        } else if (e.kind == "Sound") {
            file = FindFile(ctx, e.path, {".ogg", ".wav"});
        } else {
            // With no extensions to probe, the other kinds must give the exact path of their file.
            file = FindFile(ctx, e.path, {});
        }
        if (file.empty()) {
            ctx.Problem(e.kind + " " + e.id + ": no file for \"" + e.path + "\"");
            continue;
        }
        if (e.kind != "Image") continue;
        int32_t w = 0, h = 0;
        // The size test guards the subtraction that finds the last four characters. A .dds file is
        // not measured, and a picture whose size cannot be read skips the division test without a
        // report.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".dds") != 0 && PictureSize(ctx.Res(file), &w, &h)) {
            // The tests for zero and below must stay ahead of the remainders, which would
            // otherwise divide by zero. A 400x100 picture with a 4x1 grid passes; at 402 pixels
            // wide the remainder is 2 and it is reported.
            if (e.cols <= 0 || e.rows <= 0 || w % e.cols != 0 || h % e.rows != 0) {
                ctx.Problem("Image " + e.id + ": the grid " + std::to_string(e.cols) + "x" + std::to_string(e.rows) +
                            " does not divide " + std::to_string(w) + "x" + std::to_string(h));
            }
        }
        // This comparison needs no pixels, so it also covers .dds files. An image the catalogue
        // does not hold is left alone.
        const auto it = pictures.find(e.id);
        if (it != pictures.end() && (it->second->cols != e.cols || it->second->rows != e.rows)) {
            ctx.Problem("Image " + e.id + ": the manifest's grid " + std::to_string(e.cols) + "x" +
                        std::to_string(e.rows) + " differs from the generated " + std::to_string(it->second->cols) +
                        "x" + std::to_string(it->second->rows));
        }
    }
}

// Judges the pictures that the manifest holds; an id of the table that the manifest does not name
// gives no report here.
void CheckHudPictures(CheckContext& ctx)
{
    // The in-level interface draws these cels of its pictures: the unit panel's four looks (plain, hover,
    // selected, selected hover), the general's three portraits, the four bonus icons and a button's four
    // states; the general's level plate and the task count's badge are drawn whole, under a number the
    // panel writes itself, so a strip of several cels there shows them all at once.
    const struct {
        const char* id;
        int32_t cels;
        // True makes the count a fixed number; false makes it a minimum, so that extra cels are
        // allowed.
        bool exactly;
    } looks[] = {{"IMG_I_AVATARS_BG", 4, false},       {"IMG_I_GENERAL_PORT", 3, false},
                 {"IMG_I_BONUS_ICONS", 4, false},      {"IMG_I_BUILD_BUTTON", 4, false},
                 {"IMG_I_BUILD_BUTTON_RED", 4, false}, {"IMG_I_HELP_BUTTON", 4, false},
                 {"IMG_I_GENERAL_LEVEL", 1, true},     {"IMG_I_TASK_DIGIT", 1, true}};
    std::vector<ManifestEntry> manifest;
    if (!ReadManifest(ctx, &manifest)) return;
    for (const ManifestEntry& e : manifest) {
        if (e.kind != "Image") continue;
        for (const auto& look : looks) {
            if (e.id != look.id) continue;
            // The cels are counted over the whole grid, so a 2x2 sheet satisfies a need for four
            // just as a 4x1 strip does.
            const int32_t cels = e.cols * e.rows;
            if (look.exactly ? cels != look.cels : cels < look.cels)
                ctx.Problem("Image " + e.id + " has " + std::to_string(cels) + " cels; the interface draws it with " +
                            (look.exactly ? "exactly " : "at least ") + std::to_string(look.cels));
        }
    }
}

// Gathers ids and paths from the catalogue, adds the manifest's ids, and last compares the font
// names with the joined picture names. The order matters: the font loop at the end needs both
// sources in the seen map.
void CheckNameCollisions(CheckContext& ctx)
{
    std::vector<AssetRecord> assets;
    if (!ctx.assetsPath.empty()) ReadAssets(ctx.assetsPath, &assets);
    std::vector<ManifestEntry> manifest;
    // A manifest that cannot be read does not end the check, since the catalogue's entries can
    // still clash with each other.
    ReadManifest(ctx, &manifest);
    // Ids per kind; the manifest may repeat an id the catalogue names (that is the same resource).
    std::map<std::string, std::set<std::string>> seen;  // kind -> ids
    std::map<std::string, std::string> stems;           // lower-case path without extension -> path
    // Pictures and fonts share one map of stems, so a font file can collide with a picture file.
    // "Gfx/Hero.png" and "gfx/hero.jpg" both reduce to "gfx/hero" and are reported.
    auto addPath = [&](const std::string& path) {
        const std::string stem = Lower(HasExtension(path) ? path.substr(0, path.rfind('.')) : path);
        const auto it = stems.find(stem);
        // Two entries with the identical path are the same file and not a collision.
        if (it != stems.end() && it->second != path) {
            ctx.Problem("\"" + path + "\" and \"" + it->second +
                        "\" collide once the extension or letter case is dropped");
        }
        // The newest path replaces the older one, so a third file with the stem is compared with
        // the second, not the first.
        stems[stem] = path;
    };
    for (const AssetRecord& a : assets) {
        if (a.kind != "image" && a.kind != "font") continue;
        // insert reports false in its second field when the id was already there. Records without
        // an id are left out, or they would count as duplicates of one another.
        if (!a.id.empty() && !seen[a.kind].insert(a.id).second) ctx.Problem("two " + a.kind + "s are named " + a.id);
        addPath(a.path);
    }
    // Kept apart from the joined set so that an id repeated within the manifest is reported, while
    // one that the catalogue also names is not.
    std::map<std::string, std::set<std::string>> manifestSeen;
    for (const ManifestEntry& e : manifest) {
        if (e.kind != "Image" && e.kind != "Font") continue;
        if (!manifestSeen[e.kind].insert(e.id).second) ctx.Problem("the manifest names two " + e.kind + "s " + e.id);
        // The manifest writes its kinds with a capital and the catalogue in lower case; both go
        // under the catalogue's spelling.
        seen[e.kind == "Image" ? "image" : "font"].insert(e.id);
    }
    // A bitmap font's pages are shared pictures named "<font> <page>": no picture may take such a name.
    for (const std::string& font : seen["font"]) {
        // Indexing the map may add an empty "image" set in the middle of the loop over the fonts.
        // That is harmless because inserting into std::map leaves references to its other elements
        // valid.
        if (seen["image"].count(font)) ctx.Problem(font + " names both a font and a picture");
        // Pages 0 to 7 are tested, so for a font "Main" the names "Main 0" to "Main 7" are taken.
        for (int page = 0; page < 8; page++) {
            const std::string pageName = font + " " + std::to_string(page);
            if (seen["image"].count(pageName))
                ctx.Problem("the picture " + pageName + " collides with a page of font " + font);
        }
    }
}

// Looks at level files exactly one folder below res/xml, and compares the number of terrain rows
// each declares with the number it holds.
void CheckLevelRows(CheckContext& ctx)
{
    std::error_code ec;
    // Given an error_code, the iterator of a missing folder starts at its end, so the loop runs
    // zero times instead of throwing.
    for (const auto& folder : fs::directory_iterator(ctx.Res("res/xml"), ec)) {
        if (!folder.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(folder.path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (!IsLevelFileName(name)) continue;
            const std::string rel = "res/xml/" + folder.path().filename().string() + "/" + name;
            pugi::xml_document doc;
            if (!doc.load_file(entry.path().c_str())) {
                ctx.Problem(rel + " is not well-formed XML");
                continue;
            }
            // pugixml returns an empty node for a missing child, and its attributes read as 0. A
            // file without root or passabilities therefore needs no test of its own and ends at
            // "no terrain grid".
            const pugi::xml_node pass = doc.child("root").child("passabilities");
            const int rows = pass.attribute("rows").as_int(), columns = pass.attribute("columns").as_int();
            int count = 0;
            for (pugi::xml_node row = pass.child("row"); row; row = row.next_sibling("row")) count++;
            // Tested before the count so that a missing grid gives one report and not a second
            // about its rows. With rows="20" and 19 row elements the next branch reports the
            // difference. The columns are only required to be positive.
            if (rows <= 0 || columns <= 0) {
                ctx.Problem(rel + " has no terrain grid");
            } else if (count != rows) {
                ctx.Problem(rel + " has " + std::to_string(count) + " rows of terrain for " + std::to_string(rows) +
                            " rows");
            }
        }
    }
}

namespace {

// The ids of the manifest's resource groups.
std::set<std::string> ReadManifestGroups(const CheckContext& ctx)
{
    std::set<std::string> groups;
    pugi::xml_document doc;
    // An unreadable file gives an empty set. The caller must not take that for "no groups exist",
    // so it uses the set only when the manifest itself was read.
    if (!doc.load_file(ctx.Res("res/xml/resources.xml").c_str())) return groups;
    for (pugi::xml_node section : doc.child("ResourceManifest").children("Resources"))
        groups.insert(section.attribute("id").value());
    return groups;
}

// The template names of a game-mode folder's templates file.
std::set<std::string> ReadTemplateNames(const fs::path& folder)
{
    std::set<std::string> names;
    pugi::xml_document doc;
    // Without a readable templates file the set is empty, and each building rule of that folder's
    // levels is then reported.
    if (!doc.load_file((folder / "templates.xml").c_str())) return names;
    // The elements between templates and template are walked whatever their tag, so the names of
    // all groups land in one set.
    for (pugi::xml_node group : doc.child("root").child("templates").children())
        for (pugi::xml_node item : group.children("template")) names.insert(item.attribute("name").value());
    return names;
}

// One level settings file: its resource group and pictures in the manifest, its building rules'
// templates in the folder's templates file.
void CheckSettingsFile(CheckContext& ctx, const std::string& rel, const fs::path& file, bool haveManifest,
                       const std::set<std::string>& groups, const std::set<std::string>& images,
                       const std::set<std::string>& templates)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) {
        ctx.Problem(rel + " is not well-formed XML");
        return;
    }
    const pugi::xml_node level = doc.child("root").child("level");
    std::map<std::string, std::string> settings;  // the first of a name wins, "a" before "attr"
    // emplace leaves an existing key alone, so the order of the two tags here is what gives "a"
    // its precedence. Assigning with [] would reverse it.
    for (const char* tag : {"a", "attr"})
        for (pugi::xml_node a : level.child("settings").children(tag))
            settings.emplace(a.attribute("name").value(), a.attribute("value").value());
    // Without a manifest both sets would be empty and each name would be reported as lacking, so
    // these tests are skipped. The building rules below do not need the manifest and still run.
    if (haveManifest) {
        const auto group = settings.find("res_section");
        // A setting that is absent is accepted; one that is present has to name a known group. The
        // two image settings below follow the same rule.
        if (group != settings.end() && !groups.count(group->second))
            ctx.Problem(rel + " names the resource group " + group->second + ", which the manifest lacks");
        for (const char* key : {"bgimage_id", "fog_image_id"}) {
            const auto image = settings.find(key);
            if (image != settings.end() && !images.count(image->second))
                ctx.Problem(rel + " names Image " + image->second + ", which the manifest lacks");
        }
    }
    for (pugi::xml_node item : level.child("buildings").children("item")) {
        const std::string name = item.attribute("name").value();
        if (!templates.count(name)) ctx.Problem(rel + " has a building rule for " + name + ", which is no template");
    }
}

}  // namespace

// Reads the manifest's images and groups once for all levels, then hands them with the folder's
// own template names to CheckSettingsFile for each settings file.
void CheckLevelSettings(CheckContext& ctx)
{
    std::vector<ManifestEntry> manifest;
    const bool haveManifest = ReadManifest(ctx, &manifest);
    std::set<std::string> images;
    for (const ManifestEntry& e : manifest)
        if (e.kind == "Image") images.insert(e.id);
    const std::set<std::string> groups = ReadManifestGroups(ctx);
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(ctx.Res("res/xml"), ec)) {
        if (!folder.is_directory()) continue;
        // Read anew for each folder, so a level is held against the templates beside it and a
        // template of another folder does not satisfy its rules.
        const std::set<std::string> templates = ReadTemplateNames(folder.path());
        for (const auto& entry : fs::directory_iterator(folder.path(), ec)) {
            const std::string name = entry.path().filename().string();
            // The key serves only as a filter here: an empty one marks a file that is not a
            // level's settings.
            if (LevelSettingsKey(name).empty()) continue;
            const std::string rel = "res/xml/" + folder.path().filename().string() + "/" + name;
            CheckSettingsFile(ctx, rel, entry.path(), haveManifest, groups, images, templates);
        }
    }
}

namespace {

// The styles the in-level interface asks for by name, with the control type each is built as.
const std::pair<const char*, const char*> kCodeNamedStyles[] = {
    {"PopupListStyle", "list"},        {"TaskActionText", "text"},        {"TaskActionsCountText", "text"},
    {"BonusTimeLeftBarStyle", "pbar"}, {"TimeProgressBarStyle", "pbar"},  {"FreeUnitsCountText", "text"},
    {"EnemyNameText", "text"},         {"OurNameText", "text"},           {"EnemyProgressText", "text"},
    {"OurProgressText", "text"},       {"MessageButton", "button"},       {"ChestButton", "button"},
    {"MessageText", "text"},           {"InventoryTitleText", "text"},    {"InventoryCountText1", "text"},
    {"IngameBuildBtnStyle", "button"}, {"IngameMenuBtnStyle", "button"},  {"IngameHelpBtnStyle", "button"},
    {"GBarTutArrowStyle", "image"},    {"IngamePowerBarStyle", "pbar"},   {"IngameSpeedBarStyle", "pbar"},
    {"IngameOratoryBarStyle", "pbar"}, {"IngamePowerNumStyle", "text"},   {"IngameSpeedNumStyle", "text"},
    {"IngameOratoryNumStyle", "text"}, {"IngameSkillLabelStyle", "text"},
};

// The texts native code shows by id: the colour codes of the clouds and of the red tip, and the reasons
// the level board's red tip gives.
const char* const kCodeNamedStrings[] = {"COLOR_CLOUD_TEXT",
                                         "COLOR_RED",
                                         "NO_PATH",
                                         "NO_GRANITE_IN_REACH",
                                         "NO_TREES_IN_REACH",
                                         "PLACE_NOT_ITS_PLACE",
                                         "PLACE_OUT_OF_WATER",
                                         "PLACE_ON_WATER",
                                         "PLACE_OCCUPIED",
                                         "PLACE_ROUGH_GROUND",
                                         "PLACE_NO_FIELD",
                                         "PLACE_NO_FIELD_GREEN",
                                         "TIP_IN_FOG",
                                         "TIP_RAIDER_BLOCKS",
                                         "UI_SHOP_NEEDS_WATER",
                                         "TIP_IN_FOG_NO_BRIDGE",
                                         "PLACE_ON_TREE",
                                         "PLACE_ON_FIELD",
                                         "PLACE_KEEP_ROOM_QUARRY"};

// Reports an id of a dialog element that the manifest does not hold as a resource of the kind.
void CheckDialogId(CheckContext& ctx, const std::map<std::string, std::set<std::string>>& ids, const char* kind,
                   const std::string& where, const std::string& id)
{
    // pugixml gives "" for an attribute that is absent, so callers can pass optional attributes
    // without testing them first.
    if (id.empty()) return;
    // A picture id may carry the cel to draw after a comma ("IMG_AVATARS,1").
    if (std::string(kind) == "Image" && id.find(',') != std::string::npos) {
        // The part before the first comma holds no further comma, so this goes one call deep.
        // "IMG_AVATARS,1" is looked up as "IMG_AVATARS".
        CheckDialogId(ctx, ids, kind, where, id.substr(0, id.find(',')));
        return;
    }
    // Uses find because the map is const, and because a kind with no entries at all must count as
    // lacking the id.
    const auto it = ids.find(kind);
    if (it == ids.end() || !it->second.count(id))
        ctx.Problem(where + " names " + kind + " " + id + ", which the manifest lacks");
}

// The ids of one element (a style or a control) and of its "images" and "font" children.
void CheckDialogElement(CheckContext& ctx, const std::map<std::string, std::set<std::string>>& ids,
                        const std::set<std::string>& styles, const pugi::xml_node& element, const std::string& where)
{
    const std::string style = element.attribute("style").value();
    if (!style.empty() && !styles.count(style))
        ctx.Problem(where + " names the style " + style + ", which is not there");
    for (const char* sound : {"snd_click", "snd_over"})
        CheckDialogId(ctx, ids, "Sound", where, element.attribute(sound).value());
    CheckDialogId(ctx, ids, "Image", where, element.attribute("image").value());
    // Each attribute of the images child is taken as a picture id, whatever the attribute is
    // called. A missing child gives an empty range.
    for (pugi::xml_attribute image : element.child("images").attributes())
        CheckDialogId(ctx, ids, "Image", where, image.value());
    CheckDialogId(ctx, ids, "Font", where, element.child("font").attribute("name").value());
}

// The string ids of a language file; false when the file is not there.
bool ReadLanguageIds(CheckContext& ctx, const std::string& file, std::set<std::string>* ids)
{
    // Returns false silently for a missing file, while a malformed one is reported first. Callers
    // skip their text checks in both cases, which avoids a report for each text.
    if (!Exists(ctx, file)) return false;
    pugi::xml_document doc;
    if (!doc.load_file(ctx.Res(file).c_str())) {
        ctx.Problem(file + " is not well-formed XML");
        return false;
    }
    for (pugi::xml_node text : doc.child("Properties").children("String")) ids->insert(text.attribute("id").value());
    return true;
}

// Checks one list of controls and calls itself for the lists nested inside. The dialog's own list
// is depth 1.
void CheckDialogControls(CheckContext& ctx, const std::map<std::string, std::set<std::string>>& ids,
                         const std::set<std::string>& styles, const pugi::xml_node& controls, const std::string& dialog,
                         int depth = 1)
{
    // Past the limit it only asks whether a control exists, reports that once for the branch and
    // stops. The elements down there are not checked themselves.
    if (depth > kMaxControlNesting) {
        if (controls.child("control"))
            ctx.Problem("dialog " + dialog + " nests controls deeper than " + std::to_string(kMaxControlNesting) +
                        " levels; the game drops the deeper ones");
        return;
    }
    for (pugi::xml_node control : controls.children("control")) {
        CheckDialogElement(ctx, ids, styles, control,
                           "dialog " + dialog + ", control " + control.attribute("id").value());
        // A control without nested controls passes an empty node, whose loop runs zero times; that
        // ends the recursion.
        CheckDialogControls(ctx, ids, styles, control.child("controls"), dialog, depth + 1);
    }
}

}  // namespace

void CheckDialogIds(CheckContext& ctx)
{
    // Without dialogs there is nothing to hold against the manifest, and the texts and styles that
    // code names are not checked either.
    if (!Exists(ctx, "res/xml/dialogs.xml")) return;
    pugi::xml_document doc;
    if (!doc.load_file(ctx.Res("res/xml/dialogs.xml").c_str())) {
        ctx.Problem("res/xml/dialogs.xml is not well-formed XML");
        return;
    }
    std::vector<ManifestEntry> manifest;
    ReadManifest(ctx, &manifest);
    std::map<std::string, std::set<std::string>> ids;  // manifest kind -> ids
    for (const ManifestEntry& e : manifest) ids[e.kind].insert(e.id);

    const pugi::xml_node root = doc.child("root");
    std::set<std::string> styles;
    // The names are gathered in a first pass because a style may itself name a style, possibly one
    // that stands later in the file.
    for (pugi::xml_node style : root.child("styles").children("style")) styles.insert(style.attribute("name").value());
    for (pugi::xml_node style : root.child("styles").children("style"))
        CheckDialogElement(ctx, ids, styles, style, std::string("style ") + style.attribute("name").value());
    for (pugi::xml_node dialog : root.child("dialogs").children("dialog")) {
        const std::string id = dialog.attribute("id").value();
        CheckDialogElement(ctx, ids, styles, dialog, "dialog " + id);
        CheckDialogControls(ctx, ids, styles, dialog.child("controls"), id);
    }
    // Every text id of the dialogs is in each language file there is.
    for (const char* file : {"res/xml/strings_en.xml", "res/xml/strings_ru.xml"}) {
        std::set<std::string> strings;
        if (!ReadLanguageIds(ctx, file, &strings)) continue;
        // The expression finds elements with a textid at any depth, so texts below the nesting
        // limit are covered too. An id used in several places is reported for each of them.
        for (pugi::xpath_node found : root.select_nodes("//*[@textid]")) {
            const std::string id = found.node().attribute("textid").value();
            if (!strings.count(id)) ctx.Problem(std::string(file) + " lacks the text " + id + " that the dialogs name");
        }
        for (const char* id : kCodeNamedStrings)
            if (!strings.count(id)) ctx.Problem(std::string(file) + " lacks the text " + id + " that code shows");
    }
    // The type goes into the message only, to tell the maintainer what to add; the style's own
    // content is not compared with it.
    for (const auto& [name, type] : kCodeNamedStyles) {
        if (!styles.count(name))
            ctx.Problem(std::string("the style ") + name + " (" + type + ") that code asks for is not there");
    }
}

namespace {

// A comics pair "a,b" as the game reads it: each side a decimal integer, one number for both without a comma.
std::pair<float, float> ComicsPair(const char* text)
{
    // "12,-5" gives {12, -5}, "7" gives {7, 7} and an empty text gives {0, 0}. strtol stops at the
    // first character that is no digit, so "3.9" reads as 3.
    const std::string value = text;
    const size_t comma = value.find(',');
    const float a = float(std::strtol(value.substr(0, comma).c_str(), nullptr, 10));
    const float b = comma == std::string::npos ? a : float(std::strtol(value.substr(comma + 1).c_str(), nullptr, 10));
    return {a, b};
}

// Whether a picture as tall as the comics frame covers all of the frame at both ends of its slide and zoom
// (in between it covers more: its edges move in straight lines). A picture the frame's height or taller
// is a backdrop; one that uncovers the frame's edge leaves bare background beside it.
bool BackdropCoversFrame(const pugi::xml_node& layer, int32_t imageWidth, int32_t imageHeight, int32_t frameWidth,
                         int32_t frameHeight)
{
    const float zoomStart = layer.attribute("zoom_start").as_float();
    const float zoomEnd = layer.attribute("zoom_end").as_float();
    // Also accepts a layer without zoom_start, which reads as 0 and would be a divisor below. A
    // picture lower than the frame at its first zoom is no backdrop: 600 pixels at zoom 100 in a
    // frame of 700 is not judged.
    if (zoomStart <= 0.0f || float(imageHeight) * zoomStart / 100.0f < float(frameHeight)) return true;
    const std::pair<float, float> start = ComicsPair(layer.attribute("image_shift").value());
    const std::pair<float, float> moved = ComicsPair(layer.attribute("moved_shift").value());
    const std::pair<float, float> centre = ComicsPair(layer.attribute("zoom_center_shift").value());
    // The relative growth over the slide: zoom 100 to 110 gives about 0.1. With a zoom centre of
    // 100 and a moved shift of -80, the x offset at the end is -80 - 10 = -90.
    const float growth = zoomEnd / zoomStart - 1.0f;
    const struct {
        float scale, x, y;
    } ends[] = {{zoomStart / 100.0f, start.first, start.second},
                {zoomEnd / 100.0f, moved.first - growth * centre.first, moved.second - growth * centre.second}};
    for (const auto& end : ends) {
        // The offset is measured between the centres, so half the scaled picture must reach half
        // the frame plus the shift, to whichever side. A 1200 wide picture at zoom 100 in a frame
        // of 1000 has 600 against 500, so it may shift by up to 100.
        if (float(imageWidth) * end.scale / 2.0f < float(frameWidth) / 2.0f + std::abs(end.x)) return false;
        // By the same rule, a picture exactly as high as the frame allows no vertical shift at
        // all.
        if (float(imageHeight) * end.scale / 2.0f < float(frameHeight) / 2.0f + std::abs(end.y)) return false;
    }
    return true;
}

}  // namespace

// Collects what the comics may refer to (images, texts, the frame and the other comics) and then
// checks each file against it. A source that is absent switches off its own test and leaves the
// others running.
void CheckComics(CheckContext& ctx)
{
    const std::string folder = ctx.Res("res/xml/comics");
    std::error_code error;
    if (!fs::is_directory(folder, error)) return;
    std::vector<ManifestEntry> manifest;
    ReadManifest(ctx, &manifest);
    std::set<std::string> images;
    for (const ManifestEntry& e : manifest)
        if (e.kind == "Image") images.insert(e.id);
    std::set<std::string> strings;
    const bool haveStrings = ReadLanguageIds(ctx, "res/xml/strings_en.xml", &strings);
    // The frame the pictures are drawn in: the dialogs' comics control.
    int32_t frameWidth = 0, frameHeight = 0;
    pugi::xml_document dialogs;
    // When the dialogs cannot be read or hold no such control, the frame stays 0x0, and the
    // backdrop test further down is skipped.
    if (dialogs.load_file(ctx.Res("res/xml/dialogs.xml").c_str())) {
        const pugi::xml_node rect = dialogs.select_node("//control[@type='comics_control']/rect").node();
        frameWidth = rect.attribute("w").as_int();
        frameHeight = rect.attribute("h").as_int();
    }

    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".xml") names.push_back(entry.path().stem().string());
    // The binary search for the next comics needs sorted names. Sorting also keeps the reports in
    // a steady order, since directory iteration promises none.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string file = "res/xml/comics/" + name + ".xml";
        pugi::xml_document doc;
        if (!doc.load_file(ctx.Res(file).c_str())) {
            ctx.Problem(file + " is not well-formed XML");
            continue;
        }
        const pugi::xml_node comics = doc.child("comics");
        if (!comics) {
            ctx.Problem(file + " has no comics element");
            continue;
        }
        // A missing attribute reads as 0 and is reported like a zero or negative time.
        if (comics.attribute("time_ms").as_int() <= 0) ctx.Problem(file + " has no positive time_ms");
        const std::string next = comics.attribute("next").value();
        // The next comics is named without folder or extension, to match the stems gathered above.
        // An empty value names no successor and is accepted.
        if (!next.empty() && !std::binary_search(names.begin(), names.end(), next))
            ctx.Problem(file + " names the next comics " + next + ", which is not there");
        const std::string text = comics.attribute("text").value();
        if (haveStrings && !text.empty() && !strings.count(text))
            ctx.Problem("res/xml/strings_en.xml lacks the text " + text + " that " + file + " names");
        for (pugi::xml_node layer : comics.children("layer")) {
            const std::string image = layer.attribute("image").value();
            if (!image.empty() && !manifest.empty() && !images.count(image))
                ctx.Problem(file + " names the image " + image + ", which the manifest lacks");
            if (image.empty() || frameWidth <= 0 || frameHeight <= 0) continue;
            // The set of ids holds no paths, so the entry is looked up again to find the picture's
            // file.
            for (const ManifestEntry& e : manifest) {
                if (e.kind != "Image" || e.id != image) continue;
                const std::string picture = FindFile(ctx, e.path, {".png", ".jpg"});
                int32_t w = 0, h = 0;
                // A picture that is missing or cannot be measured is passed over, because there is
                // no size to compare with the frame.
                if (!picture.empty() && PictureSize(ctx.Res(picture), &w, &h) &&
                    !BackdropCoversFrame(layer, w, h, frameWidth, frameHeight))
                    ctx.Problem(file + " slides the picture " + image +
                                " off the frame's edge: bare background shows beside it");
            }
        }
    }
}

}  // namespace datacheck

namespace datacheck {

// Checks each value of the effects table on its own, against the known types, the particle files
// and the manifest, and at the end that each known type was used somewhere.
void CheckHudEffects(CheckContext& ctx)
{
    if (!Exists(ctx, "res/xml/effects.xml")) return;  // a missing table only leaves the effects out
    pugi::xml_document doc;
    if (!doc.load_file(ctx.Res("res/xml/effects.xml").c_str())) {
        ctx.Problem("res/xml/effects.xml is not well-formed XML");
        return;
    }
    const pugi::xml_node root = doc.child("effects");
    if (!root) {
        ctx.Problem("res/xml/effects.xml: the root element is not \"effects\"");
        return;
    }
    std::vector<ManifestEntry> manifest;
    const bool haveManifest = ReadManifest(ctx, &manifest);
    std::map<std::string, std::set<std::string>> ids;  // manifest kind -> ids
    for (const ManifestEntry& e : manifest) ids[e.kind].insert(e.id);

    // Used in both directions: a value of a type outside the set is reported, and so is a type of
    // the set that no value uses.
    const std::set<std::string> types = {"String", "Float", "Integer", "Point", "Boolean", "Cell"};
    std::set<std::string> typesSeen;
    std::set<std::string> names;
    for (pugi::xml_node entry : root.children()) {
        const std::string name = entry.attribute("name").value();
        const std::string where = "res/xml/effects.xml: entry \"" + name + "\"";
        if (name.empty()) ctx.Problem("res/xml/effects.xml: an entry without a name");
        // A repeated entry is reported, but its values are still checked below.
        if (!names.insert(name).second) ctx.Problem(where + " appears twice (only the first is read)");
        for (pugi::xml_node value : entry.children()) {
            // The tag of the value element is its type; the name and the content come from its
            // attributes.
            const std::string type = value.name();
            const std::string id = value.attribute("id").value();
            const std::string text = value.attribute("value").value();
            if (!types.count(type)) ctx.Problem(where + ": the value type " + type + " is not one the loader reads");
            typesSeen.insert(type);
            // The id must not be empty, while the value only has to be present: an empty value
            // attribute is accepted.
            if (id.empty() || !value.attribute("value")) ctx.Problem(where + ": a value without id or value");
            // Stands before the manifest guard because it looks for the file on disk and works
            // without a manifest.
            if ((id == "EffectName" || id == "ExplosionEffectName") && !Exists(ctx, "res/fx/" + text + ".pyro"))
                ctx.Problem(where + ": no particle effect res/fx/" + text + ".pyro");
            if (!haveManifest) continue;
            if ((id == "CycledSound" || id == "ExplosionSoundName") && !ids["Sound"].count(text))
                ctx.Problem(where + ": the sound " + text + " is not in the manifest");
            // Cuts off a cel number after the comma, as in "IMG_X,2". Without a comma find returns
            // npos and substr keeps the whole text.
            if (id == "ImageName" && !ids["Image"].count(text.substr(0, text.find(','))))
                ctx.Problem(where + ": the image " + text + " is not in the manifest");
        }
    }
    // This looks at the whole table, so it runs after the loop. A table without values gives six
    // reports, one for each type.
    for (const std::string& type : types)
        if (!typesSeen.count(type)) ctx.Problem("res/xml/effects.xml uses no value of the type " + type);
}

}  // namespace datacheck
