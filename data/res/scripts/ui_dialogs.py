# One "Dialog_class" subclass per dialog id (DIALOG_CLASSES); the others are GenericDlg. Events arrive
# in on_msg and go to a method "on_<event>" when the dialog has one.

from profiles import *


class GenericDlg(Dialog_class):
    def setup(self, mgr, name, params):
        self.mgr = mgr
        self.name = name
        self.params = params

    def on_update(self, dt):
        pass

    def on_mouse_move(self, x, y):
        pass

    def Get_tip_position(self, point, size):
        return {'x': point['x'], 'y': point['y'] - size['h']}

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'on_button':
            self.on_button(p1)
        elif name == 'on_command':
            button = ''
            if p2 == 'keycode':
                button = self.key_button(key_of(params))
            if button != '':
                self.on_button(button)
            else:
                self.on_command(p1, p2, params)
        elif name == 'on_slider_change':
            self.on_slider_change(p1, int(p2))
        elif name == 'on_checkbox_change':
            self.on_checkbox_change(p1, p2 == '1')
        elif name == 'on_added':
            self.on_added()
        elif name == 'on_list_click':
            self.on_list_click(p1, p2, params)
        elif name == 'on_list_dbl_click':
            self.on_list_dbl_click(p1, p2, params)
        else:
            self.on_own_msg(name)

    # A message the dialog posted to itself (SendMsg), taken up on a later update.
    def on_own_msg(self, name):
        pass

    def on_added(self):
        pass

    def on_button(self, id):
        pass

    def on_command(self, sender, command, params):
        pass

    def on_list_click(self, list_id, row_id, params):
        pass

    def on_list_dbl_click(self, list_id, row_id, params):
        pass

    # The button that Return or Escape presses in this dialog (DIALOG_KEYS); '' for another key, or where
    # the dialog keeps the key to itself.
    def key_button(self, key):
        return dialog_key_button(self.name, key)

    def on_slider_change(self, id, percent):
        pass

    def on_checkbox_change(self, id, checked):
        pass


# The buttons a dialog asks to be pressed with, the first one it has: blinking until pressed.
def blink_ok(dlg, count=0):
    for id in ['ID_OK', 'BtnOk']:
        if dlg.HasWidget(id):
            dlg.ButtonStartBlink(id, count)
            return


# The key name of a "keycode" command ('' without one).
def key_of(params):
    if params == None or not ('param' in params):
        return ''
    return params['param']


# The welcome line names the player, or says why a level could not be loaded; the menu fades in from black
# (at the start and after a level). A language switch gives the line its text of the language file again:
# the name or the reason goes back in, in the new language.
class MainMenu(GenericDlg):
    def on_added(self):
        self.mgr.StartUnfade()
        self.greet()

    def on_own_msg(self, name):
        if name == 'on_language_reloaded':
            self.greet()

    # The reason is kept: the menu may be added (and greet) only after it was given.
    def say_why(self, reason):
        if self.params == None:
            self.params = {}
        self.params['refused'] = reason
        self.greet()

    # A refusal's reason is the id of its text, then a space and the file it names when it names one. The
    # plaque holds one line: a named file is said by its own name after a short text of its own (the
    # reason's text and the file's whole path in the archive do not fit it; the log has both).
    def greet(self):
        if self.params != None and 'refused' in self.params:
            reason = self.params['refused']
            words = reason.split(' ')
            text = self.mgr.GlobalGetString(words[0])
            if len(words) > 1:
                name = ''
                for c in reason[len(words[0]) + 1:]:
                    if c == '/':
                        name = ''
                    else:
                        name = name + c
                text = self.mgr.GlobalGetString('UI_SAVE_REFUSED_FILE') + [32]
                for c in name:
                    text.append(ord(c))
            self.SetTextRaw('welcome', text)
            return
        name = self.mgr.profiles.cur_user_name
        if name_is_empty(name):
            return
        self.SetTextRaw('welcome', self.mgr.GlobalGetString('UI_HELLO') + [32] + name)

    def on_button(self, id):
        if id == 'BtnPlay':
            self.mgr.open('LevelChoiceDlg')
        elif id == 'BtnPlayers':
            self.mgr.open('PlayersDlg')
        elif id == 'BtnOptions':
            self.mgr.open('OptionsDlg')
        elif id == 'BtnExit':
            self.mgr.open('ConfirmExitDlg')


# The longest player name the edit field takes.
PLAYER_NAME_MAX_CHARS = 16
# The pictures of IMG_AVATARS.
AVATAR_COUNT = 4


