// The script dialog and the dialog manager on the real widget manager, through a real user-interface
// machine: the dialog's own event table (draw cadence, list, checkbox, slider, button and key events,
// effect completion, results, the tip box), the mouse reported to the newest dialog, the dialog
// registry (counted, so the in-level move zones stay quiet under a dialog; modal dialogs; two dialogs of
// one description), and the controls a script hid staying hidden.

#include "LevelAppSupport.h"
#include "app/DialogsMgr.h"
#include "app/TPDialog.h"
#include "engine/EngineLog.h"
#include "engine/KRenderFactory.h"
#include "engine/TestFiles.h"
#include "fakes/render/FakeRenderBackends.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/WidgetManager.h"
#include "game/draw/TipsWidget.h"
#include "game/draw/Tooltip.h"
#include "game/items/TemplatesReader.h"
#include "game/map/ZonesWatcher.h"
#include "script/bridge/NVm.h"
#include "script/services/NMsgSystem.h"
#include "ui/NEdit.h"
#include "ui/NList.h"
#include "ui/XmlDialogManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

// "Panel" at (100, 100): a list of level rows (52 high) at (110, 110), a single-click list of player
// rows (27 high) at (110, 280), a shop list at (420, 110), a button, a check box, a slider and an edit
// field. "Modal" lies over it.
const char* const kDialogs = R"(<root><styles/><dialogs>
  <dialog id="Panel">
    <rect x="100" y="100" w="600" h="400"/>
    <controls>
      <control id="rows" type="list"><rect x="10" y="10" w="300" h="150"/></control>
      <control id="single" type="list" single_click_mode="1"><rect x="10" y="180" w="300" h="100"/></control>
      <control id="shop" type="list"><rect x="320" y="10" w="310" h="100"/></control>
      <control id="ok" type="button"><rect x="320" y="200" w="60" h="30"/></control>
      <control id="chk" type="checkbox"><rect x="320" y="240" w="16" h="16"/></control>
      <control id="vol" type="slider"><rect x="320" y="270" w="60" h="16"/></control>
      <control id="name" type="edit"><rect x="320" y="300" w="60" h="20"/></control>
    </controls>
  </dialog>
  <dialog id="Modal" modal="1">
    <rect x="300" y="300" w="200" h="100"/>
    <controls><control id="yes" type="button"><rect x="10" y="10" w="60" h="30"/></control></controls>
  </dialog>
</dialogs></root>)";

// The name "mill" has to match the one the script's 'fill' action hands to ListAddBuilding. The
// list test then expects this row's events to carry is_res_enough 0.
const char* const kTemplates = R"(<root><templates><buildings>
  <template type="building" subtype="farm" name="mill">
    <variant index="0" name="level_1"><res_values><r name="normal_needs_1" food="5"/></res_values></variant>
  </template>
</buildings></templates></root>)";

// Every dialog logs what reaches it, prefixed with the name it was created under; numbers in the
// event dictionaries are marked with '#', texts are not.
const char* const kScript = R"(
LOG = []
KEYS = ['selected_index', 'old_index', 'is_res_enough', 'param', 'action_name']


def log(text):
    LOG.append(text)


def show(value):
    if istype(value, 'number'):
        return '#' + str(int(value))
    return str(value)


class Dlg(Dialog_class):
    def on_update(self, dt):
        pass

    def on_mouse_move(self, x, y):
        log(self.tag + ' move ' + str(int(x)) + ',' + str(int(y)))

    def on_msg(self, name, a='', b='', params=None):
        text = self.tag + ' ' + name + ':' + a + ':' + b
        if params != None:
            for key in KEYS:
                if key in params:
                    text = text + ':' + key + '=' + show(params[key])
        log(text)

    def Get_tip_position(self, point, size):
        log(self.tag + ' tip ' + str(int(point['x'])) + ',' + str(int(point['y'])))
        return {'x': point['x'] + 5, 'y': point['y'] - 7}


class DlgMgr(DialogsMgr_class):
    def on_update(self, dt):
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        pass

    def Create_dlg_wrapper(self, name, dlg, params):
        d = Dlg(dlg)
        d.tag = name
        return d


STATE = {}


