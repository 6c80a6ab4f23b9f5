# The script part of a saved game, written and read with the board's stream functions (module LBoard).
# The script stream holds the board record, then the object records:
#   board record:   SaveClassname("board"), AppendByte(STREAM_VERSION), SaveSimple(the level rules' state)
#   object records: SaveCount(count), then per object
#                     AppendSTSPECIAL() (0x0F, a script object), AppendSTINT() and AppendInt(handle) (an int
#                     record), AppendInt(id), WriteStr(class key), AppendInt(body length), then the body:
#                     SaveSimple(obj.save_state()), then the object's resource bag (DoRes: 0x10 and its
#                     amounts) or the byte 0 when it has none.
# The body length is written in front of the body once the body is known (GetAppendPos, WriteIntAt), so a
# reader steps over what a later version adds to a record (SetOffset to the body's end); a resource bag is
# told from the byte 0 by looking at its first byte and stepping back (ReadByte, MovePos).
# Saving: "save" hands each script object a handle (1, 2, ...) that the native side writes in its own
# record; "save_objects" writes the records at the end. Loading: "initialize"(1) reads every record
# into a table; "load"(handle) rebuilds the object through its class with the native object's data
# value (GetCDataByUIID), which binds the native holder again, then setup() and load_state(); managers
# and the interface then set their globals again (the loaded level does not set them).
#
# The classes register themselves (register_class) with their key, for managers and the interface the
# global name they live under, and whether their objects carry a resource bag (saved_res / load_res);
# each object carries its key in the field "serial_name".

from lvl_rules import *

BOARD_KEY = 'board'
# The layout of the stream this module writes; a stream of a later layout is refused.
STREAM_VERSION = 2
# The first layout had no layout byte: its board record went on with the rules' state, whose first byte is
# the mark of a dict (12), or of None (18). Layout numbers never take these values.
FIRST_LAYOUT_MARKS = [12, 18]
# The stream's marks: a script object record, an int record, a resource bag.
OBJECT_MARK = 15
INT_MARK = 3
RES_MARK = 16

SERIAL = {}
# Class key -> class, class key -> the global name of its single object, class keys whose objects carry a
# resource bag.
SERIAL_CLASSES = {}
SERIAL_GLOBALS = {}
SERIAL_RES = {}


def register_class(key, cls, global_name='', with_res=0):
    SERIAL_CLASSES[key] = cls
    if global_name != '':
        SERIAL_GLOBALS[key] = global_name
    if with_res:
        SERIAL_RES[key] = 1


def serial_reset(loading):
    SERIAL['loading'] = loading
    # Saving: [handle, obj, id] in the order saved; whether the board record is written.
    SERIAL['saved'] = []
    SERIAL['board_written'] = 0
    # Loading: handle -> [id, key, state, resource bag or None]; handle -> the rebuilt object; the board
    # state read.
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
    LBoard.AppendByte(STREAM_VERSION)
    LBoard.SaveSimple(rules_state())


def save_lboard():
    write_board_record()
    return 1


def save_objects():
    # The board record always comes first, even when the board's core record was not written.
    write_board_record()
    saved = SERIAL['saved']
    LBoard.SaveCount(len(saved))
    for entry in saved:
        write_object_record(entry[0], entry[1], entry[2])


def write_object_record(handle, obj, id):
    key = class_key_of(obj)
    LBoard.AppendSTSPECIAL()
    LBoard.AppendSTINT()
    LBoard.AppendInt(handle)
    LBoard.AppendInt(id)
    LBoard.WriteStr(key)
    length_at = LBoard.GetAppendPos()
    LBoard.AppendInt(0)
    start = LBoard.GetAppendPos()
    LBoard.SaveSimple(obj.save_state())
    res = None
    if key in SERIAL_RES:
        res = obj.saved_res()
    if res == None:
        LBoard.AppendByte(0)
    else:
        LBoard.DoRes(res)
    LBoard.WriteIntAt(length_at, LBoard.GetAppendPos() - start)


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
    version = LBoard.ReadByte()
    if version in FIRST_LAYOUT_MARKS:
        raise 'serializer: the saved game is from an older version of the game (its stream has no layout byte)'
    if version > STREAM_VERSION:
        raise 'serializer: stream layout ' + str(int(version)) + ' is newer than this game'
    SERIAL['board_state'] = LBoard.LoadSimple()
    count = LBoard.LoadCount()
    if count < 0:
        raise 'serializer: negative object count'
    i = 0
    while i < count:
        read_object_record()
        i = i + 1


def read_object_record():
    if LBoard.ReadByte() != OBJECT_MARK or LBoard.ReadByte() != INT_MARK:
        raise 'serializer: an object record is damaged'
    handle = LBoard.ReadInt()
    id = LBoard.ReadInt()
    key = LBoard.ReadStr()
    length = LBoard.ReadInt()
    start = LBoard.GetReadPos()
    if not (key in SERIAL_CLASSES):
        raise 'serializer: unknown class ' + key
    state = LBoard.LoadSimple()
    res = None
    if LBoard.ReadByte() == RES_MARK:
        LBoard.MovePos(-1)
        res = LBoard.DoRes()
    if LBoard.GetReadPos() > start + length:
        raise 'serializer: the ' + key + ' record overruns its length'
    LBoard.SetOffset(start + length)
    SERIAL['records'][handle] = [id, key, state, res]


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
    if key in SERIAL_RES:
        obj.load_res(record[3])
    if key in SERIAL_GLOBALS:
        obj.AddSelfToGlobal(SERIAL_GLOBALS[key])
    loaded[handle] = obj
    return obj


def load_lboard(handle):
    restore_rules_state(SERIAL['board_state'])