class PlayersDlg(GenericDlg):
    def on_added(self):
        self.EnableMouseMoveEvents(1)
        self.language_tip = 0
        self.no_current = 0
        # A key the name field refused, told under the buttons until the player acts on it.
        self.refused = 0
        self.Edit_SetMaxChars('name_edit', PLAYER_NAME_MAX_CHARS)
        # The name as the line under the buttons last saw it: a change of it takes back what was said.
        self.name_seen = self.Edit_GetText('name_edit')
        if self.name_seen == None:
            self.name_seen = []
        # The player types a name at once.
        self.SetFocus('name_edit')
        self.fill()

    # The rows follow the stored names in place: a row that stays keeps its place, the list's scroll
    # stays where it was, and rows past the last name leave.
    def fill(self):
        names = self.mgr.profiles.LoadUsersNames()
        i = 0
        current_listed = 0
        for n in names:
            if i < self.List_GetLinesCount('players'):
                self.List_SetUserLine('players', i, 'user' + str(i), n)
            else:
                self.ListAddUser('players', 'user' + str(i), n)
            if same_name(n, self.mgr.profiles.cur_user_name):
                self.SetListSelectedItem('players', i)
                current_listed = 1
            i = i + 1
        while self.List_GetLinesCount('players') > i:
            self.List_RemoveLine('players', self.List_GetLinesCount('players') - 1)
        # Leaving without a choice keeps the current player: there must be one still. Without one (the
        # current player just deleted) Cancel is grey, and while no row is chosen either the line under the
        # buttons says why.
        self.no_current = flag(current_listed == 0)
        self.DisableWidget('BtnCancel', self.no_current)
        self.show_avatar()

    # Delete and Select act on the chosen row: without one (an empty list, or the current player just
    # deleted) they are greyed, and the line under the buttons says what to do.
    def show_chosen(self):
        at = self.List_GetSelectedIndex('players')
        count = self.List_GetLinesCount('players')
        none = flag(at == None or at < 0 or at >= count)
        self.DisableWidget('BtnDelete', none)
        self.DisableWidget('BtnSelect', none)
        if count == 0:
            self.say('UI_PLAYER_NONE_YET')
        elif none and self.no_current:
            self.say('UI_PLAYER_NEEDED')
        elif none:
            self.say('UI_PLAYER_CHOOSE')
        else:
            self.say('')

    # A language chosen from here gives every control its text of the new language file: the line under the
    # buttons gets its words again. A key the name field refused (a space, a sign, a letter past the longest
    # name) is told there too, and stays told while the player types on (the letters after a refused space
    # join the name before it) until New is pressed or the field is emptied. Otherwise, once the typed name
    # changes, what was said of the name before goes and the usual line comes back.
    def on_own_msg(self, name):
        if name == 'on_language_reloaded':
            if self.refused:
                self.say('UI_PLAYER_NAME_RULE')
            else:
                self.show_chosen()
        elif name == 'on_edit_refused':
            self.refused = 1
            self.say('UI_PLAYER_NAME_RULE')
        elif name == 'on_edit_text':
            typed = self.Edit_GetText('name_edit')
            if typed == None or same_name(typed, self.name_seen):
                return
            self.name_seen = typed
            if self.refused and not name_is_empty(typed):
                return
            self.refused = 0
            self.show_chosen()

    # The line under the buttons: a text id, or '' to hide it. A press the dialog refuses says why there.
    def say(self, text_id):
        if text_id == '':
            self.ShowWidget('note', 0)
            return
        self.SetText('note', [['text', text_id]])
        self.ShowWidget('note', 1)
        trace('Players dialog note: ' + text_id)

    def on_list_click(self, list_id, row_id, params):
        self.SetListSelectedItem('players', int(params['selected_index']))
        self.show_avatar()

    # The up and down arrows choose the row above or below, which scrolls into view.
    def on_command(self, sender, command, params):
        if command != 'keycode':
            return
        step = 0
        if key_of(params) == 'down':
            step = 1
        elif key_of(params) == 'up':
            step = -1
        count = self.List_GetLinesCount('players')
        if step == 0 or count == 0:
            return
        at = self.List_GetSelectedIndex('players') + step
        if at < 0:
            at = 0
        if at >= count:
            at = count - 1
        self.SetListSelectedItem('players', at)
        self.show_avatar()

    # Return presses New while the name field holds a name, else Select (the chosen row).
    def key_button(self, key):
        if key == 'enter':
            typed = self.Edit_GetText('name_edit')
            if typed != None and not name_is_empty(typed):
                return 'BtnNew'
        return GenericDlg.key_button(self, key)

    # Cancel closes the dialog when the current player is still one of the list.
    def cancel(self):
        for n in self.mgr.profiles.LoadUsersNames():
            if same_name(n, self.mgr.profiles.cur_user_name):
                self.mgr.close(self.name)
                return

    # Each player's picture: one of the avatars, by the player's row; and the buttons of the chosen row.
    def show_avatar(self):
        self.show_chosen()
        at = self.List_GetSelectedIndex('players')
        if at < 0:
            at = 0
        self.SetImage('avatar', 'IMG_AVATARS,' + str(at % AVATAR_COUNT))

    # Asked and answered "Yes" (ConfirmDeleteDlg): the player's files and name go.
    def delete_player(self, name):
        self.mgr.profiles.DeleteUser(name)
        names = self.mgr.profiles.LoadUsersNames()
        kept = []
        for n in names:
            if not same_name(n, name):
                kept.append(n)
        self.mgr.profiles.SaveUsersNames(kept)
        self.fill()

    def on_button(self, id):
        if id == 'BtnNew':
            self.refused = 0
            name = self.Edit_GetText('name_edit')
            if name == None or name_is_empty(name):
                self.say('UI_PLAYER_NAME_EMPTY')
                return
            if self.mgr.profiles.IsUserExist(name):
                # The name is taken: its player's row is chosen, the typed name stays, and the dialog says
                # why nothing was added.
                self.SetListSelectedItem('players', self.List_GetLineIndex('players', name))
                self.show_avatar()
                self.say('UI_PLAYER_EXISTS')
                return
            added = self.mgr.profiles.AddUser(name)
            if added != 1:
                # Not added (a full disk answers 2, a damaged list that cannot be set aside 3): the typed
                # name stays in the field, and the dialog says why.
                if added == 2:
                    self.say('UI_PLAYER_NO_ROOM')
                elif added == 3:
                    self.say('UI_PLAYER_LIST_NOT_KEPT')
                else:
                    self.say('UI_PLAYER_NOT_ADDED')
                return
            trace('Player added')
            self.Edit_SetText('name_edit', [])
            self.name_seen = []
            self.fill()
            # The new name's row is the chosen one.
            self.SetListSelectedItem('players', self.List_GetLineIndex('players', name))
            self.show_avatar()
        elif id == 'BtnDelete':
            name = self.List_GetSelectedLine('players')
            if name == None or name_is_empty(name):
                return
            question = self.mgr.open('ConfirmDeleteDlg')
            if question != None:
                question.ask(self.name, name)
        elif id == 'BtnSelect':
            name = self.List_GetSelectedLine('players')
            if name == None or name_is_empty(name):
                return
            self.mgr.profiles.select(name)
            self.mgr.close(self.name)
            if self.mgr.is_open('MainMenu'):
                self.mgr.dialogs['MainMenu'].greet()
        elif id == 'BtnCancel':
            self.cancel()
        elif id == 'BtnLanguage':
            self.HideTips()
            self.language_tip = 0
            self.mgr.open('LanguageDlg')

    # Over the language button a tip says what it chooses (its word alone may be in a language the player
    # does not read); off the button the tip goes.
    def on_mouse_move(self, x, y):
        box = self.GetWidgetRect('BtnLanguage')
        over = flag(inside(box, x, y) and self.IsWidgetVisible('BtnLanguage'))
        if over == self.language_tip:
            return
        self.language_tip = over
        if over:
            self.ShowTips([['text', 'TIP_LANGUAGE']], box['x'] + int(box['w'] / 2), box['y'] - 8)
            trace('Button tip: BtnLanguage')
        else:
            self.HideTips()

    # The tip stands centred above its point, kept on the screen.
    def Get_tip_position(self, point, size):
        return {'x': max(0, min(point['x'] - int(size['w'] / 2), SCREEN_SIZE[0] - size['w'])),
                'y': max(0, point['y'] - size['h'])}


# The languages of languages.xml, in its order: each one's button and the code its strings file names
# itself by (LANGUAGE_CODE).
LANGUAGES = [['BtnLangEn', 'en', 'LANGUAGE_NAME_EN'], ['BtnLangRu', 'ru', 'LANGUAGE_NAME_RU']]


# The language in use: its row of LANGUAGES (None when its file names no known code).
def language_in_use(mgr):
    code = mgr.GlobalGetString('LANGUAGE_CODE')
    for language in LANGUAGES:
        if codes_spell(code, language[1]):
            return language
    return None


def codes_spell(codes, text):
    if codes == None or len(codes) != len(text):
        return 0
    i = 0
    while i < len(text):
        if codes[i] != ord(text[i]):
            return 0
        i = i + 1
    return 1


# The languages by their own names; a press switches to that one at once (the application steps through its
# list until the chosen one is loaded) and keeps it in the settings, whatever dialog opened the list. A choice
# the settings could not keep holds for this run: the line under the buttons says so, and the dialog stays.
class LanguageDlg(GenericDlg):
    def on_added(self):
        self.show_current()

    def show_current(self):
        now = language_in_use(self.mgr)
        if now != None:
            self.SetText('current', [['text', 'UI_LANGUAGE_NOW'], 'space', ['text', now[2]]])

    def on_button(self, id):
        for language in LANGUAGES:
            if language[0] == id:
                self.choose(language)
                return
        if id == 'BtnCancel':
            self.mgr.close(self.name)

    def choose(self, language):
        steps = 0
        while steps < len(LANGUAGES) and not self.in_use(language):
            tools.SwitchLanguage()
            steps = steps + 1
        trace('Language chosen: ' + language[1])
        answer = tools.SaveSettings()
        if answer != 1:
            if answer == 2:
                self.SetText('current', [['text', 'UI_OPTIONS_NOT_SAVED_NO_ROOM']])
            else:
                self.SetText('current', [['text', 'UI_OPTIONS_NOT_SAVED']])
            return
        self.mgr.close(self.name)

    def in_use(self, language):
        now = language_in_use(self.mgr)
        return now != None and now[1] == language[1]


# The question before a player is deleted, over the players dialog: "Yes" deletes, "No" and Escape keep.
class ConfirmDeleteDlg(GenericDlg):
    def ask(self, players_dialog, name):
        self.players_dialog = players_dialog
        self.player = name
        self.SetTextRaw('name', name)

    def on_button(self, id):
        if id == 'ID_YES' and self.mgr.is_open(self.players_dialog):
            self.mgr.dialogs[self.players_dialog].delete_player(self.player)
        if id == 'ID_YES' or id == 'ID_NO':
            self.mgr.close(self.name)


# The options show what the settings hold and change them at once; closing the dialog stores them.
class OptionsDlg(GenericDlg):
    def on_added(self):
        self.SetSliderValue('snd_slider', tools.GetSoundVolume() / 100.0)
        self.SetSliderValue('mus_slider', tools.GetMusicVolume() / 100.0)
        self.SetCheckboxValue('chk_fullscreen', 1 - flag(tools.IsWindowed()), 0)
        self.SetCheckboxValue('chk_mute', flag(tools.IsMuted()), 0)
        self.SetCheckboxValue('chk_cursor', 1 - flag(tools.IsCustomCursor()), 0)
        self.ShowWidget('BtnLanguage', flag(tools.HasManyLanguages()))
        self.ShowWidget('settings_failed', 0)
        self.told_unsaved = 0
        self.unsaved_text = ''
        self.show_language()

    # The language button names the language in use.
    def show_language(self):
        now = language_in_use(self.mgr)
        if now != None:
            self.SetText('BtnLanguage', [['text', 'UI_LANGUAGE'], ['debug', ': '], ['text', now[2]]])

    # A language switched from here: the button names the new one, and what was said is said in it.
    def on_own_msg(self, name):
        if name == 'on_language_reloaded':
            self.show_language()
            if self.unsaved_text != '':
                self.SetText('settings_failed', [['text', self.unsaved_text]])

    def on_slider_change(self, id, percent):
        if id == 'snd_slider':
            tools.SetSoundVolume(percent)
        elif id == 'mus_slider':
            tools.SetMusicVolume(percent)

    def on_checkbox_change(self, id, checked):
        if id == 'chk_fullscreen':
            tools.SetFullscreen(checked)
            # A switch the display did not make leaves the box as the screen is.
            self.SetCheckboxValue('chk_fullscreen', 1 - flag(tools.IsWindowed()), 0)
        elif id == 'chk_mute':
            tools.Mute(checked)
        elif id == 'chk_cursor':
            tools.SetGraphicCursor(not checked)

    def on_button(self, id):
        if id == 'BtnOk' or id == 'BtnClose':
            self.close()
        elif id == 'BtnLanguage':
            self.mgr.open('LanguageDlg')

    # Options that could not be saved are said once, in the dialog, which stays open for the player to
    # read it (a full disk answers 2); closed again, it goes, the options kept for this run only.
    def close(self):
        answer = tools.SaveSettings()
        if answer != 1 and not self.told_unsaved:
            self.told_unsaved = 1
            self.unsaved_text = 'UI_OPTIONS_NOT_SAVED'
            if answer == 2:
                self.unsaved_text = 'UI_OPTIONS_NOT_SAVED_NO_ROOM'
            self.SetText('settings_failed', [['text', self.unsaved_text]])
            self.ShowWidget('settings_failed', 1)
            return
        self.mgr.close(self.name)


