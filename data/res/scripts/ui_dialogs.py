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
            if p2 == 'keycode' and key_of(params) == 'escape':
                self.on_escape()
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

    # Escape over the dialog: a dialog with a close or cancel button answers as that button; the others
    # keep the key to themselves.
    def on_escape(self):
        pass

    def on_slider_change(self, id, percent):
        pass

    def on_checkbox_change(self, id, checked):
        pass


# The key name of a "keycode" command ('' without one).
def key_of(params):
    if params == None or not ('param' in params):
        return ''
    return params['param']


class MainMenu(GenericDlg):
    def on_button(self, id):
        if id == 'BtnPlay':
            self.mgr.open('LevelChoiceDlg')
        elif id == 'BtnPlayers':
            self.mgr.open('PlayersDlg')
        elif id == 'BtnOptions':
            self.mgr.open('OptionsDlg')
        elif id == 'BtnExit':
            self.mgr.open('ConfirmExitDlg')


class PlayersDlg(GenericDlg):
    def on_added(self):
        self.fill()

    def fill(self):
        self.ListClear('players')
        names = self.mgr.profiles.LoadUsersNames()
        i = 0
        for n in names:
            self.ListAddUser('players', 'user' + str(i), n)
            if same_name(n, self.mgr.profiles.cur_user_name):
                self.SetListSelectedItem('players', i)
            i = i + 1

    def on_list_click(self, list_id, row_id, params):
        self.SetListSelectedItem('players', int(params['selected_index']))

    def on_button(self, id):
        if id == 'BtnNew':
            name = self.Edit_GetText('name_edit')
            if name == None or name_is_empty(name):
                return
            if not self.mgr.profiles.IsUserExist(name):
                self.mgr.profiles.AddUser(name)
            self.Edit_SetText('name_edit', [])
            self.fill()
        elif id == 'BtnDelete':
            name = self.List_GetSelectedLine('players')
            if name == None or name_is_empty(name):
                return
            self.mgr.profiles.DeleteUser(name)
            names = self.mgr.profiles.LoadUsersNames()
            kept = []
            for n in names:
                if not same_name(n, name):
                    kept.append(n)
            self.mgr.profiles.SaveUsersNames(kept)
            self.fill()
        elif id == 'BtnSelect':
            name = self.List_GetSelectedLine('players')
            if name == None or name_is_empty(name):
                return
            self.mgr.profiles.select(name)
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

    def on_slider_change(self, id, percent):
        if id == 'snd_slider':
            tools.SetSoundVolume(percent)
        elif id == 'mus_slider':
            tools.SetMusicVolume(percent)

    def on_checkbox_change(self, id, checked):
        if id == 'chk_fullscreen':
            tools.SetFullscreen(checked)
        elif id == 'chk_mute':
            tools.Mute(checked)
        elif id == 'chk_cursor':
            tools.SetGraphicCursor(not checked)

    def on_button(self, id):
        if id == 'BtnOk' or id == 'BtnClose':
            self.close()
        elif id == 'BtnLanguage':
            tools.SwitchLanguage()

    def on_escape(self):
        self.close()

    def close(self):
        tools.SaveSettings()
        self.mgr.close(self.name)


class ConfirmExitDlg(GenericDlg):
    def on_button(self, id):
        if id == 'ID_YES':
            tools.Exit()
        elif id == 'ID_NO':
            self.mgr.close(self.name)

    def on_escape(self):
        self.on_button('ID_NO')


class LoadingLevelDlg(GenericDlg):
    pass


def text_codes(text):
    codes = []
    for c in text:
        codes.append(ord(c))
    return codes


# ---- The level choice, comics and the in-level dialogs -------------------------------------------------------

# Starts a level: the loading dialog, then the loading thread (from the saved game when asked).
def start_level(mgr, episode, level, from_save=0):
    mgr.open('LoadingLevelDlg')
    mgr.current_level = [episode, level]
    mgr.loading_from_save = from_save
    if from_save:
        mgr.StartLoadGame(episode, level, 1)
    else:
        mgr.StartLoadGame(episode, level)


