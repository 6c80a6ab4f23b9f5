// The level board's location switches (a first entry, a return, a location that cannot be read, a
// shutdown during the read) as the scripts see them through the global events, and its map actions:
// camera moves, unit transfer between locations, the red-gem bonus and the close and menu requests.
#include "BoardSupport.h"

#include "engine/EngineLog.h"
#include "game/items/ItemTiles.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

using Strings = std::vector<std::string>;

// Adds the function the board calls after a location has been read for the first time. It logs the
// episode, the level, the index and the setting "name", so the log also shows that the map's
// settings reached the script.
const std::string kSublevelScript = std::string(boardtest::kLevelScript) +
                                    "def Hardcode_on_start_sublevel(episode, level, index, settings):\n"
                                    "    log('sublevel:' + str(episode) + ':' + str(level) + ':' + str(index) + ':' +"
                                    " settings['name'])\n";

// Records the global events every message system receives, in order: "now:name:param" for those sent at
// once, "name:param" for queued ones once delivered (Deliver).
class EventRecorder : public IMsgListener {
public:
    explicit EventRecorder(Strings* log) : mLog(log)
    {
        // The listener is attached before the queue is registered, so the recorder misses nothing
        // that reaches the queue.
        mQueue.AddListener(this);
        EventsManager::Instance()->AddMsgSystem(&mQueue);
    }
    ~EventRecorder() override
    {
        // The queue is a member and is about to be destroyed, so it must leave the manager's list
        // first. The instance is checked because the manager may already be gone by then.
        if (EventsManager::Instance().IsValid()) EventsManager::Instance()->RemoveMsgSystem(&mQueue);
    }
    void OnMsg(const AvString& name, const AvString& event, const AvString& param,
               const AvHashDict<std::string, std::string>&) override
    {
        // Only global events are kept. One that arrives outside Deliver was sent directly and gets
        // the "now:" prefix, which lets a test tell immediate events from queued ones.
        if (name == "global_event") mLog->push_back((mDelivering ? "" : "now:") + event + ":" + param);
    }
    void Deliver()
    {
        // The flag goes up before either update. The manager first hands its waiting events to the
        // registered queues, then the recorder's own queue passes them on to OnMsg. With the
        // updates the other way round the events would stay in the queue until the next call.
        mDelivering = true;
        EventsManager::Instance()->Update(0);
        mQueue.Update(0);
        mDelivering = false;
    }

private:
    Strings* mLog;
    NMsgSystem mQueue;
    bool mDelivering = false;
};

// A level game whose read makes the location itself: a map of earth with the settings "name" = "cave",
// and one tree handed over into the location's cluster; the read can fail after that, or make no map.
class ReadingGame : public ILevelGame {
public:
    bool IsPaused() override { return false; }
    bool PreStart(int32_t, int32_t, int32_t index, bool) override
    {
        log->push_back("PreStart:" + std::to_string(index));
        if (makeMap) {
            // Making the location current comes first: it creates the map and the cluster, and the
            // index -1 on the next line means the current location.
            board->SetCurrentLocation(index);
            const yasper::ptr<PassMap> map = board->GetPassMap(-1);
            map->CreateGrid(board, 8, 8);
            map->settings.Insert("name", "cave");
            handedOver = world->Make<DifferentItem>("different", "tree", 0, 2, 2, index);
            handedOver->uid = board->NextUidText();
            const yasper::ptr<MapCluster> cluster = board->FindCluster(index);
            cluster->AddItem(handedOver);
            // The tree goes into the cluster's general list and into its list of map items, so a
            // read that fails afterwards leaves a real item for the board to clean up.
            cluster->mapItems.push_back(handedOver);
        }
        // The result is independent of makeMap. A test can have a read that fails after filling
        // the location, or one that succeeds without creating any map.
        return readOk;
    }
    void Start(bool showStartDialog) override { log->push_back(showStartDialog ? "Start:dialog" : "Start"); }

    BoardWorld* world = nullptr;
    LevelBoard* board = nullptr;
    Strings* log = nullptr;
    bool readOk = true;
    bool makeMap = true;
    yasper::ptr<CoreItem> handedOver;
};

class SwitchApp : public boardtest::FakeApp {
public:
    ILevelGame* GetLevelGame() override { return &reading; }
    bool IsShuttingDown() override { return shuttingDown; }
    void SetGameRunning(bool running) override { log->push_back(running ? "running" : "stopped"); }

