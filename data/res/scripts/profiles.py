# The profile script object: the current player and that player's settings, kept in the player's text
# ("LoadUserStat" / "SaveUserStat"). Native code calls set_current_user, Get_user_info,
# Get_user_setting, Set_user_setting and dispose, and reads cur_user_name.

from common import *


class Profiles(Profiles_class):
    def setup(self):
        self.cur_user_name = []
        self.game_mode = 'normal'
        self.settings = {}

    def set_current_user(self, name):
        self.cur_user_name = name
        self.settings = parse_lines(self.LoadUserStat(name))
        if 'game_mode' in self.settings:
            self.game_mode = self.settings['game_mode']

    # The level choice's mode checkbox: "normal" or "relax", kept in the player's text.
    def set_game_mode(self, mode):
        self.game_mode = mode
        self.settings['game_mode'] = mode
        self.save()

    def select(self, name):
        self.SetCurrentUser(name)
        self.set_current_user(name)

    def Get_user_info(self, key):
        if key == 'game_mode':
            return self.game_mode
        if key == 'game_mode_folder':
            return 'campaign'
        return ''

    # 1 when the profile was written with the value, 0 when it was not (the disk full, the file damaged and
    # kept as it is).
    def Set_user_setting(self, key, value):
        self.settings[key] = value
        return self.save()

    def Get_user_setting(self, key):
        if key in self.settings:
            return int(self.settings[key])
        return 0

    def save(self):
        if name_is_empty(self.cur_user_name):
            return 1
        return flag(self.SaveUserStat(self.cur_user_name, write_lines(self.settings)))

    def dispose(self):
        self.save()


def make_profiles(data):
    p = Profiles(data)
    p.setup()
    return p