# The campaign's rows: one per level the player has reached, then the episode's "end" banner once the
# last level is done.
class LevelChoiceDlg(GenericDlg):
    def on_added(self):
        self.fill()

    def fill(self):
        self.ListClear('levels')
        profiles = self.mgr.profiles
        for row in campaign_rows(profiles):
            self.ListAddLevel('levels', row['id'], row['title'], row['second'], row['image'],
                              row['frame'], row['clickable'], row['kind'])
        # "Continue" is shown only with a saved game; hidden, it stays hidden whenever the dialog is shown.
        self.ShowWidget('BtnContinue', flag(self.mgr.HasSavedGame()))
        # The mode switch shows the mode the player chose last.
        self.SetCheckboxValue('chk_relax', flag(self.mgr.profiles.Get_user_info('game_mode') == 'relax'), 0)

    def on_list_click(self, list_id, row_id, params):
        self.play(row_id)

    def play(self, row_id):
        level = campaign_level(row_id)
        if level == None:
            return
        if self.GetCheckboxValue('chk_relax'):
            self.mgr.profiles.set_game_mode('relax')
        else:
            self.mgr.profiles.set_game_mode('normal')
        self.mgr.close(self.name)
        if level['intro'] != '':
            self.mgr.open('ComicsDlg', {'comics': level['intro'], 'episode': level['episode'],
                                        'level': level['level']})
        else:
            start_level(self.mgr, level['episode'], level['level'])

    def on_button(self, id):
        if id == 'BtnContinue':
            self.mgr.close(self.name)
            profiles = self.mgr.profiles
            start_level(self.mgr, profiles.Get_user_setting('saved_episode'), profiles.Get_user_setting('saved_level'),
                        1)
        elif id == 'BtnPlay':
            rows = campaign_rows(self.mgr.profiles)
            at = self.List_GetSelectedIndex('levels')
            if at == None or at < 0 or at >= len(rows):
                at = 0
            self.play(rows[int(at)]['id'])
        elif id == 'BtnBack':
            self.mgr.close(self.name)

    def on_escape(self):
        self.on_button('BtnBack')


# Plays a comics chain; at its end (or on skip) it starts the level it was opened for, or goes back to the
# level choice.
class ComicsDlg(GenericDlg):
    def on_added(self):
        name = 'intro1'
        if self.params != None and 'comics' in self.params:
            name = self.params['comics']
        self.SetComics('comics', name)
        self.show_text()

    # The story line of the comics that plays.
    def show_text(self):
        self.SetText('comics_text', [['text', self.GetComicsTextID('comics')]])

    # The control moves on to the next comics of its chain by itself ("comics_switched", then
    # "no_next_comics" for the last one); only the chain's end, "comics_complete", finishes the dialog.
    def on_command(self, sender, command, params):
        if command != 'comics_event' or params == None or not ('param' in params):
            return
        if params['param'] == 'comics_switched':
            self.show_text()
        elif params['param'] == 'comics_complete':
            self.finish()

    def on_button(self, id):
        if id == 'ID_SKIP':
            self.finish()

    def on_escape(self):
        self.finish()

    def finish(self):
        self.mgr.close(self.name)
        if self.params != None and 'level' in self.params:
            start_level(self.mgr, int(self.params['episode']), int(self.params['level']))
        else:
            back_to_menus(self.mgr)


# The image groups of a building's picture in its dialog: the picture control hides every group it is not
# told to show.
BUILDING_PICTURE_GROUPS = ['shadow', 'default', 'flag']


# The building the player clicked, drawn from its template.
class BuildingInfoDlg(GenericDlg):
    def on_added(self):
        if self.params != None and 'template' in self.params:
            variant = ''
            if 'variant' in self.params:
                variant = self.params['variant']
            self.SetTemplate('picture', self.params['template'], variant, BUILDING_PICTURE_GROUPS)

    def on_button(self, id):
        if id == 'ID_OK' or id == 'BtnInfoClose':
            self.mgr.close(self.name)

    def on_escape(self):
        self.on_button('BtnInfoClose')


# The shop: a row's button sends the board into build mode for that building.
SHOP_BUTTONS = {'btn_farm': 'farm1', 'btn_forester': 'forester1', 'btn_sawmill': 'sawmill1',
                'btn_quarry': 'quarry1', 'btn_well': 'well', 'btn_house': 'house1'}


class BuildingsMenu(GenericDlg):
    def on_button(self, id):
        if id in SHOP_BUTTONS:
            self.mgr.close(self.name)
            # Through the dialog manager, which hands build mode to the level board (a dialog's own
            # messages only come back to the dialog).
            self.mgr.SendMsg('switch_to_build_mode', SHOP_BUTTONS[id])
        elif id == 'BtnShopClose':
            self.mgr.close(self.name)

    def on_escape(self):
        self.on_button('BtnShopClose')


