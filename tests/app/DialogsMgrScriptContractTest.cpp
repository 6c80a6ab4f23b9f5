// The dialogs manager's script (Escape and Return on every box, the keys handed to the dialog beneath,
// a box that stops the level's clock, the letters) against stand-ins of the managers it talks to.

#include "ScriptContractSupport.h"

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ScriptContract;

namespace {

// Escape sent to each dialog as the program sends keys (a "keycode" command): what the dialog did.
const char* const kEscapeChecker = R"(from dlg_mgr import *

DONE = []

class FakeProfiles:
    def __init__(self):
        self.cur_user_name = text_codes('TESTER')

    def LoadUsersNames(self):
        return [text_codes('ANOTHER'), text_codes('TESTER')]

class FakeMgr:
    def __init__(self):
        self.profiles = FakeProfiles()

    def close(self, name):
        DONE.append('close ' + name)

    def open(self, name, params=None):
        DONE.append('open ' + name)

    def PauseGame(self, paused):
        DONE.append('pause ' + str(int(paused)))

    def SetFocusLB(self):
        DONE.append('board')

    def is_open(self, name):
        return False

# The dialog's name, or "enter:" and its name for Return in place of Escape.
def escape(argument):
    while len(DONE) > 0:
        DONE.pop()
    key = 'escape'
    name = argument
    if argument[0:6] == 'enter:':
        key = 'enter'
        name = argument[6:]
    cls = GenericDlg
    if name in DIALOG_CLASSES:
        cls = DIALOG_CLASSES[name]

    # The dialog's own class without its native half: only the script's methods run.
    class Fake(cls):
        def __init__(self, name):
            self.mgr = FakeMgr()
            self.name = name
            self.params = {}

        def SendMsgTasks(self, message, param=''):
            DONE.append('tasks ' + message)

    Fake(name).on_msg('on_command', '', 'keycode', {'param': key})
    return done_text()


class FakeDlg:
    def __init__(self, name):
        self.name = name

    def SetFocusSelf(self):
        DONE.append('focus ' + self.name)

class FakeDlgMgr(DlgMgr):
    def __init__(self):
        self.dialogs = {}
        self.opened = []
        self.paused_under = {}

    def CloseDialog(self, dlg):
        DONE.append('closed ' + dlg.name)

    def SetFocusLB(self):
        DONE.append('board')

# The dialogs open (in the order opened, comma-separated), then "|" and the one closed: where the keys go.
def close_one(closing):
    while len(DONE) > 0:
        DONE.pop()
    parts = closing.split('|')
    name = parts[1]
    mgr = FakeDlgMgr()
    for n in parts[0].split(','):
        mgr.dialogs[n] = FakeDlg(n)
        mgr.opened.append(n)
    mgr.close(name)
    return done_text()

class PausingDlgMgr(FakeDlgMgr):
    def __init__(self, paused):
        self.dialogs = {}
        self.opened = []
        self.paused = paused
        self.paused_under = {}
        self.autoplay = ''

    def CreateDlg(self, name, id, params):
        return FakeDlg(name)

    def AddDialog(self, dlg, flag):
        DONE.append('shown ' + dlg.name)

    def IsGamePaused(self):
        return self.paused

    def PauseGame(self, flag):
        self.paused = flag
        DONE.append('pause ' + str(flag))

    def DisableGameTips(self, flag):
        pass

# A dialog opened over the level ("paused:" first when the level was paused before) and closed again: the
# pauses it asked for, and the level's pause left behind.
def open_and_close(case):
    while len(DONE) > 0:
        DONE.pop()
    parts = case.split(':')
    name = parts[len(parts) - 1]
    paused = 0
    if len(parts) > 1:
        paused = 1
    mgr = PausingDlgMgr(paused)
    mgr.open(name)
    mgr.close(name)
    return done_text() + 'left ' + str(mgr.paused)

class LettersMgr(FakeMgr):
    def __init__(self, letters):
        self.letters = letters

    def GetLettersList(self):
        return self.letters

    def ResetLettersUnread(self):
        pass

    def MoveCameraToUID(self, uid):
        DONE.append('view ' + uid)

# One letter, "uid:cur_location[:title text id]" (an empty uid before the colon for a letter naming no
# place): the line the letters box adds for it (clickable, greyed), the body it shows under the list, then
# what a click on that line does.
def letter_line(case):
    while len(DONE) > 0:
        DONE.pop()
    parts = case.split(':')
    title = ''
    if len(parts) > 2:
        title = '#text#' + parts[2]
    letter = {'index': 0, 'uid': parts[0], 'cur_location': int(parts[1]), 'is_dlg': 0, 'secret_header': '',
              'secret_body': '', 'text': title}

