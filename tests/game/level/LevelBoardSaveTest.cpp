// Saving and restoring a whole level board through the real serializer and a fixture script serializer
// written on the board's save primitives: a three-location level round trip with every script holder
// bound again, the records that link objects to their script objects, and damaged saved games failing
// with SerializeError instead of ending the program.

#include "BoardSupport.h"
#include "game/world/LevelReaderSupport.h"

#include "game/level/BaseManager.h"
#include "game/level/LBoardSaveFunctions.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeRegistries.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <typeinfo>

using namespace Sexy;
using namespace tinypy;

namespace {

using Bytes = std::vector<unsigned char>;

// The level script: item and manager classes (the items' on a class made for each native class, which
// answers every message by doing nothing) whose objects carry a "data" dict and a class name "CLS" for
// the serializer, and "rebuild", through which the serializer makes a loaded object again: items
// through their class with the native data value, so that "__init__" binds their holder; everything
// else (managers, the interface) as a plain object that the board has to bind.
const char* const kSaveLevelScript = R"(LOG = []
CORE = {'gold': 12, 'name': 'valley'}
def log(text):
    LOG.append(text)
class Plain:
    def __init__(self):
        self.kind = 'plain'
class UMgr(UnitsMgr_class):
    pass
class BMgr(BuildingsMgr_class):
    pass
class TMgr(TasksMgr_class):
    pass
class EMgr(EventsMgr_class):
    pass
class QMgr(QuestsMgr_class):
    pass
MANAGERS = {'units_mgr': UMgr, 'buildings_mgr': BMgr, 'tasks_mgr': TMgr, 'events_mgr': EMgr, 'quests_mgr': QMgr}
def quiet_item(native):
    class QuietItem(native):
        def on_create(self):
            pass
        def extra_init(self):
            pass
        def on_msg(self, name, a='', b='', params=None):
            pass
        def on_msg_now(self, name, a='', b='', params=None):
            pass
    return QuietItem
House = quiet_item(Building)
Thing = quiet_item(DifferentItem)
Walker = quiet_item(Unit)
CLASSES = {'House': House, 'Thing': Thing, 'Walker': Walker}
def tag(obj, name, data):
    obj.CLS = name
    obj.data = data
    return obj
def create_mgr(name, handle):
    return tag(MANAGERS[name](handle), 'Plain', {'mgr': name})
def create_ui(handle):
    return tag(Plain(), 'Plain', {'ui': 1})
def Set_level_board(board):
    log('Set_level_board')
def reset():
    pass
def create_building(t, s, handle):
    return tag(House(handle), 'House', {'s': s})
def create_item(t, s, handle):
    return tag(Thing(handle), 'Thing', {'s': s})
def create_unit(t, s, handle):
    return tag(Walker(handle), 'Walker', {'s': s})
def rebuild(name, cdata, data):
    log('rebuild:' + name)
    if name in CLASSES:
        return tag(CLASSES[name](cdata), name, data)
    return tag(Plain(), name, data)
def data_of(obj):
    return obj.data
)";

// The fixture "serializer": each object is one record of the script stream (handle, object id, class
// name, data), read back in the order it was written.
const char* const kSerializerScript = R"(COUNT = [0]
def initialize(loading):
    COUNT[0] = 0
def next_handle():
    COUNT[0] = COUNT[0] + 1
    return COUNT[0]
def save(obj, index):
    handle = next_handle()
    LBoard.AppendInt(handle)
    LBoard.AppendInt(index)
    LBoard.WriteStr(obj.CLS)
    LBoard.SaveSimple(obj.data)
    return handle
def load(handle):
    if LBoard.ReadInt() != handle:
        raise 'serializer: records out of order'
    index = LBoard.ReadInt()
    name = LBoard.ReadStr()
    data = LBoard.LoadSimple()
    return MODULES['level_board']['rebuild'](name, LBoard.GetCDataByUIID(index), data)
def save_lboard():
    handle = next_handle()
    LBoard.AppendInt(handle)
    LBoard.SaveSimple(MODULES['level_board']['CORE'])
    return handle
def load_lboard(handle):
    if LBoard.ReadInt() != handle:
        raise 'serializer: core record out of order'
    MODULES['level_board']['CORE'] = LBoard.LoadSimple()
def save_objects():
    pass
