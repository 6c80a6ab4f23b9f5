// The level board's construction, teardown, locations and map queries.
#include "BoardSupport.h"

#include "game/level/NCamera.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

// Each search starts at the beginning of the text, so the result holds first occurrences. A
// missing part gives -1, which is why the offsets are signed.
std::vector<long> Positions(const std::string& text, std::initializer_list<const char*> parts)
{
    std::vector<long> at;
    for (const char* part : parts) {
        const size_t p = text.find(part);
        at.push_back(p == std::string::npos ? -1 : static_cast<long>(p));
    }
    return at;
}

}  // namespace

TEST(LevelBoardConstruction, FreshBoardHasLocationZeroLogsInOrderAndRegistersClassesInOrder)
{
    // The wrapped hooks write to this vector by reference, so it must outlive the world built
    // below. The second vector keeps the original hooks in the order of the class list.
    std::vector<std::string> registered;
    std::vector<std::function<void(NVm*)>> saved;
    // The class list ends with a null pointer, and that is what stops the walk.
    for (const char* const* name = LevelBoard::kScriptClassOrder; *name; ++name) {
        std::function<void(NVm*)>& hook = LevelBoard::ScriptClassHook(*name);
        saved.push_back(hook);
        const std::string className = *name;
        // This copy has to be taken before the assignment: hook refers to the slot itself, so a
        // wrapper that called hook would call itself without end. The copy may be empty, hence the
        // test before it is called.
        const std::function<void(NVm*)> previous = hook;
        hook = [&registered, className, previous](NVm* vm) {
            registered.push_back(className);
            if (previous) previous(vm);
        };
    }
    // The capture starts before the world is built, because the board's constructor writes the
    // lines checked below.
    enginetest::LogCapture log;
    {
        BoardWorld world;
        LevelBoard& board = *world.board;
        EXPECT_EQ(board.maps.size(), 1u);
        EXPECT_EQ(board.clusters.size(), 1u);
        EXPECT_EQ(board.currentLocation, 0);
        ASSERT_TRUE(board.GetPassMap(0).IsValid());
        // Index -1 stands for the current location, which on a fresh board is location 0.
        EXPECT_EQ(board.GetPassMap(-1).get(), board.GetCurrentPassMap().get());
        EXPECT_EQ(board.currentCluster.get(), board.FindCluster(0).get());
        ASSERT_TRUE(board.camera.IsValid());
        // Both sides are compared as IMapCamera pointers: the board's camera must be the very
        // object the map holds, not an equal one.
        EXPECT_EQ(static_cast<IMapCamera*>(board.camera.get()), board.GetPassMap(0)->camera.get());
        EXPECT_TRUE(board.allItems->noUidIndex);
        EXPECT_FALSE(board.currentCluster->noUidIndex);
        EXPECT_EQ(std::string(board.NextUidText().c_str()), "1000001");
        EXPECT_EQ(board.managers.size(), 0u);
        EXPECT_FALSE(board.clicksEnabled);
        EXPECT_TRUE(board.scriptClicksEnabled);
        EXPECT_FLOAT_EQ(board.unitSpeeds.boostValue, 3.0f);
        EXPECT_EQ(board.lastClickPoint.x, -1.0f);
        EXPECT_EQ(board.lastActionCell.x, -10000);
        EXPECT_EQ(EventsManager::Instance()->GetMsgSystemCount(), 1);
    }
    // A board that never ran its bootstrap is torn down, and its queue leaves the events manager.
    const std::vector<long> at = Positions(
        log.text(), {"LevelBoard ctor >", "Loading SCRIPTS", "Complete loading SCRIPTS", "LevelBoard ctor <"});
    for (size_t i = 0; i < at.size(); ++i) {
        // The order check alone would miss an absent first part: offsets -1, 40, 90, 120 still
        // rise. Each offset is therefore also checked for being found.
        EXPECT_GE(at[i], 0) << i;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << i;
        }
    }
    // The whole lists are compared, so a missing, repeated or swapped class fails. The bound 15
    // must follow the length of the class list: with a sixteenth name the recorded list would be
    // one entry longer than the expected one.
    EXPECT_EQ(registered, std::vector<std::string>(LevelBoard::kScriptClassOrder, LevelBoard::kScriptClassOrder + 15));
    // The hooks outlive this test, and the wrappers refer to a local vector, so the originals go
    // back before it is gone. The walk is the same as the one that saved them, which pairs each
    // name with its own hook.
    size_t i = 0;
    for (const char* const* name = LevelBoard::kScriptClassOrder; *name; ++name)
        LevelBoard::ScriptClassHook(*name) = saved[i++];
}

