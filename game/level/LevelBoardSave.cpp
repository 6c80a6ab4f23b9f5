// The level board's saved form: its native block (Serialize), its script block (DoPythonPart), the
// records that link saved objects to their script objects (SerializeScriptObject, SerializeCore) and the
// relink of a read board.
//
// A saved game is outside input. Every count and index read here is checked, the location dictionaries
// must agree, the five managers must be there, and a record that does not fit raises SerializeError
// after a log line; the load that meets it fails as a whole and the program goes on.

#include "engine/EngineLog.h"
#include "engine/EngineLogFlushHold.h"
#include "game/items/Building.h"
#include "game/items/CoreItem.h"
#include "game/items/DifferentItem.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/BaseManager.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/SerializerScript.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeFactories.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeRegistries.h"
#include "serialize/SerializeTags.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace Sexy {

namespace {

// Logs the text and raises it as the load's SerializeError.
[[noreturn]] void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Refuse(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    EngineLog("LevelBoard: %s", text);
    throw SerializeError(text);
}

// The keys of a location dictionary in ascending order: the saved order of the locations and of their
// script parts, the same whatever order the dictionary was filled in.
template <class Dict>
std::vector<int32_t> SortedKeys(const Dict& dict)
{
    std::vector<int32_t> keys;
    for (const auto& entry : dict) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// One of the blocks of the player's level info, stock and templates, each of which must exist.
template <class T>
void SerializeBlock(SerializeContainer* container, const yasper::ptr<T>& instance, const char* what)
{
    if (!instance.IsValid()) Refuse("the %s to save or load into is missing", what);
    instance->SerializeWrapper(container);
}

// Records 1 to 3: the board's items (extra items, then the all-items cluster's list) by class, so that
// each is read as its own class before the lists that name it through the common item class.
void SerializeItemsByClass(LevelBoard& board, SerializeContainer* container)
{
    AvArray<DifferentItem*> others;
    AvArray<yasper::ptr<Building>> buildings;
    AvArray<yasper::ptr<Unit>> units;
    if (container->IsWriting()) {
        const auto sort = [&](const yasper::ptr<CoreItem>& item) {
            if (!item.IsValid()) return;
            if (yasper::ptr<Unit> unit = yasper::dynamic_pointer_cast<Unit>(item); unit.IsValid())
                units.push_back(unit);
            else if (yasper::ptr<Building> building = yasper::dynamic_pointer_cast<Building>(item); building.IsValid())
                buildings.push_back(building);
            else if (DifferentItem* other = dynamic_cast<DifferentItem*>(item.GetRawPointer()))
                others.push_back(other);
        };
        for (const yasper::ptr<CoreItem>& item : board.extraItems) sort(item);
        if (board.allItems.IsValid())
            for (const yasper::ptr<CoreItem>& item : board.allItems->items) sort(item);
    }
    SerializeArrayOfRawPtr<DifferentItem>(*container, others);
    SerializeArrayOfSharedPtr<Building>(*container, buildings);
    SerializeArrayOfSharedPtr<Unit>(*container, units);
}

// Record 16: the seven speed coefficients in their saved order. The derived speeds are written for the
// file's sake; reading keeps the factors, from which the update derives the speeds again.
void SerializeSpeedCoefficients(UnitSpeeds& speeds, SerializeContainer* container)
{
    float values[7] = {speeds.generalSpeedCoeff, speeds.generalSpeed * speeds.generalSpeedCoeff,
                       speeds.runCoeff,          2.0f * speeds.unitSpeed,
                       speeds.workerSpeedCoeff,  speeds.unitSpeed * speeds.workerSpeedCoeff,
                       speeds.workCoeff};
    for (float& value : values) container->SerializeFloat(&value);
    if (!container->IsReading()) return;
    speeds.generalSpeedCoeff = values[0];
    speeds.runCoeff = values[2];
    speeds.workerSpeedCoeff = values[4];
    speeds.workCoeff = values[6];
}

template <class T>
void SerializeManager(SerializeContainer* container, yasper::ptr<T>* manager, const char* name)
{
    if (container->IsWriting() && !manager->IsValid()) Refuse("the board has no %s to save", name);
    SerializeSharedPtr<T>(container, manager);
    if (container->IsReading() && !manager->IsValid()) Refuse("the saved board has no %s", name);
}

}  // namespace

void LevelBoard::Serialize(SerializeContainer* container)
{
    tooltip.Hide();
    const bool reading = container->IsReading();
    if (!reading && !container->IsWriting()) return;

    SerializeItemsByClass(*this, container);
    SerializeBlock(container, UserLevelInfo::Instance(), "player's level info");
    SerializeBlock(container, UserStat::Instance(), "player's stock");
    SerializeBlock(container, TemplatesReader::GetInstance(), "item templates");
    container->SerializeInt(&uidCounter);
    states.SerializeWrapper(container);
    container->SerializeBool(&timeIsUp);
    container->SerializeFloat(&redGemCoefficient);
    AvArray<yasper::ptr<CoreItem>> extra;
    if (!reading) extra = extraItems;
    SerializeArrayOfSharedPtr<CoreItem>(*container, extra);
    if (reading) extraItems = extra;
    // A saved game's group is loaded only once the level it belongs to is read, and only when it is the
    // group that level's settings name (AcceptSavedResourceGroup).
    container->SerializeString(&resourceGroup);
    container->SerializeBool(&scriptClicksEnabled);
    container->SerializeBool(&clicksEnabled);
    night.SerializeWrapper(container);
    SerializeSpeedCoefficients(unitSpeeds, container);
    container->SerializeInt(&currentLocation);
    SerializeDict(*container, maps);
    messages.SerializeWrapper(container);
    signals.SerializeWrapper(container);
    container->SerializeBool(&cloudsOn);
    container->SerializeInt(&episode);
    container->SerializeInt(&level);
    if (reading) AcceptSavedResourceGroup();
    SerializeManager(container, &unitsMgr, "units manager");
    SerializeManager(container, &buildingsMgr, "buildings manager");
    SerializeManager(container, &tasksMgr, "tasks manager");
    SerializeManager(container, &eventsMgr, "events manager");
    SerializeManager(container, &questsMgr, "quests manager");
    gameActions.Serialize(container);

    if (!reading) {
        if (!allItems.IsValid()) Refuse("the board has no all-items cluster to save");
        allItems->SerializeWrapper(container);
        const std::vector<int32_t> keys = SortedKeys(clusters);
        int32_t count = static_cast<int32_t>(keys.size());
        container->SerializeInt(&count);
        for (int32_t key : keys) {
            int32_t index = key;
            container->SerializeInt(&index);
            clusters[key]->SerializeWrapper(container);
        }
        return;
    }

    // The update order of a new game, whatever order a saved game came from.
    managers.clear();
    managers.push_back(yasper::ptr<BaseManager>(unitsMgr));
    managers.push_back(yasper::ptr<BaseManager>(buildingsMgr));
    managers.push_back(yasper::ptr<BaseManager>(eventsMgr));
    managers.push_back(yasper::ptr<BaseManager>(questsMgr));
    managers.push_back(yasper::ptr<BaseManager>(tasksMgr));

    allItems = yasper::ptr<MapCluster>(new MapCluster(true));
    allItems->SerializeWrapper(container);
    int32_t count = 0;
    container->SerializeInt(&count);
    // Each location takes at least its index record and a cluster body's first record.
    if (count < 1 || count > container->GetBytesLeft() / 6)
        Refuse("the saved board's location count %d does not fit the %d bytes left", count, container->GetBytesLeft());
    AvHashDict<int32_t, yasper::ptr<MapCluster>> read;
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        container->SerializeInt(&index);
        yasper::ptr<MapCluster> cluster(new MapCluster(false));
        cluster->SerializeWrapper(container);
        if (read.count(index)) Refuse("the saved board holds location %d twice", index);
        read.insert({index, cluster});
    }
    for (const auto& entry : maps)
        if (!entry.second.IsValid() || !read.count(entry.first))
            Refuse("the saved board's location %d has no map or no cluster", entry.first);
    for (const auto& entry : read)
        if (!maps.count(entry.first)) Refuse("the saved board's location %d has a cluster but no map", entry.first);
    if (!maps.count(currentLocation)) Refuse("the saved board's current location %d is not saved", currentLocation);
    clusters.Clear();
    for (int32_t key : SortedKeys(read)) clusters.insert({key, read[key]});
    currentCluster = clusters[currentLocation];
    SwitchToLoadedLocation(currentLocation, currentLocation);
}

