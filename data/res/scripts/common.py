# Shared by both script machines: player names as lists of UTF-16 units (as the native bindings pass
# them), "key=value" lines for the player text, and the ids the user-interface scripts use.

MENU_DIALOGS = ['MainMenu', 'PlayersDlg', 'OptionsDlg', 'LevelChoiceDlg', 'LoadingLevelDlg', 'ConfirmExitDlg',
                'ConfirmDeleteDlg', 'LanguageDlg', 'ConfirmPlayAnewDlg']
# The dialogs the scripts open once a level runs (the data check finds each in the dialog descriptions).
LEVEL_DIALOGS = ['ComicsDlg', 'BuildingInfoDlg', 'BuildingsMenu', 'IngameMenu', 'ConfirmQuitDlg', 'LevelStartDlg',
                 'ConfirmReplaceSaveDlg', 'ConfirmCancelBuildDlg',
                 'LettersDlg', 'LevelCompleteDlg', 'LevelFailedDlg']
UI_SOUNDS = ['SND_CLICK', 'SND_OVER']
UI_STRINGS = ['UI_WELCOME', 'UI_PLAYERS_TITLE', 'UI_LOADING_LEVEL', 'UI_SAVE_FAILED', 'UI_SAVE_FAILED_NO_ROOM',
              'UI_SHOP_REPAIR_RAIDER', 'UI_LEVEL_START_1_2', 'UI_LEVEL_SAVED', 'UI_LEVEL_SAVED_BELOW',
              'TIP_CONTINUE_SAVED', 'TIP_CONTINUE_BELOW', 'TIP_PLAY_ANEW', 'UI_REPLACE_SAVE_BEFORE',
              'UI_REPLACE_SAVE_AFTER', 'UI_PLAY_ANEW_BEFORE', 'UI_PLAY_ANEW_AFTER', 'UI_CONFIRM_CANCEL_BUILDING',
              'UI_CANCEL_REFUND',
              'UI_OPTIONS_NOT_SAVED', 'UI_OPTIONS_NOT_SAVED_NO_ROOM', 'UI_LEVEL_NOT_LOADED', 'UI_SAVE_REFUSED_DAMAGED',
              'UI_SAVE_REFUSED_UNREADABLE', 'UI_SAVE_REFUSED_OLDER', 'UI_SAVE_REFUSED_LEVEL', 'UI_SAVE_REFUSED_FILE',
              'UI_LANGUAGE_NOT_LOADED',
              'UI_PLAYER_NO_ROOM',
              'UI_PLAYER_NOT_ADDED', 'UI_PLAYER_LIST_NOT_KEPT', 'UI_PROGRESS_NOT_WRITTEN', 'UI_PLAYER_NAME_RULE', 'LVL_1_1', 'LVL_1_2',
              'UI_EPISODE_END', 'UI_GOLD', 'UI_TIME_LEFT', 'UI_ALL_TASKS_DONE', 'UI_BUILT', 'UI_REPAIRED',
              'UI_GEMS_ABOUT', 'UI_GEMS_BEST_KEPT', 'UI_SHOP_SHORT', 'UI_GEMS', 'UI_GEM_FOUND', 'UI_GEM_WON', 'UI_GEM_TIME', 'UI_REPAIR',
              'UI_ABOUT', 'UI_UPGRADE', 'UI_SHOW_AREA', 'UI_CANCEL_BUILDING', 'UI_LEVEL_DONE', 'UI_LEVEL_LOCKED',
              'COLOR_RED', 'UI_ABOUT_LEVEL', 'UI_ABOUT_WAITS', 'UI_ABOUT_MAKES', 'UI_ABOUT_EVERY', 'UI_ABOUT_SECONDS',
              'UI_ABOUT_WATER', 'UI_ABOUT_REPAIR', 'UI_ABOUT_UPGRADE', 'UI_ABOUT_NEXT', 'UI_ABOUT_IDLE_NO_TREE',
              'UI_ABOUT_IDLE_NO_GRANITE', 'UI_SHOP_NEW',
              'UI_SHOP_REPAIR_OF', 'UI_LEVEL_FAILED_RIVAL', 'UI_LEVEL_FAILED_RIVAL_TITLE', 'UI_SHOP_KEEP_END',
              'COLOR_PLAIN', 'UI_REPAIR_BRIDGE', 'UI_REPAIR_HOUSE',
              'LETTER_ELDER_BODY',
              'UI_SHOP_LATER_FIRST', 'UI_SHOP_LATER_STILL']

