# The rules of each level: start stock, time, tasks, rival, night, letters and quest items, one table per
# level, and the level's running rule state (task slots and tasks done, the rival's progress, the tutorial
# step, letters received, quest items carried). The board's module state lives here so that the saved
# game writes it as one simple value (rules_state) and a load puts it back (restore_rules_state).

from common import *

# Per level ("episode_level", "episode_level_location" for a sublevel): the start stock, the time in
# seconds, the gold needed, the tasks ([name, count, text id]), whether the rival races us, whether the
# night falls, the quests started on entry, and how long the hourglass in the level's chest stops the
# clock (ms; 0: the chest holds none; level 1 of episode 1 has no clock at all).
LEVEL_RULES = {
    '1_1': {
        'stock': {'food': 40, 'boards': 50, 'bricks': 0, 'coins': 20, 'gold': 0},
        'time': 900,
        'need_gold': 5,
        'tasks': [['build_farm', 1, 'TASK_BUILD_FARM'], ['repair_bridge', 1, 'TASK_REPAIR_BRIDGE'],
                  ['gold', 5, 'TASK_GOLD']],
        'rival': 0,
        'night': 0,
        'tutorial': 1,
        'quests': [],
        'time_bonus': 0,
    },
    '1_2': {
        'stock': {'food': 30, 'boards': 60, 'bricks': 10, 'coins': 15, 'gold': 0},
        'time': 1200,
        'need_gold': 8,
        'tasks': [['light_lantern', 1, 'TASK_LIGHT_LANTERN'], ['build_quarry', 1, 'TASK_BUILD_QUARRY'],
                  ['gold', 8, 'TASK_GOLD']],
        'rival': 1,
        'night': 1,
        'tutorial': 0,
        'quests': ['find_lantern'],
        'time_bonus': 30000,
    },
    '1_2_1': {
        'stock': {},
        'time': 0,
        'need_gold': 0,
        'tasks': [],
        'rival': 0,
        'night': 0,
        'tutorial': 0,
        'quests': [],
        'time_bonus': 0,
    },
}

# What completes a task: the event name and, for counted tasks, the count reached.
TASK_EVENTS = {
    'farm_built': 'build_farm',
    'bridge_repaired': 'repair_bridge',
    'quarry_built': 'build_quarry',
    'lantern_lit': 'light_lantern',
    'gold_gathered': 'gold',
}

# Quest item taken in the sublevel, the letter it sends, the quest it completes and the global event
# the lantern post's game action waits for.
LANTERN_ITEM = 'lantern'
LANTERN_LETTER = 'LETTER_ELDER'
LANTERN_QUEST = 'find_lantern'
LANTERN_EVENT = 'lantern_found'

# The rival's pace: one step of progress every this many seconds, out of RIVAL_STEPS.
RIVAL_STEP_SECONDS = 300
RIVAL_STEPS = 3