void LevelBoard::AcceptSavedResourceGroup()
{
    // The group is unloaded again when the level ends: a saved game naming another group (the main
    // menu's, say) would take that group's pictures away from the rest of the game.
    AvString expected;
    std::string file;
    if (!LevelsReader::ReadResourceGroupName(episode, level, &expected, &file))
        Refuse("the settings of the saved level %d_%d cannot be read from %.200s", episode, level, file.c_str());
    if (resourceGroup != expected)
        Refuse("the saved resource group '%.64s' is not '%.64s', the group of level %d_%d", resourceGroup.c_str(),
               expected.c_str(), episode, level);
    LoadLevelResources();
    // The maps were read before their group could be checked and loaded, and found none of its pictures:
    // without the background the camera's world has no size and holds the view off the map, without the
    // fog picture no fog is drawn. They look them up again now.
    for (const auto& entry : maps)
        if (entry.second.IsValid()) entry.second->LoadPictures();
}

void LevelBoard::SerializeBoardRecord(SerializeContainer* container, yasper::ptr<LevelBoard>* board)
{
    // The board is a serializable object twice over (as a widget and as the maps' board); saved games
    // know it by its board face, which the maps' records name.
    if (container->IsWriting()) {
        ILevelBoard* face = board->IsValid() ? board->GetRawPointer() : nullptr;
        int32_t id = face ? container->GetOrAssignId(face) : 0;
        container->WriteByte(kSerializeTagSharedPtr);
        container->SerializeInt(&id);
        return;
    }
    if (!container->IsReading()) return;
    container->ExpectTag(kSerializeTagSharedPtr, "NOT SPTR 1");
    int32_t id = 0;
    container->SerializeInt(&id);
    if (id == 0) return;
    yasper::ptr<ISerializeItem> known;
    if (GetSerializeItemRegistry().TryGet(id, &known)) {
        *board = yasper::dynamic_pointer_cast<LevelBoard>(known);
        if (!board->IsValid()) Refuse("saved object %d is not a level board", id);
        return;
    }
    SerializeDetail::CheckUnregistered(id);
    yasper::ptr<LevelBoard> made(new LevelBoard());
    ILevelBoard* face = made.GetRawPointer();
    GetSerializeItemRegistry().Insert(id, yasper::ptr<ISerializeItem>(yasper::ptr<ILevelBoard>(made)));
    GetSerializeItemRawRegistry().Insert(id, face);
    *board = made;
    SerializeDetail::ReadNewObjectBody(container, id, face);
}

