#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

namespace datacheck {

bool CheckContext::LoadXml(pugi::xml_document& doc, const std::string& relative)
{
    if (doc.load_file(Res(relative).c_str())) return true;
    Problem(relative + " is missing or not well-formed");
    return false;
}

const std::vector<Check>& AllChecks()
{
    static const std::vector<Check> checks = {
        {"assets", "every generated medium exists and decodes with its size and cel grid", CheckAssetFiles},
        {"music", "every music track decodes to more than 32768 bytes", CheckMusicLength},
        {"fonts", "the TrueType fonts, the system-fonts copy and their licence are there", CheckFontCopies},
        {"manifest", "every id of the manifest has its file, kind and cel count", CheckManifestIds},
        {"hud_pictures", "the interface's pictures in the manifest have the cels its panels draw", CheckHudPictures},
        {"names", "no two fonts or pictures collide in name", CheckNameCollisions},
        {"levels", "every level file has its terrain rows", CheckLevelRows},
        {"items",
         "every level item names a template and variant that exist and stands inside the grid; the templates the "
         "level start needs exist",
         CheckLevelItems},
        {"template_pictures",
         "every random image of a template runs longer than one update; every item with pictures has one in a "
         "layer the level board draws; a higher level shows a picture of its own; a zone's picture reads under "
         "its tint",
         CheckTemplatePictures},
        {"settings", "every level settings file names resource groups, pictures and templates that exist",
         CheckLevelSettings},
        {"prices",
         "every price of a level's buildings asks only for resources the level starts with or yields somewhere",
         CheckPrices},
        {"task_guard", "no order of purchases the guard of a level's tasks lets through leaves its tasks unpayable",
         CheckTaskGuard},
        {"dialogs", "every id and style the dialog descriptions name exists with its kind", CheckDialogIds},
        {"comics", "every comics names pictures of the manifest, a text that exists and a next comics that exists",
         CheckComics},
        {"hud_effects",
         "res/xml/effects.xml has root \"effects\", named entries of the six value types, and names particle "
         "effects, sounds and pictures that exist",
         CheckHudEffects},
        {"flow",
         "the logo list and animation, the script modules of UI_SCRIPTS and SCRIPTS and the menu dialogs the "
         "scripts open exist",
         CheckStartupFlow},
        {"level_script",
         "SCRIPTS names level_board, which defines every function the level board calls; the globals the board "
         "reads exist",
         CheckLevelScript},
        {"level_managers",
         "SCRIPTS names managers before level_board; managers.py defines each manager class with every method "
         "native code calls",
         CheckLevelManagers},
        {"template_images",
         "every template_image control has a size of its own, integer alignments and a 0/1 clip flag; "
         "BuildingInfoDlg has one",
         CheckTemplateImages},
        {"level_saving",
         "SCRIPTS names serializer before level_board; serializer.py defines every function the "
         "board calls when it saves and loads",
         CheckLevelSaving},
        {"autoplay",
         "globals.xml has an empty SAMPLE_AUTOPLAY; the autoplay archive, once built, sets it to menu, level1 or all",
         CheckAutoplay},
        {"script_texts", "the text ids of the scripts' tables are in both language files", CheckScriptTexts},
        {"dialog_classes",
         "the dialogs the scripts open exist and have a class; the in-game menu reads the answer of SaveGame",
         CheckDialogClasses},
        {"campaign",
         "the campaign's levels have their files; sun rays have their animations; sublevels are underground; "
         "what the tutorial's arrow points at carries an arrow",
         CheckCampaign},
        {"stories",
         "every story the scripts list (STORIES) is, page for page, the comics chain its first page starts; every "
         "story the campaign tells is listed",
         CheckStories},
        {"texts",
         "the rival and the stock's counters are named one way in each language; the Russian texts quote with "
         "guillemets; no picture carries words; no item shows the coin before its gold is taken",
         CheckTexts},
    };
    return checks;
}

}  // namespace datacheck