def create_dlg_mgr(mgr, profiles):
    STATE['mgr'] = DlgMgr(mgr)
    return STATE['mgr']


def make(tag, xml_id):
    STATE[tag] = STATE['mgr'].CreateDlg(xml_id, tag, {})


# One action on the dialog of that tag; the answer as text.
def act(tag, action):
    d = STATE[tag]
    mgr = STATE['mgr']
    if action == 'add':
        mgr.AddDialog(d, 0)
    elif action == 'close':
        mgr.CloseDialog(d)
    elif action == 'hide ok':
        d.ShowWidget('ok', 0)
    elif action == 'show ok':
        d.ShowWidget('ok', 1)
    elif action == 'ok visible':
        return str(d.IsWidgetVisible('ok'))
    elif action == 'chk visible':
        return str(d.IsWidgetVisible('chk'))
    elif action == 'nothing visible':
        d.ShowWidget('nothing', 0)
        return str(d.IsWidgetVisible('nothing'))
    elif action == 'hide dialog':
        d.SetVisible(0)
    elif action == 'show dialog':
        d.SetVisible(1)
    elif action == 'mouse on':
        d.EnableMouseMoveEvents(1)
    elif action == 'mouse off':
        d.EnableMouseMoveEvents(0)
    elif action == 'fill':
        d.ListAddLevel('rows', 'lvl0', 'One', 'first', '', 0, 1, 'level')
        d.ListAddLevel('rows', 'lvl1', 'Two', 'second', '', 0, 0, 'level')
        d.ListAddUser('single', 'u0', [65, 66])
        d.ListAddBuilding('shop', {'name': 'mill', 'can_build': 1, 'is_flipped': 0, 'is_new': 0})
    elif action == 'select 1':
        d.SetListSelectedItem('rows', 1)
        return str(int(d.List_GetSelectedIndex('rows')))
    elif action == 'select 5':
        d.SetListSelectedItem('rows', 5)
        return str(int(d.List_GetSelectedIndex('rows'))) + ' ' + str(len(d.List_GetSelectedLine('rows')))
    elif action == 'check':
        d.SetCheckboxValue('chk', 1)
        log('checked')
        d.SetCheckboxValue('chk', 0, 0)
        log('unchecked quietly')
        d.SetCheckboxValue('chk', 0)
    elif action == 'post':
        d.SendMsg('ping', 'a')
        log('posted')
    elif action == 'no tip':
        d.ShowTips([], 10, 20)
    elif action == 'tip':
        d.ShowTips([['debug', 'Hello']], 100, 200, 0)
    elif action == 'has ok':
        return str(d.HasWidget('ok'))
    return ''


def take_log():
    text = ''
    for line in LOG:
        text = text + line + '|'
    while len(LOG) > 0:
        LOG.pop()
    return text
)";

// Records the messages the zones watcher sends.
class ZoneMessages : public IMsgListener {
public:
    // Keeps the message name and its first parameter only, joined by a colon: "on_zone" with
    // "left" becomes "on_zone:left". The second parameter and the dictionary are ignored.
    void OnMsg(const AvString& name, const AvString& param1, const AvString&,
               const AvHashDict<std::string, std::string>&) override
    {
        seen.push_back(std::string(name) + ":" + std::string(param1));
    }
    // In order of delivery and never cleared, so the zone test compares running totals.
    std::vector<std::string> seen;
};