# Text ids the level rules show (the data check reads this table).
RULES_STRINGS = ['TASK_BUILD_FARM', 'TASK_REPAIR_BRIDGE', 'TASK_GOLD', 'TASK_LIGHT_LANTERN', 'TASK_BUILD_QUARRY',
                 'LETTER_ELDER', 'UI_RIVAL_NAME', 'UI_OUR_NAME', 'TUT_REPAIR_BRIDGE', 'TUT_BUILD_WELL',
                 'TUT_BUILD_FARM', 'TUT_GATHER_GOLD', 'TIP_CHEST_GOLD', 'TIP_CHEST_GOLD_HOURGLASS', 'TIP_RED_GEM',
                 'TIP_NO_WORKER', 'TIP_NEED_LANTERN', 'TIP_NIGHT_SHOP', 'TIP_HELP_1_1', 'TIP_HELP_1_2',
                 'TIP_HELP_1_2_NO_CLOCK', 'TIP_HELP_WELL_FARM', 'TIP_HELP_FARM', 'TIP_HELP_BRIDGE', 'TIP_HELP_LANTERN',
                 'TIP_HELP_QUARRY', 'TIP_HELP_GOLD_CHEST_HOURGLASS', 'TIP_HELP_GOLD_CHEST_RIVER',
                 'TIP_HELP_GOLD_CHEST', 'TIP_HELP_GOLD_HOUSE', 'TIP_HELP_ALL_DONE', 'TIP_LANTERN_TAKEN', 'TIP_IN_FOG',
                 'TIP_IN_FOG_NO_BRIDGE',
                 'TIP_RAIDER_BLOCKS', 'TIP_RAIDER_MAP', 'TIP_BAR_POWER', 'TIP_BAR_POWER_NO_CLOCK',
                 'TIP_SAWMILL_NO_TREE', 'TIP_QUARRY_NO_GRANITE', 'UI_SHOP_KEEP_FOR_TASKS', 'UI_SHOP_KEEP_SHORT', 'UI_SHOP_SAWMILL_PLANTS', 'UI_SHOP_ROW_BY_MENU', 'UI_SHOP_KEEP_SAWMILL',
                 'UI_SHOP_KEEP_WITH_SAWMILL',
                 'TIP_BAR_SPEED', 'TIP_BAR_ORATORY', 'TIP_FOREMAN', 'TIP_FOREMAN_NIGHT', 'TIP_GOLD', 'TIP_OF',
                 'TIP_TIME_LEFT', 'TIP_MINUTES', 'TIP_SECONDS', 'TIP_RIVAL', 'TIP_RIVAL_SHARES', 'TIP_RIVAL_BARS',
                 'TIP_TASK_CARD', 'TIP_TASK_CARD_NO_MAP', 'TIP_RES_FOOD', 'TIP_GOLD_FROM_BRIDGE',
                 'TIP_GOLD_FROM_HOUSE', 'TIP_GOLD_FROM_LANTERN', 'TIP_GOLD_FROM_WORK', 'TIP_GOLD_AMOUNT_END',
                 'TIP_GOLD_COUNTS',
                 'TIP_GOLD_WHERE_1_1', 'TIP_GOLD_WHERE_1_2',
                 'TIP_RES_BOARDS', 'TIP_RES_BRICKS', 'TIP_RES_SILVER', 'TIP_RES_SILVER_NOT_GOLD', 'TIP_GOLD_ABOUT',
                 'TIP_RES_WOOD', 'TIP_RES_STONES', 'TIP_RES_ORE',
                 'TIP_RES_COUNTER', 'TIP_RES_RAW_COUNTER', 'TIP_WORKER_FACE', 'TIP_LEVEL_BADGE',
                 'TIP_SHOP_BUTTON', 'TIP_HELP_BUTTON', 'TIP_MENU_BUTTON', 'TIP_INVENTORY', 'TIP_ITEM_LANTERN']

# The picture of each task in its panel, by the task's name: the small "icon" of a building's template
# ("name" or "name:variant"), or a picture. The task's slot carries it as its extra values "picture" and
# "of", so a saved game keeps it with the slot.
TASK_PICTURES = {'build_farm': ['template', 'farm1'], 'repair_bridge': ['template', 'bridge1:level_1'],
                 'build_quarry': ['template', 'quarry1'], 'light_lantern': ['template', 'lantern_post1:dark'],
                 'gold': ['image', 'IMG_I_TASK_GOLD']}


def task_picture(name):
    if name in TASK_PICTURES:
        return {'picture': TASK_PICTURES[name][0], 'of': TASK_PICTURES[name][1]}
    return {}


RULES = {}


def new_state():
    return {'level': '', 'task_slots': {}, 'tasks_done': {}, 'rival': 0, 'rival_time': 0, 'tutorial_step': 0,
            'letters': {}, 'inventory': {}, 'quests': {}, 'night': 0, 'loaded': 0, 'autoplay': None, 'won': 0,
            'gem_found': 0, 'lantern_lit': 0, 'clock': 0, 'deeds': {}}


RULES['state'] = new_state()


def state():
    return RULES['state']


def reset_rules():
    RULES['state'] = new_state()


def level_key(episode, level, location=0):
    key = str(int(episode)) + '_' + str(int(level))
    if location > 0:
        key = key + '_' + str(int(location))
    return key


def rules_for(key):
    if key in LEVEL_RULES:
        return LEVEL_RULES[key]
    return LEVEL_RULES['1_1']