# The campaign of episode 1: each level's row in the level choice, the comics before and after it, and the
# level whose completion opens it. The sublevel 1_2_1 is reached from 1_2's cave door, not from a row.
# Every level alike: its story ("intro") is told the first time the player starts it, not on a replay; the
# story after it ("outro", the episode's ending after its last level) at its first win only.
CAMPAIGN = [
    {'id': 'level_1_1', 'episode': 1, 'level': 1, 'text_id': 'LVL_1_1', 'image': 'IMG_LVL_1_1',
     'intro': 'intro1', 'outro': '', 'after': ''},
    {'id': 'level_1_2', 'episode': 1, 'level': 2, 'text_id': 'LVL_1_2', 'image': 'IMG_LVL_1_2',
     'intro': 'hollow1', 'outro': 'outro1', 'after': 'done_1_1'},
]

# Every story the campaign tells: its comics pages in the order the comics' "next" chains them, the first
# page the name the story is started by. The story dialog counts its pages from here ("2 / 3" beside its bar).
STORIES = [
    ['intro1', 'intro2'],
    ['hollow1', 'hollow2'],
    ['outro1', 'outro2', 'outro3'],
]
CAMPAIGN_END = {'id': 'end_1', 'text_id': 'UI_EPISODE_END', 'image': '', 'after': 'done_1_2'}


# The gems the foreman keeps from level to level, each raising one of his skills on the general's panel: red
# his speed, green his oratory, blue his power.
GEM_KINDS = ['gem_red', 'gem_green', 'gem_blue']


# The profile's setting that holds how many gems of a kind a won level gave ("gem_blue_1_1").
def gem_key(gem, episode, level):
    return gem + '_' + str(int(episode)) + '_' + str(int(level))


# How many of each kind of gem the names hold: {kind: count}, every kind present.
def gem_counts(names):
    counts = {}
    for gem in GEM_KINDS:
        counts[gem] = 0
    for name in names:
        if name in counts:
            counts[name] = counts[name] + 1
    return counts


# The gems the foreman brings into a level, given the profile object (its Get_user_setting): every gem the
# episode's won levels gave, each level's best win counted once, the level played now included: a replay
# starts with what its earlier win gave, as every other level does, and its win replaces that record only
# when it gives more (see better_gem_record).
def carried_gems(profiles, episode, level):
    counts = gem_counts([])
    for entry in CAMPAIGN:
        if entry['episode'] != int(episode):
            continue
        for gem in GEM_KINDS:
            counts[gem] = counts[gem] + profiles.Get_user_setting(gem_key(gem, entry['episode'], entry['level']))
    return counts


# Whether a win that gave the gems named beats the level's record (the profile's "gems_<e>_<l>", the count
# of its best win so far): only then does it replace the record, so a replay never takes gems away.
def better_gem_record(profiles, episode, level, names):
    return len(names) > profiles.Get_user_setting('gems_' + str(int(episode)) + '_' + str(int(level)))


# The level choice's rows, given the profile object (its Get_user_setting): every level of the episode, those
# reached clickable (a level is reached when the one before it is done), each one won marked "done" and
# each one not reached yet "locked"; then the "end" banner once the episode is done. A row's title is its
# language text.
def campaign_rows(profiles):
    rows = []
    for level in CAMPAIGN:
        reached = level['after'] == '' or profiles.Get_user_setting(level['after']) > 0
        done = profiles.Get_user_setting(level_done_key(level)) > 0
        rows.append({'id': level['id'], 'title': [['text', level['text_id']]], 'second': '', 'image': level['image'],
                     'frame': 0, 'clickable': flag(reached), 'kind': 'level', 'done': flag(reached and done),
                     'locked': 1 - flag(reached), 'after': level['after']})
    if profiles.Get_user_setting(CAMPAIGN_END['after']) > 0:
        rows.append({'id': CAMPAIGN_END['id'], 'title': [['text', CAMPAIGN_END['text_id']]], 'second': '',
                     'image': CAMPAIGN_END['image'], 'frame': 0, 'clickable': 0, 'kind': 'end', 'done': 0,
                     'locked': 0, 'after': CAMPAIGN_END['after']})
    return rows


# The profile's setting that a won level sets ("done_1_2").
def level_done_key(level):
    return 'done_' + str(level['episode']) + '_' + str(level['level'])


# The row the level choice's "Play" starts: the first level reached and not won yet, or, with every level
# reached won, the last of them.
def next_level_row(rows):
    last = 0
    at = 0
    for row in rows:
        if row['kind'] == 'level' and row['clickable']:
            if not row['done']:
                return at
            last = at
        at = at + 1
    return last