// Each test works in a folder of its own, which is the current directory while it runs. Actions go
// in through Act, which calls the script, or through mouse calls on the widget manager. What the
// dialogs tell their script collects in the script's LOG, and TakeLog reads it back and empties
// it. A test therefore takes the log once after its preparations, to drop what they caused, and
// then again after each step it checks.
class ScriptDialogTest : public ::testing::Test {
protected:
    // The order matters: the files are written before anything reads them, and the script is
    // precompiled before the manager that loads it is made.
    void SetUp() override
    {
        std::filesystem::create_directories(mFolder / "res/scripts");
        std::filesystem::create_directories(mFolder / "res/xml/scriptdialog");
        // The writes below and the "res/..." paths given to the dialog manager are relative, so
        // the current directory has to change first.
        std::filesystem::current_path(mFolder);
        // The file's name without its extension is the module name used by AddScripts, by
        // DialogsMgr and by each Call in the helpers below.
        std::ofstream("res/scripts/dlg_mgr.py") << kScript;
        std::ofstream("res/xml/dialogs.xml") << kDialogs;
        std::ofstream("res/xml/scriptdialog/templates.xml") << kTemplates;
        // A fatal failure here ends SetUp and skips the test's body, but TearDown still runs. It
        // then resets pointers that are still null, which does nothing.
        ASSERT_TRUE(TemplatesReader::CreateInstance()->LoadFolder("scriptdialog"));
        dialogs = std::make_unique<XmlDialogManager>(&app, "res/xml/dialogs.xml");
        app.GetPrecompiler()->AddScripts("dlg_mgr");
        app.GetPrecompiler()->Run();
        manager = std::make_unique<DialogsMgr>(&app, "dlg_mgr");
    }
    void TearDown() override
    {
        // The dialogs go before the machine that holds their script objects, as at shutdown.
        app.Widgets().RemoveAllWidgets(true, false);
        // Widgets given up for deletion wait on the application's list. Processing it here, before
        // the manager is reset, destroys the dialogs while their script objects' machine still
        // exists.
        app.ProcessSafeDeleteList();
        manager.reset();
        dialogs.reset();
        TemplatesReader::ReleaseInstance();
        // The directory is left before it is removed. The error code overload of remove_all
        // reports a failure instead of throwing, so a leftover folder does not fail the test.
        std::filesystem::current_path(mHome);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    // Creates the dialog without showing it. The script keeps it in STATE under the tag, so making
    // a second dialog with the same tag replaces the entry that Act looks up. In the format, the
    // letters before '>' are the arguments and those after it the result.
    void Make(const std::string& tag, const std::string& xmlId)
    {
        manager->GetVm()->Call("dlg_mgr", "make", "ss>", tag, xmlId);
    }
    // The answer starts as "not run", so a call that never delivers a result cannot pass for an
    // empty one. Actions without an answer return an empty text, and so does an action name the
    // script does not know: a misspelt action shows up only through its missing effect.
    std::string Act(const std::string& tag, const std::string& action)
    {
        std::string answer = "not run";
        manager->GetVm()->Call("dlg_mgr", "act", "ss>s", tag, action, &answer);
        return answer;
    }
    // Each entry ends in '|', so two events read as "a|b|" and no events as an empty text. The
    // script empties its list in the same call, so the next call returns only what came later.
    std::string TakeLog()
    {
        std::string text;
        manager->GetVm()->Call("dlg_mgr", "take_log", ">s", &text);
        return text;
    }
    // A shown dialog, found in the widget manager's registry under the name it was registered by.
    TPDialog* Shown(const std::string& registryName)
    {
        // Uses find, as indexing the map would add an empty entry for a name that is not there.
        // The result is null for an unknown name and also for a registered dialog of another
        // class.
        const auto found = app.Widgets().mDialogsByName.find(registryName);
        return found == app.Widgets().mDialogsByName.end() ? nullptr : dynamic_cast<TPDialog*>(found->second);
    }
    // Makes and shows a dialog; the shown dialog.
    TPDialog* Open(const std::string& tag, const std::string& xmlId, const std::string& registryName)
    {
        // Three names meet here: the tag is the script's, xmlId picks the description, and
        // registryName is what the widget manager files the dialog under. They can differ: tag "B"
        // of description "Panel" is found as "Panel#2" when another "Panel" is already shown.
        Make(tag, xmlId);
        Act(tag, "add");
        return Shown(registryName);
    }
    // The dialog must not be null. The result is null when the control is of another class than T,
    // so callers assert on it before use. It is a plain pointer that does not keep the control
    // alive.
    template <class T>
    T* Control(TPDialog* dialog, const std::string& id)
    {
        return dynamic_cast<T*>(dialog->FindControl(id).get());
    }
    // A click of the left button at a screen point, as the application hands it to the widget manager.
    void Click(int32_t x, int32_t y, int32_t count = 1)
    {
        // The move comes first, as with a real mouse, so a click on a new row logs its selection
        // change before the click itself. A count of 2 makes the press a double click, while the
        // release is given only the sign of the count.
        app.Widgets().MouseMove(x, y);
        app.Widgets().MouseDown(x, y, count);
        app.Widgets().MouseUp(x, y, count > 0 ? 1 : -1);
    }

    // Declared before mFolder, whose initialiser reads it, and taken at construction, before SetUp
    // changes the directory.
    std::filesystem::path mHome = std::filesystem::current_path();
    // The process id keeps test processes that run side by side out of each other's folders.
    std::filesystem::path mFolder = mHome / ("script_dialog." + std::to_string(getpid()));
    // Declared before the application, so it is built earlier and destroyed later, and covers the
    // application's whole life.
    enginetest::LogCapture log;
    apptest::LevelApp app;
    std::unique_ptr<XmlDialogManager> dialogs;
    std::unique_ptr<DialogsMgr> manager;
};

TEST_F(ScriptDialogTest, TheLevelChoiceReadiesTheBackEndForALevelsOpen)
{
    // The back end makes what serves a level's open ahead (its storage thread) as the level choice opens,
    // whose click opens a level; no other dialog asks for it.
    fakes::FakeRenderBackends backends;
    fakes::FakeCallLog asked;
    // The fake back end notes its calls in this log, so the test can count how often a given call
    // was made.
    backends.graphicsLog = &asked;
    setRenderBackends(&backends);
    setRendererType(K_RENDERER_D3D9);
    Make("Panel", "Panel");
    Make("Modal", "Modal");
    EXPECT_EQ(asked.count("readyStorageAhead"), 0);
    // kDialogs describes no "LevelChoiceDlg", and the dialog is never added: the count shows that
    // the request depends on the name and is made at creation, not when a dialog is shown.
    Make("Choice", "LevelChoiceDlg");
    EXPECT_EQ(asked.count("readyStorageAhead"), 1);
    // The back ends are a local of this test, so the global pointer to them is cleared before they
    // go out of scope and before TearDown runs.
    setRenderBackends(nullptr);
    setRendererType(K_RENDERER_NONE);
}

TEST_F(ScriptDialogTest, TenthDrawIsPostedOnceAndReachesTheScriptOnTheNextUpdate)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    // One update delivers whatever opening the dialog queued, and the log is then dropped, so that
    // only the draws count below.
    panel->Update();
    TakeLog();
    // The draw's log line is a developer's: only in the debug lines.
    EngineLogSetDebugLines(true);
    // The debug setting is global and would carry over into later tests. The destructor puts it
    // back on every way out of this one.
    struct DebugLinesOff {
        ~DebugLinesOff() { EngineLogSetDebugLines(false); }
    } debugLinesOff;
    Graphics g;
    // Eleven draws go one past the tenth, so a message posted on every draw from the tenth on
    // would show up twice below.
    for (int i = 0; i < 11; ++i) panel->Draw(&g);
    EXPECT_EQ(TakeLog(), "") << "posted, not yet delivered";
    EXPECT_TRUE(log.contains("10th_draw"));
    panel->Update();
    EXPECT_EQ(TakeLog(), "Panel 10th_draw::|");

