# The level's own dialogs: the in-game menu and its questions, the level's start, the letters, the won
# and the lost level.

from ui_shop import *


# The pause menu. "SaveGame" answers 1 when the game was saved and 0 when it was not: only a saved game
# leaves the level; a failed save stays here and says so. "Quit" asks before it leaves unsaved.
# While it is open the level stands still under the backdrop every modal box has, its tips are off and the
# view stays where it is (the dialog manager undoes it when the menu closes, LEVEL_COVERING_DIALOGS).
class IngameMenu(GenericDlg):
    def on_added(self):
        self.mgr.PauseGame(1)
        self.mgr.DisableCameraMove()
        self.mgr.DisableGameTips(1)
        self.ShowWidget('save_failed', 0)
        self.failed_text = ''
        show_level_progress(self, self.GetFullStats())

    # A language switched from the options over the menu: its lines are written again in the new language.
    def on_own_msg(self, name):
        if name == 'on_language_reloaded':
            show_level_progress(self, self.GetFullStats())
            if self.failed_text != '':
                self.SetText('save_failed', [['text', self.failed_text]])

    def resume(self):
        self.mgr.close(self.name)
        self.mgr.PauseGame(0)
        self.mgr.SetFocusLB()

    def on_button(self, id):
        if id == 'BtnResume':
            self.resume()
        elif id == 'BtnSaveQuit':
            self.save_and_quit()
        elif id == 'BtnIngameOptions':
            self.mgr.open('OptionsDlg')
        elif id == 'BtnQuit':
            # Leaving unsaved loses the level's play since the last save: the player is asked first.
            self.mgr.open('ConfirmQuitDlg')

    # The question's "Yes".
    def quit(self):
        self.mgr.close(self.name)
        leave_level(self.mgr)

    # A player keeps one saved game: a save in another level than the saved one would drop that game, so
    # the player is asked first ("Yes" saves, through save_replacing).
    def save_and_quit(self):
        saved = saved_row_id(self.mgr)
        level = self.mgr.current_level
        here = 'level_' + str(int(level[0])) + '_' + str(int(level[1]))
        if saved != '' and saved != here:
            asked = self.mgr.open('ConfirmReplaceSaveDlg')
            if asked != None:
                asked.ask(self.name, saved)
                return
        self.save_replacing()

    def save_replacing(self):
        # The saved game's header names its level only: the level choice says where in it the game was saved.
        settings = self.GetLevelSettings()
        below = settings != None and 'level_type' in settings and settings['level_type'] == 'underlevel'
        answer = self.mgr.SaveGame()
        # The save writes the level it holds into the player's statistics too.
        if save_answer(answer) == 1:
            self.mgr.profiles.Set_user_setting('saved_below', flag(below))
            self.mgr.close(self.name)
            leave_level(self.mgr)
        else:
            # A full disk answers 2: the menu says so.
            self.failed_text = 'UI_SAVE_FAILED'
            if answer == 2:
                self.failed_text = 'UI_SAVE_FAILED_NO_ROOM'
            self.SetText('save_failed', [['text', self.failed_text]])
            self.ShowWidget('save_failed', 1)


# The questions before a saved game is set aside, over the dialog that asks them: the pause menu's save in
# another level ("Yes" saves over it) and the level choice's Play on the saved level ("Yes" starts it anew,
# the saved game kept). "No" and Escape go back to the dialog beneath.
def saved_level_question(dlg, before, row_id, after):
    text = [['text', before]]
    for level in CAMPAIGN:
        if level['id'] == row_id:
            text.append(['text', level['text_id']])
    dlg.SetText('question', text + [['text', after]])


# Each question's text (its ids end in _BEFORE and _AFTER, around the saved level's name), then the lines
# the log gets when it is asked and when it is declined.
SAVED_GAME_QUESTIONS = {
    'ConfirmReplaceSaveDlg': ['UI_REPLACE_SAVE', 'Replace save question: ', 'Saved game kept: '],
    'ConfirmPlayAnewDlg': ['UI_PLAY_ANEW', 'Play anew question: ', 'Play anew declined: '],
}


