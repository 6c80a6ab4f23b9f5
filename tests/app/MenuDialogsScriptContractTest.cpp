// The menus' and the dialogs manager's scripts (in-game menu, level choice, players, comics, the main menu's
// greeting) against stand-ins of the managers they talk to.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// The in-game menu's "save and quit" against a stand-in manager whose "SaveGame" answers as given:
// what the menu did, in order.
const char* const kSaveMenuChecker = R"(from dlg_mgr import *

DONE = []

class FakeProfiles:
    def Set_user_setting(self, key, value):
        DONE.append(key + '=' + str(int(value)))

class FakeQuestion:
    def ask(self, menu, saved):
        DONE.append('ask ' + saved)

class FakeMgr:
    def __init__(self, answer, saved):
        self.answer = answer
        self.saved = saved
        self.profiles = FakeProfiles()
        self.current_level = [1, 2]

    # The player's saved game: the level number of episode 1 saved, or none.
    def HasSavedGame(self):
        if self.saved == '':
            return None
        return {'episode': '1', 'level': self.saved, 'game_mode': 'normal'}

    def SaveGame(self):
        if self.answer == 'none':
            return None
        return self.answer

    def close(self, name):
        DONE.append('close ' + name)

    def open(self, name, params=None):
        DONE.append('open ' + name)
        return FakeQuestion()

    def StopGame(self):
        DONE.append('stop')

class FakeMenu:
    def __init__(self, answer, where, saved):
        self.mgr = FakeMgr(answer, saved)
        self.name = 'IngameMenu'
        self.where = where

    # The settings of the location the player saves in: a cave's say "underlevel".
    def GetLevelSettings(self):
        if self.where == '':
            return {}
        return {'level_type': self.where}

    def ShowWidget(self, id, shown):
        DONE.append('show ' + id + ' ' + str(int(shown)))

    def SetText(self, id, parts):
        DONE.append('text ' + id + ' ' + parts[0][1])

    def save_replacing(self):
        IngameMenu.save_replacing(self)

def save_and_quit(answer, where, saved):
    while len(DONE) > 0:
        DONE.pop()
    IngameMenu.save_and_quit(FakeMenu(answer, where, saved))
    return done_text()
)";

}  // namespace

TEST(ScriptContractTest, InGameMenuLeavesOnlyASavedGameAndSaysWhenTheSaveFailed)
{
    struct Case {
        const char* answer;  // what SaveGame answers: a number, or "none" for no answer
        const char* where;   // the "level_type" of the location saved in ("" for none)
        const char* saved;   // the level of episode 1 the player's saved game holds ("" for none)
        const char* done;
    };
    const Case cases[] = {
        // The save itself writes the saved level into the player's statistics; the player's settings note
        // whether it was saved down in a cave, for the level choice to say so.
        {"1", "", "", "saved_below=0;close IngameMenu;stop;open MainMenu;open LevelChoiceDlg;"},
        {"1", "underlevel", "", "saved_below=1;close IngameMenu;stop;open MainMenu;open LevelChoiceDlg;"},
        {"0", "underlevel", "", "text save_failed UI_SAVE_FAILED;show save_failed 1;"},
        {"none", "", "", "text save_failed UI_SAVE_FAILED;show save_failed 1;"},
        // A full disk: the menu says so.
        {"2", "", "", "text save_failed UI_SAVE_FAILED_NO_ROOM;show save_failed 1;"},
        // The player keeps one saved game: the level's own is saved over, another level's is not replaced
        // before the question (which names that level) is answered.
        {"1", "", "2", "saved_below=0;close IngameMenu;stop;open MainMenu;open LevelChoiceDlg;"},
        {"1", "", "1", "open ConfirmReplaceSaveDlg;ask level_1_1;"},
    };
    std::vector<std::string> done;
    WithUiChecker("save_menu_contract", kSaveMenuChecker, [&](NVm& vm) {
        for (const Case& c : cases) {
            std::string text = "not run";
            if (std::string(c.answer) == "none")
                vm.Call("contract", "save_and_quit", "sss>s", c.answer, c.where, c.saved, &text);
            else
                vm.Call("contract", "save_and_quit", "iss>s", std::atoi(c.answer), c.where, c.saved, &text);
            done.push_back(text);
        }
    });
    for (size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i], cases[i].done) << "SaveGame answered " << cases[i].answer;
}

