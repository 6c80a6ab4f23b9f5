# Shared by both script machines: player names as lists of UTF-16 units (as the native bindings pass
# them), "key=value" lines for the player text, and the ids the user-interface scripts use.

MENU_DIALOGS = ['MainMenu', 'PlayersDlg', 'OptionsDlg', 'LevelChoiceDlg', 'LoadingLevelDlg', 'ConfirmExitDlg']
UI_SOUNDS = ['SND_CLICK', 'SND_OVER']
UI_STRINGS = ['UI_WELCOME', 'UI_PLAYERS_TITLE', 'UI_LOADING_LEVEL']


def name_is_empty(codes):
    return len(codes) == 0


def same_name(a, b):
    if len(a) != len(b):
        return 0
    i = 0
    while i < len(a):
        if a[i] != b[i]:
            return 0
        i = i + 1
    return 1


def first_equals(line):
    i = 0
    while i < len(line):
        if line[i] == '=':
            return i
        i = i + 1
    return -1


def parse_lines(text):
    values = {}
    for line in text.split('\n'):
        at = first_equals(line)
        if at > 0:
            values[line[0:at]] = line[at + 1:]
    return values


def write_lines(values):
    text = ''
    for key in values:
        text = text + key + '=' + str(values[key]) + '\n'
    return text