class SavedGameQuestionDlg(GenericDlg):
    # Asked for the open dialog of that name about the saved level of that row id.
    def ask(self, asker, row_id):
        self.asker = asker
        self.row_id = row_id
        texts = SAVED_GAME_QUESTIONS[self.name]
        saved_level_question(self, texts[0] + '_BEFORE', row_id, texts[0] + '_AFTER')
        trace(texts[1] + row_id)

    def on_button(self, id):
        if id != 'ID_YES' and id != 'ID_NO':
            return
        self.mgr.close(self.name)
        if id == 'ID_NO':
            trace(SAVED_GAME_QUESTIONS[self.name][2] + self.row_id)
        elif self.mgr.is_open(self.asker):
            self.go_on(self.mgr.dialogs[self.asker])


class ConfirmReplaceSaveDlg(SavedGameQuestionDlg):
    def go_on(self, menu):
        menu.save_replacing()


class ConfirmPlayAnewDlg(SavedGameQuestionDlg):
    def go_on(self, choice):
        choice.start(self.row_id)


# The question before a building under construction is given up, with what its cancel gives back: "Yes"
# tells the level, whose tasks manager cancels it; "No" and Escape keep it (and tell the level too: work
# finished while the question was open waits for the answer).
class ConfirmCancelBuildDlg(GenericDlg):
    def on_added(self):
        params = self.params
        if params == None:
            params = {}
        self.uid = param_text(params, 'uid')
        if 'template' in params:
            self.SetTextByTemplate('name', params['template'], 'item_name')
        text = [['text', 'UI_CONFIRM_CANCEL_BUILDING']]
        refund = amounts_text(params, 'refund_')
        if len(refund) > 0:
            text = text + ['newline', ['text', 'UI_CANCEL_REFUND']] + refund
        self.SetText('question', text)
        trace('Cancel question text: ' + rich_trace(text))

    def on_button(self, id):
        if id != 'ID_YES' and id != 'ID_NO':
            return
        if id == 'ID_YES':
            trace('Cancel confirmed: ' + self.uid)
            self.SendMsgTasks('cancel_building', self.uid)
        else:
            trace('Cancel declined: ' + self.uid)
            self.SendMsgTasks('cancel_declined', self.uid)
        self.mgr.close(self.name)


# Over the pause menu: "Yes" leaves the level without saving it, "No" and Escape go back to the menu.
class ConfirmQuitDlg(GenericDlg):
    def on_added(self):
        trace('Quit question')

    def on_button(self, id):
        if id == 'ID_YES' or id == 'ID_NO':
            self.mgr.close(self.name)
        if id == 'ID_YES' and self.mgr.is_open('IngameMenu'):
            trace('Level left unsaved')
            self.mgr.dialogs['IngameMenu'].quit()


# The pause menu's two bars: the level's gold against the gold it needs, and the level time left.
def show_level_progress(dlg, stats):
    if stats == None:
        stats = {}
    gold = stat_of(stats, 'gold')
    need = stat_of(stats, 'gold_need')
    dlg.SetProgress('gold_bar', share(gold, need))
    dlg.SetText('gold_bar', [['text', 'UI_GOLD'], 'space', ['digit', gold], ['debug', ' / '], ['digit', need]])
    # A level whose clock does not run (the relaxed mode, the first level) says so instead of a count.
    if stat_of(stats, 'untimed') == 1:
        dlg.SetProgress('time_bar', 0)
        dlg.SetText('time_bar', [['text', untimed_text_id(stat_of(stats, 'relax_mode') == 1)]])
        return
    # The time the level's clock shows, which stands still while the hourglass's bonus runs.
    total = stat_of(stats, 'level_time')
    left = stat_of(stats, 'clock_left')
    dlg.SetProgress('time_bar', share(left, total))
    dlg.SetText('time_bar', [['text', 'UI_TIME_LEFT'], 'space', ['debug', clock_text(left)]])


# The pause menu's bar is narrow: the relaxed mode in short.
def untimed_text_id(relax):
    if relax:
        return 'UI_RELAX_SHORT'
    return 'UI_NO_TIME_LIMIT'