def dispose():
    pass
)";

// The boards alive in the test, by their machines: the save primitives find their stream through them.
std::map<tp_machine*, LevelBoard*>& Boards()
{
    static std::map<tp_machine*, LevelBoard*> boards;
    return boards;
}

SerializeContainer* BoardStream(tp_machine* tp)
{
    const auto found = Boards().find(tp);
    return found == Boards().end() ? nullptr : found->second->scriptStream;
}

bool BoardHasContext(tp_machine* tp)
{
    const auto found = Boards().find(tp);
    return found != Boards().end() && found->second->objectTable;
}

// What the board's script bindings would install in each new board's machine: the "LBoard" functions
// and the fixture serializer module.
void InstallSaveModules(LevelBoard* board, NVm* vm)
{
    static const std::string code = tinypy::ScriptCompiler::Compile(kSerializerScript, "serializer.py", false);
    tp_machine* tp = vm->GetMachine();
    Boards()[tp] = board;
    const tp_obj module = tp_make_dict(tp);
    tp_set(tp, tp_get_builtins(tp), tp_make_string("LBoard"), module);
    LBoardSaveFunctions::Register<&BoardStream, &BoardHasContext>(tp, module);
    tp_import_cstr(tp, nullptr, "serializer", code.data(), static_cast<int32_t>(code.size()));
}

std::string ScriptText(tp_machine* tp, tp_obj value)
{
    if (value.type == TP_STRING) return TpStringToStd(value);
    if (value.type == TP_NUMBER) return std::to_string(static_cast<int>(value.num));
    if (value.type != TP_DICT) return value.type == TP_NONE ? "None" : "?";
    std::vector<std::string> entries;
    int32_t cursor = 0;
    tp_obj key;
    tp_obj entry;
    while (tp_dict_next(value, &cursor, &key, &entry))
        entries.push_back(ScriptText(tp, key) + "=" + ScriptText(tp, entry));
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& text : entries) out += (out.empty() ? "" : ",") + text;
    return "{" + out + "}";
}

// The holder's class name and data as the fixture scripts keep them, "unbound" when it is not bound.
std::string Twin(LevelBoard& board, const yasper::ptr<NVmItem>& holder)
{
    if (!holder.IsValid() || !holder->IsInitialized()) return "unbound";
    tp_machine* tp = board.GetVm()->GetMachine();
    const tp_obj object = holder->GetObject();
    return ScriptText(tp, tp_get(tp, object, tp_make_string("CLS"))) + ":" +
           ScriptText(tp, tp_get(tp, object, tp_make_string("data")));
}

class LevelBoardSaveTest : public ::testing::Test {
protected:
    LevelBoardSaveTest()
    {
        previousHook = LevelBoard::ScriptFunctionsHook();
        LevelBoard::ScriptFunctionsHook() = &InstallSaveModules;
        world.reset(new boardtest::BoardWorld(kSaveLevelScript));
        // The saved level's settings name its resource group, the one group its saved game may load (in
        // the world's working folder).
        WriteLevelSettings("level_3");
        board = world->board.get();
        board->InitScriptPart(world->board);
        hudHolder = Bound(Rebuilt("Plain", "main"));
        world->app.hud.holder = hudHolder;
        BuildLevel();
    }
    ~LevelBoardSaveTest() override
    {
        ClearSerializeRegistries();
        world.reset();
        Boards().clear();
        LevelBoard::ScriptFunctionsHook() = previousHook;
    }

