# The dialog manager's script object: opens the first dialog, keeps the open ones by name, answers the
# native manager's calls and messages. "create_dlg_mgr" is called once, with the native manager and the
# native profile manager.

# One star import per module: ui_dialogs brings profiles and common along.
from ui_dialogs import *


class DlgMgr(DialogsMgr_class):
    def setup(self, profiles):
        self.profiles = profiles
        self.dialogs = {}
        self.single_dialogs = 0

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
        self.AddDialog(d, 0)
        return d

    def close(self, name):
        if name in self.dialogs:
            d = self.dialogs[name]
            del self.dialogs[name]
            self.CloseDialog(d)

    def on_create(self):
        tools.PlayMenuMusic()
        self.open('MainMenu')
        if name_is_empty(self.profiles.cur_user_name):
            self.open('PlayersDlg')

    def on_update(self, dt):
        pass

    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'level_loading_complete':
            self.close('LoadingLevelDlg')
            if p1 == '':
                self.StartLoadedGame()
                self.AllowSave(1)
            elif self.is_open('MainMenu'):
                self.dialogs['MainMenu'].SetTextRaw('welcome', text_codes('The level could not be loaded.'))

    def Create_dlg_wrapper(self, name, dlg, params):
        cls = GenericDlg
        if name in DIALOG_CLASSES:
            cls = DIALOG_CLASSES[name]
        d = cls(dlg)
        d.setup(self, name, params)
        return d

    def Allow_single_dialogs(self, flag):
        self.single_dialogs = flag

    def Show_try_to_close_dlg(self):
        self.open('ConfirmExitDlg')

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