# The rules of the level a player starts; the caller adds the tasks to the interface.
def start_level(episode, level):
    reset_rules()
    s = state()
    s['level'] = level_key(episode, level)
    rules = rules_for(s['level'])
    s['night'] = rules['night']
    for name in rules['quests']:
        s['quests'][name] = 'started'
    return rules


def level_tasks():
    return rules_for(state()['level'])['tasks']


def set_task_slot(name, slot):
    state()['task_slots'][name] = slot


def task_slots():
    return state()['task_slots']


# Marks a task done once; 1 when this call completed it.
def complete_task(name):
    s = state()
    if name in s['tasks_done']:
        return 0
    s['tasks_done'][name] = 1
    return 1


def task_is_done(name):
    return name in state()['tasks_done']


# The gold the level still asks for when the stock holds this much (0: enough).
def gold_missing(gold):
    need = need_gold()
    if gold >= need:
        return 0
    return int(need - gold)


# Remembers what the gold task showed last; 1 when this is new.
def note_gold_missing(missing):
    s = state()
    if 'gold_missing' in s and s['gold_missing'] == missing:
        return 0
    s['gold_missing'] = missing
    return 1


def tasks_done_count():
    return len(state()['tasks_done'])


def all_tasks_done():
    tasks = level_tasks()
    for task in tasks:
        if not (task[0] in state()['tasks_done']):
            return 0
    return len(tasks) > 0


# The task an event completes ('' when none).
def task_of_event(name):
    if name in TASK_EVENTS:
        return TASK_EVENTS[name]
    return ''


# ---- Rival ------------------------------------------------------------------------------------------------

# The relaxed mode has no race: the rival's pace is the level's clock, which that mode stops.
def has_rival():
    s = state()
    if 'relax' in s and s['relax']:
        return False
    return rules_for(s['level'])['rival']


# Moves the rival on by dt ms of level time; returns its progress (0..RIVAL_STEPS).
def rival_update(dt):
    s = state()
    if not has_rival():
        return 0
    s['rival_time'] = s['rival_time'] + dt
    steps = int(s['rival_time'] / (RIVAL_STEP_SECONDS * 1000))
    if steps > RIVAL_STEPS:
        steps = RIVAL_STEPS
    s['rival'] = steps
    return steps


# Whether the rival's bar has reached its end.
def rival_won():
    return has_rival() and state()['rival'] >= RIVAL_STEPS


# The width of a share's bar on the rival's panel (its picture's): a share draws a bar once it fills a
# pixel of it.
RIVAL_BAR_W = 160


# The rival panel's tip, as text ids, for the panel folded (in the cave) or whole and the two shares (0 .. 1;
# below 0 for one not given yet): who races us and what the two shares count; the bars only when the
# panel shows one, which it does whole and for a share that fills a pixel of its bar.
def rival_tip(half, rival, ours):
    ids = ['TIP_RIVAL', 'TIP_RIVAL_SHARES']
    if not half and (int(rival * RIVAL_BAR_W) > 0 or int(ours * RIVAL_BAR_W) > 0):
        ids.append('TIP_RIVAL_BARS')
    return ids


# Our side of the race, 0 .. 1, with this much gold in the stock: each task of the level an equal share,
# the gold task by the gold gathered towards it.
def our_progress(gold):
    tasks = level_tasks()
    if len(tasks) == 0:
        return 0
    done = 0.0
    for task in tasks:
        if task_is_done(task[0]):
            done = done + 1
        elif task[0] == 'gold' and need_gold() > 0:
            done = done + (need_gold() - gold_missing(gold)) / (need_gold() * 1.0)
    return done / len(tasks)


def our_progress_text():
    return str(tasks_done_count()) + '/' + str(len(level_tasks()))


# ---- Letters, inventory, quests ---------------------------------------------------------------------------

def add_letter(text_id):
    state()['letters'][text_id] = 1


def letters():
    out = []
    for key in state()['letters']:
        out.append(key)
    return out


def add_quest_item(name, count=1):
    inv = state()['inventory']
    if name in inv:
        inv[name] = inv[name] + count
    else:
        inv[name] = count


def remove_quest_item(name):
    inv = state()['inventory']
    if name in inv:
        del inv[name]