    ReadingGame reading;
    Strings* log = nullptr;
    bool shuttingDown = false;
};

class LevelBoardSwitch : public ::testing::Test {
protected:
    // The events manager is created first because the world and the recorder use its instance.
    // Members are built in the order of their declaration, so events, world and recorder must stay
    // in that order. The log is declared last, but the recorder merely stores its address here.
    LevelBoardSwitch() : events(new EventsManager()), world(kSublevelScript), recorder(&log)
    {
        // The board asks the application for the level game, so the fake game gets the same board,
        // world and log as the test. Application calls, reads and global events then share one
        // list, which shows their order.
        app.log = &log;
        app.reading.world = &world;
        app.reading.board = world.board.get();
        app.reading.log = &log;
        world.board->episode = 1;
        world.board->level = 1;
    }

    Strings Take()
    {
        // The swap hands out the lines and leaves the log empty, so each check sees only what
        // happened since the one before.
        Strings out;
        out.swap(log);
        return out;
    }

    EventsManager* events;  // the instance, held by its process-wide pointer
    BoardWorld world;
    EventRecorder recorder;
    SwitchApp app;  // installed over the world's application
    Strings log;
};

// The tip of the item under the pointer (the cave's door) goes with the location left.
TEST_F(LevelBoardSwitch, TheTipOfTheLocationLeftGoesWithIt)
{
    LevelBoard& board = *world.board;
    board.SwitchLocation(2);
    board.tooltip.SetText(u"The way out: a click leads back up to the valley.");
    board.tipItemUid = "door";
    // Setting the text has to show the tip, or its being hidden at the end would prove nothing.
    ASSERT_TRUE(board.tooltip.shown);
    board.SwitchLocation(0);
    EXPECT_FALSE(board.tooltip.shown);
    EXPECT_TRUE(board.tipItemUid.empty());
}

TEST_F(LevelBoardSwitch, FirstEntryReadsStartsAndAnnouncesThenAReturnOnlySwitches)
{
    LevelBoard& board = *world.board;
    board.SwitchLocation(2);
    // The loading event is sent at once, before the read, so an interface can react while the
    // location is still being read. Start comes without the start dialog, and the game is set
    // running last.
    EXPECT_EQ(Take(), (Strings{"now:new_location_loading:2", "PreStart:2", "Start", "running"}));
    EXPECT_EQ(board.currentLocation, 2);
    EXPECT_EQ(world.TakeLog(), Strings{"sublevel:1:1:2:cave"});
    recorder.Deliver();
    // These were queued during the switch and come out only on delivery.
    // "location_switched_after_load" belongs to a first entry; the return below does not send it.
    EXPECT_EQ(Take(), (Strings{"tasks_refresh:", "location_switched:2", "location_switched_after_load:2"}));

    board.SwitchLocation(0);
    EXPECT_EQ(board.currentLocation, 0);
    recorder.Deliver();
    // The map of location 0 is kept, so there is no read and no start. Here the switch is
    // announced before the task refresh, the reverse of a first entry.
    EXPECT_EQ(Take(), (Strings{"location_switched:0", "tasks_refresh:"}));
    EXPECT_TRUE(world.TakeLog().empty());

    AvArray<int32_t> indices;
    // A value that is no location: it must be gone afterwards, as the call replaces the contents
    // of the array instead of adding to them.
    indices.push_back(99);
    board.GetLocationIndices(&indices);
    std::vector<int32_t> sorted(indices.begin(), indices.end());
    // Sorted so that the check does not depend on the order in which the board lists its
    // locations.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 2}));
}