    // A hidden dialog counts its draws as well; the counter wraps below 10001 and never meets 10 again.
    Act("Panel", "hide dialog");
    // With the 11 before, that makes 20011 draws, more than the counter's range, so it must have
    // wrapped. A counter that restarted at 0 would stand near 10 now and could post the message
    // again; the lower bound of 1000 rules that out.
    for (int i = 0; i < 20000; ++i) panel->Draw(&g);
    EXPECT_LE(panel->GetDrawCount(), 10001);
    EXPECT_GT(panel->GetDrawCount(), 1000);
    panel->Update();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptDialogTest, QueuedMessagesArriveOnTheNextUpdateInOrder)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    panel->Update();
    TakeLog();
    // The script sends "ping" and then logs "posted". If SendMsg delivered at once, the ping would
    // stand before "posted" in the log.
    Act("Panel", "post");
    // Queued behind the ping from the C++ side, to show that messages from both sources share one
    // order.
    panel->LanguageReloaded();
    EXPECT_EQ(TakeLog(), "posted|") << "SendMsg reaches the script one update later, not during the call";
    panel->Update();
    EXPECT_EQ(TakeLog(), "Panel ping:a:|Panel on_language_reloaded::|");
}

TEST_F(ScriptDialogTest, ListHighlightClickAndDoubleClickGoToTheScriptOnlyForClickableRows)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    // Of the two level rows, lvl0 is made with 1 and lvl1 with 0 in the argument that decides
    // whether the row can be clicked. Filling may log events of its own, hence the TakeLog before
    // the steps.
    Act("Panel", "fill");
    NList* rows = Control<NList>(panel, "rows");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->GetLineCount(), 2);
    TakeLog();

    // The steps build on each other: the highlight left by one is the old_index of the next, so
    // they cannot be reordered or run singly.
    struct Step {
        const char* what;
        int32_t x, y, clicks;  // clicks 0: a move only
        const char* logged;
    };
    // Rows follow from the geometry: the first list starts at y 110 with rows 52 high, so y 120 is
    // row 0 (10 / 52) and y 170 is row 1 (60 / 52). Row 1 logs nothing when hovered, yet the
    // highlight does move there, as leaving the list reports old_index 1. In the single-click list
    // a double click arrives as on_list_click. Moving from one list to another reports the list
    // being left first, with an empty row name and index -1.
    const Step steps[] = {
        {"hover the clickable row", 120, 120, 0,
         "Panel on_list_selection_change:rows:lvl0:selected_index=#0:old_index=#-1|"},
        {"click it", 120, 120, 1, "Panel on_list_click:rows:lvl0:selected_index=#0|"},
        {"double-click it", 120, 120, 2, "Panel on_list_dbl_click:rows:lvl0:selected_index=#0|"},
        {"hover the row that cannot be clicked", 120, 170, 0, ""},
        {"click it", 120, 170, 1, ""},
        {"double-click it", 120, 170, 2, ""},
        {"leave the list", 50, 50, 0, "Panel on_list_selection_change:rows::selected_index=#-1:old_index=#1|"},
        {"a double click on a single-click list", 120, 290, 2,
         "Panel on_list_selection_change:single:u0:selected_index=#0:old_index=#-1|"
         "Panel on_list_click:single:u0:selected_index=#0|"},
        {"a building row adds its own value", 440, 120, 1,
         "Panel on_list_selection_change:single::selected_index=#-1:old_index=#0|"
         "Panel on_list_selection_change:shop:mill:selected_index=#0:old_index=#-1:is_res_enough=#0|"
         "Panel on_list_click:shop:mill:selected_index=#0:is_res_enough=#0|"},
    };
    for (const Step& step : steps) {
        if (step.clicks == 0)
            app.Widgets().MouseMove(step.x, step.y);
        else
            Click(step.x, step.y, step.clicks);
        EXPECT_EQ(TakeLog(), step.logged) << step.what;
    }
    // The list's highlight followed the mouse out of it.
    EXPECT_EQ(rows->mHiliteIndex, -1);
}

