/*
 * Builds a level's board, boots its script machine and carries the scripts' task calls to the
 * player's task slots. The constructor creates the machine, registers classes and native functions
 * in it, and then loads the SCRIPTS module. One of two bootstraps must follow: InitScriptPart
 * makes the managers, gives each to the scripts and publishes the returned objects as globals,
 * while InitScriptPartLoaded only reconnects a board restored from a save. Until the managers
 * exist their pointers are empty, so the accessors here pass on or test for null. Script calls
 * enter through static callbacks, which look up the current board and pass it the arguments they
 * have read.
 */
#include "game/level/LevelBoard.h"

#include "engine/EngineLog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "game/draw/LayeredDrawer.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/BaseManager.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelManagers.h"
#include "game/level/LevelScriptModules.h"
#include "game/level/NCamera.h"
#include "game/map/MapCluster.h"
#include "game/map/MapPath.h"
#include "game/map/PassMap.h"
#include "game/profile/TaskSlot.h"
#include "game/profile/UserLevelInfo.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptArgs.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpFields.h"
#include "script/services/EventsManager.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/NGlobals.h"
#include "script/services/SignalsScriptClass.h"
#include "script/services/StateMachineScriptClass.h"
#include "serialize/SerializeError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace Sexy {

namespace {

// Blocks the calling thread. The constructor pauses three times, so building a board takes at
// least 180 ms.
void Pause60ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// Can be null. Callers test for that and fall back to an empty string or 0, so a board can be
// built without application globals.
const NGlobals* Globals()
{
    return NGlobals::GetApplicationGlobals();
}

// One table serves all boards: it holds functions, not classes, and each new machine runs them
// again. Being a local static, it is built on first use, so a hook can be set at any point of
// program start without finding it unmade.
std::map<std::string, std::function<void(NVm*)>>& ClassRegistrations()
{
    static std::map<std::string, std::function<void(NVm*)>> registrations = {
        {"MapPath_class",
         [](NVm* vm) { TpRegisterClass(vm->GetMachine(), "MapPath_class", MapPath::RegisterScriptClass(vm)); }},
        {"Signals_class", [](NVm* vm) { RegisterSignalsClass(vm); }},
        {"FSM_class", [](NVm* vm) { RegisterFSMClass(vm); }},
        {"EventsMgr_class",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "EventsMgr_class", EventsMgr::RegisterScriptClass(vm->GetMachine()));
         }},
        {"BuildingsMgr_class",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "BuildingsMgr_class",
                             BuildingsMgr::RegisterScriptClass(vm->GetMachine()));
         }},
        {"UnitsMgr_class",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "UnitsMgr_class", UnitsMgr::RegisterScriptClass(vm->GetMachine()));
         }},
        {"TasksMgr_class",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "TasksMgr_class", TasksMgr::RegisterScriptClass(vm->GetMachine()));
         }},
        {"QuestsMgr_class",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "QuestsMgr_class", QuestsMgr::RegisterScriptClass(vm->GetMachine()));
         }},
        {"NRes_class", [](NVm* vm) { TpRegisterClass(vm->GetMachine(), "NRes_class", NRes::RegisterScriptClass(vm)); }},
        {"StateMachine", [](NVm* vm) { RegisterStateMachineClass(vm); }},
        {"Drawer_class",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "Drawer_class", LayeredDrawer::RegisterScriptClass(vm->GetMachine()));
         }},
        {"Unit",
         [](NVm* vm) { TpRegisterClass(vm->GetMachine(), "Unit", Unit::RegisterScriptClass(vm->GetMachine())); }},
        {"Building",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "Building", Building::RegisterScriptClass(vm->GetMachine()));
         }},
        {"DifferentItem",
         [](NVm* vm) {
             TpRegisterClass(vm->GetMachine(), "DifferentItem", DifferentItem::RegisterScriptClass(vm->GetMachine()));
         }},
    };
    return registrations;
}

}  // namespace