def quest_item_count(name):
    inv = state()['inventory']
    if name in inv:
        return inv[name]
    return 0


def complete_quest(name):
    state()['quests'][name] = 'complete'


def quest_state(name):
    q = state()['quests']
    if name in q:
        return q[name]
    return ''


# Taking the lantern in the cave: the quest item, the foreman's letter, the quest completed.
def take_lantern():
    add_quest_item(LANTERN_ITEM)
    add_letter(LANTERN_LETTER)
    complete_quest(LANTERN_QUEST)


# ---- Night ------------------------------------------------------------------------------------------------

# Whether the night still covers the map at this level time (ms); the day starts at DAY_START_TIME.
def is_night(level_time, day_start):
    if not state()['night']:
        return 0
    if level_time < day_start:
        return 1
    return 0


# ---- Tutorial ---------------------------------------------------------------------------------------------

# The tutorial level's steps in the foreman's cloud, in the order the level can be played: the text; what
# the text speaks of, which the cloud's tail points at and the camera shows with it (an item's uid, or the
# shop's button); what the player does that passes the step (a task of the level, or a deed that is no
# task: the well standing, whose water the farm needs before it can be placed); and where the player does
# it, which the yellow arrow shows (the item whose menu repairs it, or the shop's button).
TUTORIAL_SHOP = 'idBuildings'
TUTORIAL_STEPS = [['TUT_REPAIR_BRIDGE', 'bridge', 'repair_bridge', 'bridge'],
                  ['TUT_BUILD_WELL', TUTORIAL_SHOP, 'well_built', TUTORIAL_SHOP],
                  ['TUT_BUILD_FARM', TUTORIAL_SHOP, 'build_farm', TUTORIAL_SHOP],
                  ['TUT_GATHER_GOLD', 'chest', 'gold', 'chest']]


# Something the player did that a tutorial step waits for; 1 when it is new.
def note_deed(name):
    deeds = state()['deeds']
    if name in deeds:
        return 0
    deeds[name] = 1
    return 1


def step_is_done(step):
    s = state()
    return step[2] in s['tasks_done'] or step[2] in s['deeds']


# The tutorial step now due ([text, uid, task or deed]), or None once the tutorial is over or the level has
# none. The player need not keep to the steps' order: a step whose task or deed is already done (the chest
# opened before the farm, the well built before the bridge) is passed over.
def tutorial_step():
    s = state()
    if not rules_for(s['level'])['tutorial']:
        return None
    while s['tutorial_step'] < len(TUTORIAL_STEPS):
        step = TUTORIAL_STEPS[int(s['tutorial_step'])]
        if not step_is_done(step):
            return step
        s['tutorial_step'] = s['tutorial_step'] + 1
    return None


def tutorial_text():
    step = tutorial_step()
    if step == None:
        return ''
    return step[0]


def next_tutorial_step():
    state()['tutorial_step'] = state()['tutorial_step'] + 1


# ---- Winning ----------------------------------------------------------------------------------------------

# The gold the level asks for: its settings' figure once the level has read them, else its rules'.
def need_gold():
    s = state()
    if 'need_gold' in s:
        return s['need_gold']
    return rules_for(s['level'])['need_gold']


def chest_time_bonus():
    return rules_for(state()['level'])['time_bonus']


# What the chest's cloud says it gave: the gold, and the hourglass with it where the level has a clock.
# What a thing that pays gold (its "reward") says beside it as it pays, by its subtype: a repair or the
# lit lantern adds to the gold task as a chest does, and the player is told so where it happens.
GOLD_REWARD_TEXTS = {'bridge': 'TIP_GOLD_FROM_BRIDGE', 'house': 'TIP_GOLD_FROM_HOUSE', 'lantern': 'TIP_GOLD_FROM_LANTERN'}


def gold_reward_text(subtype, gold):
    text_id = 'TIP_GOLD_FROM_WORK'
    if subtype in GOLD_REWARD_TEXTS:
        text_id = GOLD_REWARD_TEXTS[subtype]
    # The full stop after the amount is a text of its own: the cloud gets the text in its flat form, which
    # keeps texts, words and numbers but not literal pieces.
    return [['text', text_id], 'space', ['digit', int(gold)], ['text', 'TIP_GOLD_AMOUNT_END'], 'newline',
            ['text', 'TIP_GOLD_COUNTS']]


