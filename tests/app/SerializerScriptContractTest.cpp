// The serializer script: saved objects come back through their registered classes.

#include "ScriptContractSupport.h"

using namespace ScriptContract;

namespace {

// The saved game's script module against a stand-in of the board's stream functions that keeps the
// values in a list (a position is an index into it): what "save", "save_lboard" and "save_objects" write,
// "initialize"(1) reads back and "load" rebuilds through the registered class with the native data of the
// saved id, its state, its resource bag and, for a single object, its global. Then streams a reader must
// refuse (a class nobody registered, a layout newer than the module's, a damaged record) and one whose
// record carries what a later version added after the body (stepped over).
const char* const kSerializerChecker = R"(import serializer
from serializer import *

SEEN = []

class FakeStream:
    def __init__(self):
        self.items = []
        self.at = 0

    def put(self, kind, value):
        self.items.append([kind, value])

    def take(self, kind):
        item = self.items[self.at]
        self.at = self.at + 1
        if item[0] != kind:
            raise 'wrong record'
        return item[1]

    def SaveClassname(self, name):
        self.put('s', name)

    def LoadClassname(self):
        return self.take('s')

    def WriteStr(self, name):
        self.put('s', name)

    def ReadStr(self):
        return self.take('s')

    def SaveSimple(self, value):
        self.put('v', value)

    def LoadSimple(self):
        return self.take('v')

    def AppendInt(self, value):
        self.put('i', value)

    def ReadInt(self):
        return self.take('i')

    def SaveCount(self, value):
        self.put('i', value)

    def LoadCount(self):
        return self.take('i')

    def AppendByte(self, value):
        self.put('b', value)

    def ReadByte(self):
        return self.take('b')

    def AppendSTSPECIAL(self):
        self.put('b', 15)

    def AppendSTINT(self):
        self.put('b', 3)

    def DoRes(self, res=None):
        if res == None:
            self.take('b')
            return self.take('r')
        self.put('b', 16)
        self.put('r', res)

    def GetAppendPos(self):
        return len(self.items)

    def WriteIntAt(self, pos, value):
        self.items[pos] = ['i', value]

    def GetReadPos(self):
        return self.at

    def SetOffset(self, pos):
        self.at = pos

    def MovePos(self, delta):
        self.at = self.at + delta

    def GetCDataByUIID(self, id):
        return 'native ' + str(int(id))

class Thing:
    def __init__(self, data):
        self.data = data

    def setup(self):
        self.value = 0
        self.res = None

    def save_state(self):
        return {'value': self.value}

    def load_state(self, state):
        self.value = state['value']

    def saved_res(self):
        return self.res

    def load_res(self, res):
        self.res = res

    def AddSelfToGlobal(self, name):
        SEEN.append(name)

register_class('thing', Thing)
register_class('single', Thing, 'UI')
register_class('building', Thing, '', 1)

def make(key, value):
    obj = Thing('first life')
    obj.serial_name = key
    obj.setup()
    obj.value = value
    return obj

def round_trip():
    stream = FakeStream()
    serializer.LBoard = stream
    a = make('thing', 7)
    b = make('single', 9)
    c = make('building', 4)
    c.res = 'boards=20'
    d = make('building', 5)
    initialize(0)
    ha = save(a, 11)
    hb = save(b, 12)
    hc = save(c, 13)
    hd = save(d, 14)
    start_level(1, 2)
    complete_task('build_quarry')
    save_lboard()
    save_objects()
    dispose()
    reset_rules()
    stream.at = 0
    initialize(1)
    la = load(ha)
    lb = load(hb)
    lc = load(hc)
    ld = load(hd)
    again = load(ha)
    load_lboard(1)
    out = [ha, hb, la.data, la.value, lb.data, lb.value, len(SEEN), SEEN[0], again == la, lc.value, lc.res,
           ld.res, state()['level'], tasks_done_count(), state()['loaded'], stream.at == len(stream.items)]
    text = ''
    for value in out:
        text = text + str(value) + ' '
    return text

# A stream of one object record of the class given, written by hand: the board record (its layout
# version given), the count, the record's marks, handle, id, class key and body length, the body, and
# what a later version adds after it ('extra' bytes).
def hand_made(key, version, extra, mark):
    stream = FakeStream()
    serializer.LBoard = stream
    stream.SaveClassname('board')
    stream.AppendByte(version)
    stream.SaveSimple({})
    stream.SaveCount(1)
    stream.AppendByte(mark)
    stream.AppendByte(3)
    stream.AppendInt(1)
    stream.AppendInt(5)
    stream.WriteStr(key)
    stream.AppendInt(2 + extra)
    stream.SaveSimple({'value': 3})
    stream.AppendByte(0)
    for i in range(extra):
        stream.AppendByte(99)
    return stream

def read(stream):
    try:
        initialize(1)
    except:
        return 'refused'
    return 'read ' + str(load(1).value) + ' ' + str(stream.at == len(stream.items))

def streams():
    return read(hand_made('ghost', 2, 0, 15)) + '|' + read(hand_made('thing', 3, 0, 15)) + '|' + \
        read(hand_made('thing', 2, 0, 7)) + '|' + read(hand_made('thing', 2, 2, 15))
)";

}  // namespace

TEST(ScriptContractTest, SerializerRebuildsSavedObjectsThroughTheirClasses)
{
    std::string roundTrip = "not run";
    std::string handMade = "not run";
    {
        ScriptFolder folder("serializer_contract", {"common", "lvl_rules", "serializer"});
        std::ofstream("res/scripts/contract.py") << kSerializerChecker;
        ContractApp app;
        app.GetPrecompiler()->AddScripts("common;lvl_rules;serializer;contract");
        app.GetPrecompiler()->Run();
        NVm vm;
        vm.Init();
        vm.LoadModule("common;lvl_rules;serializer;contract");
        vm.Call("contract", "round_trip", ">s", &roundTrip);
        vm.Call("contract", "streams", ">s", &handMade);
    }
    // Handles from 1; each object rebuilt with the native data of its saved id and its saved state, the
    // single one's global set again, a second load of a handle the same object, a building's resource
    // bag back (None where it had none); the level rules' state back and marked as loaded; every record
    // read.
    EXPECT_EQ(roundTrip, "1 2 native 11 7 native 12 9 1 UI 1 4 boards=20 None 1_2 1 1 1 ");
    // Refused: an unknown class, a newer layout, a damaged record; a record with a later version's bytes
    // after its body is read, and the reader ends after them.
    EXPECT_EQ(handMade, "refused|refused|refused|read 3 1");
}