namespace {

// The level choice's script over a stand-in of its native half and of the dialog manager: the player's
// progress ("done_1_1,done_1_2", and "left=<row>" for the level last left before its end), then "|" and what the player does ("fill", "play" for the Play button,
// a card's button id); what the dialog showed and did, in order.
const char* const kLevelChoiceChecker = R"(from dlg_mgr import *

DONE = []

def texts(value):
    if not istype(value, 'list'):
        return str(value)
    text = ''
    for part in value:
        if istype(part, 'list'):
            text = text + str(part[1]) + ' '
    return text

class FakeProfiles:
    def __init__(self, done):
        self.done = done
        self.mode = 'normal'

    def Get_user_setting(self, key):
        if key in self.done:
            return 1
        return 0

    def Set_user_setting(self, key, value):
        DONE.append('set ' + key + ' ' + str(int(value)))
        if value:
            self.done.append(key)

    def Get_user_info(self, key):
        return self.mode

    def set_game_mode(self, mode):
        self.mode = mode

class FakeMgr:
    def __init__(self, done):
        self.profiles = FakeProfiles(done)
        self.level_left = ''
        for key in done:
            if key[0:5] == 'left=':
                self.level_left = key[5:]

    # "saved=1_2" in the progress: the player's saved game holds level 2 of episode 1.
    def HasSavedGame(self):
        for key in self.profiles.done:
            if key[0:6] == 'saved=':
                return {'episode': int(key[6]), 'level': int(key[8]), 'game_mode': 'normal'}
        return None

    def GetLevelSettings(self, episode, level, location):
        return {'time': str(int(level) * 600)}

    def close(self, name):
        DONE.append('close ' + name)

    # A story opened names its first page.
    def open(self, name, params=None):
        if params != None and 'comics' in params:
            DONE.append('open ' + name + ' ' + params['comics'])
        else:
            DONE.append('open ' + name)

    def StartLoadGame(self, episode, level, from_save=0):
        DONE.append('start ' + str(int(episode)) + '_' + str(int(level)))

    def StopGame(self):
        DONE.append('stop')

# The won level's dialog, its OK pressed: the story after the level, or the way back to the level choice.
class FakeWon(LevelCompleteDlg):
    def __init__(self, mgr, level):
        self.mgr = mgr
        self.name = 'LevelCompleteDlg'
        self.sparkle = -1
        mgr.current_level = [int(level[0]), int(level[2])]

    def RemoveEffectByID(self, id):
        pass

class FakeChoice(LevelChoiceDlg):
    def __init__(self, done):
        self.mgr = FakeMgr(done)
        self.name = 'LevelChoiceDlg'
        self.params = {}
        self.selected = -1
        self.tip_for = ''

    def EnableMouseMoveEvents(self, on):
        pass

    def ListClear(self, id):
        pass

    def ListAddLevel(self, id, row, title, second, image, frame, clickable, kind):
        DONE.append('row ' + row + ' ' + str(int(clickable)) + ' ' + texts(second))

    def SetListSelectedItem(self, id, at):
        self.selected = at
        DONE.append('select ' + str(int(at)))

    def List_GetSelectedIndex(self, id):
        return self.selected

    # The level choice's cards and their marks.
    def HasWidget(self, id):
        return id in ['card_level_1_1', 'card_level_1_2', 'mark_level_1_1', 'mark_level_1_2', 'name_level_1_1',
                      'name_level_1_2']

    def SetText(self, id, value):
        DONE.append('text ' + id + ' ' + texts(value))

    def SetImage(self, id, spec):
        DONE.append('image ' + id + ' ' + spec)

    def ShowWidget(self, id, shown):
        if id != 'BtnContinue':
            DONE.append('show ' + id + ' ' + str(int(shown)))

    def SetCheckboxValue(self, id, value, notify=1):
        pass

    def GetCheckboxValue(self, id):
        return 0