    base = DIALOG_CLASSES['LettersDlg']

    class Fake(base):
        def __init__(self, letter):
            self.mgr = LettersMgr([letter])
            self.name = 'LettersDlg'
            self.params = {}

        def ListClear(self, list_id):
            pass

        def ListAddLetter(self, list_id, index, clickable, greyed):
            DONE.append('line clickable ' + str(int(clickable)) + ' greyed ' + str(int(greyed)))

        def SetText(self, id, text):
            DONE.append(id + ' ' + str(text[0][1]))

    dlg = Fake(letter)
    dlg.on_added()
    dlg.on_list_click('letters', '0', {'selected_index': 0})
    return done_text()

# The players dialog (its language button at 456,628, 112 x 40 on the screen) under pointer moves "x,y"
# and presses ("press"): the tips it showed (text id and corner for a tip 200 x 40), hid, and what opened.
def players_tip(steps):
    while len(DONE) > 0:
        DONE.pop()

    base = DIALOG_CLASSES['PlayersDlg']

    class Fake(base):
        def __init__(self):
            self.mgr = FakeMgr()
            self.name = 'PlayersDlg'
            self.params = {}
            self.language_tip = 0

        def GetWidgetRect(self, id):
            if id == 'BtnLanguage':
                return {'x': 456, 'y': 628, 'w': 112, 'h': 40}
            return None

        def IsWidgetVisible(self, id):
            return 1

        def ShowTips(self, text, x, y, normal=1):
            place = self.Get_tip_position({'x': x, 'y': y}, {'w': 200, 'h': 40})
            DONE.append(text[0][1] + ' at ' + str(int(place['x'])) + ',' + str(int(place['y'])))

        def HideTips(self):
            DONE.append('none')

    dlg = Fake()
    for step in steps.split(';'):
        if step == 'press':
            dlg.on_button('BtnLanguage')
        else:
            xy = step.split(',')
            dlg.on_mouse_move(int(xy[0]), int(xy[1]))
    return done_text()
)";

}  // namespace

// Escape over a dialog answers as its close or cancel button where it has one (the options also store the
// settings, the pause menu goes back to the level); the others keep the key. Return answers the level's
// start box too.
TEST(ScriptContractTest, EscapeClosesADialogThatHasACloseOrCancel)
{
    ExpectAnswers("escape_contract", kEscapeChecker, "escape",
                  {
                      {"OptionsDlg", "close OptionsDlg;"},
                      {"ConfirmExitDlg", "close ConfirmExitDlg;"},
                      {"ConfirmQuitDlg", "close ConfirmQuitDlg;"},
                      {"LevelChoiceDlg", "close LevelChoiceDlg;"},
                      {"BuildingInfoDlg", "close BuildingInfoDlg;"},
                      {"BuildingsMenu", "close BuildingsMenu;"},
                      {"LettersDlg", "close LettersDlg;"},
                      {"IngameMenu", "close IngameMenu;pause 0;board;"},
                      {"ComicsDlg", "close ComicsDlg;open MainMenu;open LevelChoiceDlg;"},
                      {"MainMenu", ""},
                      {"PlayersDlg", "close PlayersDlg;"},
                      {"ConfirmDeleteDlg", "close ConfirmDeleteDlg;"},
                      {"LevelStartDlg", "close LevelStartDlg;pause 0;tasks start_dialog_closed;"},
                      // Return answers the level's start box as its OK does (it is the only way on).
                      {"enter:LevelStartDlg", "close LevelStartDlg;pause 0;tasks start_dialog_closed;"},
                      // Return answers the letters box as its OK does, its only button.
                      {"enter:LettersDlg", "close LettersDlg;"},
                      // Return goes back to the level from the pause menu, as Escape does.
                      {"enter:IngameMenu", "close IngameMenu;pause 0;board;"},
                      {"LoadingLevelDlg", ""},
                  });
}

