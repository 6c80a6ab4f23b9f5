# The dialog manager's script object: opens the first dialog, keeps the open ones by name, answers the
# native manager's calls and messages. "create_dlg_mgr" is called once, with the native manager and the
# native profile manager.

# One star import per module: ui_dialogs brings every family of dialogs, profiles and common along.
from ui_dialogs import *


# Dialogs over a running level that hand the keys back to the level board when they close (the board
# then opens the in-game menu on Escape). Any other dialog hands them to the dialog opened before it that
# is still open (the options, to the in-game menu or the main menu), so that Escape reaches that one next.
FOCUS_BACK_DIALOGS = ['LevelStartDlg', 'BuildingInfoDlg', 'BuildingsMenu', 'LettersDlg', 'ConfirmCancelBuildDlg']
# Dialogs that open hidden and show themselves when they are needed.
DELAYED_DIALOGS = ['LoadingLevelDlg']
# Dialogs that take the level's tips away while they are open: closed, the tips come back.
LEVEL_COVERING_DIALOGS = ['IngameMenu']
# Dialogs that stop a running level while they are read (the letters, a building's "About", the shop); closed,
# the level runs again unless it was paused before: the clock never runs behind a box the player reads. The
# won level and the lost one stand still under their dialogs: their counters no longer change behind the box.
PAUSING_DIALOGS = ['ConfirmExitDlg', 'LettersDlg', 'BuildingInfoDlg', 'BuildingsMenu', 'LevelCompleteDlg',
                   'ConfirmCancelBuildDlg', 'LevelFailedDlg']

# The autoplay's step each dialog's opening starts, with the milliseconds it waits before it.
AUTOPLAY_ON_OPEN = {
    'LevelChoiceDlg': [1500, 'choose'],
    'ComicsDlg': [2000, 'comics'],
    'LevelStartDlg': [1000, 'level_start'],
    'LevelCompleteDlg': [2000, 'level_complete'],
    'LevelFailedDlg': [500, 'level_failed'],
    'BuildingsMenu': [1000, 'shop_pick'],
    'LettersDlg': [1000, 'letters'],
}