    # Continue and Play one above the other, as the dialog file has them; any other control at the card.
    def GetWidgetRect(self, id):
        if id == 'BtnContinue':
            return {'x': 362, 'y': 577, 'w': 300, 'h': 48}
        if id == 'BtnPlay':
            return {'x': 362, 'y': 637, 'w': 300, 'h': 48}
        return {'x': 720, 'y': 120, 'w': 240, 'h': 180}

    def IsWidgetVisible(self, id):
        return 1

    def DisableWidget(self, id, disabled):
        DONE.append('disable ' + id + ' ' + str(int(disabled)))

    def ShowTips(self, text, x, y, normal=1):
        DONE.append('tip ' + texts(text) + str(int(x)) + ',' + str(int(y)) + ' normal ' + str(int(normal)))
        # Where the tip of 400 x 40 then stands.
        at = self.Get_tip_position({'x': x, 'y': y}, {'w': 400, 'h': 40})
        DONE.append('at ' + str(int(at['x'])) + ',' + str(int(at['y'])))

    def HideTips(self):
        pass

def choose(argument):
    while len(DONE) > 0:
        DONE.pop()
    parts = argument.split('|')
    dlg = FakeChoice(parts[0].split(','))
    dlg.fill()
    # Each step after "|": "play" (the Play button), "row_<id>" and "dbl_<id>" (a click and a double click
    # on the level's row), or a button's id.
    for step in parts[1].split(','):
        if step == 'play':
            dlg.on_button('BtnPlay')
        elif step[0:4] == 'row_':
            dlg.on_list_click('levels', step[4:], {})
        elif step[0:4] == 'dbl_':
            dlg.on_list_dbl_click('levels', step[4:], {})
        elif step[0:4] == 'won_':
            FakeWon(dlg.mgr, step[4:]).on_button('ID_OK')
        elif step == 'relax':
            dlg.on_checkbox_change('chk_relax', 1)
        elif step == 'over_play':
            dlg.on_mouse_move(512, 660)
        elif step == 'over_continue':
            dlg.on_mouse_move(512, 600)
        elif step == 'over_card':
            dlg.on_mouse_move(800, 200)
        elif step != 'fill':
            dlg.on_button(step)
    return done_text()
)";

// The comics dialog's command handler against the events its control sends while a chain plays, and
// the keys sent to it: what the dialog did after each event, in order.
const char* const kComicsEventsChecker = R"(from dlg_mgr import *

class FakeComicsDlg:
    def __init__(self):
        self.name = 'ComicsDlg'
        self.done = []
        self.turning = 0
        self.page_ms = 0
        self.page = 1

    def GetComicsTextID(self, id):
        return 'COMICS_TEXT'

    def turn_page(self):
        ComicsDlg.turn_page(self)

    def finish(self):
        self.done.append('finish')

    def SwitchToNextComics(self, id):
        self.done.append('switch')

    def HasNextComics(self, id):
        return 1

    def show_text(self):
        self.turning = 0
        self.done.append('text')

    def on_command(self, sender, command, params):
        ComicsDlg.on_command(self, sender, command, params)

    def key_button(self, key):
        return ComicsDlg.key_button(self, key)

    def on_button(self, id):
        ComicsDlg.on_button(self, id)

def play(events):
    dlg = FakeComicsDlg()
    text = ''
    for event in events.split(','):
        if event == 'keycode':
            GenericDlg.on_msg(dlg, 'on_command', '', 'keycode', {'param': 'space'})
        elif event == 'escape':
            GenericDlg.on_msg(dlg, 'on_command', '', 'keycode', {'param': 'escape'})
        elif event == 'enter':
            GenericDlg.on_msg(dlg, 'on_command', '', 'keycode', {'param': 'enter'})
        elif event == 'none':
            ComicsDlg.on_command(dlg, 'comics', 'comics_event', None)
        else:
            ComicsDlg.on_command(dlg, 'comics', 'comics_event', {'param': event})
        text = text + event + ':' + str(len(dlg.done)) + ';'
    return text
)";

// The story dialog's bar over a story's pages: each page turned and each update, what the bar and the
// count beside it were given (the bar's share in percent, the count's text).
const char* const kComicsPagesChecker = R"(from dlg_mgr import *