TEST_F(ScriptDialogTest, CheckboxSliderButtonKeysResultsAndEffectsBecomeScriptEvents)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    TakeLog();

    // Three calls: set with notice, cleared without, cleared again with notice. The last one finds
    // the box already clear and still reports, so the event follows the call and not a change of
    // value.
    Act("Panel", "check");
    EXPECT_EQ(TakeLog(), "Panel on_checkbox_change:chk:1|checked|unchecked quietly|Panel on_checkbox_change:chk:0|")
        << "a notifying change reaches the script during the call; a quiet one never";

    Slider* slider = Control<Slider>(panel, "vol");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->mListener, nullptr);
    // Calls the listener directly instead of dragging the knob, so that the value is exact: 0.257
    // times 100 is 25.7, which gives 25 where rounding would give 26.
    slider->mListener->SliderVal(slider, 0.257);
    EXPECT_EQ(TakeLog(), "Panel on_slider_change:vol:25|") << "the value times 100, cut toward zero";

    ButtonWidget* ok = Control<ButtonWidget>(panel, "ok");
    ASSERT_NE(ok, nullptr);
    // The control's position is used as a screen point: the dialog's 100, 100 plus the button's
    // 320, 200 puts it at 420, 300, and the click lands 5 pixels inside.
    Click(ok->mX + 5, ok->mY + 5);
    EXPECT_EQ(TakeLog(), "Panel on_button:ok:|");

    panel->KeyChar(u'q');
    // The dialog translates the key code 24 to the text "escape" in the dictionary's 'param',
    // whereas a typed character arrives as the message's first argument.
    panel->KeyDown(24);
    EXPECT_EQ(TakeLog(), "Panel on_key:q:|Panel on_command::keycode:param=escape|");

    // The script receives the result's name and the dialog's, but the number 1000 appears nowhere
    // in the logged message.
    panel->OnDialogResult(1000, "ID_YES", "Panel");
    panel->GetEffectsLayer().OnEffectComplete("glow", "stop", "fade");
    EXPECT_EQ(TakeLog(), "Panel dlg_command:ID_YES:Panel|Panel on_effect_complete:glow:stop:action_name=fade|");
}