# The question before the program ends (the main menu's Exit, the window's close button): in a level it
# says what leaving it unsaved loses.
class ConfirmExitDlg(GenericDlg):
    def on_added(self):
        if self.params != None and 'level' in self.params and self.params['level']:
            self.SetText('question', [['text', 'UI_CONFIRM_EXIT_LEVEL']])

    def on_button(self, id):
        if id == 'ID_YES':
            tools.Exit()
        elif id == 'ID_NO':
            self.mgr.close(self.name)


# Opened hidden (DELAYED_DIALOGS): a level that loads at once shows no flash of it.
class LoadingLevelDlg(GenericDlg):
    def on_added(self):
        self.shown_after = LOADING_SHOW_MS

    def on_update(self, dt):
        if self.shown_after > 0:
            self.shown_after = self.shown_after - dt
            if self.shown_after <= 0:
                self.SetVisible(1)


# How long a level loads before the loading dialog shows.
LOADING_SHOW_MS = 300


def text_codes(text):
    codes = []
    for c in text:
        codes.append(ord(c))
    return codes


# ---- The level choice, comics and the in-level dialogs -------------------------------------------------------

# Starts a level: the loading dialog, then the loading thread (from the saved game when asked). The main
# menu leaves at once, not when the level is up: under the loading dialog it would show between the level
# choice (or the comics) and the level.
def start_level(mgr, episode, level, from_save=0):
    mgr.open('LoadingLevelDlg')
    mgr.close('MainMenu')
    mgr.current_level = [episode, level]
    mgr.loading_from_save = from_save
    if from_save:
        mgr.StartLoadGame(episode, level, 1)
    else:
        mgr.StartLoadGame(episode, level)


# The campaign's rows: every level of the episode, then the episode's "end" banner once the last level is
# done. A row and its card (the button over the level's picture) choose the level; a level won carries a
# check on its card and says so in its row, a level not open yet carries a lock and says which level
# opens it (its card's click says it in a red tip). "Play" starts the chosen row, at first the level the
# player has come to, in the mode the switch beside it shows.
# The episodes whose end the log has told of in this run.
EPISODES_TOLD_COMPLETE = {}


class LevelChoiceDlg(GenericDlg):
    def on_added(self):
        self.EnableMouseMoveEvents(1)
        self.tip_for = ''
        self.pointer = [0, 0]
        self.fill()

    def fill(self):
        self.fill_rows()
        self.selected_at = chosen_level_row(self.rows, self.mgr.level_left)
        self.SetListSelectedItem('levels', self.selected_at)
        self.show_play()
        for row in self.rows:
            # Told once a run, not at every showing of the level choice.
            if row['kind'] == 'end' and not (row['id'] in EPISODES_TOLD_COMPLETE):
                EPISODES_TOLD_COMPLETE[row['id']] = 1
                trace('Episode complete: ' + row['id'])
        # "Continue" is shown only with a saved game; hidden, it stays hidden whenever the dialog is shown.
        self.ShowWidget('BtnContinue', flag(self.mgr.HasSavedGame()))
        # The mode switch shows the mode the player chose last.
        self.SetCheckboxValue('chk_relax', flag(self.mgr.profiles.Get_user_info('game_mode') == 'relax'), 0)

    # The rows say each level's time limit, or that it has none (the first level, or any in the relaxed
    # mode).
    # The level of the player's saved game says so in its row, and where it was saved, in place of its time
    # limit (the saved game keeps the time it had left).
    def fill_rows(self):
        self.ListClear('levels')
        self.rows = campaign_rows(self.mgr.profiles)
        relax = relax_chosen(self.mgr)
        saved = saved_row_id(self.mgr)
        for row in self.rows:
            text = level_row_text(self.mgr, row, relax)
            if row['id'] == saved:
                note = saved_note_id(self.mgr)
                text = saved_row_text(row, note)
                trace('Level row saved: ' + saved + ' ' + note)
            self.ListAddLevel('levels', row['id'], row['title'], text, row['image'], row['frame'], row['clickable'],
                              row['kind'])
            self.mark_card(row)

    # The mode switch is the player's choice at once: the rows say what it does to their time limits.
    def on_checkbox_change(self, id, checked):
        if id != 'chk_relax':
            return
        if checked:
            self.mgr.profiles.set_game_mode('relax')
        else:
            self.mgr.profiles.set_game_mode('normal')
        self.fill_rows()
        self.SetListSelectedItem('levels', self.selected_at)

    # The level's name on its card, and the mark in the card's corner: the check of a level won, the lock of
    # one not open yet.
    def mark_card(self, row):
        if self.HasWidget('name_' + row['id']):
            self.SetText('name_' + row['id'], row['title'])
        mark = 'mark_' + row['id']
        if not self.HasWidget(mark):
            return
        if row['done']:
            self.SetImage(mark, 'IMG_LVL_MARKS,0')
        elif row['locked']:
            self.SetImage(mark, 'IMG_LVL_MARKS,1')
        self.ShowWidget(mark, flag(row['done'] or row['locked']))

    # A click chooses a level (its row, or its card); Play or a double click on its row starts it.
    def on_list_click(self, list_id, row_id, params):
        self.choose(row_id)

    def on_list_dbl_click(self, list_id, row_id, params):
        self.play(row_id)

    def choose(self, row_id):
        at = 0
        for row in self.rows:
            if row['id'] == row_id:
                self.selected_at = at
                self.SetListSelectedItem('levels', at)
                self.show_play()
                if row['locked']:
                    self.refuse_locked(row)
                return
            at = at + 1

    # Play is grey while the level chosen is not open yet (its tip says which level opens it).
    def show_play(self):
        row = self.chosen_row()
        self.DisableWidget('BtnPlay', flag(row != None and row['locked']))

    def chosen_row(self):
        if self.selected_at == None or self.selected_at < 0 or self.selected_at >= len(self.rows):
            return None
        return self.rows[int(self.selected_at)]

    # The level of the saved game started anew leaves that game aside: the player is asked first.
    def play(self, row_id):
        row = campaign_row(self.rows, row_id)
        if row != None and not row['locked'] and row_id == saved_row_id(self.mgr):
            self.HideTips()
            self.tip_for = ''
            asked = self.mgr.open('ConfirmPlayAnewDlg')
            if asked != None:
                asked.ask(self.name, row_id)
                return
        self.start(row_id)

    def start(self, row_id):
        level = campaign_level(row_id)
        row = campaign_row(self.rows, row_id)
        if level == None or row == None:
            return
        if row['locked']:
            self.refuse_locked(row)
            return
        trace('Level chosen: ' + row_id)
        if self.GetCheckboxValue('chk_relax'):
            self.mgr.profiles.set_game_mode('relax')
        else:
            self.mgr.profiles.set_game_mode('normal')
        self.HideTips()
        self.mgr.close(self.name)
        if tells_intro(level, self.mgr.profiles):
            self.mgr.profiles.Set_user_setting(story_told_key(level), 1)
            self.mgr.open('ComicsDlg', {'comics': level['intro'], 'episode': level['episode'],
                                        'level': level['level']})
        else:
            start_level(self.mgr, level['episode'], level['level'])

    # A level not open yet: under its card, the red tip says which level opens it, the level's name on a
    # line of its own so that the tip is no wider than the card.
    def refuse_locked(self, row):
        if self.show_locked_tip(row):
            trace('Level locked: ' + row['id'])

    # The red tip under a card of a level not open yet; false without the card.
    def show_locked_tip(self, row):
        card = self.GetWidgetRect('card_' + row['id'])
        if card == None:
            return 0
        self.tip_for = row['id']
        text = [['text', 'COLOR_RED']]
        for part in locked_text(row):
            if part == 'space':
                part = 'newline'
            text.append(part)
        self.ShowTips(text, card['x'] + int(card['w'] / 2), card['y'] + card['h'] + 8, 0)
        return 1

    # The red tip goes once the pointer leaves the card it speaks of. Over the mode's switch or its label a
    # tip says what the relaxed mode changes; over Continue and Play, what each starts, or in red why Play
    # is grey. Continue's tip stands above it and Play's below it, so that neither covers the other button.
    def on_mouse_move(self, x, y):
        for id in START_BUTTON_TIPS:
            if inside(self.GetWidgetRect(id), x, y) and self.IsWidgetVisible(id):
                if self.tip_for != id:
                    self.tip_for = id
                    box = self.GetWidgetRect(id)
                    row = self.chosen_row()
                    if id == 'BtnPlay' and row != None and row['locked']:
                        text = [['text', 'COLOR_RED'], ['text', 'TIP_PLAY_LOCKED'], 'newline'] + locked_text(row)
                        self.ShowTips(text, box['x'] + int(box['w'] / 2), box['y'] + box['h'] + 8, 0)
                    elif id == 'BtnPlay':
                        self.ShowTips(start_button_tip(self.mgr, id), box['x'] + int(box['w'] / 2),
                                      box['y'] + box['h'] + 8)
                    else:
                        self.ShowTips(start_button_tip(self.mgr, id), box['x'] + int(box['w'] / 2), box['y'] - 8)
                    trace('Button tip: ' + id)
                return
        # The card of a level not open yet lights under the pointer as the others do: its red tip says at
        # once what a click on it would, which level opens it.
        for row in self.rows:
            card = 'card_' + row['id']
            if row['locked'] and self.HasWidget(card) and self.IsWidgetVisible(card) and \
                    inside(self.GetWidgetRect(card), x, y):
                if self.tip_for != row['id']:
                    self.show_locked_tip(row)
                return
        if inside(self.GetWidgetRect('chk_relax'), x, y) or inside(self.GetWidgetRect('lbl_relax'), x, y):
            if self.tip_for != RELAX_TIP:
                self.tip_for = RELAX_TIP
                box = self.GetWidgetRect('relax_plaque')
                if box != None:
                    self.ShowTips([['text', 'TIP_MODE_RELAX']], box['x'] + int(box['w'] / 2), box['y'] + box['h'] + 8)
                    trace('Mode tip shown')
            return
        if self.tip_for == '':
            return
        if not (self.tip_for in [RELAX_TIP] + START_BUTTON_TIPS) and \
                inside(self.GetWidgetRect('card_' + self.tip_for), x, y):
            return
        self.tip_for = ''
        self.HideTips()

    # The tip stands centred under the point, kept on the screen; Continue's stands above the button.
    def Get_tip_position(self, point, size):
        x = point['x'] - int(size['w'] / 2)
        y = point['y']
        if self.tip_for == 'BtnContinue':
            y = y - size['h']
        return {'x': max(0, min(x, SCREEN_SIZE[0] - size['w'])), 'y': y}

    def on_button(self, id):
        if id == 'BtnContinue':
            # The saved game's own header names its level: the player's statistics may have been set
            # aside (damaged) since it was written.
            saved = self.mgr.HasSavedGame()
            if saved == None:
                self.ShowWidget('BtnContinue', 0)
                return
            self.HideTips()
            self.mgr.close(self.name)
            start_level(self.mgr, saved['episode'], saved['level'], 1)
        elif id == 'BtnPlay':
            at = self.List_GetSelectedIndex('levels')
            if at == None or at < 0 or at >= len(self.rows):
                at = next_level_row(self.rows)
            self.play(self.rows[int(at)]['id'])
        elif id[0:5] == 'card_':
            self.choose(id[5:])
        elif id == 'BtnBack':
            self.mgr.close(self.name)