class FakePagesDlg(ComicsDlg):
    def __init__(self, name):
        self.params = {'comics': name}
        self.name = 'ComicsDlg'
        self.done = []

    def SetComics(self, id, name):
        pass

    def GetComicsTextID(self, id):
        return 'COMICS_TEXT'

    def GetComicsTime(self, id):
        return 3000

    def SetText(self, id, value):
        if id == 'page_count':
            self.done.append(value[0][1])

    def SetProgress(self, id, value):
        self.done.append(str(int(value * 100)) + '%')

def read(argument):
    parts = argument.split(',')
    dlg = FakePagesDlg(parts[0])
    dlg.on_added()
    for event in parts[1:]:
        if event == 'update':
            dlg.on_update(2000)
        else:
            ComicsDlg.on_command(dlg, 'comics', 'comics_event', {'param': event})
    text = ''
    for step in dlg.done:
        text = text + step + ';'
    return text
)";

}  // namespace

// The level choice lists every level and names each on its card: the ones not open yet greyed, with a lock on their cards and the
// level that opens them, the ones won with a check and "won". Its Play starts the level the player has
// come to (1_2 once 1_1 is won, not 1_1's comics again); each level's story is told once, the episode's
// ending at the first win of its last level. A click on a card or a row only chooses its level
// (a locked one says why in a red tip under its card); Play or a double click on the row starts the
// level chosen.
TEST(ScriptContractTest, LevelChoicePlaysTheLevelReachedAndMarksWonAndLockedLevels)
{
    const char* const fresh =
        "row level_1_1 1 UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;show mark_level_1_1 0;"
        "row level_1_2 0 UI_LEVEL_LOCKED LVL_1_1 ;text name_level_1_2 LVL_1_2 ;image mark_level_1_2 IMG_LVL_MARKS,1;"
        "show mark_level_1_2 1;select 0;disable BtnPlay 0;";
    const char* const afterFirst =
        "row level_1_1 1 UI_LEVEL_DONE     UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;"
        "image mark_level_1_1 IMG_LVL_MARKS,0;show mark_level_1_1 1;row level_1_2 1 UI_TIME_LIMIT 20:00 ;"
        "text name_level_1_2 LVL_1_2 ;show mark_level_1_2 0;select 1;disable BtnPlay 0;";
    const char* const afterBoth =
        "row level_1_1 1 UI_LEVEL_DONE     UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;"
        "image mark_level_1_1 IMG_LVL_MARKS,0;show mark_level_1_1 1;row level_1_2 1 UI_LEVEL_DONE     UI_TIME_LIMIT "
        "20:00 ;text name_level_1_2 LVL_1_2 ;image mark_level_1_2 IMG_LVL_MARKS,0;show mark_level_1_2 1;row end_1 0 ;"
        "select 1;disable BtnPlay 0;";
    // The level chosen: Play grey for one not open yet.
    const char* const openChosen = "select 0;disable BtnPlay 0;";
    const char* const lockedChosen = "select 1;disable BtnPlay 1;";
    const std::string locked = "tip COLOR_RED UI_LEVEL_LOCKED LVL_1_1 840,308 normal 0;at 624,308;";
    // The rows as shown, another row chosen.
    const auto chosen = [](std::string shown, const char* select) {
        return shown.replace(shown.rfind("select "), std::string::npos, select);
    };
    // The relaxed mode, switched on, is the player's mode at once: no row has a time limit any more, and
    // the level chosen stays chosen. The level without a clock of its own says so as before; the timed one
    // names the mode that takes its clock off.
    const std::string relaxed =
        "row level_1_1 1 UI_LEVEL_DONE     UI_NO_TIME_LIMIT ;text name_level_1_1 LVL_1_1 ;"
        "image mark_level_1_1 IMG_LVL_MARKS,0;show mark_level_1_1 1;row level_1_2 1 UI_RELAX_SHORT ;"
        "text name_level_1_2 LVL_1_2 ;show mark_level_1_2 0;";
    // The rows with a saved game: in place of the saved level's second line, where it was saved (a level won
    // before keeps its check).
    const auto saved = [](std::string shown, const char* limit, const char* note) {
        return shown.replace(shown.find(limit), std::string(limit).size(), note);
    };
    const std::string savedBelow = saved(afterFirst, "UI_TIME_LIMIT 20:00", "UI_LEVEL_SAVED_BELOW");
    const std::string savedWon = saved(afterBoth, "UI_LEVEL_DONE     UI_NO_TIME_LIMIT", "UI_LEVEL_SAVED");
    ExpectAnswers(
        "level_choice_contract", kLevelChoiceChecker, "choose",
        {
            {"|fill", fresh},
            {"|play", std::string(fresh) + "close LevelChoiceDlg;set story_1_1 1;open ComicsDlg intro1;"},
            {"|card_level_1_2", std::string(fresh) + lockedChosen + locked},
            {"|row_level_1_2", std::string(fresh) + lockedChosen + locked},
            {"|card_level_1_2,play", std::string(fresh) + lockedChosen + locked + locked},
            {"|card_level_1_1", std::string(fresh) + openChosen},
            // The pointer over the card of a level not open yet: the tip a click gives, once while it stays.
            {"|over_card,over_card", std::string(fresh) + locked},
            // Over a grey Play, why it is grey; Play's tip stands under it, Continue's above it, so that
            // neither covers the other button.
            {"|card_level_1_2,over_play",
             std::string(fresh) + lockedChosen + locked +
                 "tip COLOR_RED TIP_PLAY_LOCKED UI_LEVEL_LOCKED LVL_1_1 512,693 normal 0;at 312,693;"},
            {"|over_play", std::string(fresh) + "tip TIP_PLAY_ANEW 512,693 normal 1;at 312,693;"},
            {"done_1_1,saved=1_2|over_continue", saved(afterFirst, "UI_TIME_LIMIT 20:00", "UI_LEVEL_SAVED") +
                                                     "tip TIP_CONTINUE_SAVED LVL_1_2 512,569 normal 1;at 312,529;"},
            // Continue takes up the saved game whatever level is chosen, and its tip names that game's
            // level, not the chosen one.
            {"done_1_1,saved=1_2|card_level_1_1,over_continue,BtnContinue",
             saved(afterFirst, "UI_TIME_LIMIT 20:00", "UI_LEVEL_SAVED") + openChosen +
                 "tip TIP_CONTINUE_SAVED LVL_1_2 512,569 normal 1;at 312,529;"
                 "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_2;"},
            {"|dbl_level_1_1", std::string(fresh) + "close LevelChoiceDlg;set story_1_1 1;open ComicsDlg intro1;"},
            // Every level's story is told the first time the level starts, the profile keeping that it was;
            // then (and once the level is won) Play starts the level at once.
            {"story_1_1|play",
             std::string(fresh) + "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_1;"},
            {"done_1_1|play", std::string(afterFirst) + "close LevelChoiceDlg;set story_1_2 1;open ComicsDlg hollow1;"},
            {"done_1_1,story_1_2|play",
             std::string(afterFirst) + "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_2;"},
            // The episode's ending follows the first win of its last level only; a level without one, and
            // that level won again, go back to the level choice.
            {"done_1_1|won_1_2",
             std::string(afterFirst) + "close LevelCompleteDlg;stop;set ending_1_2 1;open ComicsDlg outro1;"},
            {"done_1_1,done_1_2,ending_1_2|won_1_2",
             std::string(afterBoth) + "close LevelCompleteDlg;stop;open MainMenu;open LevelChoiceDlg;"},
            {"|won_1_1", std::string(fresh) + "close LevelCompleteDlg;stop;open MainMenu;open LevelChoiceDlg;"},
            {"done_1_1|card_level_1_1", std::string(afterFirst) + openChosen},
            {"done_1_1|relax", std::string(afterFirst) + relaxed + "select 1;"},
            {"done_1_1|card_level_1_1,relax", std::string(afterFirst) + openChosen + relaxed + "select 0;"},
            {"done_1_1|row_level_1_1,play", std::string(afterFirst) + openChosen +
                                                "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_1;"},
            {"done_1_1,done_1_2|play",
             std::string(afterBoth) + "close LevelChoiceDlg;open LoadingLevelDlg;close MainMenu;start 1_2;"},
            // Back from a level left before its end, that level is the one chosen, while it can be played.
            {"done_1_1,left=level_1_1|fill", chosen(afterFirst, openChosen)},
            {"done_1_1,left=level_1_2|fill", afterFirst},
            {"left=level_1_2|fill", fresh},
            // The saved game's level says so in place of its time limit, and where ("saved_below": in the
            // cave); a level won before says that too.
            {"done_1_1,saved=1_2,saved_below|fill", savedBelow},
            {"done_1_1,done_1_2,saved=1_1|fill", savedWon},
        });
}