void LevelBoard::DoPythonPart(SerializeContainer* container)
{
    const auto part = [container](const auto& object, const char* name) {
        if (!object.IsValid()) Refuse("the board's %s is missing from its script block", name);
        object->DoPythonPart(container);
    };
    // Writing logs four lines for each of thousands of objects; flushing each of them on its own took
    // most of a save's time, so they reach the log file together when the block is done.
    EngineLogFlushHold burst;
    EngineLog("LevelBoard::DoPythonPart 1");
    part(eventsMgr, "events manager");
    EngineLog("LevelBoard::DoPythonPart 2");
    for (const yasper::ptr<CoreItem>& item : extraItems)
        if (item.IsValid()) item->DoPythonPart(container);
    EngineLog("LevelBoard::DoPythonPart 3");
    for (int32_t key : SortedKeys(clusters))
        if (clusters[key].IsValid()) clusters[key]->DoPythonPart(container);
    EngineLog("LevelBoard::DoPythonPart 4");
    part(unitsMgr, "units manager");
    EngineLog("LevelBoard::DoPythonPart 5");
    part(buildingsMgr, "buildings manager");
    EngineLog("LevelBoard::DoPythonPart 6");
    part(tasksMgr, "tasks manager");
    EngineLog("LevelBoard::DoPythonPart 7");
    part(questsMgr, "quests manager");
    EngineLog("LevelBoard::DoPythonPart 8");
}

void LevelBoard::RelinkAfterLoad()
{
    for (const yasper::ptr<BaseManager>& manager : managers)
        if (manager.IsValid()) manager->SetOwner(this);
    for (const yasper::ptr<CoreItem>& item : extraItems)
        if (item.IsValid()) item->AttachBoard(this);
    if (!allItems.IsValid()) return;
    // Each cluster's items go into its sorter in one batch, in the order they come here.
    std::vector<std::pair<MapCluster*, AvArray<yasper::ptr<CoreItem>>>> sorted;
    for (const yasper::ptr<CoreItem>& item : allItems->items) {
        if (!item.IsValid()) continue;
        item->AttachBoard(this);
        if (dynamic_cast<Unit*>(item.GetRawPointer())) continue;
        yasper::ptr<MapCluster> cluster;
        if (!clusters.TryGet(item->locationIndex, &cluster) || !cluster.IsValid()) {
            EngineLog("LevelBoard: item %s of location %d has no cluster to be sorted in", item->uid.c_str(),
                      item->locationIndex);
            continue;
        }
        auto batch = std::find_if(sorted.begin(), sorted.end(),
                                  [&cluster](const auto& entry) { return entry.first == cluster.get(); });
        if (batch == sorted.end()) {
            sorted.emplace_back(cluster.get(), AvArray<yasper::ptr<CoreItem>>());
            sorted.back().second.reserve(allItems->items.size());
            batch = sorted.end() - 1;
        }
        batch->second.push_back(item);
    }
    for (auto& [cluster, items] : sorted) cluster->sorter.AddItems(items);
}

