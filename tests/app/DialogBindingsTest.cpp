// The script dialog's and the dialog manager's bindings through a real user-interface machine on a
// fixture dialog, outside a level: list rows added and refused, the answers that need a level or a
// player stock, template amounts, level settings, comics controls that do not exist.

#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "engine/TestFiles.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "game/items/TemplatesReader.h"
#include "script/bridge/NVm.h"
#include "script/lib/NPrecompileTP.h"
#include "ui/XmlDialogManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace Sexy;

namespace {

// The script asks for "rows", which is here, and for "nowhere", which is not. Calls on the second
// show that a control missing from the dialog is survived and changes nothing in the real list.
const char* const kDialogs = R"(<root><styles/><dialogs>
  <dialog id="Rows">
    <rect x="0" y="0" w="400" h="300"/>
    <controls>
      <control id="rows" type="list"><rect x="0" y="0" w="300" h="150"/></control>
      <control id="label" type="text"><rect x="0" y="160" w="300" h="20"/></control>
    </controls>
  </dialog>
</dialogs></root>)";

// The two amounts are asked for in different ways: "normal_needs_1" is read back as food 5, while
// "price" exists for level_1 but still can't be reserved, since no level holds a stock to take it
// from.
const char* const kTemplates = R"(<root><templates><buildings>
  <template type="building" subtype="farm" name="mill">
    <variant index="0" name="level_1">
      <res_values><r name="normal_needs_1" food="5"/><r name="price" gold="3"/></res_values>
    </variant>
  </template>
</buildings></templates></root>)";

// create_dlg_mgr keeps the wrapper in STATE, because run() is called later with no arguments and
// needs the manager from there. run() joins its answers with commas in the order they are
// appended, so moving or adding an append shifts the expected string in the test.
const char* const kScript = R"(
class RowsDlg(Dialog_class):
    pass

class DlgMgr(DialogsMgr_class):
    def on_update(self, dt):
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        pass

    def Create_dlg_wrapper(self, name, dlg, params):
        return RowsDlg(dlg)


STATE = {}

def create_dlg_mgr(mgr, profiles):
    STATE['mgr'] = DlgMgr(mgr)
    return STATE['mgr']


def run():
    mgr = STATE['mgr']
    d = mgr.CreateDlg('Rows', 'Rows', {})
    out = []
    d.ListAddLevel('rows', 'l1', 'One', 'first', '', 0, 1, 'level')
    d.ListAddUser('rows', 'u1', [65, 66])
    d.ListAddBuilding('rows', {'name': 'no_such', 'can_build': 1, 'is_flipped': 0, 'is_new': 0})
    d.ListAddLetter('rows', 0, 1, 0)
    d.ListAddLevel('nowhere', 'l2', 'Two', '', '', 0, 1, 'level')
    out.append(str(d.List_GetLinesCount('rows')))
    out.append(str(d.List_GetLineIndex('rows', [65, 66])))
    out.append(str(d.TryReserveRes('mill', 'level_1', 'price')))
    out.append(str(len(d.GetLevelSettings())))
    out.append(str(d.WasBuilding('mill')))
    out.append(str(d.GetComicsTextID('rows')))
    out.append(str(d.HasNextComics('nowhere')))
    out.append(str(d.GetComicsTime('rows')))
    d.RemoveEffectByID(-1)
    d.RemoveEffectByID(7)
    res = mgr.GetTemplateRes('mill', 'normal_needs_1')
    out.append(str(res.Get('food')))
    out.append(str(mgr.GetTemplateRes('mill', 'no_list')))
    out.append(str(mgr.GetTemplateRes('no_such', 'price')))
    out.append(str(mgr.GetCurrentRes()))
    out.append(str(len(mgr.GetLevelSettings(1, 1, 0))))
    mgr.CloseDialog(d)
    text = ''
    for part in out:
        text = text + part + ','
    return text
)";

// The controls are built without the game's fonts and pictures.
class BindingsApp : public GameApp {
public:
    BindingsApp() { mScriptPrecompiler = new NPrecompileTP(); }
    // An empty reference is returned for whatever name is asked, so the fixture dialog needs no
    // resource files.
    SharedItemRef<SexyFont> GetFontThrow(const std::u16string&) override { return {}; }
    SharedItemRef<SexyImage> GetImageThrow(const std::u16string&) override { return {}; }
};

}  // namespace

// The order of the steps matters: the files are written under a private folder, the working
// directory points there while relative paths are loaded, and the scripts are precompiled before
// the manager takes "dlg_mgr" by name. The inner scopes end the manager before the templates are
// released, and both before the application goes.
TEST(DialogBindingsTest, ListsAndNoLevelAnswersThroughTheScript)
{
    enginetest::LogCapture log;
    const std::filesystem::path home = std::filesystem::current_path();
    // The process id in the name keeps two test processes started in the same directory from
    // sharing files.
    const std::filesystem::path folder = home / ("dialog_bindings." + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "res/scripts");
    std::filesystem::create_directories(folder / "res/xml/bindings");
    std::filesystem::current_path(folder);
    std::ofstream("res/scripts/dlg_mgr.py") << kScript;
    std::ofstream("res/xml/dialogs.xml") << kDialogs;
    std::ofstream("res/xml/bindings/templates.xml") << kTemplates;

    std::string result;
    {
        BindingsApp app;
        ASSERT_TRUE(TemplatesReader::CreateInstance()->LoadFolder("bindings"));
        XmlDialogManager dialogs(&app, "res/xml/dialogs.xml");
        app.GetPrecompiler()->AddScripts("dlg_mgr");
        app.GetPrecompiler()->Run();
        {
            DialogsMgr manager(&app, "dlg_mgr");
            // The format ">s" passes no arguments and takes one string back.
            manager.GetVm()->Call("dlg_mgr", "run", ">s", &result);
            // The closed dialog goes before the machine that holds its script object.
            app.ProcessSafeDeleteList();
        }
        TemplatesReader::ReleaseInstance();
    }
    // The working directory is restored first, so that the folder being removed is no longer the
    // current one.
    std::filesystem::current_path(home);
    // With an error code, a failed removal is reported there and not thrown as a filesystem error,
    // so leftovers don't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    // Two rows (the level and the player); the unknown building and the letter without a stock add none.
    EXPECT_EQ(result, "2,1,0,0,0,None,0,0,5,None,None,None,0,");
    // The row count alone can't tell why a row is absent; the log shows that the building was
    // refused for its unknown template.
    EXPECT_TRUE(log.contains("ListTemplateItem: template 'no_such' doesn't exist"));
}