// The edit field's keys: one the field takes posts "on_edit_text", one its filter refuses (a sign, a space,
// a letter past the field's length) posts "on_edit_refused" with the character, so that the script can say
// why nothing was typed; the field's own control characters are never refused.
TEST_F(ScriptDialogTest, AnEditFieldTellsTheScriptOfEachKeyItTookOrRefused)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    NEdit* edit = Control<NEdit>(panel, "name");
    ASSERT_NE(edit, nullptr);
    panel->Update();
    TakeLog();
    // Makes "ABC" a full field and leaves "AB" room for one more letter, which the cases below
    // rely on.
    edit->mMaxChars = 3;
    const struct {
        const char* what;
        const char16_t* text;  // the field's text before the key
        int32_t anchor;        // -1: no selection; else the selection runs from here to the text's end
        char16_t key;
        const char* logged;
    } keys[] = {
        {"a letter", u"AB", -1, u'c', "Panel on_edit_text:name:|"},
        {"a space", u"AB", -1, u' ', "Panel on_edit_refused:name: |"},
        {"a sign", u"AB", -1, u'/', "Panel on_edit_refused:name:/|"},
        {"a letter past the length", u"ABC", -1, u'd', "Panel on_edit_refused:name:d|"},
        {"a letter over a selection of the full field", u"ABC", 0, u'e', "Panel on_edit_text:name:|"},
        {"Backspace's character in the full field", u"ABC", -1, 0x0008, "Panel on_edit_text:name:|"},
    };
    for (const auto& k : keys) {
        // The text, cursor and selection are set afresh for each key, so no case depends on what
        // the one before it typed. With anchor 0 and the cursor at 3 the whole of "ABC" is
        // selected, and the letter replaces it instead of making the text too long.
        edit->mText = k.text;
        edit->mCursorPos = int32_t(edit->mText.size());
        edit->mAnchorPos = k.anchor;
        edit->KeyChar(k.key);
        EXPECT_EQ(TakeLog(), "") << k.what << ": posted, not yet delivered";
        panel->Update();
        EXPECT_EQ(TakeLog(), k.logged) << k.what;
    }
}

TEST_F(ScriptDialogTest, TipBoxGoesWhereTheScriptSaysAndAnEmptyTextAsksNoScript)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    TakeLog();
    Act("Panel", "tip");
    // The script is asked with the point given to ShowTips and answers x + 5 and y - 7, so 100,
    // 200 becomes the 105, 193 checked below.
    EXPECT_EQ(TakeLog(), "Panel tip 100,200|");
    // Held by reference and read again after 'no tip', so it must be the same tooltip that is
    // reused and hidden, not a new one.
    const Tooltip& tip = panel->GetTips()->tooltip;
    EXPECT_TRUE(tip.shown);
    EXPECT_FALSE(tip.suppressed);
    EXPECT_EQ(tip.text, u"Hello");
    EXPECT_EQ(panel->GetTips()->mX, 105);
    EXPECT_EQ(panel->GetTips()->mY, 193);

    Act("Panel", "no tip");
    // Get_tip_position logs each call, so an empty log shows that the script was not asked for a
    // position.
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(tip.shown);
}