# The row the level choice chooses when it opens: the level the player has just left unfinished (quit,
# saved or lost), to play it again or on, while it can be played; else the level reached (next_level_row).
def chosen_level_row(rows, left):
    at = 0
    for row in rows:
        if row['id'] == left and row['kind'] == 'level' and row['clickable']:
            return at
        at = at + 1
    return next_level_row(rows)


def campaign_row(rows, row_id):
    for row in rows:
        if row['id'] == row_id:
            return row
    return None


def campaign_level(row_id):
    for level in CAMPAIGN:
        if level['id'] == row_id:
            return level
    return None


# How many pages the story that starts with the comics has (1 for a comics no story lists).
def story_pages(first):
    for story in STORIES:
        if story[0] == first:
            return len(story)
    return 1


# The profile's setting that says the story before a level was told ("story_1_2").
def story_told_key(level):
    return 'story_' + str(level['episode']) + '_' + str(level['level'])


# Whether the level's story is told before it starts now, given the profile object (its Get_user_setting):
# only when it was never told to this player and the level was never won.
def tells_intro(level, profiles):
    if level['intro'] == '':
        return 0
    if profiles.Get_user_setting(story_told_key(level)) > 0 or profiles.Get_user_setting(level_done_key(level)) > 0:
        return 0
    return 1


# The profile's setting that says the story after a level's win was told ("ending_1_2").
def ending_told_key(episode, level):
    return 'ending_' + str(int(episode)) + '_' + str(int(level))


# The story told after a win of the level, given the profile object: its outro the first time only, empty
# once it was told (a replay won again goes straight back to the level choice).
def campaign_outro(episode, level, profiles):
    for entry in CAMPAIGN:
        if entry['episode'] == int(episode) and entry['level'] == int(level):
            if profiles.Get_user_setting(ending_told_key(episode, level)) > 0:
                return ''
            return entry['outro']
    return ''


# 1 or 0 for a native answer that may also be None.
def flag(value):
    if value == None or value == 0:
        return 0
    return 1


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


# ---- Autoplay ---------------------------------------------------------------------------------------------
# The end-to-end run plays the game by itself when the global SAMPLE_AUTOPLAY is set: "menu" stops at the
# main menu, "level1" after level 1_1, "all" at the end of the episode. The value is read from the
# globals file through the resource layer (the archive or the plain folder); each step is logged as
# "AUTOPLAY: <step>".

AUTOPLAY = {}


def autoplay_value_of(text):
    if text == None:
        return ''
    parts = text.split('id="SAMPLE_AUTOPLAY" value="')
    if len(parts) < 2:
        return ''
    return parts[1].split('"')[0]


def autoplay_mode():
    if not ('mode' in AUTOPLAY):
        AUTOPLAY['mode'] = autoplay_value_of(load('res/xml/globals.xml', 0))
    return AUTOPLAY['mode']


def autoplay_trace(step):
    trace('AUTOPLAY: ' + step)


# The buildings that yield their "reward" while they work, and the level time (ms) between two yields:
# the shop's tips tell the rate as the buildings keep it.
YIELDING = ['farm1', 'sawmill1', 'quarry1']
PRODUCE_MS = 20000


# The stock's resources a price names, with their language strings (those the shop's rows show too).
PRICE_TEXTS = [['food', 'FOOD'], ['boards', 'WOOD'], ['bricks', 'STONES'], ['coins', 'SILVER']]


# The amounts of a price or a yield, each after its resource's name, one after another: the way the list
# of new buildings (native code) lists a price, so that a price reads alike on every row and tip.
def price_text(res):
    text = []
    for kind in PRICE_TEXTS:
        amount = int(res.Get(kind[0]))
        if amount > 0:
            text = text + [['text', kind[1]], ['digit', amount]]
    return text


# A price on a shop row: the amounts the stock cannot give (those in "short", a resource's name to a count
# above nothing) in red, the rest in the row's own colour, so that the row says which resource is missing.
# colour is the red's code: the shop's parchment takes a dark one, a building menu's refused row a light one.
def price_text_short(res, short, colour='COLOR_PRICE_SHORT'):
    text = []
    for kind in PRICE_TEXTS:
        amount = int(res.Get(kind[0]))
        if amount > 0:
            part = [['text', kind[1]], ['digit', amount]]
            if kind[0] in short and short[kind[0]] > 0:
                part = [['text', colour]] + part + [['text', 'COLOR_PLAIN']]
            text = text + part
    return text


# Why a stock cannot pay a price: what it lacks, each resource with the amount missing. "missing" holds
# for each resource the price asks for what the stock lacks of it (nothing or less for what it covers).
def shortfall_text(missing):
    return [['text', 'UI_SHOP_SHORT']] + price_text(missing)