class DlgMgr(DialogsMgr_class):
    def setup(self, profiles):
        self.profiles = profiles
        self.dialogs = {}
        # The names of the open dialogs, the last opened last.
        self.opened = []
        self.single_dialogs = 0
        # The level running or loading: [episode, level].
        self.current_level = [1, 1]
        # The row id of the level last left before its end ('' for none): the level choice chooses it.
        self.level_left = ''
        self.loading_from_save = 0
        # A level started and not yet left: the close question says what leaving it loses.
        self.level_running = 0
        self.autoplay = autoplay_mode()
        # Autoplay steps waiting: step name -> ms left.
        self.auto_timers = {}
        # Whether the level was paused before a pausing dialog opened, by dialog.
        self.paused_under = {}

    def is_open(self, name):
        return name in self.dialogs

    def open(self, name, params=None):
        if params == None:
            params = {}
        if name in self.dialogs:
            return self.dialogs[name]
        d = self.CreateDlg(name, name, params)
        if d == None:
            return None
        self.dialogs[name] = d
        self.opened.append(name)
        if name in PAUSING_DIALOGS:
            self.paused_under[name] = self.IsGamePaused()
            self.PauseGame(1)
        if name in DELAYED_DIALOGS:
            d.SetHiddenAtStart(1)
        self.AddDialog(d, 0)
        if self.autoplay != '':
            self.autoplay_on_open(name)
        return d

    def close(self, name):
        if name in self.dialogs:
            d = self.dialogs[name]
            del self.dialogs[name]
            kept = []
            for n in self.opened:
                if n != name:
                    kept.append(n)
            self.opened = kept
            if name in LEVEL_COVERING_DIALOGS:
                self.DisableGameTips(0)
            if name in PAUSING_DIALOGS and name in self.paused_under:
                self.PauseGame(self.paused_under[name])
                del self.paused_under[name]
            self.CloseDialog(d)
            if name in FOCUS_BACK_DIALOGS:
                self.SetFocusLB()
            elif len(self.opened) > 0:
                self.dialogs[self.opened[len(self.opened) - 1]].SetFocusSelf()

    def on_create(self):
        tools.PlayMenuMusic()
        self.open('MainMenu')
        if name_is_empty(self.profiles.cur_user_name):
            self.open('PlayersDlg')
        if self.autoplay != '':
            self.autoplay_after(1000, 'players')

    def on_update(self, dt):
        if self.autoplay != '':
            self.autoplay_update(dt)

    # ---- Autoplay: the flow from the players dialog to the episode's end, step by step on timers,
    # through the same calls the dialogs' buttons and rows make.

    def autoplay_after(self, ms, step):
        self.auto_timers[step] = ms

    def autoplay_update(self, dt):
        due = []
        for step in self.auto_timers:
            self.auto_timers[step] = self.auto_timers[step] - dt
            if self.auto_timers[step] <= 0:
                due.append(step)
        for step in due:
            del self.auto_timers[step]
            self.autoplay_step(step)

    def autoplay_on_open(self, name):
        if name in AUTOPLAY_ON_OPEN:
            after = AUTOPLAY_ON_OPEN[name]
            self.autoplay_after(after[0], after[1])

    def autoplay_press(self, name, button):
        if self.is_open(name):
            self.dialogs[name].on_button(button)

    def autoplay_step(self, step):
        autoplay_trace(step)
        if step == 'players':
            if name_is_empty(self.profiles.cur_user_name) and self.is_open('PlayersDlg'):
                self.autoplay_players(self.dialogs['PlayersDlg'])
            self.close('PlayersDlg')
            self.autoplay_after(1500, 'menu')
        elif step == 'menu':
            if self.autoplay == 'menu':
                self.autoplay_exit()
            else:
                self.open('LevelChoiceDlg')
        elif step == 'choose':
            self.autoplay_choose()
        elif step == 'comics':
            # Each page is read a while after its pictures stop, then turned with "Next" (the last page's
            # ends the chain).
            if self.is_open('ComicsDlg'):
                d = self.dialogs['ComicsDlg']
                self.autoplay_after(d.GetComicsTime('comics') + 1000, 'comics_next')
        elif step == 'comics_next':
            if self.is_open('ComicsDlg'):
                d = self.dialogs['ComicsDlg']
                more = d.HasNextComics('comics')
                d.on_button('ID_NEXT')
                if more:
                    self.autoplay_after(1000, 'comics')
        elif step == 'level_start':
            self.autoplay_press('LevelStartDlg', 'ID_OK')
            if int(self.current_level[1]) == 1:
                self.autoplay_after(1000, 'shop')
        elif step == 'shop':
            self.open('BuildingsMenu')
        elif step == 'shop_pick':
            # The level's autoplay names the shop's button it wants; without one the shop closes again.
            if self.is_open('BuildingsMenu'):
                d = self.dialogs['BuildingsMenu']
                if d.params != None and 'pick' in d.params:
                    self.autoplay_shop_point(d, d.params['pick'])
                    self.autoplay_after(800, 'shop_choose')
                else:
                    self.close('BuildingsMenu')
        elif step == 'shop_choose':
            if self.is_open('BuildingsMenu'):
                d = self.dialogs['BuildingsMenu']
                self.autoplay_shop_pick(d, d.params['pick'])
        elif step == 'letters':
            self.autoplay_letters()
        elif step == 'ingame_menu':
            self.open('IngameMenu')
            self.autoplay_after(500, 'options')
        elif step == 'options':
            # The options from the in-game menu, looked at and closed, then the save.
            self.autoplay_press('IngameMenu', 'BtnIngameOptions')
            self.autoplay_after(500, 'options_close')
        elif step == 'options_close':
            self.autoplay_press('OptionsDlg', 'BtnOk')
            self.autoplay_after(500, 'save')
        elif step == 'save':
            self.open('IngameMenu').save_and_quit()
            # A saved game of another level is replaced: the question is answered "Yes".
            if self.is_open('ConfirmReplaceSaveDlg'):
                self.dialogs['ConfirmReplaceSaveDlg'].on_button('ID_YES')
            if self.is_open('IngameMenu'):
                autoplay_trace('save_failed')
                self.autoplay_exit()
        elif step == 'level_complete':
            self.autoplay_press('LevelCompleteDlg', 'ID_OK')
        elif step == 'level_failed':
            self.autoplay_exit()

    # The player list: a spare player is added and deleted again (the question answered), then "Tester" is added and chosen, as a
    # player types and clicks them.
    def autoplay_players(self, d):
        for name in ['Spare', 'Tester']:
            d.Edit_SetText('name_edit', text_codes(name))
            d.on_button('BtnNew')
        d.SetListSelectedItem('players', d.List_GetLineIndex('players', text_codes('Spare')))
        d.on_button('BtnDelete')
        # The delete asks first: the answer is "Yes". A question left open would keep a dialog up for the
        # rest of the run, and the interface's tips wait for no dialog to be up.
        if self.is_open('ConfirmDeleteDlg'):
            self.dialogs['ConfirmDeleteDlg'].on_button('ID_YES')
        d.SetListSelectedItem('players', d.List_GetLineIndex('players', text_codes('Tester')))
        d.on_button('BtnSelect')

    # The pointer goes down the shop's buttons to the one it wants (each tells its tip) and rests there; a
    # building just announced has left its button for a row of the list under them.
    def autoplay_shop_point(self, d, button):
        for id in SHOP_ORDER:
            if d.IsWidgetVisible(id):
                r = d.GetWidgetRect(id)
                d.on_mouse_move(r['x'] + 10, r['y'] + 10)
            if id == button:
                return

    # The building's button is clicked, or its row when it is new.
    def autoplay_shop_pick(self, d, button):
        template = d.template_of(button)
        if not d.IsWidgetVisible(button):
            for at in range(len(d.new_rows)):
                if d.new_rows[at] == template:
                    d.on_list_click('shop_new', template, {'selected_index': str(at)})
                    return
        d.on_button(button)

    # The letters: the first one that names a place in view is clicked (the view goes there), or OK.
    def autoplay_letters(self):
        if not self.is_open('LettersDlg'):
            return
        d = self.dialogs['LettersDlg']
        at = 0
        for letter in d.letters:
            if letter['uid'] != '' and letter['cur_location']:
                d.on_list_click('letters', str(at), {'selected_index': at})
                return
            at = at + 1
        d.on_button('ID_OK')

    # The level choice: 1_1 first; then the end of the run for "level1"; then 1_2, its saved game, and the
    # episode's end.
    def autoplay_choose(self):
        if not self.is_open('LevelChoiceDlg'):
            return
        d = self.dialogs['LevelChoiceDlg']
        p = self.profiles
        if p.Get_user_setting('done_1_2') > 0:
            autoplay_trace('end')
            self.autoplay_exit()
        elif p.Get_user_setting('done_1_1') > 0 and self.autoplay == 'level1':
            self.autoplay_exit()
        elif p.Get_user_setting('saved_level') == 2 and flag(self.HasSavedGame()):
            d.on_button('BtnContinue')
        elif p.Get_user_setting('done_1_1') > 0:
            d.play('level_1_2')
        else:
            d.play('level_1_1')

    def autoplay_exit(self):
        autoplay_trace('exit')
        tools.Exit()

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'level_loading_complete':
            self.close('LoadingLevelDlg')
            if p1 == '':
                # The main menu left when the loading began (start_level): an open dialog keeps the level's
                # move zones quiet. Leaving the level brings it back (back_to_menus).
                self.close('MainMenu')
                self.StartLoadedGame()
                self.level_running = 1
                self.AllowSave(1)
                # A loaded level opens no start dialog: the board has the keys at once.
                if self.loading_from_save:
                    self.SetFocusLB()
                if self.autoplay != '':
                    self.autoplay_level_started()
            else:
                # Back to the main menu, whose welcome line says why: a refused saved game's reason comes
                # as the id of its language string.
                menu = self.open('MainMenu')
                if menu != None:
                    reason = 'UI_LEVEL_NOT_LOADED'
                    if p2 != '':
                        reason = p2
                    trace('Main menu: ' + reason)
                    menu.say_why(reason)
            if p1 != '' and self.autoplay != '':
                autoplay_trace('level_error')
                self.autoplay_exit()

    # Level 1_1 opens the shop once its start dialog is gone. Level 1_2 started afresh is saved through
    # the in-game menu and left; loaded, it visits the cave and plays to its end.
    def autoplay_level_started(self):
        level = self.current_level
        autoplay_trace('level ' + str(int(level[0])) + '_' + str(int(level[1])))
        if int(level[1]) == 2 and not self.loading_from_save:
            self.autoplay_after(3000, 'ingame_menu')

    def Create_dlg_wrapper(self, name, dlg, params):
        cls = GenericDlg
        if name in DIALOG_CLASSES:
            cls = DIALOG_CLASSES[name]
        d = cls(dlg)
        d.setup(self, name, params)
        return d

    def Allow_single_dialogs(self, flag):
        self.single_dialogs = flag

    # The window's close button, in a running level or at the menus: the question, whose "Yes" ends the
    # program. In a level it says that what was done since the last save is lost.
    def Show_try_to_close_dlg(self):
        trace('Close question')
        self.open('ConfirmExitDlg', {'level': self.level_running})

    def prepare_serialization(self):
        return []

    def deserialization(self, info):
        pass

    def Open_dialog(self, name, param, params):
        self.open(name, params)

    def Close_shop_dlg(self):
        self.close('BuildingsMenu')

    def Get_debug_dlg_info(self):
        text = ''
        for name in self.dialogs:
            text = text + name + ' '
        return text


def create_dlg_mgr(mgr, profiles):
    p = make_profiles(profiles)
    m = DlgMgr(mgr)
    m.setup(p)
    return m