TEST_F(ScriptDialogTest, MouseMovesReachTheNewestDialogWhereverTheMouseIs)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->mHitTestable) << "not described as movable";
    TakeLog();
    WidgetManager& widgets = app.Widgets();

    // Sent before events are switched on. That the same point stays silent afterwards shows it was
    // remembered in the meantime.
    widgets.MouseMove(150, 450);
    EXPECT_EQ(TakeLog(), "") << "events off: nothing, yet the position is kept";
    Act("Panel", "mouse on");
    widgets.MouseMove(150, 450);
    EXPECT_EQ(TakeLog(), "") << "the same point again";
    widgets.MouseMove(450, 310);  // over the button, a control of the dialog
    widgets.MouseMove(20, 30);    // outside the dialog
    EXPECT_EQ(TakeLog(), "Panel move 450,310|Panel move 20,30|");

    // A newer dialog takes the reports; the older one hears them again once the newer one is closed.
    TPDialog* modal = Open("Modal", "Modal", "Modal");
    ASSERT_NE(modal, nullptr);
    // The switch belongs to each dialog, so the newer one has to turn its own reports on; the
    // older one's setting does not carry over.
    Act("Modal", "mouse on");
    // Each move from here on uses a new x, because a repeated point is not reported and would
    // prove nothing.
    widgets.MouseMove(21, 30);
    Act("Modal", "close");
    widgets.MouseMove(22, 30);
    EXPECT_EQ(TakeLog(), "Modal move 21,30|Panel move 22,30|");

    Act("Panel", "mouse off");
    widgets.MouseMove(23, 30);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptDialogTest, ZonesStayQuietWhileADialogIsOpen)
{
    NMsgSystem queue;
    ZoneMessages messages;
    queue.AddListener(&messages);
    ZonesWatcher zones;
    zones.listener = &queue;
    zones.widgetManager = &app.Widgets();
    // The zone covers the left 50 pixels, and the mouse at 10, 10 stays inside it for the whole
    // test.
    zones.AddMoveZone("left", 0, 0, 50, 768);
    app.Widgets().MouseMove(10, 10);
    // The watcher puts its message into the queue and the queue hands it to the listener, so both
    // are updated, in this order, for a message to arrive within one tick.
    const auto tick = [&] {
        zones.Update(10);
        queue.Update(10);
    };

    tick();
    EXPECT_EQ(messages.seen, std::vector<std::string>{"on_zone:left"});
    Make("Panel", "Panel");
    tick();
    EXPECT_EQ(messages.seen.size(), 2u) << "a dialog that is only made is not open";

    Act("Panel", "add");
    EXPECT_EQ(app.Widgets().GetDialogCount(), 1);
    // With the mouse in the zone each tick brought one message so far, so five ticks would have
    // raised the count from 2 to 7.
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(messages.seen.size(), 2u) << "nothing while the dialog is open";
    EXPECT_NE(zones.currentZone, nullptr) << "the current zone is kept";

    Act("Panel", "close");
    EXPECT_EQ(app.Widgets().GetDialogCount(), 0);
    tick();
    EXPECT_EQ(messages.seen.size(), 3u);
    EXPECT_EQ(messages.seen.back(), "on_zone:left");
    // Locals are destroyed in reverse order, so the listener goes before the queue that points to
    // it and has to be removed first.
    queue.RemoveAllListeners();
}

