#pragma once
// The play field of one open level: the widget that shows the isometric map, owns every location of the
// level (its passability map and its item cluster), the camera, the level's own script machine and the
// five script-paired managers, and runs the level's per-tick update.
//
// The level game builds one board per opened or loaded level on the level-loading thread, runs its
// script bootstrap (InitScriptPart), starts it (StartLevel) and then calls Update every 10 ms game step
// while it is not paused. Map items reach it through ILevelBoard; the application above it through
// ILevelApp (game, interface, dialogs, flags).
//
// Files: LevelBoard.cpp (construction, teardown, bootstrap, task callbacks), LevelBoardUpdate.cpp (start
// and update), LevelBoardLocations.cpp (locations and the map queries), LevelBoardItems.cpp (creating and
// removing items), LevelBoardDayNight.cpp (night, clouds, ambience), LevelBoardStates.cpp (messages,
// states, click locks), LevelBoardSwitch.cpp (location switches and map actions), LevelBoardSave.cpp
// (saving and restoring), LevelBoardDraw.cpp (drawing), LevelBoardInput.cpp (keyboard and mouse),
// LevelBoardBuild.cpp (build mode and placement), LevelBoardTips.cpp (tips over the map).

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "framework/widgets/Widget.h"
#include "game/draw/EffectsLayer.h"
#include "game/draw/LayeredDrawer.h"
#include "game/draw/NightRect.h"
#include "game/draw/TextureFlow.h"
#include "game/draw/Tooltip.h"
#include "game/items/CheckActionsList.h"
#include "game/items/ILevelBoard.h"
#include "game/items/UnitSpeeds.h"
#include "game/level/HLightsContainer.h"
#include "game/level/MouseDragHelper.h"
#include "game/map/PassMap.h"
#include "platform/yasper.h"
#include "script/services/EventListener.h"
#include "script/services/IMsgListener.h"
#include "script/services/IStatesReceiverStr.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "script/services/NStateMachineStr.h"
#include "script/vm/Tinypy.h"
#include "ui/IXmlEffectListener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Sexy {

class BaseManager;
class BuildingsMgr;
class CheckActions;
class CoreItem;
class EventsMgr;
class ItemTemplate;
class MapCluster;
class NCamera;
class NVm;
class NVmItem;
class QuestsMgr;
class TasksMgr;
class Unit;
class UnitsMgr;
class Graphics;