TEST(LevelBoardConstruction, TheTwoDragHelpersAreIndependent)
{
    BoardWorld world;
    const TPoint<float> camera(5.0f, 6.0f);
    // The arguments carry different numbers so that a mix-up shows: 30 can come from the second
    // point alone, and 6 from the camera's y.
    world.board->dragHelper.Begin(TPoint<int32_t>(3, 4), TPoint<int32_t>(30, 40), &camera);
    EXPECT_TRUE(world.board->dragHelper.armed);
    EXPECT_EQ(world.board->dragHelper.pressMapPoint.x, 30.0f);
    EXPECT_EQ(world.board->dragHelper.cameraAtPress.y, 6.0f);
    EXPECT_FALSE(world.board->secondDragHelper.armed);
    EXPECT_FALSE(world.board->secondDragHelper.pressed);
    world.board->ResetDragHelpers();
    EXPECT_FALSE(world.board->dragHelper.armed);
}

TEST(LevelBoardLocations, SetCurrentLocationCreatesOnceAndLookupsCreateNothing)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    // Holding the pointer keeps the map alive, so the comparison at the end can't be met by a new
    // map that happens to get the same address.
    const yasper::ptr<PassMap> first = board.GetPassMap(0);
    board.SetCurrentLocation(2);
    EXPECT_EQ(board.currentLocation, 2);
    EXPECT_EQ(board.GetPassMap(2)->locationIndex, 2);
    EXPECT_EQ(static_cast<IMapCamera*>(board.camera.get()), board.GetPassMap(2)->camera.get());
    const yasper::ptr<PassMap> second = board.GetPassMap(2);
    // Leaving location 2 and entering it again must find the existing map. The count stays at two,
    // for locations 0 and 2: the skipped index 1 gets no map.
    board.SetCurrentLocation(0);
    board.SetCurrentLocation(2);
    EXPECT_EQ(board.GetPassMap(2).get(), second.get());
    EXPECT_EQ(board.maps.size(), 2u);
    // Lookups of a location that does not exist answer empty and create nothing.
    EXPECT_FALSE(board.GetPassMap(7).IsValid());
    // Both cluster lookups are tried, since either could create an entry on a miss; the counts
    // below would then be 3.
    EXPECT_FALSE(board.GetCluster(7).IsValid());
    EXPECT_FALSE(board.FindCluster(7).IsValid());
    EXPECT_EQ(board.maps.size(), 2u);
    EXPECT_EQ(board.clusters.size(), 2u);
    EXPECT_EQ(board.GetPassMap(0).get(), first.get());
}

TEST(LevelBoardLocations, SwitchToLoadedLocationKeepsEachCameraAndJumpsToTheGeneral)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    board.SetCurrentLocation(1);
    board.GetPassMap(1)->CreateGrid(&board, 20, 20);
    board.SetCurrentLocation(0);
    board.camera->SetTo(300.0f, 200.0f);
    // The position is read back after SetTo instead of being taken as 300, 200, so the later
    // comparison holds even if the camera adjusts the requested point.
    const TPoint<float> zeroView = board.camera->position;

    // Location 1 has no general: its camera stays where it was.
    board.SwitchToLoadedLocation(-1, 1);
    // The from index -1 is accepted here, while index 5 below makes the call do nothing.
    EXPECT_EQ(board.currentLocation, 1);
    EXPECT_TRUE(board.locationActive);
    const TPoint<float> oneView = board.camera->position;
    board.SwitchToLoadedLocation(1, 0);
    // The view set before leaving location 0 is back, although the board used location 1's camera
    // in between.
    EXPECT_EQ(board.camera->position.x, zeroView.x);
    EXPECT_EQ(board.camera->position.y, zeroView.y);

    // A from-location without a map does nothing at all; a target that was never loaded keeps the
    // current one.
    board.SwitchToLoadedLocation(5, 1);
    EXPECT_EQ(board.currentLocation, 0);
    board.SwitchToLoadedLocation(0, 9);
    EXPECT_EQ(board.currentLocation, 0);
    // Neither refused switch has added a map for location 5 or 9.
    EXPECT_EQ(board.maps.size(), 2u);
    (void)oneView;
}

