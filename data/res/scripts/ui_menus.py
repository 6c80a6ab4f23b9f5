# The menus' dialogs: the main menu, the players, the language, the options, the exit and delete
# questions, the loading box, the level choice and the comics.

from ui_base import *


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

    # Cancel closes the dialog when the current player is still one of the list. Without one (no player
    # yet, or the current one deleted) there is nothing to go back to: Escape says so under the buttons,
    # gives the name field the keys and blinks New, or Select when a row is chosen.
    def cancel(self):
        for n in self.mgr.profiles.LoadUsersNames():
            if same_name(n, self.mgr.profiles.cur_user_name):
                self.mgr.close(self.name)
                return
        self.SetFocus('name_edit')
        if self.List_GetLinesCount('players') == 0:
            self.say('UI_PLAYER_NONE_YET')
            self.ButtonStartBlink('BtnNew', 3)
        else:
            self.say('UI_PLAYER_NEEDED')
            self.ButtonStartBlink('BtnSelect', 3)
        trace('Players dialog: nothing to go back to')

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
# the settings could not keep holds for this run: the line under the buttons says so, and the dialog stays. A
# language whose strings cannot be read leaves the one in use, and the line says so too.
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
        # A language whose file cannot be read is never in use: the steps came round to the one before, and
        # the line under the buttons says so.
        if not self.in_use(language):
            trace('Language not loaded: ' + language[1])
            self.SetText('current', [['text', 'UI_LANGUAGE_NOT_LOADED']])
            return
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
            # The players dialog takes the keys again in its name field, as when it opened: a name typed
            # next is not lost.
            if self.mgr.is_open('PlayersDlg'):
                self.mgr.dialogs['PlayersDlg'].SetFocus('name_edit')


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