# A level row's second line: "won" for a level won, the level that opens it for a level not open yet, and
# a timed level's time limit from its settings.
def level_row_text(mgr, row, relax):
    if row['locked']:
        return locked_text(row)
    text = []
    if row['done']:
        text = [['text', 'UI_LEVEL_DONE']]
    time = level_time_text(mgr, row['id'], relax)
    if time != '':
        if len(text) > 0:
            text = text + [['debug', '   ']]
        text = text + time
    if len(text) == 0:
        return ''
    return text


# The level choice's tip over the mode switch (no level's id).
RELAX_TIP = '#relax'
# The buttons that start a level, whose tips tell them apart.
START_BUTTON_TIPS = ['BtnContinue', 'BtnPlay']


# The row id of the level the player's saved game holds ('' without one).
def saved_row_id(mgr):
    saved = mgr.HasSavedGame()
    if not saved:
        return ''
    for level in CAMPAIGN:
        if level['episode'] == int(saved['episode']) and level['level'] == int(saved['level']):
            return level['id']
    return ''


# Where the saved game was saved, as the pause menu noted it when it saved: in the cave, or on the map.
def saved_note_id(mgr):
    if mgr.profiles.Get_user_setting('saved_below') > 0:
        return 'UI_LEVEL_SAVED_BELOW'
    return 'UI_LEVEL_SAVED'


# A saved level's second line: where it was saved and how to take it up. A level won before says so by the
# check on its card: the word beside the note would run the line out of its row.
def saved_row_text(row, note):
    return [['text', note]]


# Continue's tip names the saved game's level and place; Play's says it starts the chosen level anew.
def start_button_tip(mgr, id):
    if id == 'BtnPlay':
        return [['text', 'TIP_PLAY_ANEW']]
    text = [['text', 'TIP_CONTINUE_SAVED']]
    saved = saved_row_id(mgr)
    for level in CAMPAIGN:
        if level['id'] == saved:
            text = text + ['newline', ['text', level['text_id']]]
            if saved_note_id(mgr) == 'UI_LEVEL_SAVED_BELOW':
                text = text + ['space', ['text', 'TIP_CONTINUE_BELOW']]
    return text


def inside(rect, x, y):
    return rect != None and x >= rect['x'] and x < rect['x'] + rect['w'] and y >= rect['y'] and \
        y < rect['y'] + rect['h']


# Which level's win opens the level of the row.
def locked_text(row):
    for level in CAMPAIGN:
        if level_done_key(level) == row['after']:
            return [['text', 'UI_LEVEL_LOCKED'], 'space', ['text', level['text_id']]]
    return [['text', 'UI_LEVEL_LOCKED']]


# A timed level's time limit from its settings. A level that has no clock of its own says so whatever the
# mode; a timed level in the relaxed mode names the mode that takes its clock off, so that the row of an
# untimed level beside an unticked relaxed box does not read as the mode's doing.
def level_time_text(mgr, row_id, relax):
    level = campaign_level(row_id)
    if level == None:
        return ''
    if untimed_level(level['episode'], level['level']):
        return [['text', 'UI_NO_TIME_LIMIT']]
    if relax:
        return [['text', 'UI_RELAX_SHORT']]
    settings = mgr.GetLevelSettings(level['episode'], level['level'], 0)
    if not ('time' in settings) or int(settings['time']) <= 0:
        return ''
    return [['text', 'UI_TIME_LIMIT'], 'space', ['debug', clock_text(int(settings['time']) * 1000)]]


# The comics a dialog plays: the one its parameters name, else the episode's intro.
def comics_name(params):
    if params != None and 'comics' in params:
        return params['comics']
    return 'intro1'