namespace {

// The players dialog over a stand-in of its native half and of the stored players: the names stored
// (comma-separated, "" for none), then "|" and what the player does ("new:<typed>", "select", "cancel",
// "type:<name>" for a field the keys changed, "same" for a key that left it as it was, "refused" for a key
// the field refused); after each step, the line under the buttons ("-" hidden) and the name left in the
// field.
const char* const kPlayersChecker = R"(from dlg_mgr import *

def codes_text(codes):
    text = ''
    for c in codes:
        text = text + chr(c)
    return text

class FakeProfiles:
    def __init__(self, names):
        self.names = names
        self.cur_user_name = []

    def LoadUsersNames(self):
        return self.names

    def IsUserExist(self, name):
        for n in self.names:
            if same_name(n, name):
                return 1
        return 0

    def AddUser(self, name):
        self.names.append(name)
        return 1

    def DeleteUser(self, name):
        pass

    def SaveUsersNames(self, names):
        self.names = names

class FakeMgr:
    def __init__(self, names):
        self.profiles = FakeProfiles(names)

    def close(self, name):
        pass

class FakePlayers(PlayersDlg):
    def __init__(self, names):
        self.mgr = FakeMgr(names)
        self.name = 'PlayersDlg'
        self.rows = []
        self.chosen = -1
        self.typed = []
        self.note = '-'

