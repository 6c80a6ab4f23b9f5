#pragma once
// The sample data check: a list of named checks over a run folder, each reporting the problems it finds.
// A later check is one more function and one more line in the table of DataChecks.cpp.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

namespace datacheck {

// The deepest nesting of controls the game reads (it drops controls below it); every walk of the dialog
// controls stops there too, so that a crafted file cannot exhaust the stack.
constexpr int kMaxControlNesting = 16;

struct CheckContext {
    std::string runDir;      // the run folder: res/ and game.rfa
    std::string assetsPath;  // data/assets.xml, the catalogue of generated media ("" when not given)
    std::vector<std::string> problems;

    void Problem(const std::string& text) { problems.push_back(text); }
    std::string Res(const std::string& relative) const { return runDir + "/" + relative; }
    // Loads the run folder's file into the document; false, with the problem said, when the file is missing
    // or not well-formed.
    bool LoadXml(pugi::xml_document& doc, const std::string& relative);
};

struct Check {
    const char* name;
    const char* what;
    std::function<void(CheckContext&)> run;
};

const std::vector<Check>& AllChecks();

// "level<digits>_<digits>[_<digits>].xml": the name of a level map file.
bool IsLevelFileName(const std::string& name);
// The level key of a level settings file's name ("1_2" of "level_settings1_2.xml"); empty for another name.
std::string LevelSettingsKey(const std::string& name);

// A level settings file of an episode folder under res/xml.
struct LevelSettingsFile {
    std::string rel;  // "res/xml/<folder>/<name>", as the problems name it
    std::filesystem::path path;
    std::filesystem::path folder;
    std::string levelKey;
};

// Walks the level settings files of the episode folders under res/xml: for each folder, perFolder(folder)
// gives the check (taking a LevelSettingsFile) to run on each of its level settings files.
template <class PerFolder>
void ForEachLevelSettings(CheckContext& ctx, PerFolder perFolder)
{
    std::error_code ec;
    for (const auto& folder : std::filesystem::directory_iterator(ctx.Res("res/xml"), ec)) {
        if (!folder.is_directory()) continue;
        auto check = perFolder(folder.path());
        for (const auto& entry : std::filesystem::directory_iterator(folder.path(), ec)) {
            const std::string name = entry.path().filename().string();
            const std::string levelKey = LevelSettingsKey(name);
            if (levelKey.empty()) continue;
            check(LevelSettingsFile{"res/xml/" + folder.path().filename().string() + "/" + name, entry.path(),
                                    folder.path(), levelKey});
        }
    }
}

// Media checks (MediaChecks.cpp).
void CheckAssetFiles(CheckContext& ctx);
void CheckMusicLength(CheckContext& ctx);
void CheckFontCopies(CheckContext& ctx);
// Name checks (NameChecks.cpp).
void CheckManifestIds(CheckContext& ctx);
// The cels of the interface's pictures that the panels draw (NameChecks.cpp).
void CheckHudPictures(CheckContext& ctx);
void CheckNameCollisions(CheckContext& ctx);
void CheckLevelRows(CheckContext& ctx);
void CheckLevelSettings(CheckContext& ctx);
void CheckDialogIds(CheckContext& ctx);
void CheckComics(CheckContext& ctx);
// The interface's effects table (NameChecks.cpp).
void CheckHudEffects(CheckContext& ctx);
// The start-up flow's data (FlowChecks.cpp).
void CheckStartupFlow(CheckContext& ctx);

// The level machine's board module and the globals the board reads, and its managers module
// (LevelScriptChecks.cpp).
void CheckLevelScript(CheckContext& ctx);
void CheckLevelManagers(CheckContext& ctx);

// The dialogs' item pictures (TemplateImageChecks.cpp).
void CheckTemplateImages(CheckContext& ctx);
// The item templates' pictures as the level board draws them (TemplatePictureChecks.cpp).
void CheckTemplatePictures(CheckContext& ctx);
// Level item checks (LevelChecks.cpp).
void CheckLevelItems(CheckContext& ctx);
// The prices of a level's buildings against the resources the level can have (PriceChecks.cpp).
void CheckPrices(CheckContext& ctx);
// Every order of purchases a level's guard lets through leaves its tasks payable (TaskGuardChecks.cpp).
void CheckTaskGuard(CheckContext& ctx);

// The whole sample game (SampleGameChecks.cpp): the saved game's script module, the autoplay switch and
// archive, the scripts' text ids, the dialog classes and the campaign's levels.
void CheckLevelSaving(CheckContext& ctx);
void CheckAutoplay(CheckContext& ctx);
void CheckScriptTexts(CheckContext& ctx);
void CheckDialogClasses(CheckContext& ctx);
void CheckCampaign(CheckContext& ctx);
// The stories the scripts list against the comics chains they start.
void CheckStories(CheckContext& ctx);

// What the player reads (TextChecks.cpp): the language files name each thing one way and the Russian texts
// quote with guillemets, no picture carries words of a language, the coin picture shows only gold taken.
void CheckTexts(CheckContext& ctx);

}  // namespace datacheck