# ---- What the level's tasks still need ------------------------------------------------------------------
# A level may name, in its settings' "keep_for_tasks", the buildings its tasks ask for and the places they
# repair. What these still cost is kept in the stock: a building the tasks do not ask for, or an upgrade, may
# not take it, or the tasks could no longer be paid. A resource a standing building yields without end needs
# no keeping (a sawmill's boards, its woodcutters planting where they felled; a farm's food once a well
# waters it; a quarry's bricks, also from the quarry still to be built). While the boards fall short and no
# sawmill stands, what a sawmill costs is kept instead: it brings the boards that are missing.
KEEP_SETTING = 'keep_for_tasks'
KEEP_SAWMILL = 'sawmill1'
KEEP_KINDS = ['food', 'boards', 'bricks', 'coins']
# The mark kept_back adds beside the amounts when they hold a sawmill's price: that price alone, or part.
KEEP_FOR_SAWMILL = 'for_sawmill'
KEEP_SAWMILL_ALONE = 'alone'
KEEP_SAWMILL_PART = 'part'
# The key of kept_back's answer that holds what the stock would lack after the purchase.
KEEP_MISSING = 'missing'


def keep_names(settings):
    if settings == None or not (KEEP_SETTING in settings):
        return []
    names = []
    for name in settings[KEEP_SETTING].split(';'):
        if name != '':
            names.append(name)
    return names


def amount_of(res, kind):
    if res == None or not (kind in res):
        return 0
    return res[kind]


# What the stock must keep back of a purchase, resource by resource ({} when it may be bought). stock,
# price, needs and sawmill are plain amounts by resource: the stock, the purchase's price, what the tasks
# still need and a sawmill's price; sources names the resources a standing building (the purchase counted
# as standing) yields without end. Amounts that hold a sawmill's price carry KEEP_FOR_SAWMILL beside them,
# and KEEP_MISSING holds what the stock would lack of each after the purchase.
def kept_back(stock, price, needs, sources, sawmill):
    after = {}
    keep = {}
    for kind in KEEP_KINDS:
        after[kind] = amount_of(stock, kind) - amount_of(price, kind)
        keep[kind] = amount_of(needs, kind)
    for_sawmill = 0
    if after['boards'] < keep['boards'] and not ('boards' in sources):
        keep['boards'] = 0
        for_sawmill = 1
        for kind in KEEP_KINDS:
            keep[kind] = keep[kind] + amount_of(sawmill, kind)
    short = {}
    missing = {}
    # Whether the amounts kept hold a sawmill's price, and whether they are that price alone.
    mill = 0
    alone = 1
    for kind in KEEP_KINDS:
        if keep[kind] > 0 and after[kind] < keep[kind] and not (kind in sources):
            short[kind] = keep[kind]
            # What would be missing, which the refusal tells: a stock of 5 asked to keep 10 lacks 5.
            missing[kind] = keep[kind] - max(after[kind], 0)
            if for_sawmill and amount_of(sawmill, kind) > 0:
                mill = 1
            if keep[kind] > amount_of(sawmill, kind) * for_sawmill:
                alone = 0
    # The refusal says so: the player sees no task that asks for what a sawmill costs.
    if mill:
        short[KEEP_FOR_SAWMILL] = KEEP_SAWMILL_PART
        if alone:
            short[KEEP_FOR_SAWMILL] = KEEP_SAWMILL_ALONE
    if len(missing) > 0:
        short[KEEP_MISSING] = missing
    return short


# The buildings whose standing makes a resource endless: every one of a row must stand (or be the one bought,
# or be one the tasks still ask for, which will stand). One the tasks still ask for cannot yield what its own
# price asks for before it stands: a farm still to be built brings no food for its own price.
KEEP_SOURCES = [['boards', ['sawmill1']], ['food', ['farm1', 'well']], ['bricks', ['quarry1']]]


def keep_sources(standing, bought, needed):
    sources = {}
    for entry in KEEP_SOURCES:
        every = 1
        for name in entry[1]:
            if not (name in standing or name == bought or name in needed):
                every = 0
            elif not (name in standing or name == bought) and amount_of(needed[name], entry[0]) > 0:
                every = 0
        if every:
            sources[entry[0]] = 1
    return sources