# Where the level's gold comes from, as the gold task's card tells it under the card's tip.
GOLD_WHERE = {'1_1': 'TIP_GOLD_WHERE_1_1', '1_2': 'TIP_GOLD_WHERE_1_2'}


# The text ids of a task card's tip: what a card is (and that a click shows where, when it does), and for
# the gold task where the level's gold comes from.
def task_card_tip(task, shows_where, level):
    ids = ['TIP_TASK_CARD_NO_MAP']
    if shows_where:
        ids = ['TIP_TASK_CARD']
    if task == 'gold' and level in GOLD_WHERE:
        ids.append(GOLD_WHERE[level])
    return ids


def chest_text(hourglass):
    if hourglass:
        return 'TIP_CHEST_GOLD_HOURGLASS'
    return 'TIP_CHEST_GOLD'


# The help bubble's advice: one text per task not yet done, in the level's task order, so that it never
# tells the player what was done already. What a task's advice says follows the level: the farm's speaks of
# the well until one stands; the gold's names where gold still waits (the chest, then the ruined house whose
# repair pays it; nothing once neither holds any, the other tasks' advice leads to the rest), and the
# chest's hourglass only where a clock runs for it to stop. A level without advice of its tasks has one
# text of its own, the hourglass left out without a clock (the relaxed mode).
HELP_BY_TASK = ['1_1', '1_2']
HELP_WITHOUT_CLOCK = {'1_2': 'TIP_HELP_1_2_NO_CLOCK'}
HELP_ALL_DONE = 'TIP_HELP_ALL_DONE'


def task_advice(key, name, clock, gold_at):
    if name == 'build_farm':
        if 'well_built' in state()['deeds']:
            return 'TIP_HELP_FARM'
        return 'TIP_HELP_WELL_FARM'
    if name == 'repair_bridge':
        return 'TIP_HELP_BRIDGE'
    if name == 'light_lantern':
        return 'TIP_HELP_LANTERN'
    if name == 'build_quarry':
        return 'TIP_HELP_QUARRY'
    if name == 'gold':
        if gold_at == 'chest':
            if clock and rules_for(key)['time_bonus'] > 0:
                return 'TIP_HELP_GOLD_CHEST_HOURGLASS'
            if key == '1_1':
                return 'TIP_HELP_GOLD_CHEST_RIVER'
            return 'TIP_HELP_GOLD_CHEST'
        if gold_at == 'house':
            return 'TIP_HELP_GOLD_HOUSE'
    return ''


def level_help_text(key, clock):
    if not clock and key in HELP_WITHOUT_CLOCK:
        return HELP_WITHOUT_CLOCK[key]
    return 'TIP_HELP_' + key


# The bubble's texts for the running level ("1_2"): whether its clock runs, and where gold still waits on
# the map ('chest', 'house' or ''). Tasks left without a word of advice get the level's own text.
def help_texts(key, clock, gold_at):
    if not (key in HELP_BY_TASK):
        return [level_help_text(key, clock)]
    texts = []
    left = 0
    for task in rules_for(key)['tasks']:
        if not task_is_done(task[0]):
            left = left + 1
            advice = task_advice(key, task[0], clock, gold_at)
            if advice != '':
                texts.append(advice)
    if left == 0:
        return [HELP_ALL_DONE]
    if len(texts) == 0:
        return [level_help_text(key, clock)]
    return texts


# Marks the level won once; 1 when this call won it.
def win_level():
    s = state()
    if s['won']:
        return 0
    s['won'] = 1
    return 1


# ---- Saved games ------------------------------------------------------------------------------------------

def rules_state():
    return state()


# A saved state read back: numbers come back as floats, lists as dicts keyed 0..n-1; every key the
# state needs is there afterwards, and "loaded" says the level came from a saved game.
def restore_rules_state(saved):
    fresh = new_state()
    if saved != None:
        for key in fresh:
            if key in saved:
                fresh[key] = saved[key]
    fresh['loaded'] = 1
    RULES['state'] = fresh