class LevelBoard : public Widget,
                   public EventListener,
                   public tween::TweenerListener,
                   public IXmlEffectListener,
                   public IMsgListener,
                   public IStatesReceiverStr,
                   public ILevelBoard,
                   public IMapView {
public:
    using Params = AvHashDict<std::string, std::string>;

    // The script classes a new board's machine gets, registered at construction in this order (null
    // ends the list).
    static const char* const kScriptClassOrder[];
    // The registration of one of those classes into a new board's machine. The map, item and service
    // classes come filled; the managers' classes and "UI_class" are installed by their owners (the
    // level bindings and the interface); an empty one is skipped.
    static std::function<void(NVm*)>& ScriptClassHook(const char* className);
    // Registers the modules "Camera", "dlg", "inventory" and "LBoard" into a new board's machine; empty
    // until the level bindings install one.
    static std::function<void(LevelBoard*, NVm*)>& ScriptFunctionsHook();
    // The characters the developer keys of cheat mode are typed with, and no others act: the list the
    // played runs read (through the test build's "--developer-keys") to keep them out of a person's input.
    static const std::u16string& DeveloperKeys();

    // Construction and teardown (the construction log lines, the class registrations and the three
    // 60 ms pauses of the level-loading thread).
    LevelBoard();
    ~LevelBoard() override;
    LevelBoard(const LevelBoard&) = delete;
    LevelBoard& operator=(const LevelBoard&) = delete;

    // Empties the draw list, the maps, the manager list and the clusters; mouse and edge-scroll state back
    // to their initial values.
    void ResetState();
    // The board's next uid as text ("%d").
    AvString NextUidText();
    void RegisterScriptFunctions();

    // Bootstrap of a new level (self is the board's own counted pointer) and of a restored one.
    void InitScriptPart(const yasper::ptr<LevelBoard>& self);
    void InitScriptPartLoaded();
    // The native callbacks UI.AddGameTask and UI.SendMessage of the scripts.
    static tinypy::tp_obj ScriptAddGameTask(tinypy::tp_machine* tp);
    static tinypy::tp_obj ScriptSendMessage(tinypy::tp_machine* tp);
    // What the callbacks do, with their arguments read. SendMessage refuses (false, logged "Not enough
    // task-slots: ...") a slot outside the level info's task slots.
    int32_t AddGameTask(const AvString& name, int32_t count, const AvString& text, const Params& params);
    bool SendMessage(int32_t slot, const AvString& message, const AvString& mparam);

    // Start and per-tick update.
    void StartLevel(bool showStartDialog);
    // Marks the map's surfaces ready and makes its render targets and fog layer (filled with the clear
    // cells): the start does it for its maps, and a location entered later for its own.
    void PrepareSurfaces(PassMap& map);
    using WidgetContainer::Update;
    void Update(int32_t dt);
    void UpdateSpeedCoefficients();
    void UpdateEdgeScroll();
    // Widens the camera's scroll margins so that the player can bring any part of the map out from under
    // a panel of the interface standing at an edge of the screen.
    void ScrollClearOfPanels();
    void SetHoveredItem(const AvString& part, bool quiet, const yasper::ptr<CoreItem>& item);
    TRect<int> GetVisibleCellRect() override;
    void InformPauseState(bool paused);
    // Refreshes the tip bubble over the map (every 25th tick outside build mode).
    void UpdateTip();

    // Tips over the map (LevelBoardTips.cpp). The tip item is known by its uid, so an item made later at
    // a freed address never inherits a tip state.
    void ResetTip();
    void RefreshTipsAtMouse();
    void RefreshTip(bool pressed);
    void PositionTip(const yasper::ptr<CoreItem>& item);
    void ShowRedTip(const yasper::ptr<CoreItem>& item, const char* textId);
    // Build mode's reason why the place under the mouse is refused (a text id; null: none): the red tip
    // under the preview, and a log line each time the reason changes. No reason hides the tip.
    void ShowPlacementTip(const char* textId);
    // Moves the tip inside the area and clear of the interface's panels in view, so that it is read whole.
    void KeepTipClear(const TRect<int32_t>& area);
    // Moves the proposed top-left corner of the popup menu (x, y of the rectangle) where the item's script
    // wants it; unchanged for an item without a script object.
    void GetPopupPosition(const yasper::ptr<CoreItem>& item, TRect<int>* rect);
    // The tips-disabled flag, which the tooltip also gets.
    void SetTipsDisabled(bool disabled);

    // Drawing (LevelBoardDraw.cpp): the background, the visible items layer by layer with the board's own
    // pictures, the build previews and the developer overlays. Draw order is click order.
    void Draw(Graphics* g) override;
    // Fills the draw list with the on-screen items of the current location, rearmost first.
    void CollectVisibleItems();

    // Keyboard and mouse (LevelBoardInput.cpp).
    void KeyChar(char16_t character) override;
    void KeyDown(int32_t key) override;
    void KeyUp(int32_t key) override;
    void MouseLeave() override;
    void MouseMove(int32_t x, int32_t y) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    // The click candidates from the draw list; the item (and part) at a map point for a press, which
    // posts the item's "click", and for a hover, which only asks.
    void BuildClickCandidates();
    yasper::ptr<CoreItem> FindItemAt(int32_t x, int32_t y, AvString* part);
    yasper::ptr<CoreItem> FindHoverItemAt(int32_t x, int32_t y, AvString* part);
    void ResetHoverItem();

    // Build mode and placement (LevelBoardBuild.cpp). Entering checks the template first: a missing one,
    // or one without the variant "level_1", is logged and the board stays as it is (false).
    bool EnterBuildMode(const AvString& templateName);
    void CancelBuildMode();
    void UpdateBuildPlacement();
    // The cell a repair chosen in the shop goes to: the cell under the pointer, or, where that is not its
    // place, the place's cell nearest the pointer on the screen, when one lies within a ruin's height: the
    // ruin's picture rises above the cells it covers, so a pointer on the picture stands behind them.
    NCell FixedPlaceAtPointer(NCell cell);
    // The cells where the quarry, sawmill, farm or forester being placed may stand: free, reachable ground
    // with granite or trees in its reach, or (a farm, a forester) with water where it needs it and room for
    // its field beside it. Build mode shows them, since granite among other stones is hard to tell, most
    // ground beside it is rock where nothing stands, the trees' reach is shorter than it looks, and a field's
    // room beside the building cannot be judged from its picture.
    void FindWorkPlaces();
    // The cells where the building could stand now, by the same tests, in the same order, as its placement
    // under the pointer, over every cell in sight of the player (fogged ground is refused anyway).
    void CollectWorkPlaces(const yasper::ptr<ItemTemplate>& building, AvArray<NCell>* places);
    // Finds again, when the map's footprints changed since they were found, the places left to the building
    // the level's tasks still need ("keep_for_tasks") that must stand by something on the map (a quarry by
    // granite). None while no such building is needed, while one of its kind stands or is being built, or
    // while one of its kind is the building being placed.
    void RefreshKeptPlaces();
    // Why placing the building at the cell, with its fields on the cells given, is refused for taking every
    // place left to the building the tasks need (a text id); null while a place stays, or there was none.
    const char* KeepRoomRefusal(NCell cell, const AvArray<NCell>& fields);
    // Whether one of the building's field cells beside the cell is free ground for the field template.
    bool HasFreeField(NCell cell, const ItemTemplate& building, const yasper::ptr<ItemTemplate>& field) const;
    // Why a farm or forester may not stand where its field has no room: the green cells show where it may,
    // when there are any.
    const char* NoFieldRefusal() const;
    // The field template of a farm or forester being placed; null for any other building.
    const yasper::ptr<ItemTemplate>* PlacingFieldTemplate() const;
    // The field template a building sows beside it (a farm's, a forester's); null for any other building.
    const yasper::ptr<ItemTemplate>* FieldTemplateOf(const ItemTemplate& building) const;
    void ShowFixedPreview(const AvString& templateName);
    // The text id that tells the player why the map refuses the place; null for no reason to tell.
    const char* PlaceRefusalText(PassMap::PlaceRefusal refusal) const;
    // A well that waters the land now: standing, finished, out of the fog and within reach; the only
    // wells whose reach build mode shows.
    static bool IsWorkingWell(CoreItem& item);
    bool HasWorkingWell() const;
    // Whether the location has a bridge, broken or repaired (the fog's refusal names it only then).
    bool HasBridge() const;

    // Locations.
    void SetCurrentLocation(int32_t index) override;
    yasper::ptr<PassMap> GetPassMap(int32_t index) override;
    yasper::ptr<PassMap> GetCurrentPassMap();
    void SwitchToLoadedLocation(int32_t from, int32_t to);
    void SetLocationActive(int32_t index, bool active);
    // Loads the group that resourceGroup names (nothing for no name) and remembers it as the board's.
    void LoadLevelResources() override;
    // Unloads the group this board loaded, and only that: a board whose level failed before its group
    // was named or loaded unloads nothing, so the rest of the game keeps its pictures, sounds and fonts.
    void UnloadLevelResources();
    bool HasGranite();
    // Fixed places of a template (and a subtype; empty takes every subtype) on the current location: one
    // that is active, or at least one and none active. A missing template answers false.
    bool HasActiveMapPlaces(const AvString& templateName, const AvString& subtype);
    bool HasOnlyDeactivatedMapPlaces(const AvString& templateName, const AvString& subtype);
    int32_t CountWorkingBuildings();

    // Day and night, clouds and ambience.
    void SetupDayNight(bool restoring);
    void InitVisuals(bool restoring);
    void UpdateAmbience();

    // Creating and removing items.
    bool CreateBuilding(bool forced, const yasper::ptr<CoreItem>& item);
    tinypy::tp_obj CreateUnitObject(const yasper::ptr<CoreItem>& unit);
    void AddItemToCluster(const yasper::ptr<CoreItem>& item) override;
    void RemoveItemFromMap(const yasper::ptr<CoreItem>& item, bool keep);
    void SetItemRemoved(const yasper::ptr<CoreItem>& item);
    // Takes an item out of its location cluster's lists, uid index and depth sorter and sets it removed;
    // the purge then drops it from the all-items cluster.
    void RemoveItemFromArray(const yasper::ptr<CoreItem>& item);
    void PurgeRemovedItems();
    void PruneExtraItems();
    float GetUnitSpeed(const Unit& unit) const;
    yasper::ptr<CoreItem> FindItemByUID(int32_t locationIndex, const AvString& uid);
    // Units of the location's unit list of that subtype within the radius of the cell.
    void FindItemsByNameInRadius(AvArray<yasper::ptr<CoreItem>>* out, int32_t radius, int32_t locationIndex,
                                 const AvString& subtype, int32_t x, int32_t y);

    // Messages and states.
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params& params) override;
    void OnStateEnter(NStateStr* state) override;
    void OnStateExit(NStateStr* state) override;
    bool CanChangeState(NStateStr* current, NStateStr* requested) override;
    void OnEffectComplete(std::string animation, std::string onComplete, std::string action) override;
    // Queues a message for the board's own handler (OnMsg), taken on the next update; the dialog manager's
    // "switch_to_build_mode" comes this way.
    void PostBoardMessage(const AvString& name, const AvString& param1, const AvString& param2, const Params& params);
    void EnableScriptClicksAfter(int32_t milliseconds);
    // The level timer has run out (through the application): the level script's "Time_is_up", the time-up
    // flag, and night falls.
    void TimeIsUp();
    void SetGameState(const AvString& state);
    AvString GetGameState() const;

    // Location switches and map actions.
    void SwitchLocation(int32_t index);
    void GetLocationIndices(AvArray<int32_t>* out);
    std::string GetLevelSetting(const std::string& name);
    bool HasLevelSetting(const std::string& name);
    int32_t GetLevelSettingInt(const std::string& name);
    void MoveCameraToLastClick();
    void ShowCrossNo();
    void MoveCameraToGeneral();
    void MoveCameraToHQ();
    bool MoveCameraToUID(const AvString& uid, bool keepDrag, bool forced);
    // Where the current location's map item of that uid stands on the screen (its map point less the
    // camera, at the camera's zoom); false, leaving the point alone, when the location has no such item.
    bool GetItemScreenPoint(const AvString& uid, TPoint<float>& point);
    // Where the pictures of that item stand on the screen, the same way; false, leaving the rectangle
    // alone, when the location has no such item.
    bool GetItemScreenRect(const AvString& uid, TRect<float>& rect);
    void RemoveItem(int32_t x, int32_t y, int32_t locationIndex);
    void TransferUnit(const yasper::ptr<Unit>& unit, int32_t target);
    void OpenItemMenu(const yasper::ptr<CoreItem>& item, TPoint<float> point) override;
    void ApplyRedGemBonus();
    void FlyResCount(const AvString& imageId, int32_t amount, float x, float y);
    void AddPyroEffectOnMap(const AvString& name, TPoint<float> point) override;
    void AddXmlEffectOnMap(const AvString& name, TPoint<float> point) override;
    void OpenGameMenu();
    // The application's close request during a level: the dialog manager asks the player while saving is
    // allowed, otherwise the application shuts down.
    void RequestClose();
    // Resets both drag helpers and applies the normal cursor.
    void ResetDragHelpers();

    // Manager and map getters (copies of the counted pointers; empty when missing).
    yasper::ptr<UnitsMgr> GetUnitsMgr() const;
    yasper::ptr<BuildingsMgr> GetBuildingsMgr() const;
    yasper::ptr<TasksMgr> GetTasksMgr() const;
    yasper::ptr<EventsMgr> GetEventsMgr() const;
    yasper::ptr<QuestsMgr> GetQuestsMgrPtr() const;
    NVm* GetVm() const { return vm; }

    // ILevelBoard.
    yasper::ptr<MapCluster> GetCluster(int32_t locationIndex) override;
    int32_t GetCurrentLocation() const override { return currentLocation; }
    yasper::ptr<MapCluster> FindCluster(int32_t locationIndex) override;
    IPriorityCluster* GetPriorityCluster(int32_t locationIndex) override;
    void SetResourceGroupName(const AvString& groupName) override { resourceGroup = groupName; }
    int32_t GetEpisodeIndex() const override { return episode; }
    int32_t GetLevelIndex() const override { return level; }
    bool AreEffectsEnabled() const override;
    int32_t NextUid() override;
    void RemoveItem(int32_t locationIndex, NCell cell) override;
    void CancelWalkGeneralTasks() override;
    void CreateUnit(const yasper::ptr<Unit>& unit) override;
    void CreateBuilding(const yasper::ptr<CoreItem>& item, bool placeOnMap) override;
    yasper::ptr<IMapCamera> CreateCamera() override;
    void SerializeScriptObject(const yasper::ptr<NVmItem>& holder, ISerializeItem* object,
                               SerializeContainer* container, bool twinRequired) override;
    void RegisterChecks(CheckActions* checks) override;
    IQuestsMgr* GetQuestsMgr() override;
    yasper::ptr<NVmItem> GetUnitsMgrVmItem() override;
    bool IsSwitchingLevels() override;
    NVm* GetNVm() override { return vm; }
    const UnitSpeeds& GetUnitSpeeds() const override { return unitSpeeds; }
    void FindItemsByNameInRadius(int32_t locationIndex, const AvString& name, NCell cell, int32_t radius,
                                 AvArray<yasper::ptr<CoreItem>>* out) override;

    // IMapView: the effects layer's scroll offset is the camera's.
    TPoint<float> GetViewOffset() override;

    // The board's saved form (LevelBoardSave.cpp): its native block and its script block. A saved game
    // is outside input: a record that does not fit raises SerializeError (logged), failing the load.
    void Serialize(SerializeContainer* container) override;
    void DoPythonPart(SerializeContainer* container) override;
    // The board's counted-pointer record in the main stream of a saved game, made and read under the
    // identity by which the maps refer to their board; reading makes the board and reads its body.
    static void SerializeBoardRecord(SerializeContainer* container, yasper::ptr<LevelBoard>* board);
    // After a read board has been registered with the application: the managers and items get the board,
    // and every item that is not a unit goes back into the depth sorter of its location.
    void RelinkAfterLoad();
    // Writes or reads the record of the board's own script object ("LBoardCore"), by the container's
    // direction.
    void SerializeCore(SerializeContainer* container);

    // The board's script stream and object table for one save or load: set on construction, cleared
    // when the scope ends, also when it ends by an exception, so no later call reaches a freed container.
    class ScriptStreamScope {
    public:
        ScriptStreamScope(LevelBoard& board, SerializeContainer* scriptStream, SerializeContainer* objectTable);
        ~ScriptStreamScope();
        ScriptStreamScope(const ScriptStreamScope&) = delete;
        ScriptStreamScope& operator=(const ScriptStreamScope&) = delete;

    private:
        LevelBoard& mBoard;
    };

    // Fields (in this order).
    int32_t uidCounter = 1000000;
    AvArray<yasper::ptr<CoreItem>> extraItems;
    bool allLocationsPrepared = false;
    MouseDragHelper dragHelper;
    MouseDragHelper secondDragHelper;
    NStateMachineStr states;
    bool drawItems = true;
    bool drawPassability = false;
    bool drawStatus = false;
    bool drawScriptInfo = false;
    bool wavesOn = true;
    bool locationActive = true;
    bool timeIsUp = false;
    float redGemCoefficient = 1.0f;
    AvArray<yasper::ptr<CoreItem>> drawList;
    AvArray<yasper::ptr<CoreItem>> clickCandidates;
    yasper::ptr<CoreItem> hoveredItem;
    AvString hoveredPart;
    bool syntheticMove = false;
    // The pointer left the map for a panel or a dialog: a camera move then hovers nothing at the place the
    // pointer was last seen on the map.
    bool pointerAway = false;
    bool levelStarted = false;
    int32_t tick = 0;
    yasper::ptr<UnitsMgr> unitsMgr;
    yasper::ptr<BuildingsMgr> buildingsMgr;
    yasper::ptr<TasksMgr> tasksMgr;
    yasper::ptr<EventsMgr> eventsMgr;
    yasper::ptr<QuestsMgr> questsMgr;
    TPoint<int32_t> mousePosition;
    TPoint<float> lastClickPoint{-1.0f, -1.0f};
    float moveDistance = 0.0f;
    bool edgeScrolling = false;
    TPoint<int32_t> placementPoint;
    TPoint<int32_t> placementPreviewPoint;
    AvArray<TPoint<int32_t>> fieldPositions;
    AvArray<unsigned int> fieldStates;
    AvArray<NCell> workPlaces;
    // The cells each place left to the building the tasks need would take, the refusal that keeps one, and
    // the map and its footprint changes they were found at.
    AvArray<AvArray<const MapCell*>> keptPlaceCells;
    const char* keptRefusal = nullptr;
    const PassMap* keptMap = nullptr;
    int32_t keptMapChanges = -1;
    int32_t freeFields = 0;
    int32_t allowedFields = 0;
    bool placeAllowed = false;
    AvString buildTemplateName;
    yasper::ptr<ItemTemplate> placingTemplate;
    yasper::ptr<ItemTemplate> secondTemplate;
    yasper::ptr<ItemTemplate> farmFieldTemplate;
    yasper::ptr<ItemTemplate> foresterFieldTemplate;
    bool fixedPlace = false;
    AvString fixedName;
    // Where the last update placed a repair chosen in the shop; a click there orders it.
    NCell fixedPlaceCell;
    LayeredDrawer buildPreview;
    LayeredDrawer secondPreview;
    LayeredDrawer fieldPreview;
    bool scriptClicksEnabled = true;
    bool clicksEnabled = false;
    int32_t idleClock = 0;
    int32_t edgeDelay = 50;
    // The six speed constants, the speed coefficients, the developer boost (doubles the update's tick
    // length) and its unit speed factor ("CHEAT_BOOST_VALUE"), which the units read
    // (ILevelBoard::GetUnitSpeeds).
    UnitSpeeds unitSpeeds;
    Tooltip tooltip;
    TPoint<float> lastCameraPosition;
    bool tipPinned = false;
    TPoint<int32_t> lastActionCell{-10000, -10000};  // row, column
    std::u16string tipText;
    AvString tipItemUid;         // empty: none
    AvString placementTipId;     // the reason the placement tip shows; empty: none
    AvString placementTipDrawn;  // the reason last drawn on the screen (logged once per showing)
    bool tipPressed = false;
    yasper::ptr<TextureFlow> clouds;
    EffectsScrollLayer effectsLayer;
    NightRect night;
    int32_t currentLocation = 0;
    yasper::ptr<PassMap> currentMap;
    AvHashDict<int32_t, yasper::ptr<PassMap>> maps;
    AvString resourceGroup;
    // The group LoadLevelResources loaded and UnloadLevelResources will unload; empty: none.
    AvString loadedResourceGroup;
    yasper::ptr<MapCluster> allItems;
    yasper::ptr<MapCluster> currentCluster;
    // How far in from each side of the world (left, top, right, bottom) the current location's nearest item
    // the player can click stands, as ScrollClearOfPanels last found it: found again only when an item has
    // changed since (BaseElement::ClickableChanges), or the location or the world's size.
    struct NearestClickable {
        const MapCluster* cluster = nullptr;
        TPoint<float> world;
        uint32_t changes = 0;
        float distance[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    } nearestClickable;
    AvHashDict<int32_t, yasper::ptr<MapCluster>> clusters;
    AvArray<yasper::ptr<BaseManager>> managers;
    CheckActionsList gameActions;
    HLightsContainer highlights;
    yasper::ptr<NCamera> camera;
    NVm* vm = nullptr;
    NMsgSystem messages;
    NSignalsSystem signals;
    bool cloudsOn = true;
    int32_t episode = 0;
    int32_t level = 0;
    SerializeContainer* scriptStream = nullptr;
    SerializeContainer* objectTable = nullptr;
    // While a script stream is read: each script handle met, with the handle of the object that took it.
    std::unordered_map<int32_t, const NVmItem*> scriptHandlesRead;
    // Loaded from a saved game; tips disabled; a tip shown.
    bool loadedFromSave = false;
    bool tipsDisabled = false;
    bool tipShown = false;

private:
    // The location cluster of an item, null when its location has none.
    yasper::ptr<MapCluster> ItemCluster(const CoreItem& item);
    // Counts the fixed places of a template on the current location (all, active).
    bool CountMapPlaces(const AvString& templateName, const AvString& subtype, const char* missingText,
                        int32_t* candidates, int32_t* active);
    // Sets the native callbacks "AddGameTask" and "SendMessage" as fields of the script UI object.
    void BindUiCallbacks(tinypy::tp_obj ui);
    // The templates "farm_field1" and "forester_field1" into their fields.
    void LookUpFieldTemplates();
    // Unloads loadedResourceGroup (when there is one) and forgets it.
    void UnloadLevelResourceGroup();
    // The saved game's resource group, checked against the one the level's settings name, then loaded.
    void AcceptSavedResourceGroup();

    bool IsTipUnwanted() const;
    bool IsTipItem(const CoreItem& item) const;
    void SetTipBackground(NVmItem* script);
    static std::u16string TipTextOf(NVmItem* script, bool pressed);
    // The tooltip takes the red background and the red form of the text of that id.
    void SetRedTipText(const char* textId);
    // The parts of the draw.
    // Paints black the parts of the screen past the map's edges, where the view may be scrolled.
    void ClearPastMapEdges(Graphics* g);
    void DrawItemsLayer(Graphics* g, int32_t layer, bool buildHighlight, bool building);
    void DrawWorkPlaces(Graphics* g);
    void DrawPreviewLayer(Graphics* g, int32_t layer, bool itemPass);
    void DrawNightAndTooltip(Graphics* g);
    void DrawStatusOverlay(Graphics* g);
    void DrawScriptOverlay(Graphics* g);
    bool IsUnderground() const;
    // The input's map point conversions: the event cell of a widget point (clamped when asked) and the
    // press values (the stored mouse position plus the truncated camera offset).
    NCell EventCell(int32_t x, int32_t y) const;
    TPoint<int32_t> PressValues() const;
    TPoint<float> CameraPosition() const;
    // Places the building of build mode at a release without movement.
    void PlaceOnRelease(int32_t button);
    // The developer key's effect (only in cheat mode): DeveloperKeys lists the characters it acts on.
    void DeveloperKey(char16_t character);
    // The screen position of a cell's centre (the camera offset truncated).
    TPoint<int32_t> CellScreenPosition(NCell cell) const;
    // A cell offset by an attribute cell with the staggered-row rule.
    static NCell OffsetCell(NCell cell, NCell offset);
};

}  // namespace Sexy