    def EnableMouseMoveEvents(self, on):
        pass

    def Edit_SetMaxChars(self, id, count):
        pass

    def SetFocus(self, id):
        pass

    # A blinking button is told after the line: "/BtnNew".
    def ButtonStartBlink(self, id, count):
        self.note = self.note + '/' + id

    def SetImage(self, id, spec):
        pass

    def DisableWidget(self, id, disabled):
        pass

    def List_GetLinesCount(self, id):
        return len(self.rows)

    def List_SetUserLine(self, id, at, row, name):
        self.rows[at] = name

    def ListAddUser(self, id, row, name):
        self.rows.append(name)

    def List_RemoveLine(self, id, at):
        self.rows.pop()

    def SetListSelectedItem(self, id, at):
        self.chosen = at

    def List_GetSelectedIndex(self, id):
        return self.chosen

    def List_GetSelectedLine(self, id):
        if self.chosen < 0:
            return None
        return self.rows[self.chosen]

    def List_GetLineIndex(self, id, name):
        at = 0
        for n in self.rows:
            if same_name(n, name):
                return at
            at = at + 1
        return -1

    def Edit_GetText(self, id):
        return self.typed

    def Edit_SetText(self, id, codes):
        self.typed = codes

    def SetText(self, id, parts):
        self.note = parts[0][1]

    def ShowWidget(self, id, shown):
        if not shown:
            self.note = '-'

def play(argument):
    parts = argument.split('|')
    names = []
    current = []
    for n in parts[0].split(','):
        # A star marks the current player.
        if n[0:1] == '*':
            n = n[1:]
            current = text_codes(n)
        if n != '':
            names.append(text_codes(n))
    dlg = FakePlayers(names)
    dlg.mgr.profiles.cur_user_name = current
    dlg.on_added()
    text = dlg.note + ';'
    for step in parts[1].split(','):
        if step[0:4] == 'new:':
            # The name is typed into the field, then New pressed.
            dlg.typed = text_codes(step[4:])
            dlg.on_own_msg('on_edit_text')
            dlg.on_button('BtnNew')
        elif step == 'select':
            dlg.on_button('BtnSelect')
        elif step == 'cancel':
            dlg.on_button('BtnCancel')
        elif step[0:5] == 'type:':
            dlg.typed = text_codes(step[5:])
            dlg.on_own_msg('on_edit_text')
        elif step == 'same':
            dlg.on_own_msg('on_edit_text')
        elif step == 'refused':
            dlg.on_own_msg('on_edit_refused')
        elif step[0:7] == 'choose:':
            dlg.on_list_click('players', '', {'selected_index': step[7:]})
        elif step == 'delete':
            # The current player, asked and answered Yes.
            dlg.delete_player(dlg.mgr.profiles.cur_user_name)
        text = text + step + ' ' + dlg.note + ' ' + codes_text(dlg.typed) + ';'
    return text
)";

}  // namespace