def stat_of(stats, key):
    if key in stats:
        return int(stats[key])
    return 0


# 1 for a save that answered 1; anything else (0, or no answer) is a failed save.
def save_answer(answer):
    if answer == None:
        return 0
    if answer == 1:
        return 1
    return 0


# A level left before its end: the level choice chooses it again.
def leave_level(mgr):
    level = mgr.current_level
    mgr.level_left = 'level_' + str(int(level[0])) + '_' + str(int(level[1]))
    mgr.level_running = 0
    mgr.StopGame()
    back_to_menus(mgr)


# The level's opening words, with its time limit when it has one; OK (or Return, or Escape) blinks until it
# is pressed.
# The start box's words for a level whose cave and granite the first view does not show.
LEVEL_START_LEADS = {'1_2': 'UI_LEVEL_START_1_2'}


class LevelStartDlg(GenericDlg):
    def on_added(self):
        self.mgr.PauseGame(1)
        # Its title is the level's name: the same words over a day and a night level would mislead.
        level = self.mgr.current_level
        if level != None:
            self.SetText('title', [['text', 'LVL_' + str(int(level[0])) + '_' + str(int(level[1]))]])
            # A level whose tasks lie out of the first view says where to find them.
            done = str(int(level[0])) + '_' + str(int(level[1]))
            if done in LEVEL_START_LEADS:
                self.SetText('goal', [['text', LEVEL_START_LEADS[done]]])
                trace('Level start lead: ' + LEVEL_START_LEADS[done])
        settings = self.GetLevelSettings()
        seconds = 0
        if 'time' in settings:
            seconds = int(settings['time'])
        # The relaxed mode and the first level take the time limit away: the box says so where the limit
        # would stand.
        relax = relax_chosen(self.mgr)
        untimed = level != None and untimed_level(int(level[0]), int(level[1]))
        self.ShowWidget('time_limit', flag(seconds > 0 or relax or untimed))
        if relax:
            self.SetText('time_limit', [['text', 'UI_RELAX_NO_LIMIT']])
        elif untimed:
            self.SetText('time_limit', [['text', 'UI_NO_TIME_LIMIT']])
        elif seconds > 0:
            self.SetText('time_limit', [['text', 'UI_TIME_LIMIT'], 'space', ['debug', clock_text(seconds * 1000)]])
        blink_ok(self)

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)
            self.mgr.PauseGame(0)
            # The level's tasks count from here.
            self.SendMsgTasks('start_dialog_closed')


# Whether a click on a letter's line does something: only a letter naming a place of the location in view
# shows that place. Another line neither lights up under the mouse nor answers a click.
# Each letter's title text with the body the letters box shows under the list.
LETTER_BODIES = {'LETTER_ELDER': 'LETTER_ELDER_BODY'}


# The body of the newest letter that has one (its title is in the rich-text code form, "#text#LETTER_ELDER").
def letter_body(letters):
    body = [['debug', '']]
    for letter in letters:
        if 'text' in letter:
            for part in str(letter['text']).split('#'):
                if part in LETTER_BODIES:
                    body = [['text', LETTER_BODIES[part]]]
    return body


def letter_clickable(letter):
    return flag(letter['uid'] != '' and letter['cur_location'])


# The letters the player received in this level ("GetLettersList"), those of the location in view bright,
# the others greyed. A click on a letter that names a place shows that place; all of them are read once
# the dialog has shown them.
class LettersDlg(GenericDlg):
    def on_added(self):
        self.ListClear('letters')
        self.letters = self.mgr.GetLettersList()
        if self.letters == None:
            self.letters = []
        for letter in self.letters:
            self.ListAddLetter('letters', letter['index'], letter_clickable(letter), 1 - letter['cur_location'])
        self.SetText('body', letter_body(self.letters))
        self.mgr.ResetLettersUnread()

    def on_list_click(self, list_id, row_id, params):
        at = int(params['selected_index'])
        if at < 0 or at >= len(self.letters):
            return
        letter = self.letters[at]
        if letter['uid'] != '' and letter['cur_location']:
            self.mgr.close(self.name)
            self.mgr.MoveCameraToUID(letter['uid'])

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)