// A letter's line lights up under the mouse only when a click on it does something: a letter naming a place
// of the location in view shows that place; a letter of the other location, or one naming no place, is a
// plain line that a click leaves alone. Under the list the box shows the body of the newest letter with one.
TEST(ScriptContractTest, ALetterLineIsClickableOnlyWhenAClickShowsItsPlaceAndTheBoxShowsItsBody)
{
    ExpectAnswers("letters_contract", kEscapeChecker, "letter_line",
                  {
                      {"lantern_post:1", "line clickable 1 greyed 0;body ;close LettersDlg;view lantern_post;"},
                      {"lantern_post:0", "line clickable 0 greyed 1;body ;"},
                      {":1", "line clickable 0 greyed 0;body ;"},
                      {":0", "line clickable 0 greyed 1;body ;"},
                      // The lantern's letter has a body under the list; a title without one leaves it empty.
                      {"lantern_post:1:LETTER_ELDER", "line clickable 1 greyed 0;body LETTER_ELDER_BODY;"
                                                      "close LettersDlg;view lantern_post;"},
                      {":1:LETTER_OTHER", "line clickable 0 greyed 0;body ;"},
                  });
}

// The players dialog's language button tells what it chooses while the pointer is over it, centred above it;
// the tip goes when the pointer leaves the button or the button opens the languages.
TEST(ScriptContractTest, ThePlayersLanguageButtonHasATipWhileThePointerIsOnIt)
{
    ExpectAnswers("players_tip_contract", kEscapeChecker, "players_tip",
                  {
                      {"500,640", "TIP_LANGUAGE at 412,580;"},
                      {"500,640;510,650", "TIP_LANGUAGE at 412,580;"},
                      {"500,640;500,600", "TIP_LANGUAGE at 412,580;none;"},
                      {"500,600", ""},
                      {"500,640;press", "TIP_LANGUAGE at 412,580;none;open LanguageDlg;"},
                  });
}

// A closed dialog hands the keys to the dialog opened before it that is still open, so that Escape reaches
// that one next; the dialogs over a running level hand them back to the level board.
TEST(ScriptContractTest, AClosedDialogHandsTheKeysToTheDialogBeneath)
{
    // The dialogs open, in the order opened; after "|" the one closed.
    ExpectAnswers("focus_contract", kEscapeChecker, "close_one",
                  {
                      {"MainMenu,IngameMenu,OptionsDlg|OptionsDlg", "closed OptionsDlg;focus IngameMenu;"},
                      {"MainMenu,OptionsDlg|OptionsDlg", "closed OptionsDlg;focus MainMenu;"},
                      {"MainMenu,OptionsDlg,ConfirmExitDlg|OptionsDlg", "closed OptionsDlg;focus ConfirmExitDlg;"},
                      {"MainMenu,BuildingInfoDlg|BuildingInfoDlg", "closed BuildingInfoDlg;board;"},
                      {"OptionsDlg|OptionsDlg", "closed OptionsDlg;"},
                      {"MainMenu|OptionsDlg", ""},
                  });
}

// The level's clock stands still while a box the player reads covers the level (the letters, a building's
// "About", the shop, the close question); closed, the level runs again, unless it was paused before.
TEST(ScriptContractTest, ABoxThePlayerReadsStopsTheLevelsClockUntilItCloses)
{
    ExpectAnswers("pause_contract", kEscapeChecker, "open_and_close",
                  {
                      {"LettersDlg", "pause 1;shown LettersDlg;pause 0;closed LettersDlg;board;left 0"},
                      {"BuildingInfoDlg", "pause 1;shown BuildingInfoDlg;pause 0;closed BuildingInfoDlg;board;left 0"},
                      {"BuildingsMenu", "pause 1;shown BuildingsMenu;pause 0;closed BuildingsMenu;board;left 0"},
                      {"ConfirmExitDlg", "pause 1;shown ConfirmExitDlg;pause 0;closed ConfirmExitDlg;left 0"},
                      {"paused:LettersDlg", "pause 1;shown LettersDlg;pause 1;closed LettersDlg;board;left 1"},
                      {"OptionsDlg", "shown OptionsDlg;closed OptionsDlg;left 0"},
                  });
}

namespace {

// Return and Escape sent to a dialog as the program sends keys (a "keycode" command): the button each
// pressed, through the dialog's own key rule, or "-" for a key the dialog kept. "PlayersDlg:NAME" types
// NAME into the players dialog's name field first.
const char* const kDialogKeysChecker = R"(from dlg_mgr import *

def keys(argument):
    name = argument
    typed = []
    if argument[0:11] == 'PlayersDlg:':
        name = 'PlayersDlg'
        typed = text_codes(argument[11:])
    cls = GenericDlg
    if name in DIALOG_CLASSES:
        cls = DIALOG_CLASSES[name]

    # The dialog's own class, its buttons only noted.
    class Fake(cls):
        def __init__(self, name):
            self.name = name
            self.pressed = '-'

        def on_button(self, id):
            self.pressed = id

        def on_command(self, sender, command, params):
            pass

        def Edit_GetText(self, id):
            return self.typed