// The table is a std::map and would iterate by name, with "Building" first, so the registration
// order needs its own list. The constructor registers just the names listed here: a class added to
// the table alone never reaches a machine.
const char* const LevelBoard::kScriptClassOrder[] = {
    "MapPath_class",  "Signals_class",   "FSM_class",  "EventsMgr_class", "BuildingsMgr_class", "UnitsMgr_class",
    "TasksMgr_class", "QuestsMgr_class", "NRes_class", "StateMachine",    "Drawer_class",       "Unit",
    "Building",       "DifferentItem",   "UI_class",   nullptr,
};

// Returns a reference into the shared table, so assigning to it replaces the registration for
// boards built afterwards; existing machines keep what they have. An unknown name gets a new empty
// entry.
std::function<void(NVm*)>& LevelBoard::ScriptClassHook(const char* className)
{
    return ClassRegistrations()[className];
}

std::function<void(LevelBoard*, NVm*)>& LevelBoard::ScriptFunctionsHook()
{
    static std::function<void(LevelBoard*, NVm*)> hook;
    return hook;
}

// The order matters: messages are wired first, then the machine is filled, then the scripts load.
// Module code that runs during the load finds the classes, but no managers and no UI global yet,
// as those come with the bootstrap.
LevelBoard::LevelBoard()
{
    EngineLog("LevelBoard ctor >");
    EngineLog("%s", __DATE__);
    allLocationsPrepared = false;
    episode = 0;
    level = 0;
    scriptStream = nullptr;
    objectTable = nullptr;
    allItems = yasper::ptr<MapCluster>(new MapCluster(true));
    SetCurrentLocation(0);
    currentLocation = 0;
    unitSpeeds.boostOn = false;
    drawItems = true;
    drawPassability = false;
    drawStatus = false;
    drawScriptInfo = false;
    wavesOn = true;
    locationActive = true;
    cloudsOn = true;
    timeIsUp = false;
    ResetState();
    Pause60ms();

    // The state machine and the signals share the board's own message system, and the board
    // listens to it. The pointers refer to members of this object, so they hold for as long as the
    // board lives.
    states.SetReceiver(this);
    messages.AddListener(this);
    states.msgSystem = &messages;
    signals.SetMsgSystem(&messages);
    Pause60ms();

    // The board owns this raw pointer and deletes it in the destructor.
    vm = new NVm();
    vm->Init();
    Pause60ms();

    for (const char* const* name = kScriptClassOrder; *name; ++name) {
        // Looking up a name without a registration, such as "UI_class" before its owner has filled
        // it, adds an empty function. Calling an empty std::function throws, hence the test.
        const std::function<void(NVm*)>& registration = ClassRegistrations()[*name];
        if (registration) registration(vm);
    }
    RegisterScriptFunctions();

    EngineLog("Loading SCRIPTS");
    vm->LoadModule(Globals() ? Globals()->GetString("SCRIPTS") : std::string());
    EngineLog("Complete loading SCRIPTS");

    clicksEnabled = false;
    scriptClicksEnabled = true;
    placeAllowed = false;
    fixedPlace = false;
    // The exception must stop here: a constructor that throws gets no destructor call, and the
    // destructor is what deletes vm. A null font is the agreed sign that there is none.
    try {
        tooltip.font = GetGlobalFont("FONT_14");
    } catch (const ResourceManagerException&) {
        EngineLog("LevelBoard: font FONT_14 is not known; the map tooltip shows nothing");
        tooltip.font = nullptr;
    }
    tooltip.verticalPadding = 12;
    tooltip.horizontalPadding = 20;
    tooltip.textOffsetY = 0;  // centred in the box
    tooltip.textOffsetX = 0;

    unitSpeeds.boostValue = Globals() ? Globals()->GetFloat("CHEAT_BOOST_VALUE") : 0.0f;
    unitSpeeds.generalSpeedCoeff = 1.0f;
    unitSpeeds.runCoeff = 2.0f;
    unitSpeeds.workerSpeedCoeff = 1.0f;
    redGemCoefficient = 1.0f;
    lastClickPoint = TPoint<float>(-1.0f, -1.0f);
    tipText.clear();
    tipItemUid = AvString();
    tipPressed = false;
    tipPinned = false;
    lastActionCell = TPoint<int32_t>(-10000, -10000);
    levelStarted = false;
    tick = 0;

    clouds = yasper::ptr<TextureFlow>(new TextureFlow());
    clouds->SetSpeed(50.0f);

    effectsLayer.SetView(this);
    uidCounter = 1000000;

    // The events manager is given the address of a member, so the destructor has to take it back.
    if (EventsManager::Instance().IsValid()) EventsManager::Instance()->AddMsgSystem(&messages);
    EngineLog("LevelBoard ctor <");
}