# The line under the title of the won level: its working buildings, its gems and the gems of every level
# won.
# The won level's count: what the player built and repaired in it (not the buildings the level started
# with), the gems it gave and what gems are for. A win that gives no more gems than the level's best win (a
# replay, whose first win said what gems are for) says instead that the level keeps its best, so that "In
# all" not growing reads as the rule it is.
def level_complete_text(stats, gems, all_gems, best_kept=0):
    text = [['text', 'UI_ALL_TASKS_DONE'], 'newline', ['text', 'UI_BUILT'], 'space',
            ['digit', stat_of(stats, 'player_built')], ['debug', '   '], ['text', 'UI_REPAIRED'], 'space',
            ['digit', stat_of(stats, 'player_repaired')]]
    text = text + ['newline', ['text', 'UI_GEMS'], 'space', ['digit', gems], ['debug', '   '], ['text', 'UI_GEMS_ALL'],
                   'space', ['digit', all_gems], 'newline']
    if best_kept:
        return text + [['text', 'UI_GEMS_BEST_KEPT']]
    return text + [['text', 'UI_GEMS_ABOUT']]


# The gems of every level the player has won, as the profile keeps them per level.
def campaign_gems(profiles):
    count = 0
    for level in CAMPAIGN:
        count = count + profiles.Get_user_setting('gems_' + str(level['episode']) + '_' + str(level['level']))
    return count


# Where the won gem starts its flight to the level's panels: the level-complete dialog stands there.
SCREEN_MIDDLE = {'x': 512, 'y': 384}


# The gems a won level gives: green for the win, blue for time its clock still shows (the red gem was
# counted when it was found). A level without a time limit (the first level, the relaxed mode) has no
# clock and so no time to spare, whatever time its level file gives.
def level_gems(stats):
    gems = ['gem_green']
    if stat_of(stats, 'untimed') == 0 and stat_of(stats, 'level_time') > 0 and stat_of(stats, 'clock_left') > 0:
        gems.append('gem_blue')
    return gems


# Each kind of gem as the won level shows it: its picture (a cel of IMG_GEMS) and the line under it that
# says where it came from.
GEM_LOOKS = {'gem_red': [0, 'UI_GEM_FOUND'], 'gem_green': [1, 'UI_GEM_WON'], 'gem_blue': [2, 'UI_GEM_TIME']}


# The dialog's places for the level's gems, side by side, as wide as a line under a gem.
GEM_SLOTS = 3


GEM_SLOT_W = 170


# The won level's gems, one picture each (as many as the count says), in the order found, the row
# centred: [picture, line under it, shift of the slot from where the dialog places it].
def gem_row(names):
    row = []
    for name in names:
        if len(row) < GEM_SLOTS and name in GEM_LOOKS:
            look = GEM_LOOKS[name]
            row.append(['IMG_GEMS,' + str(look[0]), look[1]])
    shift = int((GEM_SLOTS - len(row)) * GEM_SLOT_W / 2)
    for entry in row:
        entry.append(shift)
    return row