# What the stock keeps back of a purchase for the level's tasks named ({} when it may be bought), the map
# asked through `view`: view.still_needed(name), what a building or repair the tasks ask for still costs
# (None once it is paid for), and view.stands(name), whether a building of the name stands. stock, price
# and sawmill are plain amounts, as kept_back takes them.
def tasks_kept_back(view, names, bought, stock, price, sawmill):
    needs = {}
    needed = {}
    for name in names:
        cost = view.still_needed(name)
        if cost != None:
            needed[name] = amounts_of(cost)
            for kind in KEEP_KINDS:
                needs[kind] = amount_of(needs, kind) + int(cost.Get(kind))
    if bought in needed:
        return {}
    standing = {}
    for entry in KEEP_SOURCES:
        for name in entry[1]:
            if view.stands(name):
                standing[name] = 1
    return kept_back(stock, price, needs, keep_sources(standing, bought, needed), sawmill)


# The refusal of a purchase kept back: what the purchase takes (its price, a resource list), then what the
# tasks would lack after it, as a price lists them, and whether that is (or holds) a sawmill's price, the
# way to the boards the tasks need: a resource the purchase does not take can be missing only so.
KEEP_SAWMILL_TEXTS = {KEEP_SAWMILL_ALONE: 'UI_SHOP_KEEP_SAWMILL', KEEP_SAWMILL_PART: 'UI_SHOP_KEEP_WITH_SAWMILL'}


def kept_back_text(short, price):
    text = [['text', 'UI_SHOP_KEEP_FOR_TASKS']]
    if price != None:
        text = text + price_text(price)
    text = text + [['text', 'UI_SHOP_KEEP_SHORT']]
    missing = {}
    if KEEP_MISSING in short:
        missing = short[KEEP_MISSING]
    for kind in PRICE_TEXTS:
        if kind[0] in missing:
            text = text + [['text', kind[1]], ['digit', int(missing[kind[0]])]]
    # The sentence ends with its full stop: after the sawmill's words, which carry it, or after the amounts.
    if KEEP_FOR_SAWMILL in short:
        text = text + ['space', ['text', KEEP_SAWMILL_TEXTS[short[KEEP_FOR_SAWMILL]]]]
    else:
        text = text + [['text', 'UI_SHOP_KEEP_END']]
    return text


# A resource list (Get by name) as plain amounts.
def amounts_of(res):
    out = {}
    if res == None:
        return out
    for kind in KEEP_KINDS:
        amount = int(res.Get(kind))
        if amount > 0:
            out[kind] = amount
    return out


# A rich text as a log line reads it: its text ids and numbers, a plain text id as it is.
def rich_trace(text):
    if istype(text, 'string'):
        return text
    words = []
    for part in text:
        if istype(part, 'list'):
            words.append(str(part[1]))
    return ' '.join(words)


# The gap between a tip and a panel it was moved off.
TIP_GAP = 4


def tip_overlaps(x, y, size, r):
    return x < r['x'] + r['w'] and r['x'] < x + size['w'] and y < r['y'] + r['h'] and r['y'] < y + size['h']


def tip_fits(x, y, size, covers, screen_height):
    if y < 0 or y + size['h'] > screen_height:
        return 0
    for r in covers:
        if tip_overlaps(x, y, size, r):
            return 0
    return 1


# Where a tip stands clear of the panels drawn over it ({x, y, w, h} each): where it was asked when it is
# clear of them, else just below or above one of them, whichever clear place is nearest. A tip under a
# panel cannot be read. A tip that keeps its height (given the screen's width to move in: the tips hanging
# under the top row's counters) first moves just left or right of a panel, as little as it can while it
# still reaches under what it speaks of (reach pixels right of the point it was asked at): the counters'
# tips all hang at one height under their counters, where a tip moved below the rival's panel or the
# workers' dial stood far from its counter.
def tip_clear_of(place, size, covers, screen_height, keep_height_within=0, reach=0):
    x = place['x']
    y = place['y']
    if tip_fits(x, y, size, covers, screen_height):
        return {'x': x, 'y': y}
    if keep_height_within > 0:
        beside = -1
        distance = -1
        for r in covers:
            for candidate in [r['x'] - TIP_GAP - size['w'], r['x'] + r['w'] + TIP_GAP]:
                away = abs(candidate - x)
                under_point = candidate <= x + reach and x <= candidate + size['w']
                on_screen = candidate >= 0 and candidate + size['w'] <= keep_height_within
                if under_point and on_screen and tip_fits(candidate, y, size, covers, screen_height):
                    if distance < 0 or away < distance:
                        beside = candidate
                        distance = away
        if distance >= 0:
            return {'x': beside, 'y': y}
    best = y
    distance = -1
    for r in covers:
        for candidate in [r['y'] + r['h'] + TIP_GAP, r['y'] - TIP_GAP - size['h']]:
            away = abs(candidate - y)
            if tip_fits(x, candidate, size, covers, screen_height) and (distance < 0 or away < distance):
                best = candidate
                distance = away
    return {'x': x, 'y': best}