LevelBoard::~LevelBoard()
{
    // Done before anything is torn down, so that the events manager no longer holds the address of
    // messages when that member is destroyed.
    if (EventsManager::Instance().IsValid()) EventsManager::Instance()->RemoveMsgSystem(&messages);
    delete vm;
    // ResetState still runs after this, and whatever asks GetVm() meanwhile gets null instead of a
    // freed machine.
    vm = nullptr;
    ResetState();
}

// Maps and clusters are emptied but stay in their dictionaries. The managers lose just their place
// in the list: unitsMgr and the other four fields still hold references to them. The allItems
// cluster is not touched.
void LevelBoard::ResetState()
{
    drawList.clear();
    for (auto& entry : maps)
        if (entry.second.IsValid()) entry.second->Clear();
    managers.clear();
    for (auto& entry : clusters)
        if (entry.second.IsValid()) entry.second->Clear();
    mousePosition = TPoint<int32_t>(0, 0);
    idleClock = 0;
    edgeDelay = 50;
    edgeScrolling = false;
    lastCameraPosition = TPoint<float>(0.0f, 0.0f);
}

// Increments first: with the counter at 1000000, the first uid given out is 1000001.
int32_t LevelBoard::NextUid()
{
    return ++uidCounter;
}

// Each call uses up a uid. The longest int32_t text, "-2147483648", takes 12 bytes with its
// terminator, so 16 are enough.
AvString LevelBoard::NextUidText()
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", NextUid());
    return AvString(text);
}

// Called from the constructor, so the hook receives a board that is not finished: it has a
// machine, but no managers, and its tooltip and clouds are not set up.
void LevelBoard::RegisterScriptFunctions()
{
    LevelScriptModules::Register(vm);
    const std::function<void(LevelBoard*, NVm*)>& hook = ScriptFunctionsHook();
    if (hook) hook(this, vm);
}

void LevelBoard::ResetDragHelpers()
{
    dragHelper.Reset();
    secondDragHelper.Reset();
    if (ILevelApp* app = ILevelApp::Get()) app->ApplyCursorImage();
}