    void WriteLevelSettings(const std::string& group)
    {
        levels.write("level_settings77_88.xml", R"(<root><level><settings><a name="res_section" value=")" + group +
                                                    R"("/></settings></level></root>)");
    }

    // A plain script object of the level script, with its class name and data.
    tp_obj Rebuilt(const char* name, const char* data)
    {
        tp_obj made = tp_None;
        board->GetVm()->Call("level_board", "rebuild", "sts>t", name, tp_None, data, &made);
        return made;
    }
    // A new holder of the board's machine, bound to the object.
    yasper::ptr<NVmItem> Bound(tp_obj object)
    {
        yasper::ptr<NVmItem> holder(new NVmItem());
        holder->SetNVm(board->GetVm());
        holder->Init(object);
        return holder;
    }

    template <class T>
    yasper::ptr<T> Add(const char* type, const char* subtype, int32_t kind, int32_t row, int32_t col, int32_t location)
    {
        yasper::ptr<T> item = world->Make<T>(type, subtype, 0, row, col, location, subtype);
        item->itemKind = kind;
        item->uid = board->NextUidText();
        if (kind == 0)
            board->CreateUnit(yasper::dynamic_pointer_cast<Unit>(item));
        else
            board->CreateBuilding(true, yasper::ptr<CoreItem>(item));
        return item;
    }

    // Three locations with buildings, other items and units; an extra item; night falling.
    void BuildLevel()
    {
        for (int32_t location : {1, 2}) {
            board->SetCurrentLocation(location);
            board->GetPassMap(location)->CreateGrid(board, 12, 12);
        }
        board->SetCurrentLocation(0);
        for (int32_t location : {0, 1, 2}) {
            Add<Building>("building", "house", 1, 3 + location, 4, location);
            Add<DifferentItem>("different", "tree", 2, 6, 6 + location, location);
            Add<Unit>("unit", "worker", 0, 8, 2 + location, location);
        }
        Add<Unit>("unit", "worker", 0, 9, 9, 1);
        extra = Add<DifferentItem>("different", "stone", 2, 10, 10, 0);
        board->RemoveItemFromMap(yasper::ptr<CoreItem>(extra), false);
        board->PurgeRemovedItems();
        board->night.StartFade();
        board->night.StartNightFall();
        board->night.Update(500);
        board->episode = 77;
        board->level = 88;
        board->uidCounter = 1000123;
        board->resourceGroup = "level_3";
        board->redGemCoefficient = 1.375f;
        board->cloudsOn = false;
        board->unitSpeeds.workCoeff = 0.75f;
        board->SwitchToLoadedLocation(0, 2);
    }

    // The level game's save of the board's parts, in its order; the HUD's script part is its holder's
    // record.
    Bytes Save()
    {
        SerializeContainer main;
        SerializeContainer script;
        AvArray<unsigned char> out;
        {
            LevelBoard::ScriptStreamScope streams(*board, &script, nullptr);
            board->GetVm()->Call("serializer", "initialize", "b>", false);
            yasper::ptr<LevelBoard> self = world->board;
            LevelBoard::SerializeBoardRecord(&main, &self);
            std::unique_ptr<SerializeContainer> table(main.BuildObjectTable());
            LevelBoard::ScriptStreamScope withTable(*board, &script, table.get());
            board->DoPythonPart(&main);
            board->SerializeScriptObject(world->app.hud.holder, nullptr, &main, true);
            board->SerializeCore(&main);
            board->GetVm()->Call("serializer", "save_objects", ">");
            AssembleSavedGame(*table, script, main, &out);
        }
        EXPECT_EQ(board->scriptStream, nullptr);
        EXPECT_EQ(board->objectTable, nullptr);
        return Bytes(out.begin(), out.end());
    }

    // The level game's load, in its order, into `loaded`; the interface gets a new, unbound holder. On
    // failure the registries are emptied as the level game does, and the error goes on.
    void Load(const Bytes& bytes, yasper::ptr<LevelBoard>* loaded)
    {
        SerializeContainer table;
        SerializeContainer script;
        SerializeContainer main;
        world->app.hud.holder = yasper::ptr<NVmItem>(new NVmItem());
        try {
            SplitSavedGame(bytes.data(), bytes.size(), &table, &script, &main);
            main.LinkObjectTable(&table);
            LevelBoard::SerializeBoardRecord(&main, loaded);
            LevelBoard& read = **loaded;
            read.SetLocationActive(read.currentLocation, false);
            ILevelBoard::SetCurrentGameBoard(&read);
            read.RelinkAfterLoad();
            {
                LevelBoard::ScriptStreamScope streams(read, &script, &main);
                read.GetVm()->Call("serializer", "initialize", "b>", true);
                read.DoPythonPart(&main);
                read.SerializeScriptObject(world->app.hud.holder, nullptr, &main, true);
                read.SerializeCore(&main);
                read.InitScriptPartLoaded();
                read.GetVm()->Call("serializer", "dispose", ">");
            }
            main.CheckRawReferences();
            ClearSerializeRegistries();
            read.SetLocationActive(read.currentLocation, true);
        } catch (...) {
            ClearSerializeRegistries();
            ILevelBoard::SetCurrentGameBoard(board);
            throw;
        }
    }

    worldtest::LevelFolder levels;
    std::function<void(LevelBoard*, NVm*)> previousHook;
    std::unique_ptr<boardtest::BoardWorld> world;
    LevelBoard* board = nullptr;
    yasper::ptr<NVmItem> hudHolder;
    yasper::ptr<DifferentItem> extra;
};