TEST_F(LevelBoardSwitch, UnreadableLocationIsDroppedAndTheViewStays)
{
    LevelBoard& board = *world.board;
    // Kept to compare by pointer later: the view must stay on the same map, not on a new one made
    // for location 0.
    const yasper::ptr<PassMap> home = board.GetPassMap(0);
    struct Case {
        const char* what;
        bool readOk, makeMap;
    };
    const Case cases[] = {{"read fails after handing items over", false, true},
                          {"no map made (no such location)", true, false},
                          {"nothing read", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enginetest::LogCapture engineLog;
        app.reading.readOk = c.readOk;
        app.reading.makeMap = c.makeMap;
        // Cleared so that the check of the removed flag below concerns an item of this case and
        // not one left from an earlier row.
        app.reading.handedOver = yasper::ptr<CoreItem>();
        board.SwitchLocation(7);
        // Neither "Start" nor "running" follows, so the game is not restarted for a location that
        // was not read.
        EXPECT_EQ(Take(), (Strings{"now:new_location_loading:7", "PreStart:7"}));
        EXPECT_EQ(board.currentLocation, 0);
        EXPECT_EQ(board.GetPassMap(-1).get(), home.get());
        EXPECT_FALSE(board.GetPassMap(7).IsValid());
        // The map and the cluster go together. Either one left behind would make location 7 look
        // already loaded, or keep half-read items on the board.
        EXPECT_FALSE(board.FindCluster(7).IsValid());
        if (app.reading.handedOver.IsValid()) {
            // The test still holds the tree, so dropping the cluster does not destroy it; the flag
            // tells such holders that it has left the board.
            EXPECT_TRUE(app.reading.handedOver->removed);
        }
        EXPECT_TRUE(engineLog.contains("location 7 could not be read"));
        recorder.Deliver();
        // The loading event has gone out by now, but no switch is announced and the script is not
        // called.
        EXPECT_TRUE(Take().empty());
        EXPECT_TRUE(world.TakeLog().empty());
    }

    // During the application's shutdown the switch stops right after the read.
    app.reading.readOk = true;
    app.reading.makeMap = true;
    // The read itself succeeds and makes a map here, so the shutdown alone accounts for the
    // missing "Start" and "running".
    app.shuttingDown = true;
    board.SwitchLocation(3);
    recorder.Deliver();
    EXPECT_EQ(Take(), (Strings{"now:new_location_loading:3", "PreStart:3"}));
}

TEST_F(LevelBoardSwitch, CameraMovesNeedTheirTarget)
{
    LevelBoard& board = *world.board;
    boardtest::FakeHud& hud = app.hud;
    enginetest::LogCapture engineLog;

    // Before the first click, and without a general or headquarters, nothing moves.
    // That a location has no general is a trace for debug mode only: a level's cave has none.
    board.MoveCameraToLastClick();
    board.ShowCrossNo();
    board.MoveCameraToGeneral();
    EXPECT_FALSE(engineLog.contains("has no general"));
    EngineLogSetDebugLines(true);
    board.MoveCameraToGeneral();
    // Debug lines are switched on for a single call and off again, so that the later log checks
    // run in the usual mode.
    EngineLogSetDebugLines(false);
    board.MoveCameraToHQ();
    EXPECT_FALSE(board.MoveCameraToUID("1000001", false, false));
    EXPECT_TRUE(hud.calls.empty());
    EXPECT_TRUE(engineLog.contains("Camera.MoveCameraTogeneral(...)"));
    EXPECT_TRUE(engineLog.contains("has no general"));

    // A click at map x = 0 counts.
    board.lastClickPoint = TPoint<float>(0.0f, 300.0f);
    // Starts a drag, so that the effect of the camera move on it can be seen: moving to the last
    // click ends the drag and closes the item menu.
    board.dragHelper.Begin(TPoint<int32_t>(5, 5), TPoint<int32_t>(5, 5), nullptr);
    board.MoveCameraToLastClick();
    EXPECT_EQ(hud.calls, Strings{"hide_menu"});
    EXPECT_FALSE(board.dragHelper.pressed);

    const yasper::ptr<Unit> general = world.Make<Unit>("unit", "general", 0, 4, 4);
    general->x = 900.0f;
    general->y = 700.0f;
    general->uid = "42";
    // The camera finds the general through the pointer on the map. The entry in the cluster's
    // units, made next, lets the uid search further down find the same unit.
    board.GetPassMap(0)->general = general;
    board.currentCluster->units.push_back(general);
    hud.calls.clear();
    board.MoveCameraToGeneral();
    EXPECT_EQ(hud.calls, Strings{"hide_menu"});

    // The workers' dial moves the view to the headquarters, and says so.
    const yasper::ptr<Building> hq = world.Make<Building>("building", "hq", 0, 8, 8);
    hq->x = 400.0f;
    hq->y = 300.0f;
    hq->uid = "hq";
    board.GetPassMap(0)->headquarters = hq;
    hud.calls.clear();
    board.MoveCameraToHQ();
    EXPECT_EQ(hud.calls, Strings{"hide_menu"});
    EXPECT_TRUE(engineLog.contains("MoveToHQ: hq"));

    // A uid move may keep the drag state.
    hud.calls.clear();
    board.dragHelper.Begin(TPoint<int32_t>(5, 5), TPoint<int32_t>(5, 5), nullptr);
    EXPECT_TRUE(board.MoveCameraToUID("42", true, true));
    EXPECT_EQ(hud.calls, Strings{"hide_menu"});
    // The drag goes on after this move, unlike the one to the last click, which ended it.
    EXPECT_TRUE(board.dragHelper.pressed);
    EXPECT_TRUE(engineLog.contains("MoveToUID: 42"));
}

TEST_F(LevelBoardSwitch, TransferToAnUnknownLocationKeepsTheUnit)
{
    LevelBoard& board = *world.board;
    const yasper::ptr<Unit> unit = world.Make<Unit>("unit", "worker", 0, 1, 1);
    unit->uid = "77";
    board.currentCluster->AddItem(unit);
    board.currentCluster->units.push_back(unit);

    // Location 5 has no cluster yet. The transfer must leave the unit alone in that case, since
    // taking it out of its old cluster first would lose it.
    board.TransferUnit(unit, 5);
    EXPECT_EQ(unit->uid, "77");
    EXPECT_EQ(unit->locationIndex, 0);
    EXPECT_EQ(board.currentCluster->units.size(), 1u);

    // Visiting the location once creates its cluster; the second call returns to location 0, where
    // the unit still is.
    board.SetCurrentLocation(5);
    board.SetCurrentLocation(0);
    board.TransferUnit(unit, 5);
    // The unit gets a fresh uid from the board on arrival, so anything that remembers "77" no
    // longer finds it.
    EXPECT_EQ(unit->uid, "1000001");
    EXPECT_EQ(unit->locationIndex, 5);
    EXPECT_TRUE(board.currentCluster->units.empty());
    // The unit leaves both lists it was put into above, the units and the general items.
    EXPECT_TRUE(board.currentCluster->items.empty());
    ASSERT_EQ(board.FindCluster(5)->units.size(), 1u);
    EXPECT_EQ(board.FindItemByUID(5, "1000001").get(), unit.get());
}

TEST_F(LevelBoardSwitch, RadiusSearchTakesAnyScriptCell)
{
    LevelBoard& board = *world.board;
    const yasper::ptr<Unit> unit = world.Make<Unit>("unit", "worker", 0, 10, 10);
    board.currentCluster->units.push_back(unit);
    const struct {
        // The cells reach the ends of the integer range, where the distance to the unit's cell 10
        // no longer fits into 32 bits: 10 - INT_MIN is 2147483658. Even a radius of INT_MIN finds
        // the unit on the searched cell itself.
        int32_t radius, x, y;
        size_t found;
    } cases[] = {{INT_MAX, 0, INT_MIN, 0},      {INT_MAX, INT_MIN, 0, 0}, {INT_MAX, INT_MAX, INT_MAX, 0},
                 {INT_MAX, 10, -1000000000, 1}, {INT_MIN, 10, 10, 1},     {3, 10, 12, 0}};
    for (const auto& c : cases) {
        AvArray<yasper::ptr<CoreItem>> out;
        board.FindItemsByNameInRadius(&out, c.radius, 0, "worker", c.x, c.y);
        EXPECT_EQ(out.size(), c.found) << c.radius << " " << c.x << "," << c.y;
    }
}

TEST(LevelBoardClearing, BuildingCellLosesItsSmallItemsThroughTheBuildingsManager)
{
    // The buildings manager's script class, registered with the board's first manager class.
    std::function<void(NVm*)>& hook = LevelBoard::ScriptClassHook("BuildingsMgr_class");
    const std::function<void(NVm*)> saved = hook;
    // The hook is shared by all boards and is read while a board bootstraps, so it is replaced
    // before the world is created. The inner block destroys that world before the old hook is put
    // back.
    hook = [](NVm* vm) { RegisterManagerScriptClasses(vm->GetMachine()); };
    {
        // The later create_mgr replaces the one in the level script: it returns a Builder for the
        // buildings manager and leaves the other names to MANAGERS. Builder's Remove_item only
        // logs, so one logged line means one call.
        BoardWorld world(std::string(boardtest::kLevelScript) + "class Builder(BuildingsMgr_class):\n"
                                                                "    def Remove_item(self, item):\n"
                                                                "        log('Remove_item')\n"
                                                                "def create_mgr(name, handle):\n"
                                                                "    if name == 'buildings_mgr':\n"
                                                                "        return Builder(handle)\n"
                                                                "    return MANAGERS[name](handle)\n");
        LevelBoard& board = *world.board;
        board.InitScriptPart(world.board);
        ASSERT_TRUE(board.buildingsMgr->GetVmItem()->IsInitialized());
        world.TakeLog();

        // Puts the item into both lists of the current location and returns it, so each item below
        // can be placed and kept in one line.
        auto place = [&board](const yasper::ptr<CoreItem>& item) {
            board.currentCluster->AddItem(item);
            board.currentCluster->mapItems.push_back(item);
            return item;
        };
        // Five items, of which only this one is to go. The others are spared for being a building,
        // for being invisible, for having a tile rectangle, and for standing on the mirrored cell
        // 6, 4.
        const yasper::ptr<CoreItem> plain = place(world.Make<DifferentItem>("different", "stone", 0, 4, 6));
        const yasper::ptr<CoreItem> house = place(world.Make<Building>("building", "house", 0, 4, 6));
        const yasper::ptr<CoreItem> hidden = place(world.Make<DifferentItem>("different", "stone", 0, 4, 6));
        hidden->invisible = true;
        const yasper::ptr<CoreItem> wide = place(world.Make<DifferentItem>("different", "rock", 0, 4, 6));
        wide->variant->tiles = yasper::ptr<ItemTiles>(new ItemTiles());
        wide->variant->tiles->rect.width = 1;
        wide->variant->tiles->rect.height = 1;
        const yasper::ptr<CoreItem> beside = place(world.Make<DifferentItem>("different", "stone", 0, 6, 4));

        board.RemoveItem(6, 4, 7);  // no such location: nothing
        // This form takes the cell the other way round and the location last: 6, 4, 0 means the
        // cell 4, 6 of location 0. The item at 6, 4 is there to catch a mix-up of the two.
        board.RemoveItem(6, 4, 0);
        EXPECT_EQ(world.TakeLog(), Strings{"Remove_item"});
        EXPECT_TRUE(plain->removed);
        for (const yasper::ptr<CoreItem>& kept : {house, hidden, wide, beside}) EXPECT_FALSE(kept->removed);
        board.RemoveItem(0, NCell(4, 6));  // the map's form: location and cell
        // The same cell again, but its one removable item is already marked as removed, so the
        // script is not called a second time.
        EXPECT_TRUE(world.TakeLog().empty());
    }
    hook = saved;
}

TEST_F(LevelBoardSwitch, RedGemBonusFollowsTheStock)
{
    LevelBoard& board = *world.board;
    // The coefficient grows by an eighth for each gem and starts one step up: 1 + 0.125 * (gems +
    // 1). No gems give 1.125, three give 1 + 0.5 = 1.5 and eight give 1 + 1.125 = 2.125.
    const struct {
        int gems;
        float coefficient;
    } cases[] = {{0, 1.125f}, {3, 1.5f}, {8, 2.125f}};
    for (const auto& c : cases) {
        // Takes the whole shared stock away first, so each row starts from zero whatever the one
        // before left.
        UserStat::Instance()->SubResValue("gem_red", UserStat::Instance()->GetResValue("gem_red"));
        UserStat::Instance()->AddResValue("gem_red", c.gems);
        board.ApplyRedGemBonus();
        EXPECT_FLOAT_EQ(board.redGemCoefficient, c.coefficient) << c.gems;
    }
}

TEST_F(LevelBoardSwitch, MenuAndCloseRequestsGoToTheInterfaceAndDialogs)
{
    LevelBoard& board = *world.board;
    board.RequestClose();
    EXPECT_EQ(app.calls, Strings{"try_to_close"});
    board.OpenGameMenu();  // the interface has no script object yet: nothing to call

    const yasper::ptr<CoreItem> item = world.Make<DifferentItem>("different", "tree", 0, 1, 1);
    board.OpenItemMenu(item, TPoint<float>(10.0f, 20.0f));
    // Opening the menu also starts a signal of 250 named "menu_dbl_block". The earlier
    // OpenGameMenu has left no entry in this list.
    EXPECT_EQ(app.hud.calls, (Strings{"show_menu", "signal:menu_dbl_block:250"}));
}

}  // namespace