# Plays a comics chain; at its end (or on skip) it starts the level it was opened for, or goes back to the
# level choice. A page waits for its reader: "Next" (or Return) turns it, on the last page it ends the
# chain; the bar under the picture shows how much of the story is read, the page shown out of the story's
# pages, full on the last page, and the count beside it says so ("2 / 3").
class ComicsDlg(GenericDlg):
    def on_added(self):
        name = comics_name(self.params)
        self.SetComics('comics', name)
        trace('Comics: ' + name)
        self.page = 1
        self.pages = story_pages(name)
        self.show_text()

    # The story line of the page shown, the page's place in the story, and the time read from now.
    def show_text(self):
        self.turning = 0
        self.SetText('comics_text', [['text', self.GetComicsTextID('comics')]])
        self.page_ms = 0
        shown = self.page
        if shown > self.pages:
            shown = self.pages
        self.SetProgress('page_bar', share(shown, self.pages))
        self.SetText('page_count', [['debug', str(int(shown)) + ' / ' + str(int(self.pages))]])
        trace('Comics page: ' + self.GetComicsTextID('comics') + ' (' + str(int(shown)) + ' / ' +
              str(int(self.pages)) + ')')

    def on_update(self, dt):
        self.page_ms = self.page_ms + dt

    # The control reports the next page ("comics_switched") and the chain's end ("comics_complete"), which
    # finishes the dialog.
    def on_command(self, sender, command, params):
        if command != 'comics_event' or params == None or not ('param' in params):
            return
        if params['param'] == 'comics_switched':
            self.page = self.page + 1
            self.show_text()
        elif params['param'] == 'comics_complete':
            self.finish()

    # The page the reader is done with: a second press while it fades out turns no second page.
    def turn_page(self):
        if self.turning:
            return
        self.turning = 1
        trace('Comics page turned: ' + self.GetComicsTextID('comics') + ' after ' + str(int(self.page_ms / 1000)) +
              ' s')
        self.SwitchToNextComics('comics')

    def on_button(self, id):
        if id == 'ID_NEXT':
            self.turn_page()
        elif id == 'ID_SKIP':
            self.finish()

    def finish(self):
        self.mgr.close(self.name)
        trace('Comics finished: ' + comics_name(self.params))
        if self.params != None and 'level' in self.params:
            start_level(self.mgr, int(self.params['episode']), int(self.params['level']))
        else:
            back_to_menus(self.mgr)


# The image groups of a building's picture in its dialog: the picture control hides every group it is not
# told to show.
BUILDING_PICTURE_GROUPS = ['shadow', 'default', 'flag']


# The building the player clicked, drawn from its template, with its name as the title and, under its
# picture, what it does, its level, and what it makes, needs or costs to upgrade. The level's items give
# the variant, how often it yields ("every", seconds, empty for a building without a yield) and whether it
# may be upgraded now ("upgrade"); the rest comes from the template.
class BuildingInfoDlg(GenericDlg):
    def on_added(self):
        if self.params != None and 'template' in self.params:
            template = self.params['template']
            variant = param_text(self.params, 'variant')
            self.SetTemplate('picture', template, variant, BUILDING_PICTURE_GROUPS)
            self.SetTextByTemplate('title', template, 'item_name')
            self.SetText('about', building_about(self, template, variant, self.params))
    def on_button(self, id):
        if id == 'ID_OK' or id == 'BtnInfoClose':
            self.mgr.close(self.name)


def param_text(params, key):
    if key in params:
        return str(params[key])
    return ''


# The "About" lines of a building: what it does, its level (or that it waits for its repair), what it
# yields at that level and how often (or that it stands idle, and why), its need of water, and the price of
# its repair or of its upgrade with what it yields after the upgrade. The yields and the upgrade's price
# come with the parameters (the building's own level's); the rest from the template.
def building_about(dlg, template, variant, params):
    mgr = dlg.mgr
    every = param_text(params, 'every')
    text = [['text', dlg.GetTextIDFromTemplate(template, 'item_about')], 'newline']
    if variant == 'map_place':
        text = text + [['text', 'UI_ABOUT_WAITS']]
    elif variant_level(variant) > 0:
        text = text + [['text', 'UI_ABOUT_LEVEL'], ['digit', variant_level(variant)]]
    makes = amounts_text(params, 'makes_')
    idle = param_text(params, 'idle')
    if idle in IDLE_ABOUT:
        # A building that stopped makes nothing: its yield would be a promise it does not keep.
        text = text + ['newline', ['text', IDLE_ABOUT[idle]]]
    elif every != '' and len(makes) > 0:
        text = text + ['newline', ['text', 'UI_ABOUT_MAKES']] + makes + every_text(every)
    water = mgr.GetTemplateAttr(template, 'need_water')
    if water == '1' or water == 'true':
        text = text + ['newline', ['text', 'UI_ABOUT_WATER']]
    if variant == 'map_place':
        repair = mgr.GetTemplateRes(template, REPAIR_PRICE)
        if repair != None:
            text = text + ['newline', ['text', 'UI_ABOUT_REPAIR']] + price_text(repair)
    elif param_text(params, 'upgrade') == '1':
        cost = amounts_text(params, 'upgrade_')
        if len(cost) > 0:
            text = text + ['newline', ['text', 'UI_ABOUT_UPGRADE']] + cost
        after = amounts_text(params, 'next_')
        if every != '' and len(after) > 0:
            text = text + ['newline', ['text', 'UI_ABOUT_NEXT']] + after + every_text(every)
    return text


# Why a building stands idle (the text it told the player) as its "About" line.
IDLE_ABOUT = {'TIP_SAWMILL_NO_TREE': 'UI_ABOUT_IDLE_NO_TREE', 'TIP_QUARRY_NO_GRANITE': 'UI_ABOUT_IDLE_NO_GRANITE'}


# A list of amounts the parameters carry (prefix + resource name -> amount), written as a price is: no
# comma between them, as on the shop's rows.
def amounts_text(params, prefix):
    text = []
    for kind in PRICE_TEXTS:
        amount = param_text(params, prefix + kind[0])
        if amount != '' and int(amount) > 0:
            text = text + [['text', kind[1]], ['digit', int(amount)]]
    return text


def every_text(every):
    return [['text', 'UI_ABOUT_EVERY'], ['digit', int(every)], ['text', 'UI_ABOUT_SECONDS']]


# The level of a building's variant "level_<n>", 0 for another variant.
def variant_level(variant):
    for n in range(1, 10):
        if variant == 'level_' + str(n):
            return n
    return 0


# The shop: a row's button sends the board into build mode for that building.
SHOP_BUTTONS = {'btn_farm': 'farm1', 'btn_forester': 'forester1', 'btn_sawmill': 'sawmill1',
                'btn_quarry': 'quarry1', 'btn_well': 'well', 'btn_repair': 'house1'}
# The repair button's buildings, each [template, subtype] of a place on the map that waits for it: the button
# repairs the first whose place waits in reach (the house when none does).
REPAIR_PLACES = [['bridge1', 'bridge'], ['house1', 'house']]
# The repair button's name for each place it repairs.
REPAIR_LABELS = {'bridge1': 'UI_REPAIR_BRIDGE', 'house1': 'UI_REPAIR_HOUSE'}
# The picture and price controls of each button: pic_<row>, price_<row>.
SHOP_ROWS = {'btn_farm': 'farm', 'btn_forester': 'forester', 'btn_sawmill': 'sawmill', 'btn_quarry': 'quarry',
             'btn_well': 'well', 'btn_repair': 'repair'}
# The buttons from the top down.
SHOP_ORDER = ['btn_farm', 'btn_forester', 'btn_sawmill', 'btn_quarry', 'btn_well', 'btn_repair']
# How far right of and below the pointer a row's tip begins: clear of the pointer's picture.
SHOP_TIP_GAP = 20
# The screen the tips keep to.
SCREEN_SIZE = [1024, 768]
# The price a building of the shop costs (the template's resource list) and the variant it is built as;
# a place the shop repairs costs its repair, listed in the variant the place waits in.
SHOP_PRICE = 'normal_needs_1'
SHOP_VARIANT = 'level_1'
REPAIR_PRICE = 'repair_needs'
REPAIR_VARIANT = 'map_place'


# [resource list, variant] of what a shop button's building or repair costs; None when it costs nothing.
def shop_price(mgr, template):
    if mgr.GetTemplateRes(template, SHOP_PRICE) != None:
        return [SHOP_PRICE, SHOP_VARIANT]
    if mgr.GetTemplateRes(template, REPAIR_PRICE) != None:
        return [REPAIR_PRICE, REPAIR_VARIANT]
    return None


def shop_price_res(mgr, template):
    price = shop_price(mgr, template)
    if price == None:
        return None
    return mgr.GetTemplateRes(template, price[0])