void LevelBoard::SerializeScriptObject(const yasper::ptr<NVmItem>& holder, ISerializeItem* object,
                                       SerializeContainer* container, bool twinRequired)
{
    if (!scriptStream) return;
    if (scriptStream->IsWriting()) {
        EngineDebugLog("1");
        int32_t handle = 0;
        if (!holder.IsValid() || !holder->IsInitialized()) {
            EngineDebugLog("2");
            container->WriteByte(kSerializeTagScriptObject);
            container->SerializeInt(&handle);
            return;
        }
        EngineDebugLog("3");
        const int32_t index =
            objectTable && object && objectTable->HasItem(object) ? objectTable->GetItemIndex(object) : 0;
        EngineDebugLog("4");
        NVm* machine = holder->GetNVm();
        if (machine)
            handle = SerializerScript::ToInt(
                SerializerScript::Call(machine, "save", 2, holder->GetObject(), tinypy::tp_number(index)), "save");
        container->WriteByte(kSerializeTagScriptObject);
        container->SerializeInt(&handle);
        EngineDebugLog("5");
        return;
    }
    if (!scriptStream->IsReading()) return;
    if (container->ReadByte() != kSerializeTagScriptObject) Refuse("NOT Python object");
    int32_t handle = 0;
    container->SerializeInt(&handle);
    // An item left out of play is saved without its twin; a manager or the interface never is, and one
    // loaded without it would fail at its first call from the level (or, for a manager, leave its
    // global unset for the scripts).
    if (handle == 0) {
        if (twinRequired) Refuse("an object that needs its script object was saved without one");
        return;
    }
    const tinypy::tp_obj loaded = SerializerScript::Call(vm, "load", 1, tinypy::tp_number(handle));
    if (twinRequired && (!holder.IsValid() || loaded.type == tinypy::TP_NONE))
        Refuse("the script object of handle %d was not rebuilt for an object that needs one", handle);
    if (!holder.IsValid() || loaded.type == tinypy::TP_NONE) return;
    // A damaged save can bind an object to another one's record (a record's native id, or an object's
    // handle, changed): the script object rebuilt then stands in for another native object, or two
    // objects share one. Either fails the load here rather than the level later.
    const NVmItem* twinOf = NVmItem::HandleOfTwin(loaded);
    if (twinOf && twinOf != holder.GetRawPointer())
        Refuse("the script object of handle %d stands in for another object", handle);
    const auto taken = scriptHandlesRead.emplace(handle, holder.GetRawPointer());
    if (!taken.second && taken.first->second != holder.GetRawPointer())
        Refuse("the script object of handle %d is bound to two objects", handle);
    // The serializer rebuilds most objects through their class, whose "__init__" binds the holder; one
    // that it hands back unbound is bound here.
    if (holder->IsInitialized()) return;
    holder->SetNVm(vm);
    holder->Init(loaded);
}

void LevelBoard::SerializeCore(SerializeContainer* container)
{
    if (container->IsWriting()) {
        const int32_t handle = SerializerScript::ToInt(SerializerScript::Call(vm, "save_lboard"), "save_lboard");
        container->WriteByte(kSerializeTagScriptObject);
        container->WriteByte(kSerializeTagScriptObject);
        container->WriteInt(handle);
        return;
    }
    if (!container->IsReading()) return;
    if (container->ReadByte() != kSerializeTagScriptObject) Refuse("LBoardCore type error");
    if (container->ReadByte() != kSerializeTagScriptObject) Refuse("LBoardCore type error 2");
    const int32_t handle = container->ReadInt();
    SerializerScript::Call(vm, "load_lboard", 1, tinypy::tp_number(handle));
}

LevelBoard::ScriptStreamScope::ScriptStreamScope(LevelBoard& board, SerializeContainer* scriptStream,
                                                 SerializeContainer* objectTable)
    : mBoard(board)
{
    mBoard.scriptStream = scriptStream;
    mBoard.objectTable = objectTable;
    mBoard.scriptHandlesRead.clear();
}

LevelBoard::ScriptStreamScope::~ScriptStreamScope()
{
    mBoard.scriptStream = nullptr;
    mBoard.objectTable = nullptr;
    mBoard.scriptHandlesRead.clear();
}

}  // namespace Sexy
