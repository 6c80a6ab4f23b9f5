// The dialogs manager's script (Escape and Return on every box, the keys handed to the dialog beneath,
// a box that stops the level's clock, the letters) against stand-ins of the managers it talks to.

#include "ScriptContractSupport.h"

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

// The buttons of a dialog's description in the sample's dialogs.xml, each followed by ";".
std::string SampleDialogButtons(const std::string& dialog)
{
    std::ifstream in(std::filesystem::path(HARROWIND_SOURCE_DIR) / "data/res/xml/dialogs.xml");
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = all.find("<dialog id=\"" + dialog + "\"");
    if (from == std::string::npos) return "";
    const std::string body = all.substr(from, all.find("</dialog>", from) - from);
    std::string buttons;
    for (size_t at = body.find("<control id=\""); at != std::string::npos; at = body.find("<control id=\"", at + 1)) {
        const size_t idFrom = at + 13;
        const std::string id = body.substr(idFrom, body.find('"', idFrom) - idFrom);
        const size_t end = body.find('>', at);
        if (body.substr(at, end - at).find("type=\"button\"") != std::string::npos) buttons += id + ";";
    }
    return buttons;
}

}  // namespace

// One rule for the keys of every box: Return presses the button that goes on, Escape the one that goes back
// (Yes and No, OK and Close, Next and Skip), a box with one way out takes both; the main menu and the
// loading box keep both keys. Every other dialog of the sample answers both keys with buttons it has.
TEST(ScriptContractTest, ReturnAndEscapePressTheButtonsOfEveryBox)
{
    ExpectAnswers("dialog_keys_contract", kDialogKeysChecker, "keys",
                  {
                      {"ConfirmExitDlg", "enter ID_YES;escape ID_NO;"},
                      {"ConfirmDeleteDlg", "enter ID_YES;escape ID_NO;"},
                      {"ConfirmQuitDlg", "enter ID_YES;escape ID_NO;"},
                      {"ConfirmCancelBuildDlg", "enter ID_YES;escape ID_NO;"},
                      {"OptionsDlg", "enter BtnOk;escape BtnClose;"},
                      {"BuildingInfoDlg", "enter ID_OK;escape BtnInfoClose;"},
                      {"LevelCompleteDlg", "enter ID_OK;escape ID_OK;"},
                      {"LevelFailedDlg", "enter ID_OK;escape ID_OK;"},
                      {"ComicsDlg", "enter ID_NEXT;escape ID_SKIP;"},
                      {"LevelChoiceDlg", "enter BtnPlay;escape BtnBack;"},
                      {"IngameMenu", "enter BtnResume;escape BtnResume;"},
                      // The players dialog: Return presses New while a name is typed, else Select.
                      {"PlayersDlg", "enter BtnSelect;escape BtnCancel;"},
                      {"PlayersDlg:ANN", "enter BtnNew;escape BtnCancel;"},
                      {"MainMenu", "enter -;escape -;"},
                      {"LoadingLevelDlg", "enter -;escape -;"},
                  });
    std::vector<std::string> dialogs;
    std::vector<std::string> answers;
    WithUiChecker("dialog_keys_all", kDialogKeysChecker, [&](NVm& vm) {
        std::string names;
        vm.Call("contract", "names", "s>s", "", &names);
        for (size_t at = 0, end; (end = names.find(';', at)) != std::string::npos; at = end + 1)
            dialogs.push_back(names.substr(at, end - at));
        for (const std::string& dialog : dialogs) {
            std::string text;
            vm.Call("contract", "keys", "s>s", dialog.c_str(), &text);
            answers.push_back(text);
        }
    });
    ASSERT_FALSE(dialogs.empty());
    ASSERT_EQ(answers.size(), dialogs.size());
    for (size_t i = 0; i < dialogs.size(); ++i) {
        if (dialogs[i] == "MainMenu" || dialogs[i] == "LoadingLevelDlg") continue;
        const std::string buttons = SampleDialogButtons(dialogs[i]);
        for (const std::string key : {"enter ", "escape "}) {
            const size_t at = answers[i].find(key);
            ASSERT_NE(at, std::string::npos) << dialogs[i] << ": " << answers[i];
            const size_t from = at + key.size();
            const std::string button = answers[i].substr(from, answers[i].find(';', from) - from);
            EXPECT_NE(buttons.find(button + ";"), std::string::npos)
                << dialogs[i] << ": " << key << "presses \"" << button << "\", not one of its buttons " << buttons;
        }
    }
}