# The shop: one button per building, each with the building's picture and price; a building the level has
# just announced is a row of the list under them (its picture, price and "New" mark) in place of its
# button, until the player picks it. The pointer over a button tells the building's name, its price
# against the stock and what stands in its way.
class BuildingsMenu(GenericDlg):
    def on_added(self):
        self.EnableMouseMoveEvents(1)
        self.tip_for = ''
        self.new_hover = ''
        self.pointer = [0, 0]
        self.corner = self.GetWidgetRect('corner')
        self.entries = {}
        for entry in self.mgr.GetBuildableList():
            self.entries[entry['name']] = entry
        # A building just announced shows once: as a row of the list of new buildings, its button hidden
        # until it is picked. The panel lays its buttons out once, so the buttons under a hidden one (and
        # their pictures and prices) move up into its place, and the list comes up under the last one.
        self.ListClear('shop_new')
        self.new_rows = []
        up = 0
        for id in SHOP_ORDER:
            template = self.template_of(id)
            self.show_building(id, template)
            entry = self.entry(template)
            row = SHOP_ROWS[id]
            if entry != None and entry['is_new']:
                self.new_rows.append(template)
                self.ListAddBuilding('shop_new', {'name': template, 'can_build': flag(self.can_take(template)),
                                                  'is_flipped': 0, 'is_new': 1})
                for part in [id, 'pic_' + row, 'price_' + row]:
                    self.ShowWidget(part, 0)
                up = up + self.GetWidgetRect(id)['h']
            elif up > 0:
                for part in [id, 'pic_' + row, 'price_' + row]:
                    self.ShiftWidget(part, 0, -up)
        for id in ['lbl_new', 'shop_new']:
            r = self.GetWidgetRect(id)
            self.MoveControl(id, r['x'], r['y'] - up)
            self.ShowWidget(id, flag(len(self.new_rows) > 0))
        self.grey_rows()
        self.SetText('shop_hint', shop_hint(self))

    # Whether a building of the shop can be placed somewhere and its price paid from the stock now: its
    # row's price then reads in the plain colour, else in red.
    def can_take(self, template):
        if shop_nowhere_reason(self, template) != '':
            return False
        return self.stock_pays(template)

    def stock_pays(self, template):
        price = shop_price_res(self.mgr, template)
        stock = self.mgr.GetCurrentRes()
        if price != None and stock != None and stock.GetNotEnoughRes(price) != None:
            return False
        return len(shop_kept_back(self, template)) == 0

    # A building that can stand nowhere yet (a farm before any well, a quarry without granite) is greyed
    # and refused, its tip saying why; a repair needs a place in reach that the level lets the shop repair
    # (build mode then takes the view to the nearest such place).
    def grey_rows(self):
        for id in SHOP_ORDER:
            refused = shop_nowhere_reason(self, self.template_of(id)) != ''
            if id == 'btn_repair':
                refused = refused or not self.can_repair()
            self.DisableWidget(id, flag(refused))

    def entry(self, template):
        if template in self.entries:
            return self.entries[template]
        return None

    # The building a button places; the repair button's is the place that waits in reach.
    def template_of(self, id):
        if id[0:4] == 'new:':
            return id[4:]
        if id == 'btn_repair':
            for place in REPAIR_PLACES:
                if self.HasActiveMapPlaces(place[0], place[1]):
                    return place[0]
        return SHOP_BUTTONS[id]

    def can_repair(self):
        template = self.template_of('btn_repair')
        for place in REPAIR_PLACES:
            if place[0] == template:
                return self.entry(template) != None and flag(self.HasActiveMapPlaces(place[0], place[1]))
        return 0

    # A button's building as it stands when built (the repair button's, the place it repairs), and its price
    # (a repair's price for a place).
    def show_building(self, id, template):
        row = SHOP_ROWS[id]
        self.SetTemplate('pic_' + row, template, SHOP_VARIANT, ['default'])
        price = shop_price_res(self.mgr, template)
        reason = shop_nowhere_reason(self, template)
        # A reason stands where the price would, one space in as a price line begins (its resource words
        # lead with a space), so that the rows' second lines start alike.
        if reason != '':
            self.SetText('price_' + row, ['space', ['text', reason]])
            trace('Shop row refused: ' + template + ' ' + reason)
        elif price == None:
            self.SetText('price_' + row, [['debug', '']])
        elif self.stock_pays(template):
            self.SetText('price_' + row, price_text(price))
        else:
            # Only what the stock lacks, or keeps back for the level's tasks, is red.
            self.SetText('price_' + row, price_text_short(price, self.short_kinds(template)))
        # The repair button names the place it repairs: the bridge or the house.
        if id == 'btn_repair' and template in REPAIR_LABELS:
            self.SetText(id, [['text', REPAIR_LABELS[template]]])

    # The resources of a building's price the stock cannot give now: those it lacks and those it keeps back
    # for the level's tasks, each with a count above nothing.
    def short_kinds(self, template):
        short = shop_kept_back(self, template)
        price = shop_price_res(self.mgr, template)
        stock = self.mgr.GetCurrentRes()
        missing = None
        if price != None and stock != None:
            missing = stock.GetNotEnoughRes(price)
        if missing != None:
            for kind in PRICE_TEXTS:
                if int(missing.Get(kind[0])) > 0:
                    short[kind[0]] = int(missing.Get(kind[0]))
        # What is kept back may lie outside this price (a sawmill's boards kept while a well is bought): the
        # price cannot be paid as a whole then, and all of it is red.
        whole = {}
        for kind in PRICE_TEXTS:
            if price != None and int(price.Get(kind[0])) > 0:
                if kind[0] in short:
                    return short
                whole[kind[0]] = int(price.Get(kind[0]))
        return whole

    # The button under the pointer, or ''. The pointer comes in screen coordinates, the panel's buttons
    # count from the dialog's corner.
    def button_at(self, x, y):
        x = x - self.corner['x']
        y = y - self.corner['y']
        for id in SHOP_ORDER:
            r = self.GetWidgetRect(id)
            if r != None and self.IsWidgetVisible(id):
                if x >= r['x'] and x < r['x'] + r['w'] and y >= r['y'] and y < r['y'] + r['h']:
                    return id
        return ''

    # The list of new buildings tells which of its rows is under the pointer; that row's tip is shown as a
    # button's is, whichever of the list and the dialog hears of the move first.
    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'on_list_selection_change':
            if p1 == 'shop_new':
                self.new_hover = ''
                if int(params['selected_index']) >= 0:
                    self.new_hover = p2
                self.on_mouse_move(self.pointer[0], self.pointer[1])
            return
        GenericDlg.on_msg(self, name, p1, p2, params)

    # The tip of the row under the pointer, below and right of the pointer: a button's, or that of a row of
    # the list of new buildings ("new:" and its building).
    def on_mouse_move(self, x, y):
        self.pointer = [x, y]
        id = self.button_at(x, y)
        if id == '' and self.new_hover != '':
            id = 'new:' + self.new_hover
        if id == self.tip_for:
            return
        self.tip_for = id
        if id == '':
            self.HideTips()
            return
        template = self.template_of(id)
        self.ShowTips(shop_tip(self, template), x + SHOP_TIP_GAP, y + SHOP_TIP_GAP)
        trace('Shop tip: ' + template)

    # The tip stays whole on the screen: moved left or up by as much as it would stick out.
    def Get_tip_position(self, point, size):
        return {'x': max(0, min(point['x'], SCREEN_SIZE[0] - size['w'])),
                'y': max(0, min(point['y'], SCREEN_SIZE[1] - size['h']))}

    # A row of the list of new buildings picks its building as its button would.
    def on_list_click(self, list_id, row_id, params):
        at = int(params['selected_index'])
        if list_id == 'shop_new' and at >= 0 and at < len(self.new_rows):
            trace('Shop row clicked: ' + self.new_rows[at])
            self.pick(self.new_rows[at])

    def pick(self, template):
        # A building that can stand nowhere yet is not taken: nothing is set aside for it (its greyed row
        # tells why).
        if shop_nowhere_reason(self, template) != '':
            trace('Shop: ' + template + ' can stand nowhere yet')
            return
        # What the level's tasks still need stays in the stock: the click says what is kept, and why. A
        # price the stock cannot pay at all is told as the row's tip tells it: what the stock lacks (below).
        kept = shop_kept_back(self, template)
        price_res = shop_price_res(self.mgr, template)
        stock = self.mgr.GetCurrentRes()
        lacks = price_res != None and stock != None and stock.GetNotEnoughRes(price_res) != None
        if len(kept) > 0 and not lacks:
            trace('Shop: kept for the tasks: ' + template + amounts_line(kept))
            self.ShowTips([['text', 'COLOR_RED']] + kept_back_text(kept, price_res), self.pointer[0] + SHOP_TIP_GAP,
                          self.pointer[1] + SHOP_TIP_GAP, 0)
            return
        # A building or a repair with a price is paid for now (the level gives it back if build mode is
        # left); one the stock cannot pay stays in the shop.
        price = shop_price(self.mgr, template)
        if price != None:
            if not self.TryReserveRes(template, price[1], price[0]):
                trace('Shop: not enough for ' + template)
                # The click says why at once, in the red tip, where the pointer is: what the stock lacks.
                self.ShowTips([['text', 'COLOR_RED']] + shop_shortfall(self.mgr, template),
                              self.pointer[0] + SHOP_TIP_GAP, self.pointer[1] + SHOP_TIP_GAP, 0)
                return
            self.SendMsgTasks('price_reserved', template)
        entry = self.entry(template)
        # Picked, the building is no longer new.
        if entry != None and entry['is_new']:
            self.mgr.SetBuildingClicked(template)
        self.HideTips()
        self.mgr.close(self.name)
        # Through the dialog manager, which hands build mode to the level board (a dialog's own
        # messages only come back to the dialog).
        self.mgr.SendMsg('switch_to_build_mode', template)

    def on_button(self, id):
        if id in SHOP_BUTTONS:
            self.pick(self.template_of(id))
        elif id == 'BtnShopClose':
            self.mgr.close(self.name)


