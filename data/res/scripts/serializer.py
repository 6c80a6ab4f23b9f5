# The script part of a saved game, written and read with the board's stream functions (module LBoard).
# The script stream holds the board record, then the object records:
#   board record:  SaveClassname("board"), SaveSimple(the level rules' state)
#   object records: AppendInt(count), then per object AppendInt(handle), AppendInt(id),
#                   SaveClassname(class key), SaveSimple(obj.save_state())
# Saving: "save" hands each script object a handle (1, 2, ...) that the native side writes in its own
# record; "save_objects" writes the records at the end. Loading: "initialize"(1) reads every record
# into a table; "load"(handle) rebuilds the object through its class with the native object's data
# value (GetCDataByUIID), which binds the native holder again, then setup() and load_state(); managers
# and the interface then set their globals again (the loaded level does not set them).
#
# The classes register themselves (register_class) with their key and, for managers and the interface,
# the global name they live under; each object carries its key in the field "serial_name".

from lvl_rules import *

BOARD_KEY = 'board'

SERIAL = {}
# Class key -> class, and class key -> the global name of its single object.
SERIAL_CLASSES = {}
SERIAL_GLOBALS = {}


def register_class(key, cls, global_name=''):
    SERIAL_CLASSES[key] = cls
    if global_name != '':
        SERIAL_GLOBALS[key] = global_name


def serial_reset(loading):
    SERIAL['loading'] = loading
    # Saving: [handle, obj, id] in the order saved; whether the board record is written.
    SERIAL['saved'] = []
    SERIAL['board_written'] = 0
    # Loading: handle -> [id, key, state]; handle -> the rebuilt object; the board state read.
    SERIAL['records'] = {}
    SERIAL['loaded'] = {}
    SERIAL['board_state'] = None


serial_reset(0)


# Every object the serializer meets carries its class key in the field "serial_name" (set where it is made).
def class_key_of(obj):
    return obj.serial_name


# SaveSimple keeps None, numbers, strings and dicts: a list goes in as a dict keyed 0..n-1 and comes back
# through list_of.
def simple_list(values):
    out = {}
    i = 0
    for value in values:
        out[i] = value
        i = i + 1
    return out


def list_of(saved):
    out = []
    if saved == None:
        return out
    i = 0
    while i in saved:
        out.append(saved[i])
        i = i + 1
    return out


# ---- Saving -----------------------------------------------------------------------------------------------

def initialize(loading):
    serial_reset(loading)
    if loading:
        read_stream()


def save(obj, id):
    saved = SERIAL['saved']
    handle = len(saved) + 1
    saved.append([handle, obj, id])
    return handle


def write_board_record():
    if SERIAL['board_written']:
        return
    SERIAL['board_written'] = 1
    LBoard.SaveClassname(BOARD_KEY)
    LBoard.SaveSimple(rules_state())


def save_lboard():
    write_board_record()
    return 1


def save_objects():
    # The board record always comes first, even when the board's core record was not written.
    write_board_record()
    saved = SERIAL['saved']
    LBoard.AppendInt(len(saved))
    for entry in saved:
        obj = entry[1]
        LBoard.AppendInt(entry[0])
        LBoard.AppendInt(entry[2])
        LBoard.SaveClassname(class_key_of(obj))
        LBoard.SaveSimple(obj.save_state())


def dispose():
    serial_reset(0)


# ---- Loading ----------------------------------------------------------------------------------------------

# Reads the board record and every object record. A stream that does not hold them (a damaged save)
# raises in the stream functions, which fails the load; a record of a class nobody registered fails
# here.
def read_stream():
    key = LBoard.LoadClassname()
    if key != BOARD_KEY:
        raise 'serializer: the board record is missing'
    SERIAL['board_state'] = LBoard.LoadSimple()
    count = LBoard.ReadInt()
    if count < 0:
        raise 'serializer: negative object count'
    records = SERIAL['records']
    i = 0
    while i < count:
        handle = LBoard.ReadInt()
        id = LBoard.ReadInt()
        key = LBoard.LoadClassname()
        state = LBoard.LoadSimple()
        if not (key in SERIAL_CLASSES):
            raise 'serializer: unknown class ' + key
        records[handle] = [id, key, state]
        i = i + 1


def load(handle):
    loaded = SERIAL['loaded']
    if handle in loaded:
        return loaded[handle]
    record = SERIAL['records'][handle]
    key = record[1]
    data = LBoard.GetCDataByUIID(record[0])
    if data == None:
        raise 'serializer: no native object of id ' + str(int(record[0])) + ' for the ' + key + ' record'
    obj = SERIAL_CLASSES[key](data)
    obj.serial_name = key
    obj.setup()
    obj.load_state(record[2])
    if key in SERIAL_GLOBALS:
        obj.AddSelfToGlobal(SERIAL_GLOBALS[key])
    loaded[handle] = obj
    return obj


def load_lboard(handle):
    restore_rules_state(SERIAL['board_state'])