// The uids of a location's items, units and map items, and of the board's all-items list, in order.
std::string Lists(const MapCluster& cluster)
{
    std::string out;
    for (const auto& item : cluster.items) out += item->uid + " ";
    out += "|";
    for (const auto& item : cluster.mapItems) out += " " + item->uid;
    out += " |";
    for (const auto& unit : cluster.units) out += " " + unit->uid;
    return out;
}

TEST_F(LevelBoardSaveTest, AThreeLocationLevelComesBackWithEveryHolderBound)
{
    const Bytes bytes = Save();
    yasper::ptr<LevelBoard> loaded;
    Load(bytes, &loaded);
    ASSERT_TRUE(loaded.IsValid());
    LevelBoard& read = *loaded;

    // Native block.
    EXPECT_EQ(read.uidCounter, 1000123);
    EXPECT_EQ(read.episode, 77);
    EXPECT_EQ(read.level, 88);
    EXPECT_EQ(read.resourceGroup, "level_3");
    EXPECT_EQ(read.redGemCoefficient, 1.375f);
    EXPECT_FALSE(read.cloudsOn);
    EXPECT_EQ(read.unitSpeeds.workCoeff, 0.75f);
    EXPECT_EQ(read.night.nightLevel, board->night.nightTarget) << "a fall of night is saved as finished";
    EXPECT_EQ(read.night.elapsed, board->night.elapsed);
    const std::vector<std::string>& calls = world->app.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "load:level_3"), calls.end());

    // Locations: the same three, the saved one current with its own map, cluster and camera, active.
    AvArray<int32_t> indices;
    read.GetLocationIndices(&indices);
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(std::vector<int32_t>(indices.begin(), indices.end()), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(read.currentLocation, 2);
    EXPECT_EQ(read.currentMap, read.GetPassMap(2));
    EXPECT_EQ(read.currentCluster, read.FindCluster(2));
    EXPECT_EQ(read.camera.get(), dynamic_cast<NCamera*>(read.currentMap->camera.get()));
    EXPECT_TRUE(read.locationActive);
    for (int32_t location : {0, 1, 2}) {
        EXPECT_EQ(Lists(*read.FindCluster(location)), Lists(*board->FindCluster(location))) << location;
        EXPECT_EQ(read.GetPassMap(location)->rows, board->GetPassMap(location)->rows) << location;
        // Every item that is not a unit is in its location's depth sorter again; units are not.
        EXPECT_EQ(read.FindCluster(location)->sorter.all.size(), read.FindCluster(location)->mapItems.size());
    }
    EXPECT_EQ(Lists(*read.allItems), Lists(*board->allItems));
    ASSERT_EQ(read.extraItems.size(), 1u);
    EXPECT_EQ(read.extraItems[0]->uid, extra->uid);
    EXPECT_NE(dynamic_cast<DifferentItem*>(read.extraItems[0].get()), nullptr);

    // Every item is its own class, belongs to the new board and has its script object with its data.
    for (const auto& item : board->allItems->items) {
        const yasper::ptr<CoreItem> twin = read.FindItemByUID(item->locationIndex, item->uid);
        ASSERT_TRUE(twin.IsValid()) << item->uid;
        const CoreItem& readItem = *twin;
        const CoreItem& savedItem = *item;
        EXPECT_EQ(typeid(readItem), typeid(savedItem)) << item->uid;
        EXPECT_EQ(twin->board, &read);
        EXPECT_EQ(Twin(read, twin->GetVmItem()), Twin(*board, item->GetVmItem())) << item->uid;
        EXPECT_NE(Twin(read, twin->GetVmItem()), "unbound") << item->uid;
    }

    // Managers: present, bound, owned by the new board, updated in a new game's order.
    const std::vector<BaseManager*> order = {read.unitsMgr.get(), read.buildingsMgr.get(), read.eventsMgr.get(),
                                             read.questsMgr.get(), read.tasksMgr.get()};
    ASSERT_EQ(read.managers.size(), 5u);
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(read.managers[i].get(), order[i]) << i;
        EXPECT_EQ(order[i]->GetOwner(), &read) << i;
    }
    EXPECT_EQ(Twin(read, read.unitsMgr->GetVmItem()), "Plain:{mgr=units_mgr}");
    EXPECT_EQ(Twin(read, read.questsMgr->GetVmItem()), "Plain:{mgr=quests_mgr}");
    // The interface's new holder is bound by the board, the core object's data is back.
    EXPECT_EQ(Twin(read, world->app.hud.holder), Twin(*board, hudHolder));
    tp_machine* tp = read.GetVm()->GetMachine();
    const tp_obj module = tp_get(tp, tp_get_modules(tp), tp_make_string("level_board"));
    EXPECT_EQ(ScriptText(tp, tp_get(tp, module, tp_make_string("CORE"))), "{gold=12,name=valley}");
    EXPECT_EQ(read.scriptStream, nullptr);
    EXPECT_EQ(read.objectTable, nullptr);
}