# What the stock lacks of a shop button's price, each resource with the amount missing.
def shop_shortfall(mgr, template):
    price = shop_price_res(mgr, template)
    stock = mgr.GetCurrentRes()
    if price == None or stock == None or stock.GetNotEnoughRes(price) == None:
        return [['text', 'UI_SHOP_NOT_ENOUGH']]
    return shortfall_text(stock.GetNotEnoughRes(price))


# What the stock keeps back for the level's tasks of a shop button's price ({} when it may be bought): the
# level's settings name what the tasks ask for; the map says what stands and which places still wait.
def shop_kept_back(dlg, template):
    names = keep_names(dlg.GetLevelSettings())
    if len(names) == 0 or is_repair_place(template):
        return {}
    stock = dlg.mgr.GetCurrentRes()
    have = {}
    if stock != None:
        have = amounts_of(stock)
    price = amounts_of(shop_price_res(dlg.mgr, template))
    sawmill = amounts_of(dlg.mgr.GetTemplateRes(KEEP_SAWMILL, SHOP_PRICE))
    return tasks_kept_back(ShopTasks(dlg), names, template, have, price, sawmill)


# The map as the shop sees it, for tasks_kept_back: a place's repair price while the place waits, a
# building's shop price while none stands.
class ShopTasks:
    def __init__(self, dlg):
        self.dlg = dlg

    def still_needed(self, name):
        dlg = self.dlg
        if is_repair_place(name):
            if dlg.HasActiveMapPlaces(name, repair_subtype(name)) or \
                    dlg.HasOnlyDeactivatedMapPlaces(name, repair_subtype(name)):
                return dlg.mgr.GetTemplateRes(name, REPAIR_PRICE)
            return None
        if self.stands(name):
            return None
        return dlg.mgr.GetTemplateRes(name, SHOP_PRICE)

    def stands(self, name):
        return self.dlg.HasBuilding(name, '', 0, 1, 1)


def repair_subtype(template):
    for place in REPAIR_PLACES:
        if place[0] == template:
            return place[1]
    return ''


# Amounts for the log: " boards 45 coins 10".
def amounts_line(amounts):
    text = ''
    for kind in KEEP_KINDS:
        if kind in amounts:
            text = text + ' ' + kind + ' ' + str(int(amounts[kind]))
    return text


# Why a building of the shop can stand nowhere on the land yet, or a repair be done nowhere ('' when it can
# somewhere), in a few words:
# the row says it in place of its price, which its tip still tells with the longer reason.
def shop_nowhere_reason(dlg, template):
    water = dlg.mgr.GetTemplateAttr(template, 'need_water')
    entry = dlg.entry(template)
    if (water == '1' or water == 'true') and entry != None and entry['has_no_water']:
        return 'UI_SHOP_ROW_NEEDS_WATER'
    if template == 'quarry1' and not dlg.HasGranite():
        return 'UI_SHOP_ROW_NO_GRANITE'
    # A place the raider keeps the workers off (the house by his camp) cannot be repaired until he goes.
    if is_repair_place(template) and dlg.HasOnlyDeactivatedMapPlaces(template, repair_subtype(template)):
        return 'UI_SHOP_ROW_RAIDER'
    # A place the level does not let the shop repair (the house in the hollow) is repaired from its own menu:
    # the row says so rather than take a click that does nothing.
    if is_repair_place(template) and entry == None and dlg.HasActiveMapPlaces(template, repair_subtype(template)):
        return 'UI_SHOP_ROW_BY_MENU'
    return ''


def is_repair_place(template):
    for place in REPAIR_PLACES:
        if place[0] == template:
            return True
    return False


# Whether a building of the shop may go up now without going against the foreman's advice: what his build
# order lets through (its head, the level's exception), the building a task of the level asks for, and the
# well while a building of the shop waits for its water (the order may put the farm first, but the farm
# cannot stand before a well, and the tutorial asks for the well first). A shop whose order lets nothing
# through (shut for the night) has no "others" to advise, so it advises nothing.
def shop_in_order(dlg, template):
    return len(shop_advised_first(dlg, template)) == 0


# The buildings of the shop the foreman's order lets through before this one (none when it goes against
# nothing): the tip names them. One the player already has, standing or being built, is no advice: the
# order may still let it through, but it asks for nothing more of the player.
def shop_advised_first(dlg, template):
    if allowed_by_order(dlg, template) or dlg.GetBuildTaskTemplate()[0] == template:
        return []
    if template == 'well' and shop_waits_for_water(dlg):
        return []
    first = []
    for id in SHOP_ORDER:
        other = SHOP_BUTTONS[id]
        if other != template and not is_repair_place(other) and allowed_by_order(dlg, other) and \
                not dlg.HasBuilding(other, '', 0, 1, 1):
            first.append(other)
    return first


def allowed_by_order(dlg, template):
    return dlg.ULI_CanBuildPriority(template) or dlg.IsException(template)


def shop_waits_for_water(dlg):
    for name in dlg.entries:
        entry = dlg.entries[name]
        water = dlg.mgr.GetTemplateAttr(name, 'need_water')
        if (water == '1' or water == 'true') and 'has_no_water' in entry and entry['has_no_water']:
            return True
    return False


# The tip of a shop button: the building's name, its price against the stock, and what keeps it from
# being built now.
def shop_tip(dlg, template):
    mgr = dlg.mgr
    name = [['text', dlg.GetTextIDFromTemplate(template, 'item_name')]]
    # The repair row's tip names the row's action and the place it repairs.
    if is_repair_place(template):
        name = [['text', 'UI_REPAIR'], ['text', 'UI_SHOP_REPAIR_OF'], 'space'] + name
    # What the building gives, in its About's words, and how fast.
    text = name + ['newline', ['text', dlg.GetTextIDFromTemplate(template, 'item_about')], 'newline']
    text = text + shop_yield_text(mgr, template)
    price = shop_price_res(mgr, template)
    stock = mgr.GetCurrentRes()
    # A row the stock refuses (too little, or kept for the tasks) is not one that "may still be built now".
    refused = 0
    if price != None:
        text = text + [['text', 'NEED']] + price_text(price)
        if stock != None and stock.GetNotEnoughRes(price) != None:
            text = text + ['newline'] + shortfall_text(stock.GetNotEnoughRes(price))
            refused = 1
        # What the tasks keep is told too, also beside what the stock lacks: the row shows both in red.
        kept = shop_kept_back(dlg, template)
        if len(kept) > 0:
            text = text + ['newline'] + kept_back_text(kept, price)
            refused = 1
    entry = dlg.entry(template)
    repair = is_repair_place(template)
    if not repair and entry == None:
        if not refused:
            text = text + ['newline', ['text', 'UI_SHOP_LATER']]
    elif not repair and not shop_in_order(dlg, template):
        # The advice names the buildings the foreman wants first.
        first = []
        for other in shop_advised_first(dlg, template):
            if len(first) > 0:
                first.append(['debug', ', '])
            first.append(['text', dlg.GetTextIDFromTemplate(other, 'item_name')])
        text = text + ['newline', ['text', 'UI_SHOP_LATER_FIRST'], 'space'] + first
        if not refused:
            text = text + ['newline', ['text', 'UI_SHOP_LATER_STILL']]
    # A repair is no part of the build order: what keeps the house's from being done is the raider.
    if repair and template == 'house1' and dlg.HasOnlyDeactivatedMapPlaces('house1', 'house'):
        text = text + ['newline', ['text', 'UI_SHOP_REPAIR_RAIDER']]
    if dlg.GetBuildTaskTemplate()[0] == template:
        text = text + ['newline', ['text', 'UI_SHOP_FOR_TASK']]
    water = mgr.GetTemplateAttr(template, 'need_water')
    if water == '1' or water == 'true':
        well = dlg.HasActiveBuilding('well')
        if entry != None and entry['has_no_water']:
            text = text + ['newline', ['text', 'UI_SHOP_NEEDS_WATER']]
        elif well:
            text = text + ['newline', ['text', 'UI_SHOP_WELL_STANDS']]
    if not dlg.HasEnoughBuilders(template):
        text = text + ['newline', ['text', 'UI_SHOP_NO_BUILDERS']]
    if dlg.HasBuilding(template, '', 1, 1, 1):
        text = text + ['newline', ['text', 'UI_SHOP_HAVE_ONE']]
    return text