// Meant to run once per board: it appends to the manager list, so a second run without ResetState
// in between would list the managers of both runs.
void LevelBoard::InitScriptPart(const yasper::ptr<LevelBoard>& self)
{
    (void)self;
    ResetDragHelpers();
    ILevelApp* app = ILevelApp::Get();
    unitSpeeds.ReadGlobals();
    unitSpeeds.boostValue = Globals() ? Globals()->GetFloat("CHEAT_BOOST_VALUE") : 0.0f;

    unitsMgr = yasper::ptr<UnitsMgr>(new UnitsMgr());
    buildingsMgr = yasper::ptr<BuildingsMgr>(new BuildingsMgr());
    tasksMgr = yasper::ptr<TasksMgr>(new TasksMgr());
    eventsMgr = yasper::ptr<EventsMgr>(new EventsMgr());
    questsMgr = yasper::ptr<QuestsMgr>(new QuestsMgr());
    managers.push_back(yasper::ptr<BaseManager>(unitsMgr));
    managers.push_back(yasper::ptr<BaseManager>(buildingsMgr));
    managers.push_back(yasper::ptr<BaseManager>(eventsMgr));
    managers.push_back(yasper::ptr<BaseManager>(questsMgr));
    managers.push_back(yasper::ptr<BaseManager>(tasksMgr));
    // Every manager gets its board before its script data is made below.
    for (const yasper::ptr<BaseManager>& manager : managers) manager->SetOwner(this);

    // Each row gives the name passed to create_mgr, the native manager and the global that
    // receives the result. Scripts depend on these strings.
    const struct {
        const char* name;
        BaseManager* manager;
        const char* global;
    } created[] = {
        {"buildings_mgr", buildingsMgr.GetRawPointer(), "BMgr"}, {"units_mgr", unitsMgr.GetRawPointer(), "UMgr"},
        {"tasks_mgr", tasksMgr.GetRawPointer(), "TMgr"},         {"quests_mgr", questsMgr.GetRawPointer(), "QMgr"},
        {"events_mgr", eventsMgr.GetRawPointer(), "EMgr"},
    };
    for (const auto& entry : created) {
        tinypy::tp_obj object = tinypy::tp_None;
        const tinypy::tp_obj handle = entry.manager->MakeScriptData(this);
        // The format lists arguments before the ">" and results after it: a string and an object
        // go in, one object comes out. For the first row, "buildings_mgr" and its handle go in,
        // and the returned object becomes the global BMgr.
        vm->Call("level_board", "create_mgr", "st>t", entry.name, handle, &object);
        vm->SetGlobal(entry.global, object);
    }

    ILevelHud* hud = app ? app->GetHud() : nullptr;
    tinypy::tp_obj ui = tinypy::tp_None;
    // Without an interface the script's create_ui still runs, with None as its argument.
    const tinypy::tp_obj hudHandle = hud ? hud->GetScriptHandle(vm) : tinypy::tp_None;
    vm->Call("level_board", "create_ui", "t>t", hudHandle, &ui);
    vm->SetGlobal("UI", ui);
    BindUiCallbacks(ui);

    // Scripts get the bare address of the board, tagged with kBoardMagic, and not the counted
    // pointer self.
    const tinypy::tp_obj wrapped = WrapRawAsTpData(vm->GetMachine(), this, kBoardMagic);
    vm->Call("level_board", "Set_level_board", "t>", wrapped);
    // Comes after the managers, the UI and the board have been handed over, so the script's reset
    // can use them.
    vm->Call("level_board", "reset", ">");
    SetGameState("game_default");
    LookUpFieldTemplates();
}

// Creates no managers, calls neither create_ui nor reset and sets no game state, so whatever was
// restored stays as it is. The native callbacks and the board's address belong to the running
// process and are therefore set anew.
void LevelBoard::InitScriptPartLoaded()
{
    ILevelApp* app = ILevelApp::Get();
    if (app) app->ApplyCursorImage();
    unitSpeeds.ReadGlobals();
    unitSpeeds.boostValue = Globals() ? Globals()->GetFloat("CHEAT_BOOST_VALUE") : 0.0f;
    ILevelHud* hud = app ? app->GetHud() : nullptr;
    const yasper::ptr<NVmItem> holder = hud ? hud->GetVmItem() : yasper::ptr<NVmItem>();
    if (holder.IsValid() && holder->IsInitialized()) BindUiCallbacks(holder->GetObject());
    const tinypy::tp_obj wrapped = WrapRawAsTpData(vm->GetMachine(), this, kBoardMagic);
    vm->Call("level_board", "Set_level_board", "t>", wrapped);
    LookUpFieldTemplates();
}

void LevelBoard::BindUiCallbacks(tinypy::tp_obj ui)
{
    // The object is None when create_ui returned nothing, and fields can be set on a dictionary
    // only.
    if (ui.type != tinypy::TP_DICT) return;
    tinypy::tp_machine* tp = vm->GetMachine();
    SetField(tp, ui, "AddGameTask", tinypy::tp_make_native_function(tp, &LevelBoard::ScriptAddGameTask));
    SetField(tp, ui, "SendMessage", tinypy::tp_make_native_function(tp, &LevelBoard::ScriptSendMessage));
}

