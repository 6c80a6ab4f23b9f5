# What every dialog's script shares: GenericDlg, the keys of every box, the screen's size and the helpers
# of the level's clock and of the way back to the menus.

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
        elif name == 'on_disabled_click':
            self.on_disabled_click(p1)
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

    # A press on a disabled control, which takes no press itself.
    def on_disabled_click(self, id):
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


# The screen the tips keep to.
SCREEN_SIZE = [1024, 768]


# The first level of the first episode is learnt without a clock: its clock does not run, whatever its
# settings say.
def untimed_level(episode, level):
    return episode <= 1 and level == 1


def relax_chosen(mgr):
    return mgr.profiles.Get_user_info('game_mode') == 'relax'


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


# The menus again after a level (the main menu leaves while a level runs): the main menu, and the level
# choice over it.
def back_to_menus(mgr):
    mgr.open('MainMenu')
    mgr.open('LevelChoiceDlg')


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