# The level is won: the gems it gave (a sparkle over the first), its statistics into the profile, the saved
# game of it removed; OK blinks.
class LevelCompleteDlg(GenericDlg):
    # The gems are counted once the dialog is up (its own message, on its first update): the level's last
    # update, and any gem it hands in, has run by then.
    def on_added(self):
        self.sparkle = -1
        self.SendMsg('count_gems')

    def on_own_msg(self, name):
        if name == 'count_gems':
            self.count_gems()

    def count_gems(self):
        stats = self.GetFullStats()
        won = level_gems(stats)
        for gem in won:
            self.AppendGem(gem)
        self.ApplyLevelStat(1)
        level = self.mgr.current_level
        done = str(int(level[0])) + '_' + str(int(level[1]))
        # The player's records of this game hold the level's gems; the profile keeps them per level.
        names = self.GetTotalGems()
        gems = len(names)
        # The level's best win is its record: a win that gives more replaces it, each kind apart too (the
        # foreman brings them into every level he plays, his skills on the general's panel); one that gives
        # no more leaves it, so "In all" counts each level's best win once.
        counts = gem_counts(names)
        best_kept = 1
        if better_gem_record(self.mgr.profiles, level[0], level[1], names):
            best_kept = 0
            self.mgr.profiles.Set_user_setting('gems_' + done, gems)
            for gem in GEM_KINDS:
                self.mgr.profiles.Set_user_setting(gem_key(gem, level[0], level[1]), counts[gem])
        # Each write is of the whole profile: the win's write holds the gems too. The saved game of the level
        # goes only once the win is recorded; otherwise it stays, and the dialog says so in place of what
        # gems are for.
        recorded = self.mgr.profiles.Set_user_setting('done_' + done, 1)
        text = level_complete_text(stats, gems, campaign_gems(self.mgr.profiles), best_kept)
        if recorded:
            self.mgr.RemoveSaveIfLoaded()
        else:
            text[len(text) - 1] = ['text', 'UI_PROGRESS_NOT_WRITTEN']
            trace('Level complete text: UI_PROGRESS_NOT_WRITTEN')
        self.SetText('stats', text)
        self.show_gems(names)
        r = self.GetWidgetRect('gem_1')
        self.sparkle = self.ShowEffect('sparkle', {'x': r['x'] + r['w'] / 2, 'y': r['y'] + r['h'] / 2})
        # The level's gem flies up to the panels of the level behind.
        self.mgr.AddXmlOverEffect('gem_fly', SCREEN_MIDDLE)
        # The red gem found in the level flies in once more (the stock also holds those brought from the
        # levels before).
        if counts['gem_red'] > 0:
            self.ShowXmlEffect('gem_fly', {'x': r['x'], 'y': r['y']})
        blink_ok(self, 3)
        trace('Level complete: ' + done)
        trace('Gems: ' + str(gems) + ' in the level, ' + str(campaign_gems(self.mgr.profiles)) + ' in all')

    # One picture per gem the level gave, each with where it came from; the places left over stay empty.
    def show_gems(self, names):
        row = gem_row(names)
        shown = ''
        for at in range(GEM_SLOTS):
            picture = 'gem_' + str(at + 1)
            note = 'gem_note_' + str(at + 1)
            if at < len(row):
                entry = row[at]
                self.SetImage(picture, entry[0])
                self.SetText(note, [['text', entry[1]]])
                for id in [picture, note]:
                    r = self.GetWidgetRect(id)
                    self.MoveControl(id, r['x'] + entry[2], r['y'])
                shown = shown + ' ' + entry[0]
            self.ShowWidget(picture, flag(at < len(row)))
            self.ShowWidget(note, flag(at < len(row)))
        trace('Gem pictures:' + shown)

    def on_button(self, id):
        if id == 'ID_OK':
            self.RemoveEffectByID(self.sparkle)
            self.mgr.close(self.name)
            level = self.mgr.current_level
            outro = campaign_outro(level[0], level[1], self.mgr.profiles)
            # Won: the level choice goes on to the level reached.
            self.mgr.level_left = ''
            self.mgr.level_running = 0
            self.mgr.StopGame()
            if outro != '':
                self.mgr.profiles.Set_user_setting(ending_told_key(level[0], level[1]), 1)
                self.mgr.open('ComicsDlg', {'comics': outro})
            else:
                back_to_menus(self.mgr)


class LevelFailedDlg(GenericDlg):
    def on_added(self):
        blink_ok(self)
        self.ApplyLevelStat(0)
        level = self.mgr.current_level
        trace('Level failed: ' + str(int(level[0])) + '_' + str(int(level[1])))
        # The title and the text tell one loss: the day's end, or the race the rival won as the clock ran out.
        if self.params != None and 'rival_won' in self.params and self.params['rival_won']:
            self.SetText('title', [['text', 'UI_LEVEL_FAILED_RIVAL_TITLE']])
            self.SetText('reason', [['text', 'UI_LEVEL_FAILED_RIVAL']])
            trace('Level failed: the rival won')

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)
            leave_level(self.mgr)