# A yielding building's rate on its shop tip, as its About tells it once it stands ([] for another): what it
# makes and how often. A sawmill whose trees are all felled plants one first, and that turn brings nothing.
def shop_yield_text(mgr, template):
    reward = mgr.GetTemplateRes(template, 'reward')
    if not (template in YIELDING) or reward == None or len(price_text(reward)) == 0:
        return []
    text = [['text', 'UI_ABOUT_MAKES']] + price_text(reward) + every_text(int(PRODUCE_MS / 1000)) + ['newline']
    if template == KEEP_SAWMILL:
        text = text + [['text', 'UI_SHOP_SAWMILL_PLANTS'], 'newline']
    return text


# The shop's foot: the places on the map that wait for their repair (the house, the bridge), or the
# bridge that stands again; without granite on the land, that no quarry can work.
# The only thing that keeps every house off the repair list is the raider's camp (the managers' deactivate_places):
# the house itself stands in plain view, so the foot names the raider and what sends him off.
def shop_hint(dlg):
    waits = dlg.HasActiveMapPlaces('house1', 'house') or dlg.HasActiveMapPlaces('bridge1', 'bridge')
    blocked = dlg.HasOnlyDeactivatedMapPlaces('house1', 'house')
    bridge = dlg.WasBuilding('bridge1')
    text = [['debug', '']]
    if waits:
        text = [['text', 'UI_SHOP_REPAIR_WAITS']]
    elif blocked:
        text = [['text', 'UI_SHOP_REPAIR_RAIDER']]
    elif bridge:
        text = [['text', 'UI_SHOP_BRIDGE_STANDS']]
    if len(text[0]) > 1 and text[0][1] != '':
        trace('Shop hint: ' + text[0][1])
    if not dlg.HasGranite():
        text = text + ['newline', ['text', 'UI_SHOP_NO_GRANITE']]
    return text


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


class ConfirmReplaceSaveDlg(GenericDlg):
    def ask(self, menu, saved):
        self.menu = menu
        self.saved = saved
        saved_level_question(self, 'UI_REPLACE_SAVE_BEFORE', saved, 'UI_REPLACE_SAVE_AFTER')
        trace('Replace save question: ' + saved)

    def on_button(self, id):
        if id != 'ID_YES' and id != 'ID_NO':
            return
        self.mgr.close(self.name)
        if id == 'ID_NO':
            trace('Saved game kept: ' + self.saved)
        elif self.mgr.is_open(self.menu):
            self.mgr.dialogs[self.menu].save_replacing()


class ConfirmPlayAnewDlg(GenericDlg):
    def ask(self, choice, row_id):
        self.choice = choice
        self.row_id = row_id
        saved_level_question(self, 'UI_PLAY_ANEW_BEFORE', row_id, 'UI_PLAY_ANEW_AFTER')
        trace('Play anew question: ' + row_id)

    def on_button(self, id):
        if id != 'ID_YES' and id != 'ID_NO':
            return
        self.mgr.close(self.name)
        if id == 'ID_NO':
            trace('Play anew declined: ' + self.row_id)
        elif self.mgr.is_open(self.choice):
            self.mgr.dialogs[self.choice].start(self.row_id)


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


# The first level of the first episode is learnt without a clock: its clock does not run, whatever its
# settings say.
def untimed_level(episode, level):
    return episode <= 1 and level == 1


def relax_chosen(mgr):
    return mgr.profiles.Get_user_info('game_mode') == 'relax'


def stat_of(stats, key):
    if key in stats:
        return int(stats[key])
    return 0


# part / whole within 0 .. 1 (0 for no whole).
def share(part, whole):
    if whole <= 0:
        return 0
    if part >= whole:
        return 1
    return part / (whole * 1.0)


# Milliseconds as minutes and seconds, "12:05".
def clock_text(ms):
    seconds = int(ms / 1000)
    rest = seconds % 60
    text = str(int(seconds / 60)) + ':'
    if rest < 10:
        text = text + '0'
    return text + str(rest)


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


# The menus again after a level (the main menu leaves while a level runs): the main menu, and the level
# choice over it.
def back_to_menus(mgr):
    mgr.open('MainMenu')
    mgr.open('LevelChoiceDlg')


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
        # The box is made for the longest goal: a shorter one takes it in, with no empty band under it.
        self.FitText('goal')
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
        if self.params != None and 'rival_won' in self.params and self.params['rival_won']:
            self.SetText('reason', [['text', 'UI_LEVEL_FAILED_RIVAL']])
            trace('Level failed: the rival won')

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)
            leave_level(self.mgr)


# The keys of every box, one rule: Return presses the button that goes on (OK, Yes, Next, Play, New), Escape
# the one that goes back (Cancel, No, Close, Skip, Back); a box with one way out answers both keys with it.
# [Return's button, Escape's button] by dialog; a dialog not named here (the main menu, the loading box)
# keeps both keys. The options keep what was changed in them whichever way they close: OK, the close cross
# and Escape alike. The players dialog's Return presses New while a name is typed (PlayersDlg.key_button).
DIALOG_KEYS = {
    'PlayersDlg': ['BtnSelect', 'BtnCancel'],
    'OptionsDlg': ['BtnOk', 'BtnClose'],
    'LanguageDlg': ['BtnCancel', 'BtnCancel'],
    'ConfirmExitDlg': ['ID_YES', 'ID_NO'],
    'ConfirmDeleteDlg': ['ID_YES', 'ID_NO'],
    'LevelChoiceDlg': ['BtnPlay', 'BtnBack'],
    'ComicsDlg': ['ID_NEXT', 'ID_SKIP'],
    'BuildingInfoDlg': ['ID_OK', 'BtnInfoClose'],
    'BuildingsMenu': ['BtnShopClose', 'BtnShopClose'],
    'IngameMenu': ['BtnResume', 'BtnResume'],
    'ConfirmQuitDlg': ['ID_YES', 'ID_NO'],
    'ConfirmReplaceSaveDlg': ['ID_YES', 'ID_NO'],
    'ConfirmPlayAnewDlg': ['ID_YES', 'ID_NO'],
    'ConfirmCancelBuildDlg': ['ID_YES', 'ID_NO'],
    'LevelStartDlg': ['ID_OK', 'ID_OK'],
    'LettersDlg': ['ID_OK', 'ID_OK'],
    'LevelCompleteDlg': ['ID_OK', 'ID_OK'],
    'LevelFailedDlg': ['ID_OK', 'ID_OK'],
}


def dialog_key_button(name, key):
    if not (name in DIALOG_KEYS):
        return ''
    if key == 'enter':
        return DIALOG_KEYS[name][0]
    if key == 'escape':
        return DIALOG_KEYS[name][1]
    return ''


DIALOG_CLASSES = {
    'MainMenu': MainMenu,
    'PlayersDlg': PlayersDlg,
    'OptionsDlg': OptionsDlg,
    'LanguageDlg': LanguageDlg,
    'ConfirmExitDlg': ConfirmExitDlg,
    'ConfirmDeleteDlg': ConfirmDeleteDlg,
    'LoadingLevelDlg': LoadingLevelDlg,
    'LevelChoiceDlg': LevelChoiceDlg,
    'ComicsDlg': ComicsDlg,
    'BuildingInfoDlg': BuildingInfoDlg,
    'BuildingsMenu': BuildingsMenu,
    'IngameMenu': IngameMenu,
    'ConfirmQuitDlg': ConfirmQuitDlg,
    'ConfirmReplaceSaveDlg': ConfirmReplaceSaveDlg,
    'ConfirmPlayAnewDlg': ConfirmPlayAnewDlg,
    'ConfirmCancelBuildDlg': ConfirmCancelBuildDlg,
    'LevelStartDlg': LevelStartDlg,
    'LettersDlg': LettersDlg,
    'LevelCompleteDlg': LevelCompleteDlg,
    'LevelFailedDlg': LevelFailedDlg,
}
