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
            self.on_command(p1, p2, params)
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


class MainMenu(GenericDlg):
    def on_button(self, id):
        if id == 'BtnPlay':
            self.mgr.open('LoadingLevelDlg')
            self.mgr.StartLoadGame(1, 1)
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


class OptionsDlg(GenericDlg):
    def on_button(self, id):
        if id == 'BtnOk' or id == 'BtnClose':
            self.mgr.close(self.name)


class ConfirmExitDlg(GenericDlg):
    def on_button(self, id):
        if id == 'ID_YES':
            tools.Exit()
        elif id == 'ID_NO':
            self.mgr.close(self.name)


class LoadingLevelDlg(GenericDlg):
    pass


def text_codes(text):
    codes = []
    for c in text:
        codes.append(ord(c))
    return codes


DIALOG_CLASSES = {
    'MainMenu': MainMenu,
    'PlayersDlg': PlayersDlg,
    'OptionsDlg': OptionsDlg,
    'ConfirmExitDlg': ConfirmExitDlg,
    'LoadingLevelDlg': LoadingLevelDlg,
}