// A missing templates reader counts as a missing template: the field becomes null and the log says
// so.
void LevelBoard::LookUpFieldTemplates()
{
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    // A missing field template leaves its field empty (placing a farm or forester is then refused);
    // the level still opens.
    farmFieldTemplate = reader.IsValid() ? reader->GetTemplate("farm_field1") : yasper::ptr<ItemTemplate>();
    if (!farmFieldTemplate.IsValid()) EngineLog("LevelBoard: template 'farm_field1' doesn't exist");
    foresterFieldTemplate = reader.IsValid() ? reader->GetTemplate("forester_field1") : yasper::ptr<ItemTemplate>();
    if (!foresterFieldTemplate.IsValid()) EngineLog("LevelBoard: template 'forester_field1' doesn't exist");
}

namespace {

// A native callback receives just the machine, so the board has to be looked up. The result is
// null when there is no current board and also when it is of another type.
LevelBoard* CallbackBoard()
{
    return dynamic_cast<LevelBoard*>(ILevelBoard::GetCurrentGameBoard());
}

}  // namespace

// Arguments are read by position: name, count, then optionally a text and a dictionary. A script
// that passes a dictionary must therefore pass a text before it, even an empty one. Returns the
// slot's index, or -1 when there is no board, no level info or no free slot.
tinypy::tp_obj LevelBoard::ScriptAddGameTask(tinypy::tp_machine* tp)
{
    using namespace ScriptArgs;
    const AvString name = TakeString(tp);
    const int32_t count = TakeInt(tp);
    const AvString text = HasMore(tp) ? TakeString(tp) : AvString();
    Params params;
    if (HasMore(tp)) TpDictToStrDict(tp, tinypy::tp_next_param(tp, tinypy::TP_DICT), &params);
    LevelBoard* board = CallbackBoard();
    const int32_t slot = board ? board->AddGameTask(name, count, text, params) : -1;
    return tinypy::tp_number(slot);
}

// Without a current board the message is dropped and the script gets None, not an error.
tinypy::tp_obj LevelBoard::ScriptSendMessage(tinypy::tp_machine* tp)
{
    using namespace ScriptArgs;
    const int32_t slot = TakeInt(tp);
    const AvString message = TakeString(tp);
    const AvString mparam = HasMore(tp) ? TakeString(tp) : AvString();
    LevelBoard* board = CallbackBoard();
    // A slot outside the task slots is a script's mistake like any other bad argument: the calling
    // script gets the error, the game goes on.
    if (board && !board->SendMessage(slot, message, mparam))
        tinypy::tp_raise(tp, "(SendMessage) IndexError: Not enough task-slots");
    return tinypy::tp_None;
}

int32_t LevelBoard::AddGameTask(const AvString& name, int32_t count, const AvString& text, const Params& params)
{
    const yasper::ptr<UserLevelInfo> info = UserLevelInfo::Instance();
    if (!info.IsValid()) return -1;
    const yasper::ptr<TaskSlot> slot = info->FindFreeTaskSlot();
    if (!slot.IsValid()) return -1;
    AvDictionary<AvString, AvString> extraInfo;
    // The slot stores AvString pairs, while script parameters arrive as std::string, so each pair
    // is converted.
    for (const auto& entry : params) extraInfo[AvString(entry.first)] = AvString(entry.second);
    slot->SetTask(name, 0, name, extraInfo);
    slot->SetText(text);
    slot->SetCount(count);
    // Ties the task to the location that is current when it is added, not to one named by the
    // script.
    slot->location_index = currentLocation;
    return slot->index;
}