// ---- damaged saved games ----

uint32_t Le32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

void PutLe32(Bytes* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) (*bytes)[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

Bytes Le32Bytes(uint32_t value)
{
    Bytes out(4);
    PutLe32(&out, 0, value);
    return out;
}

// The three blocks of a saved game, and the board's body (object 1) inside the object table.
struct SavedBlocks {
    explicit SavedBlocks(const Bytes& bytes)
    {
        size_t at = 0;
        for (Bytes* block : {&table, &script, &main}) {
            const uint32_t length = Le32(bytes, at);
            block->assign(bytes.begin() + long(at + 4), bytes.begin() + long(at + 4 + length));
            at += 4 + length;
        }
        at = 4;
        for (uint32_t i = 0; i < Le32(table, 0); ++i) {
            const uint32_t length = Le32(table, at + 7);
            if (Le32(table, at + 2) == 1) {
                body.assign(table.begin() + long(at + 11), table.begin() + long(at + 11 + length));
                bodyAt = at;
            }
            at += 11 + length;
        }
    }
    Bytes Join() const
    {
        Bytes newTable(table.begin(), table.begin() + long(bodyAt + 11));
        PutLe32(&newTable, bodyAt + 7, static_cast<uint32_t>(body.size()));
        newTable.insert(newTable.end(), body.begin(), body.end());
        const uint32_t oldLength = Le32(table, bodyAt + 7);
        newTable.insert(newTable.end(), table.begin() + long(bodyAt + 11 + oldLength), table.end());
        Bytes out;
        const Bytes* blocks[] = {&newTable, &script, &main};
        for (const Bytes* block : blocks) {
            const Bytes length = Le32Bytes(static_cast<uint32_t>(block->size()));
            out.insert(out.end(), length.begin(), length.end());
            out.insert(out.end(), block->begin(), block->end());
        }
        return out;
    }
    // Where the byte pattern lies in the board's body (its last place when last is set).
    size_t Find(const Bytes& pattern, bool last = false) const
    {
        size_t found = body.size();
        for (size_t at = 0; at + pattern.size() <= body.size(); ++at) {
            if (!std::equal(pattern.begin(), pattern.end(), body.begin() + long(at))) continue;
            found = at;
            if (!last) break;
        }
        EXPECT_LT(found, body.size()) << "pattern not found";
        return found;
    }

    Bytes table;
    Bytes script;
    Bytes main;
    Bytes body;
    size_t bodyAt = 0;
};

TEST_F(LevelBoardSaveTest, TruncatedBoardBodiesAndMainStreamsFailTheLoad)
{
    const Bytes bytes = Save();
    const SavedBlocks saved(bytes);
    ASSERT_GT(saved.body.size(), 200u);
    std::vector<size_t> cuts = {0, 1, 5, 6, 7, saved.body.size() - 1};
    for (size_t k = 1; k < 16; ++k) cuts.push_back(saved.body.size() * k / 16);
    for (size_t cut : cuts) {
        SavedBlocks damaged = saved;
        damaged.body.resize(cut);
        yasper::ptr<LevelBoard> loaded;
        EXPECT_THROW(Load(damaged.Join(), &loaded), SerializeError) << "board body cut at " << cut;
    }
    for (size_t cut = 0; cut < saved.main.size(); cut += (cut < 12 || cut + 12 > saved.main.size()) ? 1 : 7) {
        SavedBlocks damaged = saved;
        damaged.main.resize(cut);
        yasper::ptr<LevelBoard> loaded;
        EXPECT_THROW(Load(damaged.Join(), &loaded), SerializeError) << "main stream cut at " << cut;
        if (loaded.IsValid()) {
            EXPECT_EQ(loaded->scriptStream, nullptr) << cut;
            EXPECT_EQ(loaded->objectTable, nullptr) << cut;
        }
    }
}

TEST_F(LevelBoardSaveTest, WrongTagsBadCountsAndMissingPartsFailTheLoad)
{
    const SavedBlocks saved(Save());
    const size_t count = saved.Find({3, 3, 0, 0, 0, 3, 0, 0, 0, 0}, true);  // three locations, the first 0
    const size_t current = saved.Find({3, 2, 0, 0, 0, 0x0C, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0x0E});
    const size_t lastIndex = saved.Find({3, 2, 0, 0, 0, 2, 0x0B}, true);
    const size_t managers = saved.Find({3, 77, 0, 0, 0, 3, 88, 0, 0, 0, 0x0E, 3}) + 12;
    const size_t mainSize = saved.main.size();
    struct Case {
        const char* name;
        std::function<void(SavedBlocks&)> damage;
        const char* message;
    } cases[] = {
        {"object record tag", [](SavedBlocks& s) { s.main[6] = 3; }, "NOT Python object"},
        {"core record first byte", [&](SavedBlocks& s) { s.main[mainSize - 6] = 3; }, "LBoardCore type error"},
        {"core record second byte", [&](SavedBlocks& s) { s.main[mainSize - 5] = 3; }, "LBoardCore type error 2"},
        {"location count 4", [&](SavedBlocks& s) { s.body[count + 1] = 4; }, ""},
        {"location count 2", [&](SavedBlocks& s) { s.body[count + 1] = 2; }, ""},
        {"location count 0", [&](SavedBlocks& s) { s.body[count + 1] = 0; }, "location count 0"},
        {"location count -1", [&](SavedBlocks& s) { PutLe32(&s.body, count + 1, 0xFFFFFFFFu); }, "count -1"},
        {"location count huge", [&](SavedBlocks& s) { PutLe32(&s.body, count + 1, 0x7FFFFFFFu); }, "count"},
        {"current location without map", [&](SavedBlocks& s) { s.body[current + 1] = 7; }, "location 7"},
        {"map key without cluster", [&](SavedBlocks& s) { s.body[lastIndex + 1] = 5; }, "location 2 has no map"},
        {"location read twice", [&](SavedBlocks& s) { s.body[lastIndex + 1] = 1; }, "location 1 twice"},
        {"units manager missing", [&](SavedBlocks& s) { PutLe32(&s.body, managers, 0); }, "no units manager"},
        {"buildings manager of another class",
         [&](SavedBlocks& s) { PutLe32(&s.body, managers + 6, Le32(s.body, managers)); }, ""},
    };
    // A script record (handle, native index, 0x05 and the class name's length and bytes): where it lies.
    const auto record = [&](const std::string& name, bool last) {
        const Bytes key = {0x05, uint8_t(name.size()), 0, 0, 0};
        size_t found = 0;
        for (size_t at = 8; at + key.size() + name.size() <= saved.script.size(); ++at)
            if (std::equal(key.begin(), key.end(), saved.script.begin() + long(at)) &&
                std::equal(name.begin(), name.end(), saved.script.begin() + long(at + key.size()))) {
                found = at - 8;
                if (!last) break;
            }
        EXPECT_NE(found, 0u) << "no " << name << " record";
        return found;
    };
    const size_t house = record("House", false);
    const size_t otherHouse = record("House", true);
    ASSERT_NE(house, otherHouse);
    const std::vector<Case> records = {
        // A building's record given another building's native object: its script object would stand in
        // for that building.
        {"record of another object",
         [&](SavedBlocks& s) { PutLe32(&s.script, house + 4, Le32(saved.script, otherHouse + 4)); },
         "stands in for another object"},
    };
    // Loads the save with the case's damage: refused with its message. Answers what the load left.
    const auto refused = [&](const Case& c) {
        SavedBlocks damaged = saved;
        c.damage(damaged);
        yasper::ptr<LevelBoard> loaded;
        try {
            Load(damaged.Join(), &loaded);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const SerializeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
        return loaded;
    };
    for (const Case& c : records) refused(c);
    for (const Case& c : cases) {
        const yasper::ptr<LevelBoard> loaded = refused(c);
        if (loaded.IsValid()) {
            EXPECT_EQ(loaded->scriptStream, nullptr) << c.name;
        }
    }
    // The undamaged blocks still load.
    yasper::ptr<LevelBoard> loaded;
    EXPECT_NO_THROW(Load(saved.Join(), &loaded));
}

// The interface and the managers are never without their script object, and every item's object is of
// its own kind's class: a record that binds none to them, or binds an item to another kind's class,
// fails the load with its line, where it would otherwise fail the level at its first call.
TEST_F(LevelBoardSaveTest, RecordsWithoutTheirScriptObjectOrOfAnotherKindFailTheLoad)
{
    const SavedBlocks saved(Save());
    const size_t mainSize = saved.main.size();
    // The events manager's record comes first in the main stream, the interface's last before the core's.
    ASSERT_EQ(Bytes(saved.main.begin() + 6, saved.main.begin() + 8), (Bytes{0x0F, 3}));
    ASSERT_EQ(Bytes(saved.main.begin() + long(mainSize - 12), saved.main.begin() + long(mainSize - 10)),
              (Bytes{0x0F, 3}));
    const Bytes houseKey = {0x05, 5, 0, 0, 0, 'H', 'o', 'u', 's', 'e'};
    const size_t house = size_t(
        std::search(saved.script.begin(), saved.script.end(), houseKey.begin(), houseKey.end()) - saved.script.begin());
    ASSERT_LT(house, saved.script.size());
    struct Case {
        const char* name;
        std::function<void(SavedBlocks&)> damage;
        const char* line;
    } cases[] = {
        {"the events manager without its object", [](SavedBlocks& s) { PutLe32(&s.main, 8, 0); },
         "LevelBoard: an object that needs its script object was saved without one"},
        {"the interface without its object", [&](SavedBlocks& s) { PutLe32(&s.main, mainSize - 10, 0); },
         "LevelBoard: an object that needs its script object was saved without one"},
        {"a building's record of the other items' class",
         [&](SavedBlocks& s) { std::memcpy(&s.script[house + 5], "Thing", 5); },
         "BaseElement: a script object of the DifferentItem class cannot stand for the Building"},
    };
    for (const Case& c : cases) {
        SavedBlocks damaged = saved;
        c.damage(damaged);
        enginetest::LogCapture log;
        yasper::ptr<LevelBoard> loaded;
        EXPECT_THROW(Load(damaged.Join(), &loaded), SerializeError) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name << ": " << log.text();
    }
    yasper::ptr<LevelBoard> loaded;
    EXPECT_NO_THROW(Load(saved.Join(), &loaded));
}

TEST_F(LevelBoardSaveTest, OnlyTheLevelsOwnResourceGroupLoadsAndAFailedLoadUnloadsOnlyWhatItLoaded)
{
    const SavedBlocks saved(Save());
    const Bytes group = {'l', 'e', 'v', 'e', 'l', '_', '3'};
    const size_t groupAt = saved.Find(group);
    const size_t cut = saved.Find({3, 3, 0, 0, 0, 3, 0, 0, 0, 0}, true) + 1;  // the location count, zeroed
    struct Case {
        const char* name;
        std::function<void(SavedBlocks&)> damage;
        std::string settingsGroup;  // empty: no settings file
        const char* message;
        std::vector<std::string> groupCalls;  // the loads and unloads, the unload after the failure included
    } cases[] = {
        {"the save names another group",
         [&](SavedBlocks& s) { s.body[groupAt + 6] = '9'; },
         "level_3",
         "the saved resource group 'level_9' is not 'level_3', the group of level 77_88",
         {}},
        {"the level's settings name another group", [](SavedBlocks&) {}, "level_4", "is not 'level_4'", {}},
        {"the level's settings are missing", [](SavedBlocks&) {}, "", "the settings of the saved level 77_88", {}},
        {"a board body cut before the group", [](SavedBlocks& s) { s.body.resize(6); }, "level_3", "", {}},
        {"a failure after the group",
         [&](SavedBlocks& s) { PutLe32(&s.body, cut, 0); },
         "level_3",
         "location count 0",
         {"load:level_3", "delete:level_3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.settingsGroup.empty())
            std::remove(levels.Path("level_settings77_88.xml").c_str());
        else
            WriteLevelSettings(c.settingsGroup);
        SavedBlocks damaged = saved;
        c.damage(damaged);
        world->app.calls.clear();
        yasper::ptr<LevelBoard> loaded;
        try {
            Load(damaged.Join(), &loaded);
            ADD_FAILURE() << "loaded";
        } catch (const SerializeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // The level game lets the failed board's resources go, as it does after every failed load.
        if (loaded.IsValid()) loaded->UnloadLevelResources();
        std::vector<std::string> groupCalls;
        for (const std::string& call : world->app.calls)
            if (call.rfind("load:", 0) == 0 || call.rfind("delete:", 0) == 0) groupCalls.push_back(call);
        EXPECT_EQ(groupCalls, c.groupCalls);
    }
}

TEST_F(LevelBoardSaveTest, ScriptObjectRecords)
{
    SerializeContainer script;
    SerializeContainer table;
    yasper::ptr<DifferentItem> known = Add<DifferentItem>("different", "tree", 2, 1, 1, 0);
    int32_t knownId = table.GetOrAssignId(known.get());
    const yasper::ptr<NVmItem> unbound(new NVmItem());
    struct Case {
        const char* name;
        yasper::ptr<NVmItem> holder;
        ISerializeItem* object;
        bool withStream;
        Bytes record;
        Bytes scriptBytes;  // handle, object id
    } cases[] = {
        {"no holder", yasper::ptr<NVmItem>(), known.get(), true, {0x0F, 3, 0, 0, 0, 0}, {}},
        {"unbound holder", unbound, known.get(), true, {0x0F, 3, 0, 0, 0, 0}, {}},
        {"known object", known->GetVmItem(), known.get(), true, {0x0F, 3, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}},
        {"object the table does not know", hudHolder, nullptr, true, {0x0F, 3, 2, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}},
        {"no script stream", hudHolder, nullptr, false, {}, {}},
    };
    ASSERT_EQ(knownId, 1);
    board->GetVm()->Call("serializer", "initialize", "b>", false);
    for (const Case& c : cases) {
        SerializeContainer main;
        const int start = script.GetAppendPos();
        {
            LevelBoard::ScriptStreamScope streams(*board, c.withStream ? &script : nullptr, &table);
            board->SerializeScriptObject(c.holder, c.object, &main, false);
        }
        EXPECT_EQ(Bytes(main.GetBuffer().begin(), main.GetBuffer().end()), c.record) << c.name;
        const Bytes written(script.GetBuffer().begin() + start, script.GetBuffer().end());
        EXPECT_EQ(Bytes(written.begin(), written.begin() + long(std::min<size_t>(8, written.size()))), c.scriptBytes)
            << c.name;
    }
    // The core record: two bytes 15 and the raw handle, no tag.
    SerializeContainer main;
    {
        LevelBoard::ScriptStreamScope streams(*board, &script, &table);
        board->SerializeCore(&main);
    }
    EXPECT_EQ(Bytes(main.GetBuffer().begin(), main.GetBuffer().end()), (Bytes{0x0F, 0x0F, 3, 0, 0, 0}));

    // Reading: a handle of 0 calls nothing; with no script stream nothing is read.
    SerializeContainer reading;
    reading.SetWriting(false);
    reading.SetReading(true);
    for (unsigned char b : Bytes{0x0F, 3, 0, 0, 0, 0}) reading.GetBuffer().push_back(b);
    {
        LevelBoard::ScriptStreamScope streams(*board, &reading, &reading);
        board->SerializeScriptObject(unbound, nullptr, &reading, false);
    }
    EXPECT_EQ(reading.GetReadPos(), 6);
    EXPECT_FALSE(unbound->IsInitialized());
    board->SerializeScriptObject(unbound, nullptr, &reading, false);
    EXPECT_EQ(reading.GetReadPos(), 6);
}

}  // namespace