# The pause menu. "SaveGame" answers 1 when the game was saved and 0 when it was not: only a saved game
# leaves the level; a failed save stays here and says so.
class IngameMenu(GenericDlg):
    def on_added(self):
        self.mgr.PauseGame(1)
        self.ShowWidget('save_failed', 0)
        show_level_progress(self, self.GetFullStats())

    def on_escape(self):
        self.resume()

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
            self.mgr.close(self.name)
            leave_level(self.mgr)

    def save_and_quit(self):
        if save_answer(self.mgr.SaveGame()) == 1:
            level = self.mgr.current_level
            self.mgr.profiles.Set_user_setting('saved_episode', int(level[0]))
            self.mgr.profiles.Set_user_setting('saved_level', int(level[1]))
            self.mgr.close(self.name)
            leave_level(self.mgr)
        else:
            self.ShowWidget('save_failed', 1)


# The pause menu's two bars: the level's gold against the gold it needs, and the level time left.
def show_level_progress(dlg, stats):
    if stats == None:
        stats = {}
    gold = stat_of(stats, 'gold')
    need = stat_of(stats, 'gold_need')
    dlg.SetProgress('gold_bar', share(gold, need))
    dlg.SetText('gold_bar', [['text', 'UI_GOLD'], 'space', ['digit', gold], ['debug', ' / '], ['digit', need]])
    total = stat_of(stats, 'level_time')
    left = total - stat_of(stats, 'cur_time')
    if left < 0:
        left = 0
    dlg.SetProgress('time_bar', share(left, total))
    dlg.SetText('time_bar', [['text', 'UI_TIME_LEFT'], 'space', ['debug', clock_text(left)]])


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


def leave_level(mgr):
    mgr.StopGame()
    back_to_menus(mgr)


# The menus again after a level (the main menu leaves while a level runs): the main menu, and the level
# choice over it.
def back_to_menus(mgr):
    mgr.open('MainMenu')
    mgr.open('LevelChoiceDlg')


class LevelStartDlg(GenericDlg):
    def on_added(self):
        self.mgr.PauseGame(1)

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)
            self.mgr.PauseGame(0)


# The letters the player received in this level ("GetLettersList"), newest first.
class LettersDlg(GenericDlg):
    def on_added(self):
        self.ListClear('letters')
        letters = self.mgr.GetLettersList()
        if letters == None:
            return
        i = 0
        for letter in letters:
            self.ListAddLetter('letters', i, 1, 0)
            i = i + 1
        self.mgr.ResetLettersUnread()

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)

    def on_escape(self):
        self.on_button('ID_OK')


# The line under the title of the won level: its working buildings and gems from the statistics.
def level_complete_text(stats):
    text = [['text', 'UI_ALL_TASKS_DONE']]
    if stats == None:
        return text
    if 'buildings' in stats:
        text = text + [['debug', '   '], ['text', 'UI_BUILDINGS'], 'space', ['digit', stats['buildings']]]
    if 'total_gems' in stats:
        text = text + [['debug', '   '], ['text', 'UI_GEMS'], 'space', ['digit', stats['total_gems']]]
    return text


# The level is won: the gems it gave, its statistics into the profile, the saved game of it removed.
class LevelCompleteDlg(GenericDlg):
    def on_added(self):
        self.SetText('stats', level_complete_text(self.GetFullStats()))
        self.ApplyLevelStat(1)
        self.mgr.RemoveSaveIfLoaded()
        level = self.mgr.current_level
        done = str(int(level[0])) + '_' + str(int(level[1]))
        self.mgr.profiles.Set_user_setting('done_' + done, 1)
        trace('Level complete: ' + done)

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)
            level = self.mgr.current_level
            outro = campaign_outro(level[0], level[1])
            self.mgr.StopGame()
            if outro != '':
                self.mgr.open('ComicsDlg', {'comics': outro})
            else:
                back_to_menus(self.mgr)


class LevelFailedDlg(GenericDlg):
    def on_added(self):
        self.ApplyLevelStat(0)
        level = self.mgr.current_level
        trace('Level failed: ' + str(int(level[0])) + '_' + str(int(level[1])))

    def on_button(self, id):
        if id == 'ID_OK':
            self.mgr.close(self.name)
            leave_level(self.mgr)


DIALOG_CLASSES = {
    'MainMenu': MainMenu,
    'PlayersDlg': PlayersDlg,
    'OptionsDlg': OptionsDlg,
    'ConfirmExitDlg': ConfirmExitDlg,
    'LoadingLevelDlg': LoadingLevelDlg,
    'LevelChoiceDlg': LevelChoiceDlg,
    'ComicsDlg': ComicsDlg,
    'BuildingInfoDlg': BuildingInfoDlg,
    'BuildingsMenu': BuildingsMenu,
    'IngameMenu': IngameMenu,
    'LevelStartDlg': LevelStartDlg,
    'LettersDlg': LettersDlg,
    'LevelCompleteDlg': LevelCompleteDlg,
    'LevelFailedDlg': LevelFailedDlg,
}