    text = ''
    for key in ['enter', 'escape']:
        dlg = Fake(name)
        dlg.typed = typed
        dlg.on_msg('on_command', '', 'keycode', {'param': key})
        text = text + key + ' ' + dlg.pressed + ';'
    return text

def names(argument):
    text = ''
    for name in DIALOG_CLASSES:
        text = text + name + ';'
    return text
)";

// What a button does by its text in the dialog file: goes on (OK, Yes, Next, Play, Resume, Select) or goes
// back (No, Cancel, Skip, Back, Resume, and the close cross by its style).
bool GoesOn(const pugi::xml_node& button)
{
    static const std::set<std::string> kOn = {"UI_OK", "UI_YES", "UI_NEXT", "UI_PLAY", "UI_RESUME", "UI_SELECT"};
    return kOn.count(button.attribute("textid").value()) > 0;
}

bool GoesBack(const pugi::xml_node& button)
{
    static const std::set<std::string> kBack = {"UI_NO", "UI_CANCEL", "UI_SKIP", "UI_BACK", "UI_RESUME"};
    return kBack.count(button.attribute("textid").value()) > 0 ||
           std::string(button.attribute("style").value()) == "BtnClose";
}

// The buttons Return and Escape must press in each dialog of the sample's dialog file, as "enter X;escape Y;"
// by dialog: Return the one button that goes on, Escape the one that goes back; a box with only one of the
// two answers both keys with it, one with neither keeps both ("-"). A dialog with two buttons of a kind has
// no one answer: "?" stands there, and the test fails on it.
std::map<std::string, std::string> KeysByDialogFile()
{
    pugi::xml_document doc;
    const std::filesystem::path file = std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/xml/dialogs.xml";
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    std::map<std::string, std::string> keys;
    for (const pugi::xml_node& dialog : doc.child("root").child("dialogs").children("dialog")) {
        std::vector<std::string> on;
        std::vector<std::string> back;
        for (const pugi::xpath_node& found : dialog.select_nodes(".//control[@type='button']")) {
            const pugi::xml_node button = found.node();
            if (GoesOn(button)) on.push_back(button.attribute("id").value());
            if (GoesBack(button)) back.push_back(button.attribute("id").value());
        }
        const auto one = [](const std::vector<std::string>& ids, const std::vector<std::string>& otherwise) {
            const std::vector<std::string>& from = ids.empty() ? otherwise : ids;
            return from.empty() ? std::string("-") : from.size() == 1 ? from.front() : std::string("?");
        };
        keys[dialog.attribute("id").value()] = "enter " + one(on, back) + ";escape " + one(back, on) + ";";
    }
    return keys;
}

}  // namespace

// One rule for the keys of every box: Return presses the button that goes on, Escape the one that goes back
// (Yes and No, OK and Close, Next and Skip), a box with one way out takes both. Every dialog of the sample's
// dialog file is asked, each through its own script class, and answers as its buttons there say; the players
// dialog's Return presses New while a name is typed; the title menu, a whole screen and no box, keeps both
// keys (its Exit asks first, its Play opens the level choice), and so does a box without buttons.
TEST(ScriptContractTest, ReturnAndEscapePressTheButtonsOfEveryBox)
{
    std::map<std::string, std::string> expected = KeysByDialogFile();
    ASSERT_GT(expected.size(), 15u);
    ASSERT_EQ(expected.count("MainMenu"), 1u);
    expected["MainMenu"] = "enter -;escape -;";
    expected["PlayersDlg:ANN"] = "enter BtnNew;escape BtnCancel;";
    std::map<std::string, std::string> answers;
    WithUiChecker("dialog_keys_all", kDialogKeysChecker, [&](NVm& vm) {
        for (const auto& entry : expected) {
            std::string text;
            vm.Call("contract", "keys", "s>s", entry.first.c_str(), &text);
            answers[entry.first] = text;
        }
    });
    for (const auto& entry : expected)
        EXPECT_EQ(answers[entry.first], entry.second)
            << entry.first << " (the keys its buttons in dialogs.xml ask for)";
    // Every dialog the scripts know by class is one of the dialog file's.
    std::string names;
    WithUiChecker("dialog_keys_names", kDialogKeysChecker,
                  [&](NVm& vm) { vm.Call("contract", "names", "s>s", "", &names); });
    ASSERT_FALSE(names.empty());
    for (size_t at = 0, end; (end = names.find(';', at)) != std::string::npos; at = end + 1)
        EXPECT_EQ(expected.count(names.substr(at, end - at)), 1u)
            << names.substr(at, end - at) << " is in no dialog file";
}