// Each press the players dialog refuses says why in the line under its buttons, and so does the dialog
// whose Select and Delete are grey: no player yet, or none chosen.
TEST(ScriptContractTest, ThePlayersDialogSaysWhyAPressDidNothing)
{
    ExpectAnswers(
        "players_contract", kPlayersChecker, "play",
        {
            // No player: Select and Cancel are grey, and the line says why and how to add one;
            // Escape (Cancel's key) says it again and blinks New.
            {"|select,cancel", "UI_PLAYER_NONE_YET;select UI_PLAYER_NONE_YET ;cancel UI_PLAYER_NONE_YET/BtnNew ;"},
            // Players but no current one: Escape says one must be chosen, Select blinking.
            {"ANN,BORIS|cancel", "UI_PLAYER_NEEDED;cancel UI_PLAYER_NEEDED/BtnSelect ;"},
            {"|new:", "UI_PLAYER_NONE_YET;new: UI_PLAYER_NAME_EMPTY ;"},
            // Added: the line goes; the same name again is refused, the typed name kept.
            {"|new:ANN,new:ANN", "UI_PLAYER_NONE_YET;new:ANN - ;new:ANN UI_PLAYER_EXISTS ANN;"},
            // Players, none of them the current one and none chosen: Cancel is grey, and the line
            // says a player must be chosen; once one is, Select is the way on.
            {"ANN,BORIS|new:,choose:1", "UI_PLAYER_NEEDED;new: UI_PLAYER_NAME_EMPTY ;choose:1 - ;"},
            // The current player chosen: nothing to say; none chosen, the usual line.
            {"*ANN,BORIS|choose:1,choose:-1", "-;choose:1 - ;choose:-1 UI_PLAYER_CHOOSE ;"},
            // The current player deleted, the chosen row gone with it: a player must be chosen.
            {"*ANN,BORIS|choose:-1,delete", "-;choose:-1 UI_PLAYER_CHOOSE ;delete UI_PLAYER_NEEDED ;"},
        });
}

// What the line under the buttons said of the typed name goes once the name changes, and the usual line
// comes back; a key the name field refused says why while the player types on, until New is pressed or the
// field is emptied.
TEST(ScriptContractTest, ThePlayersDialogTakesBackWhatItSaidOfAChangedName)
{
    ExpectAnswers(
        "players_typing_contract", kPlayersChecker, "play",
        {
            {"|new:ANN,new:ANN,same,type:ANNA",
             "UI_PLAYER_NONE_YET;new:ANN - ;new:ANN UI_PLAYER_EXISTS ANN;same UI_PLAYER_EXISTS ANN;"
             "type:ANNA - ANNA;"},
            {"|new:,type:B", "UI_PLAYER_NONE_YET;new: UI_PLAYER_NAME_EMPTY ;type:B UI_PLAYER_NONE_YET B;"},
            {"|type:A,refused,same,type:AB,type:",
             "UI_PLAYER_NONE_YET;type:A UI_PLAYER_NONE_YET A;refused UI_PLAYER_NAME_RULE A;"
             "same UI_PLAYER_NAME_RULE A;type:AB UI_PLAYER_NAME_RULE AB;type: UI_PLAYER_NONE_YET ;"},
            {"ANN,BORIS|refused,type:C", "UI_PLAYER_NEEDED;refused UI_PLAYER_NAME_RULE ;type:C UI_PLAYER_NAME_RULE C;"},
            {"*ANN,BORIS|refused,type:C,new:C",
             "-;refused UI_PLAYER_NAME_RULE ;type:C UI_PLAYER_NAME_RULE C;new:C - ;"},
        });
}