// False means just one thing, a slot number out of range. An empty slot within range is logged, an
// unknown message changes no task, and both still return true.
bool LevelBoard::SendMessage(int32_t slot, const AvString& message, const AvString& mparam)
{
    const yasper::ptr<UserLevelInfo> info = UserLevelInfo::Instance();
    // Without level info the count is 0, so every slot number is refused. With 5 slots, 0 to 4
    // pass and 5 is refused.
    const int32_t slotCount = info.IsValid() ? static_cast<int32_t>(info->taskSlots.size()) : 0;
    if (slot < 0 || slot >= slotCount) {
        EngineLog("Not enough task-slots: message='%s', mparam='%s', slot=%d", message.c_str(), mparam.c_str(), slot);
        return false;
    }
    const yasper::ptr<TaskSlot> task = info->taskSlots[static_cast<size_t>(slot)];
    if (!task.IsValid()) {
        EngineLog("Error info (2): message='%s', mparam='%s', slot=%d", message.c_str(), mparam.c_str(), slot);
    } else if (message == "task_complete") {
        task->SetComplete();
    } else if (message == "task_remove") {
        task->SetHiding();
    } else if (message == "set_task_text") {
        task->SetText(mparam);
    } else if (message == "set_task_count") {
        // Text that does not begin with a number counts as 0: "12" sets 12, "abc" sets 0.
        task->SetCount(std::atoi(mparam.c_str()));
    }
    ILevelApp* app = ILevelApp::Get();
    ILevelHud* hud = app ? app->GetHud() : nullptr;
    const yasper::ptr<NVmItem> holder = hud ? hud->GetVmItem() : yasper::ptr<NVmItem>();
    // The interface's script gets each message that passed the range check, including names not
    // handled above, so a script can send it messages of its own.
    if (holder.IsValid()) holder->Call("On_external_msg", "iss>", slot, message.c_str(), mparam.c_str());
    return true;
}

yasper::ptr<UnitsMgr> LevelBoard::GetUnitsMgr() const
{
    return unitsMgr;
}

yasper::ptr<BuildingsMgr> LevelBoard::GetBuildingsMgr() const
{
    return buildingsMgr;
}

yasper::ptr<TasksMgr> LevelBoard::GetTasksMgr() const
{
    return tasksMgr;
}

yasper::ptr<EventsMgr> LevelBoard::GetEventsMgr() const
{
    return eventsMgr;
}

yasper::ptr<QuestsMgr> LevelBoard::GetQuestsMgrPtr() const
{
    return questsMgr;
}

// Adapts the interface's argument order to the board's own overload, where the location comes
// last: location 2 with column 5, row 7 becomes RemoveItem(5, 7, 2).
void LevelBoard::RemoveItem(int32_t locationIndex, NCell cell)
{
    RemoveItem(cell.col, cell.row, locationIndex);
}

void LevelBoard::CancelWalkGeneralTasks()
{
    // There is nothing to cancel before the bootstrap has made the tasks manager.
    if (tasksMgr.IsValid()) tasksMgr->CancelWalkGeneralTasks();
}

yasper::ptr<IMapCamera> LevelBoard::CreateCamera()
{
    return yasper::ptr<IMapCamera>(new NCamera());
}

void LevelBoard::RegisterChecks(CheckActions* checks)
{
    // Compares addresses, so registering the same object again leaves a single entry in the list.
    for (CheckActions* entry : gameActions.GetEntries())
        if (entry == checks) return;
    gameActions.Add(checks);
}

// Lends a plain pointer, null before the bootstrap; GetQuestsMgrPtr gives a counted one.
IQuestsMgr* LevelBoard::GetQuestsMgr()
{
    return questsMgr.get();
}

yasper::ptr<NVmItem> LevelBoard::GetUnitsMgrVmItem()
{
    return unitsMgr.IsValid() ? unitsMgr->GetVmItem() : yasper::ptr<NVmItem>();
}

bool LevelBoard::IsSwitchingLevels()
{
    ILevelApp* app = ILevelApp::Get();
    // With no application the answer is false.
    return app && app->IsSwitchingLevels();
}

IPriorityCluster* LevelBoard::GetPriorityCluster(int32_t locationIndex)
{
    // The build priorities belong to the buildings manager; a location the board does not have has none.
    if (!buildingsMgr || !GetCluster(locationIndex)) return nullptr;
    return buildingsMgr->GetPriorityCluster(locationIndex).get();
}

}  // namespace Sexy