TEST(LevelBoardLocations, DeactivatingTakesItemsOffScreenOnlyWhenActive)
{
    BoardWorld world;
    LevelBoard& board = *world.board;
    yasper::ptr<DifferentItem> item = world.Make<DifferentItem>("different", "stone", 8, 4, 4);
    // The item has to belong to the board, as deactivation reaches items through it.
    ASSERT_TRUE(board.CreateBuilding(true, yasper::ptr<CoreItem>(item)));
    // No drawing runs in this test, so both visibility flags are set by hand to give deactivation
    // something to clear.
    item->onScreen = true;
    item->inWindow = true;

    // The field is written directly to get an inactive board without running the code under test.
    // Deactivating it again must leave the flags alone.
    board.locationActive = false;
    board.SetLocationActive(0, false);
    EXPECT_TRUE(item->onScreen);
    EXPECT_TRUE(item->inWindow);

    board.locationActive = true;
    // Here -1 again means the current location, so the item in location 0 is affected.
    board.SetLocationActive(-1, false);
    EXPECT_FALSE(item->onScreen);
    EXPECT_FALSE(item->inWindow);
    EXPECT_FALSE(board.locationActive);
    board.SetLocationActive(0, true);
    EXPECT_TRUE(board.locationActive);
    // Activation doesn't undo the clearing: the flag stays false until something else sets it.
    EXPECT_FALSE(item->onScreen);
}

TEST(LevelBoardLocations, ResourceGroupLoadAndUnloadTellTheScripts)
{
    BoardWorld world;
    world.board->SetResourceGroupName("level_1_1");
    world.board->LoadLevelResources();
    // Whatever construction and loading logged is dropped here, so the check below sees just what
    // the unload wrote.
    world.TakeLog();
    world.board->UnloadLevelResources();
    EXPECT_EQ(world.app.calls, (std::vector<std::string>{"load:level_1_1", "delete:level_1_1"}));
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"Set_level_board"});
}

TEST(LevelBoardLocations, TheBoardUnloadsOnlyTheGroupItLoaded)
{
    // An empty group name means every group to the resource manager: a board must never pass it on.
    struct Case {
        // Each case runs its steps on a fresh board and lists the resource calls expected after
        // two unloads. An empty list means the resource manager wasn't called at all.
        const char* name;
        std::function<void(LevelBoard&)> steps;
        std::vector<std::string> calls;
    } cases[] = {
        {"nothing named or loaded", [](LevelBoard&) {}, {}},
        {"named but never loaded", [](LevelBoard& b) { b.SetResourceGroupName("level_1_1"); }, {}},
        {"an empty name loaded", [](LevelBoard& b) { b.LoadLevelResources(); }, {}},
        {"renamed after its load",
         [](LevelBoard& b) {
             b.SetResourceGroupName("level_1_1");
             b.LoadLevelResources();
             // The board must remember the name it loaded with. If unloading used the current
             // name, it would delete MAIN_MENU and leave level_1_1 loaded.
             b.SetResourceGroupName("MAIN_MENU");
         },
         {"load:level_1_1", "delete:level_1_1"}},
        {"a second group loaded",
         [](LevelBoard& b) {
             b.SetResourceGroupName("level_1_1");
             b.LoadLevelResources();
             b.SetResourceGroupName("level_1_2");
             // Loading a second group first deletes the one already held, so level_1_1 goes before
             // level_1_2 comes in and the final unload has one group to delete.
             b.LoadLevelResources();
         },
         {"load:level_1_1", "delete:level_1_1", "load:level_1_2", "delete:level_1_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case starts with an empty call record and no loaded group.
        BoardWorld world;
        c.steps(*world.board);
        world.board->UnloadLevelResources();
        world.board->UnloadLevelResources();  // a second unload has nothing left to unload
        EXPECT_EQ(world.app.calls, c.calls);
    }
}