TEST(ScriptContractTest, ComicsDialogFinishesOnlyAtTheEndOfItsChain)
{
    // Each event with the number of things the dialog did by then.
    ExpectAnswers(
        "comics_contract", kComicsEventsChecker, "play",
        {
            // intro1 -> intro2: the switch shows the next comics' text and leaves the dialog playing,
            // as does the last comics; its end finishes it.
            {"comics_switched,no_next_comics,comics_complete", "comics_switched:1;no_next_comics:1;comics_complete:2;"},
            {"comics_complete", "comics_complete:1;"},
            // Keys other than Escape and Return do nothing; Escape finishes it as "Skip" does.
            {"keycode,none,comics_switched", "keycode:0;none:0;comics_switched:1;"},
            {"keycode,escape", "keycode:0;escape:1;"},
            // Return turns the page as "Next" does, once until the next page is up.
            {"enter,enter,comics_switched,enter", "enter:1;enter:1;comics_switched:2;enter:3;"},
        });
}

// The bar under a story's picture shows how much of the story is read: the page shown out of the story's
// pages, full on the last page, and the count beside it says so; time spent on a page does not move it.
TEST(ScriptContractTest, TheStoryBarShowsThePageReadOutOfTheStorysPages)
{
    ExpectAnswers("comics_pages_contract", kComicsPagesChecker, "read",
                  {
                      {"intro1,update,comics_switched,update", "50%;1 / 2;100%;2 / 2;"},
                      {"outro1,comics_switched,update,comics_switched", "33%;1 / 3;66%;2 / 3;100%;3 / 3;"},
                      {"hollow1,update", "50%;1 / 2;"},
                      // A comics no story lists is a story of one page; a switch past the last page keeps the
                      // bar full.
                      {"lone,update,comics_switched", "100%;1 / 1;100%;1 / 1;"},
                  });
}

namespace {

// The main menu's events, one after the other, with the player's name (codes, "" for none) and the texts
// the language strings give as their ids: what the welcome line was set to after each.
const char* const kGreetingChecker = R"(from dlg_mgr import *

DONE = []

class FakeProfiles:
    def __init__(self, name):
        self.cur_user_name = text_codes(name)

class FakeMgr:
    def __init__(self, name):
        self.profiles = FakeProfiles(name)

    def GlobalGetString(self, id):
        return text_codes(id)

    def StartUnfade(self):
        pass

class FakeMenu(MainMenu):
    def __init__(self, name):
        self.mgr = FakeMgr(name)
        self.name = 'MainMenu'
        self.params = {}

    def SetTextRaw(self, id, codes):
        text = ''
        for c in codes:
            text = text + chr(c)
        DONE.append(id + '=' + text)

# "name|event,event,...": the welcome texts set, each followed by ';', and '/' after each event.
def play(steps):
    while len(DONE) > 0:
        DONE.pop()
    parts = steps.split('|')
    menu = FakeMenu(parts[0])
    answer = ''
    for event in parts[1].split(','):
        menu.on_msg(event)
        for step in DONE:
            answer = answer + step + ';'
        while len(DONE) > 0:
            DONE.pop()
        answer = answer + '/'
    return answer
)";

}  // namespace

// A language switch gives the main menu's welcome line its language text again; the menu names the player
// in the new language's greeting, as it did when it opened.
TEST(ScriptContractTest, TheMainMenuGreetsThePlayerAgainAfterALanguageSwitch)
{
    ExpectAnswers("greeting_contract", kGreetingChecker, "play",
                  {
                      {"TESTER|on_added,on_language_reloaded,10th_draw,on_language_reloaded",
                       "welcome=UI_HELLO TESTER;/welcome=UI_HELLO TESTER;//welcome=UI_HELLO TESTER;/"},
                      // Without a player the language file's own line stays.
                      {"|on_added,on_language_reloaded", "//"},
                  });
}