TEST_F(ScriptDialogTest, AModalDialogCutsOffWhatLiesBehindUntilItCloses)
{
    TPDialog* panel = Open("Panel", "Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    Act("Panel", "fill");
    TakeLog();
    TPDialog* modal = Open("Modal", "Modal", "Modal");
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(app.Widgets().mBaseModalWidget, modal);
    EXPECT_EQ(app.Widgets().mFocusWidget, modal);

    // The point lies outside the modal dialog as well, which covers 300 to 500 across: the panel
    // is cut off everywhere, not just where it is covered.
    app.Widgets().MouseMove(120, 120);  // over the panel's list, behind the modal dialog
    EXPECT_EQ(TakeLog(), "");

    Act("Modal", "close");
    EXPECT_EQ(app.Widgets().mBaseModalWidget, nullptr);
    EXPECT_EQ(app.Widgets().mFocusWidget, panel) << "the focus goes back";
    app.Widgets().MouseMove(121, 120);
    // An old_index of -1 shows that the earlier move never reached the list, not merely that its
    // event was held back.
    EXPECT_EQ(TakeLog(), "Panel on_list_selection_change:rows:lvl0:selected_index=#0:old_index=#-1|");
}

TEST_F(ScriptDialogTest, TwoDialogsOfOneDescriptionAreBothKeptAndADialogIsRegisteredOnce)
{
    TPDialog* first = Open("A", "Panel", "Panel");
    TPDialog* second = Open("B", "Panel", "Panel#2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(app.Widgets().GetDialogCount(), 2);
    // Had the second dialog taken the first one's place, the first would be deleted here, and the
    // question that follows would fail to get its answer.
    app.ProcessSafeDeleteList();
    EXPECT_EQ(Act("A", "has ok"), "1") << "the first dialog was not replaced by the second";

    Act("A", "add");
    EXPECT_EQ(app.Widgets().GetDialogCount(), 2) << "shown again, registered once";
    Act("A", "close");
    EXPECT_EQ(app.Widgets().GetDialogCount(), 1);
    // The second dialog keeps its name when the first is gone; it does not move up to the free
    // "Panel".
    EXPECT_EQ(Shown("Panel#2"), second);
    Act("B", "close");
    EXPECT_EQ(app.Widgets().GetDialogCount(), 0);
    app.ProcessSafeDeleteList();

    // A dialog closed without being shown is disposed of as well.
    Make("C", "Panel");
    // This dialog was never given to the widget manager, so closing it has to dispose of it by
    // another way than taking it out of the registry.
    Act("C", "close");
    app.ProcessSafeDeleteList();
    EXPECT_EQ(app.Widgets().GetDialogCount(), 0);
}

TEST_F(ScriptDialogTest, AHiddenControlStaysHiddenWhenItsDialogIsShown)
{
    // Made and added separately, not with Open, because the button has to be hidden before the
    // dialog is first shown.
    Make("Panel", "Panel");
    Act("Panel", "hide ok");
    Act("Panel", "add");
    TPDialog* panel = Shown("Panel");
    ASSERT_NE(panel, nullptr);
    ButtonWidget* ok = Control<ButtonWidget>(panel, "ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(panel->mVisible);
    EXPECT_FALSE(ok->mVisible);
    EXPECT_EQ(Act("Panel", "ok visible"), "0");
    EXPECT_EQ(Act("Panel", "chk visible"), "1");

    Act("Panel", "hide dialog");
    // A control counts as visible only while its dialog is visible too. The check box was never
    // hidden itself, and its answer returns to 1 with the dialog.
    EXPECT_EQ(Act("Panel", "chk visible"), "0");
    Act("Panel", "show dialog");
    EXPECT_FALSE(ok->mVisible) << "showing the dialog again does not bring it back";
    EXPECT_EQ(Act("Panel", "chk visible"), "1");

    Act("Panel", "show ok");
    EXPECT_TRUE(ok->mVisible);
    EXPECT_EQ(Act("Panel", "ok visible"), "1");
    // The action first hides the unknown control and then asks about it, so both calls must put up
    // with an id that finds nothing.
    EXPECT_EQ(Act("Panel", "nothing visible"), "0") << "an id that names no control";
}

TEST_F(ScriptDialogTest, SelectingARowPastTheLastLeavesNoSelection)
{
    // The dialog is never shown: filling and selecting work on one that is only made.
    Make("Panel", "Panel");
    Act("Panel", "fill");
    EXPECT_EQ(Act("Panel", "select 1"), "1");
    // With two rows the valid indexes are 0 and 1. Index 5 does not keep the earlier selection of
    // row 1 but clears it: the index reads -1 and the selected line has length 0.
    EXPECT_EQ(Act("Panel", "select 5"), "-1 0");
    // TearDown removes the widget manager's widgets, and this dialog is not among them, so the
    // test closes it itself.
    Act("Panel", "close");
}

}  // namespace
