// The level machine's native modules "Camera", "dlg", "LBoard" and the quest items of "UStats", called by
// scripts in a real board's machine, with fakes of the application and the interface: what each
// function asks of the board, the interface and the application, and what it does without a board or a
// level game.

#include "BoardSupport.h"

#include "game/items/ItemTiles.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/profile/IProgressHost.h"
#include "game/profile/Inventory.h"
#include "game/profile/ScriptMachine.h"
#include "script/bridge/NativeWrap.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeRegistries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Sexy;
using boardtest::BoardWorld;

namespace {

using Strings = std::vector<std::string>;

// The board module of the tests, with what leaving build mode calls and a buildings manager that
// answers it.
const std::string kScript = std::string(boardtest::kLevelScript) + R"(
def show_ui():
    log('show_ui')
class BuildModeMgr(RecBuildingsMgr):
    def cancel_build_mode(self):
        log('cancel_build_mode')
MANAGERS['buildings_mgr'] = BuildModeMgr
)";

// The names of "LBoard", in their order.
const char* const kLBoardNames[] = {"RefreshTips",
                                    "RemoveItemPassability",
                                    "MoveCameraToLastClick",
                                    "MoveCameraToUID",
                                    "MoveCameraToGeneral",
                                    "CrossNoToLastClick",
                                    "StartComet",
                                    "AddOverEffect",
                                    "AddXmlOverEffect",
                                    "FlyResCount",
                                    "HighlightRadius",
                                    "OpenSublevel",
                                    "DisableClouds",
                                    "GetUserSetting",
                                    "SetUserSetting",
                                    "GetUserInfo",
                                    "CancelBuildMode",
                                    "StartUnfade",
                                    "EnableClicksAfter",
                                    "IsBuildMode",
                                    "SaveSimple",
                                    "LoadSimple",
                                    "SaveCount",
                                    "LoadCount",
                                    "SaveClassname",
                                    "LoadClassname",
                                    "AppendSTINT",
                                    "AppendSTSPECIAL",
                                    "AppendByte",
                                    "ReadByte",
                                    "ReadInt",
                                    "AppendInt",
                                    "GetAppendPos",
                                    "WriteIntAt",
                                    "DoRes",
                                    "WriteStr",
                                    "ReadStr",
                                    "MovePos",
                                    "GetReadPos",
                                    "SetOffset",
                                    "GetCDataByUIID"};

// A level game registered with the application, so the scripts reach the player's stock.
class LevelGameHost : public IProgressHost {
public:
    // The host's lifetime is the level game's lifetime: construction registers it and destruction
    // sets the host back to null, so a test brings a level game into being by declaring a local
    // host.
    LevelGameHost() { IProgressHost::Set(this); }
    ~LevelGameHost() override { IProgressHost::Set(nullptr); }
    bool HasLevelBoard() const override { return false; }
    void SendLevelEvent(const AvString&) override {}
    void ApplyRedGemBonus() override {}
    void TimeIsUp() override {}
    int GetBoardEpisode() const override { return 1; }
    int GetBoardLevel() const override { return 1; }
    // Registered and running, but HasLevelBoard answers false, so this host gives the scripts a
    // level game without offering a board of its own. The tests hand over the board separately,
    // through the fake application.
    bool IsLevelGameRegistered() const override { return true; }
    bool IsLevelGameRunning() const override { return true; }
    AvString GetUserInfo(const AvString&) const override { return AvString(); }
};

// Answers the loading scripts with a number, and remembers whether it was handed its shared reference.
class Registered : public ISerializeItem {
public:
    explicit Registered(int answer) : answer(answer) {}
    void Serialize(SerializeContainer*) override {}
    // The answer comes back as a plain number, so a script can print it and the test can tell
    // which registered object was found.
    tinypy::tp_obj ToScriptValue(yasper::ptr<ISerializeItem> self) override
    {
        // An empty reference yields a pointer that differs from this and leaves gotSelf false, so
        // the flag tells a shared lookup from a raw one.
        gotSelf = self.get() == this;
        return tinypy::tp_number(answer);
    }
    int answer;
    bool gotSelf = false;
};

// A board after its bootstrap on a 200 x 200 map, the application's current board, with a building "HQ"
// (uid 1000001) at map pixel (1500, 900) whose script object and the board's own script value are
// globals of the machine ("HQ", "BOARD").
class LevelScriptModulesTest : public ::testing::Test {
protected:
    // The runner executes in the board's own machine, so scripts see the modules and globals that
    // belong to this board and not those of a separate machine.
    LevelScriptModulesTest() : world(kScript, 200, 200), runner(world.board->GetVm()->GetMachine()) {}

    void SetUp() override
    {
        LevelBoard& board = *world.board;
        // The script part comes up before the building is made, because the building's script
        // object is fetched below and stored as a global of that same machine.
        board.InitScriptPart(world.board);
        hq = world.Make<Building>("building", "hq", 1, 40, 40, 0, "hq_small");
        ASSERT_TRUE(board.CreateBuilding(false, yasper::ptr<CoreItem>(hq)));
        // The pixel position is set by hand after creation, so the expected camera and comet
        // coordinates rest on round known numbers and not on how row 40, column 40 maps to pixels.
        hq->x = 1500.0f;
        hq->y = 900.0f;
        tinypy::tp_machine* tp = board.GetVm()->GetMachine();
        board.GetVm()->SetGlobal("HQ", hq->GetScriptObject());
        board.GetVm()->SetGlobal("BOARD", WrapRawAsTpData(tp, &board, kBoardMagic));
        // The world is large enough for the views used here. Centred on (1500, 900), the view's
        // corner is at (1500 - 512, 900 - 384) = (988, 516), and a 1024 x 768 view from there ends
        // at (2012, 1284), inside 4400 x 1400.
        board.camera->SetWorldSize(4400.0f, 1400.0f);
        // The script functions find the board through the application, not through the machine
        // they run in. Until this line they would behave as in the test without a board.
        world.app.levelBoard = &board;
        // Drops what the bootstrap and the building's creation recorded, so a test compares only
        // the calls it causes itself.
        world.TakeLog();
        world.app.calls.clear();
    }
    // The registries outlive a single test, and one test puts raw pointers to its own locals in
    // them. Clearing here keeps such entries from reaching the next test even when a body ends
    // early.
    void TearDown() override { ClearSerializeRegistries(); }

    // Runs the script in the board's machine; what it printed.
    Strings Run(const std::string& source)
    {
        // The printed lines gather in one shared list, so it is emptied first; otherwise the
        // result would include the output of earlier scripts. A failing script is reported but
        // does not stop the test, and the lines printed before the failure are still returned.
        profiletest::Printed().clear();
        EXPECT_TRUE(runner.Run(source)) << source << ": " << runner.ExceptionText();
        return profiletest::Printed();
    }
    // The counterpart of Run for scripts that must fail. The text is copied before the exception
    // is cleared, and the clearing lets the same machine run further scripts afterwards.
    std::string Error(const std::string& source)
    {
        EXPECT_FALSE(runner.Run(source)) << source;
        const std::string text = runner.ExceptionText();
        tinypy::tp_clear_exception(world.board->GetVm()->GetMachine());
        return text;
    }

    // Members are built in declaration order, whatever the initializer list says. The world must
    // stay ahead of the runner, whose constructor takes the machine from the world's board, and it
    // is also destroyed after the runner and the building.
    BoardWorld world;
    profiletest::ScriptMachine runner;
    yasper::ptr<Building> hq;
};

// The count and the name lookups work together: 41 entries in LBoard and 41 listed names that can
// each be read leave no room for an unlisted function. A new function therefore needs both the
// number and the list changed.
TEST_F(LevelScriptModulesTest, TheModulesAreGlobalsWithTheirFunctions)
{
    // The module LBoard is counted by walking its keys, the smaller ones with len: two functions
    // in Camera, one in dlg and eight in UStats.Inventory. UStats.AddRes lies outside the
    // inventory, so only the lookup below covers it.
    const Strings names = Run("n = 0\nfor k in LBoard:\n    n = n + 1\nprint(n)\n"
                              "print(len(Camera), len(dlg), len(UStats.Inventory))\n");
    EXPECT_EQ(names, (Strings{"41", "2 1 8"}));
    // Each generated line only reads a name and calls nothing, so no arguments are needed. A
    // missing name raises in the script and makes Run report a failure.
    std::string script;
    for (const char* name : kLBoardNames) script += std::string("x = LBoard.") + name + "\n";
    for (const char* name :
         {"Camera.MoveTo", "Camera.SetTo", "dlg.Open", "UStats.Inventory.GetQuestItemNumber",
          "UStats.Inventory.GetQuestItemsCount", "UStats.Inventory.HasQuestItem", "UStats.Inventory.NeedAnyQuestItem",
          "UStats.Inventory.RemoveQuestItem", "UStats.Inventory.AddQuestItem", "UStats.Inventory.ChangeQuestItem",
          "UStats.Inventory.GetQuestImage", "UStats.AddRes"})
        script += std::string("x = ") + name + "\n";
    Run(script);
}

TEST_F(LevelScriptModulesTest, BoardFunctionsReachTheBoardTheInterfaceAndTheApplication)
{
    LevelBoard& board = *world.board;
    boardtest::FakeHud& hud = world.app.hud;
    // Each case starts with the view centred on (600, 400).
    board.camera->SetTo(600.0f, 400.0f);
    // GetPosition gives the view's top left corner, not its centre: 600 - 512 = 88 and 400 - 384 =
    // 16.
    const TPoint<float> view = board.camera->GetPosition();
    ASSERT_EQ(view.x, 88.0f);
    // Comets are reported in view coordinates. The building at (1500, 900) gives 1500 - 88 = 1412
    // and 900 - 16 = 884, so the expected text holds "1412,884".
    const std::string fromView =
        std::to_string(static_cast<int>(1500.0f - view.x)) + "," + std::to_string(static_cast<int>(900.0f - view.y));
    // One script with its preparation, the exact calls expected on the interface and the
    // application, its printed lines and a last look at the board. An empty list is an expectation
    // too: that side must not be called. Both functions may be null.
    struct Case {
        const char* script;
        std::function<void()> before;
        Strings hudCalls;
        Strings appCalls;
        Strings printed;
        std::function<void()> check;
    } cases[] = {
        {"LBoard.RefreshTips()",
         [&] { board.tipText = u"old"; },
         {},
         {},
         {},
         [&] { EXPECT_TRUE(board.tipText.empty()); }},
        {"LBoard.MoveCameraToLastClick()",
         [&] { board.lastClickPoint = TPoint<float>(100.0f, 1300.0f); },
         {"hide_menu"},
         {"cursor"},
         {},
         [&] { EXPECT_TRUE(board.camera->IsLocked()); }},
        {"LBoard.MoveCameraToUID('nobody')", nullptr, {}, {}, {}, nullptr},
        {"LBoard.MoveCameraToUID('1000001', 1)",
         [&] { board.dragHelper.Begin(TPoint<int32_t>(5, 5), TPoint<int32_t>(5, 5), nullptr); },
         {"hide_menu"},
         {},
         {},
         [&] { EXPECT_TRUE(board.dragHelper.pressed); }},
        {"LBoard.MoveCameraToUID('1000001')",
         [&] { board.dragHelper.Begin(TPoint<int32_t>(5, 5), TPoint<int32_t>(5, 5), nullptr); },
         {"hide_menu"},
         {"cursor"},
         {},
         [&] { EXPECT_FALSE(board.dragHelper.pressed); }},
        {"LBoard.StartComet(HQ, 'coin', 'arrived')",
         nullptr,
         {"comet:1000001:coin:arrived:0:" + fromView + ":0,0"},
         {},
         {},
         nullptr},
        {"LBoard.StartComet(HQ, 'coin', '', {'x': 30, 'y': 40.5})",
         nullptr,
         {"comet:1000001:coin::1:" + fromView + ":30,40"},
         {},
         {},
         nullptr},
        {"LBoard.AddOverEffect('spark', {'x': 3, 'y': 4})", nullptr, {"over:spark:3,4"}, {}, {}, nullptr},
        {"LBoard.AddXmlOverEffect('star', {'x': 7, 'y': 8})", nullptr, {"xml_over:star:7,8"}, {}, {}, nullptr},
        {"LBoard.HighlightRadius(HQ, 'building', 'well', {'row': 4, 'col': 5}, 3.9)",
         nullptr,
         {},
         {},
         {},
         [&] {
             // The request stays set after this case on purpose. The following one calls
             // HighlightRadius with a single argument and expects no request to be left, which
             // proves something only because this case made one.
             EXPECT_EQ(std::string(board.highlights.GetType().c_str()), "building");
             EXPECT_EQ(std::string(board.highlights.GetKind().c_str()), "well");
             // The radius is cut to a whole number, not rounded: 3.9 becomes 3.
             EXPECT_EQ(board.highlights.GetRadius(), 3);
             // The script passes no colour, so this is the value used when none is given.
             EXPECT_EQ(board.highlights.GetColour(), 0xFFFFFFu);
         }},
        {"LBoard.HighlightRadius('anything')",
         nullptr,
         {},
         {},
         {},
         [&] { EXPECT_FALSE(board.highlights.HasRequest()); }},
        {"LBoard.OpenSublevel(2.8)", nullptr, {"hide_menu"}, {"sublevel:2"}, {}, nullptr},
        {"LBoard.DisableClouds(BOARD)", nullptr, {}, {}, {}, [&] { EXPECT_FALSE(board.cloudsOn); }},
        {"try:\n    LBoard.DisableClouds(HQ['cdata'])\nexcept:\n    print('refused')",
         nullptr,
         {},
         {},
         {"refused"},
         nullptr},
        {"print(LBoard.GetUserSetting('music'), LBoard.GetUserInfo('game_mode'))\nLBoard.SetUserSetting('music', 1)",
         nullptr,
         {},
         {},
         {"0 "},
         nullptr},
        {"LBoard.StartUnfade()", nullptr, {}, {"fade"}, {}, nullptr},
        {"LBoard.EnableClicksAfter(300)", nullptr, {}, {}, {}, [&] { EXPECT_FALSE(board.scriptClicksEnabled); }},
        {"LBoard.EnableClicksAfter(0)", nullptr, {}, {}, {}, [&] { EXPECT_TRUE(board.scriptClicksEnabled); }},
        {"print(LBoard.IsBuildMode())", nullptr, {}, {}, {"0"}, nullptr},
        {"print(LBoard.IsBuildMode())", [&] { board.SetGameState("game_build"); }, {}, {}, {"1"}, nullptr},
        {"LBoard.CancelBuildMode()",
         [&] { board.SetGameState("game_default"); },
         {},
         {"Close_shop_dlg"},
         {},
         [&] { EXPECT_TRUE(world.TakeLog().empty()) << "in game_default only the shop closes"; }},
        {"LBoard.CancelBuildMode()",
         [&] {
             // Each value set here is one that leaving build mode has to change; the check could
             // not notice a missing reset if they already held their final values.
             board.SetGameState("game_build");
             board.camera->requestedDirection = TPoint<float>(1.0f, 0.0f);
             board.clicksEnabled = true;
         },
         {},
         {"Close_shop_dlg"},
         {},
         [&] {
             // The order counts: the buildings manager is told to cancel before the interface is
             // shown again. In game_default, the case above, neither script call is made.
             EXPECT_EQ(world.TakeLog(), (Strings{"cancel_build_mode", "show_ui"}));
             EXPECT_EQ(std::string(board.GetGameState().c_str()), "game_default");
             EXPECT_EQ(board.camera->requestedDirection.x, 0.0f);
             // This is the board's own click flag, separate from scriptClicksEnabled, which
             // EnableClicksAfter switches.
             EXPECT_FALSE(board.clicksEnabled);
         }},
    };
    // The cases share one board and run in table order. Only the view and the recorded calls are
    // reset between them, so game state, highlights and click flags carry over, and a case
    // inserted or moved may need its own preparation.
    for (const Case& c : cases) {
        board.camera->SetTo(600.0f, 400.0f);
        // The preparation runs before the records are emptied, so calls or log lines it causes,
        // for example by changing the game state, are not counted against the script.
        if (c.before) c.before();
        hud.calls.clear();
        world.app.calls.clear();
        world.TakeLog();
        EXPECT_EQ(Run(c.script), c.printed) << c.script;
        EXPECT_EQ(hud.calls, c.hudCalls) << c.script;
        EXPECT_EQ(world.app.calls, c.appCalls) << c.script;
        // The check comes last and may take the world's log itself, as the build mode cases do;
        // the loop has only emptied it before the script ran.
        if (c.check) c.check();
    }
}

TEST_F(LevelScriptModulesTest, ItemFunctionsWorkOnTheItemsOwnMap)
{
    LevelBoard& board = *world.board;
    // A one-cell footprint on the map, which "RemoveItemPassability" takes off again.
    hq->variant->tiles = yasper::ptr<ItemTiles>(new ItemTiles());
    // One code for a rectangle of one by one: the footprint's codes have to match its width times
    // its height.
    hq->variant->tiles->rect.width = 1;
    hq->variant->tiles->rect.height = 1;
    hq->variant->tiles->codes.push_back(1);
    board.GetPassMap(0)->ApplyItemTiles(*hq->variant->tiles, hq->row, hq->col, yasper::ptr<CoreItem>(hq));
    // Confirms that the footprint really took the cell. Without this, the empty owner expected
    // after the script would also be found if the tiles had never been applied.
    ASSERT_EQ(board.GetPassMap(0)->GetCell(hq->row, hq->col)->owner.get(), static_cast<CoreItem*>(hq.get()));
    Run("LBoard.RemoveItemPassability(HQ)");
    EXPECT_FALSE(board.GetPassMap(0)->GetCell(hq->row, hq->col)->owner.IsValid());

    // The rising number starts at the point, or at the item.
    Run("LBoard.FlyResCount(HQ, 'wood', 3)\nLBoard.FlyResCount(HQ, 'food', -2, {'x': 1, 'y': 2})");
    // Slots and pending entries are added up, so the count of two holds whether or not the new
    // effects have already moved into their slots. The first number has no point argument, the
    // second has one.
    EXPECT_EQ(board.effectsLayer.effects.GetSlotCount() + board.effectsLayer.effects.GetPendingCount(), 2);
}

TEST_F(LevelScriptModulesTest, WithoutABoardTheBoardFunctionsDoNothing)
{
    // As while the bootstrap runs: the application has no board yet.
    world.app.levelBoard = nullptr;
    // The board itself still exists and is only hidden from the application, so the test can
    // prepare its state and see afterwards that nothing was written to it.
    LevelBoard& board = *world.board;
    // Values that the functions would disturb if they reached the board: CancelBuildMode would
    // leave game_build, MoveCameraToLastClick would head for the click point and RefreshTips would
    // empty the tip.
    board.SetGameState("game_build");
    board.lastClickPoint = TPoint<float>(100.0f, 1300.0f);
    board.tipText = u"kept";
    // IsBuildMode prints 0 although this board is in game_build, because without a current board
    // there is none to ask. The script must also run to its end, so none of the calls may raise.
    EXPECT_EQ(Run("LBoard.RefreshTips()\nLBoard.MoveCameraToLastClick()\nLBoard.MoveCameraToUID('1000001')\n"
                  "LBoard.MoveCameraToGeneral()\nLBoard.CrossNoToLastClick()\nLBoard.StartComet(HQ, 'a', 'b')\n"
                  "LBoard.HighlightRadius(HQ, 'building', 'well', {'row': 4, 'col': 5}, 3)\n"
                  "LBoard.CancelBuildMode()\nLBoard.EnableClicksAfter(100)\nprint(LBoard.IsBuildMode())\n"
                  "Camera.MoveTo(HQ)\nCamera.SetTo(HQ)\n"),
              Strings{"0"});
    EXPECT_TRUE(world.app.hud.calls.empty());
    EXPECT_TRUE(world.app.calls.empty());
    EXPECT_FALSE(board.camera->IsLocked());
    EXPECT_EQ(std::string(board.GetGameState().c_str()), "game_build");
    // EnableClicksAfter(100) would have turned this off on a reachable board, as the value 300
    // does in the table of cases.
    EXPECT_TRUE(board.scriptClicksEnabled);
    EXPECT_FALSE(board.highlights.HasRequest());
    EXPECT_FALSE(board.tipText.empty());
}

TEST_F(LevelScriptModulesTest, CameraMovesToTheItemOrJumpsThere)
{
    LevelBoard& board = *world.board;
    boardtest::FakeHud& hud = world.app.hud;
    enginetest::LogCapture log;

    // Far away: a tweened move toward the item, after the popup menu and the drag state went.
    board.camera->SetTo(600.0f, 400.0f);
    // Begins a drag so that the move has one to end; pressed would be false anyway without it.
    board.dragHelper.Begin(TPoint<int32_t>(5, 5), TPoint<int32_t>(5, 5), nullptr);
    Run("Camera.MoveTo(HQ)");
    EXPECT_EQ(hud.calls, Strings{"hide_menu"});
    EXPECT_EQ(world.app.calls, Strings{"cursor"});
    EXPECT_FALSE(board.dragHelper.pressed);
    // The log names the building by "hq_small", the last argument it was made with, and not by its
    // uid or its subtype "hq".
    EXPECT_TRUE(log.contains("Camera.MoveCameraTo(hq_small)"));
    EXPECT_TRUE(board.camera->IsLocked());

    // Closer than the camera's threshold: nothing moves, the rest still happens.
    board.camera->SetTo(1500.0f, 900.0f);
    // Taken before the item is shifted. The view is centred on x 1500 and the item goes to 1520,
    // so the distance to cover is only 20 pixels.
    const TPoint<float> before = board.camera->GetPosition();
    hud.calls.clear();
    hq->x = 1520.0f;
    Run("Camera.MoveTo(HQ)");
    EXPECT_EQ(hud.calls, Strings{"hide_menu"});
    EXPECT_FALSE(board.camera->IsLocked());
    EXPECT_EQ(board.camera->GetPosition().x, before.x);

    // A jump centres the view on the item at once.
    board.camera->SetTo(600.0f, 400.0f);
    Run("Camera.SetTo(HQ)");
    EXPECT_TRUE(log.contains("Camera.SetCameraTo(hq_small)"));
    // With the item at x 1520 the view starts at 1520 - 512 = 1008, and vertically at 900 - 384 =
    // 516. The position can be compared right after the call because a jump needs no update of the
    // camera.
    EXPECT_EQ(board.camera->GetPosition().x, 1520.0f - NCamera::kHalfWidth);
    EXPECT_EQ(board.camera->GetPosition().y, 900.0f - NCamera::kHalfHeight);
}

TEST_F(LevelScriptModulesTest, DialogsOpenWithTheirValuesConverted)
{
    // The params mix a fraction, a string and a list to show the conversion of each kind. The
    // trailing 3 in the recorded call is the number of entries, not the value of "n", which also
    // happens to become 3.
    Run("dlg.Open('Shop', 'farm1', {'n': 3.7, 's': 'x', 'l': [1, 'a']})");
    EXPECT_EQ(world.app.calls, Strings{"open:Shop:farm1:3"});
    const VariantDict& params = world.app.openedParams;
    // Stops the test when the key is absent, since the at() calls below would throw on it.
    ASSERT_EQ(params.count(AvString("n")), 1u);
    EXPECT_EQ(params.at(AvString("n")).type, VariantType::Int);
    EXPECT_EQ(params.at(AvString("n")).scalar.intValue, 3);
    EXPECT_EQ(params.at(AvString("s")).type, VariantType::String);
    EXPECT_EQ(params.at(AvString("l")).type, VariantType::List);

    // Without params, or with params that are not a dictionary: an empty dictionary.
    world.app.calls.clear();
    Run("dlg.Open('IngameMenu', '')\ndlg.Open('Letter', '2', 5)");
    EXPECT_EQ(world.app.calls, (Strings{"open:IngameMenu::0", "open:Letter:2:0"}));
}

TEST_F(LevelScriptModulesTest, QuestItemsNeedALevelGame)
{
    // No level game: every function answers 0 or None and changes nothing.
    EXPECT_EQ(Run("print(UStats.Inventory.GetQuestItemNumber('key'), UStats.Inventory.GetQuestItemsCount(),\n"
                  "      UStats.Inventory.HasQuestItem('key'), UStats.Inventory.NeedAnyQuestItem(),\n"
                  "      UStats.Inventory.GetQuestImage(0))\n"
                  "UStats.Inventory.AddQuestItem({'name': 'key', 'count': '2'})\n"
                  "UStats.Inventory.RemoveQuestItem('key', 1)\n"
                  "UStats.Inventory.ChangeQuestItem('key', {'count': '5'})\n"),
              Strings{"0 0 0 0 None"});
    // Reads the inventory directly, because the script functions would answer 0 without a game
    // even if the item had been stored.
    EXPECT_EQ(UserStat::Instance()->inventory->GetNonEmptyCount(), 0);

    // From here to the end of the test a level game is registered, and the script functions work
    // on the player's inventory.
    LevelGameHost host;
    // Counts arrive as strings, numeric arguments are cut: index 0.9 means slot 0, and removing
    // 1.8 takes one key, 2 - 1 = 1. The map with count 0 occupies a slot but is not counted, so
    // GetQuestItemsCount gives 1 while NeedAnyQuestItem is true. The last change names no count
    // and only the new image is checked.
    EXPECT_EQ(Run("UStats.Inventory.AddQuestItem({'name': 'key', 'count': '2', 'image': 'IMG_KEY', 'frame': '3'})\n"
                  "UStats.Inventory.AddQuestItem({'name': 'map', 'count': '0', 'image': 'IMG_MAP'})\n"
                  "print(UStats.Inventory.GetQuestItemNumber('key'), UStats.Inventory.GetQuestItemNumber('gem'))\n"
                  "print(UStats.Inventory.HasQuestItem('key'), UStats.Inventory.HasQuestItem('gem'))\n"
                  "print(UStats.Inventory.GetQuestItemsCount(), UStats.Inventory.NeedAnyQuestItem())\n"
                  "image = UStats.Inventory.GetQuestImage(0.9)\n"
                  "print(image[0], image[1])\n"
                  "UStats.Inventory.RemoveQuestItem('key', 1.8)\n"
                  "print(UStats.Inventory.GetQuestItemNumber('key'))\n"
                  "UStats.Inventory.ChangeQuestItem('key', {'name': 'key', 'image': 'IMG_KEY2'})\n"
                  "print(UStats.Inventory.GetQuestImage(0)[0])\n"),
              (Strings{"2 0", "1 0", "1 1", "IMG_KEY 3", "1", "IMG_KEY2"}));

    // A slot outside the inventory, or one without an item, is a script error.
    for (const char* index : {"-1", "2", "99"}) {
        // The key and the map hold slots 0 and 1, so 2 is the first index past them; -1 and 99
        // cover the two sides further out.
        const std::string error = Error(std::string("UStats.Inventory.GetQuestImage(") + index + ")");
        EXPECT_NE(error.find("(Inventory.GetQuestImage) RuntimeError: no quest item at index"), std::string::npos)
            << index << ": " << error;
    }
}

TEST_F(LevelScriptModulesTest, ObjectsAreFoundByIdOnlyDuringALoad)
{
    LevelBoard& board = *world.board;
    // Id 5 stands in both registries and id 6 only in the raw one, which is what separates a
    // shared object from a plain one. Ids 0 and 8 are never inserted and must give None.
    yasper::ptr<Registered> shared(new Registered(77));
    Registered plain(66);
    GetSerializeItemRegistry().Insert(5, yasper::ptr<ISerializeItem>(shared));
    GetSerializeItemRawRegistry().Insert(5, shared.get());
    GetSerializeItemRawRegistry().Insert(6, &plain);
    GetSerializeItemRegistry().Insert(7, yasper::ptr<ISerializeItem>(hq));
    GetSerializeItemRawRegistry().Insert(7, hq.get());

    const char* const script = "print(LBoard.GetCDataByUIID(5), LBoard.GetCDataByUIID(6), LBoard.GetCDataByUIID(0),\n"
                               "      LBoard.GetCDataByUIID(8))\n";
    // The objects are already registered at this point, so the None answers show that a lookup
    // depends on the board's object table and not on the registries alone.
    EXPECT_EQ(Run(script), Strings{"None None None None"}) << "no load in progress";

    SerializeContainer objects;
    // An empty container is enough: the pointer being set marks the load, while the objects
    // themselves come from the registries.
    board.objectTable = &objects;
    EXPECT_EQ(Run(script), Strings{"77 66 None None"});
    EXPECT_TRUE(shared->gotSelf) << "a shared object gets its shared reference";
    EXPECT_FALSE(plain.gotSelf) << "a plain one an empty reference";
    // A map item answers a data value over itself, as its script class expects it.
    Run("ITEM = LBoard.GetCDataByUIID(7)");
    tinypy::tp_machine* tp = board.GetVm()->GetMachine();
    // The script's globals are the entries of the "__main__" module, so the value is fetched in
    // two steps: the module from the machine's module table, then ITEM from it.
    const tinypy::tp_obj value = tinypy::tp_get(tp, tinypy::tp_get_modules(tp), tinypy::tp_make_string("__main__"));
    const tinypy::tp_obj item = tinypy::tp_get(tp, value, tinypy::tp_make_string("ITEM"));
    EXPECT_EQ(item.type, tinypy::TP_DATA);
    board.objectTable = nullptr;
    // Done here and not left to TearDown, because the raw registry points at plain, which is
    // destroyed when this body ends. The table pointer is dropped for the same reason.
    ClearSerializeRegistries();
}

TEST_F(LevelScriptModulesTest, SavePrimitivesWorkOnTheBoardsScriptStream)
{
    LevelBoard& board = *world.board;
    // Without a stream, saving and asking for the position both answer None instead of raising.
    EXPECT_EQ(Run("print(LBoard.SaveSimple(5), LBoard.GetAppendPos())"), Strings{"None None"});

    SerializeContainer stream;
    board.scriptStream = &stream;
    // AppendByte keeps the low eight bits of its argument: 300 - 256 = 44, which is 0x2C in the
    // expected bytes and the 44 read back below.
    Run("LBoard.SaveSimple(5)\nLBoard.AppendByte(300)\nLBoard.SaveSimple({'k': 'v'})");
    const std::vector<int> bytes(stream.GetBuffer().begin(), stream.GetBuffer().end());
    EXPECT_EQ(bytes, (std::vector<int>{0x06, 0x06, 0x00, 0x00, 0xA0, 0x40, 0x2C, 0x0C, 1, 0, 0, 0,  0x05,
                                       1,    0,    0,    0,    'k',  0x05, 0x05, 1,    0, 0, 0, 'v'}));

    // The same container is turned from writing to reading, and the reads begin at its first byte.
    stream.SetWriting(false);
    stream.SetReading(true);
    // The reads must follow the order of the writes: a value, a raw byte, then the dictionary. A
    // raw byte is read with ReadByte, as LoadSimple expects a value written by SaveSimple.
    EXPECT_EQ(Run("print(LBoard.LoadSimple(), LBoard.ReadByte(), LBoard.LoadSimple()['k'])"), Strings{"5 44 v"});
    // The three reads above have used up the stream, so one more byte is already past its end.
    EXPECT_NE(Error("LBoard.ReadByte()").find("(LBoard.ReadByte) RuntimeError"), std::string::npos)
        << "reading past the end fails the load";
    // The stream is a local and is destroyed before the board, so the board must not keep pointing
    // at it.
    board.scriptStream = nullptr;
}

}  // namespace

TEST_F(LevelScriptModulesTest, DictsReadBackSaveToTheSameBytes)
{
    // The order a dict visits its keys is written into the save: a dict read back must visit them in the same
    // order, so saving it again gives the same bytes. Dicts whose keys collide and move as the table grows,
    // repeated saves of one record, one with deleted keys, nested ones and one above the size LoadSimple's
    // dicts are built at once for.
    LevelBoard& board = *world.board;
    SerializeContainer first;
    board.scriptStream = &first;
    // Six records are saved in the order of SAVED. The crowded dict gets 30 keys, half numbers and
    // half strings, the large one 100 keys inserted from 100 down to 1, and the one with holes
    // ends with four: a, c, e and f. They are stored under MODULES so that the later scripts can
    // reach them.
    Run(R"(record = {'status': 'normal', 'is_shown': 1, 'is_hidden': 0, 'is_deactivated': 0, 'is_indians': 0,
          'is_going_home': 0, 'energy': 100, 'is_under_attack': 0, 'restore_eff_k': 1, 'max_variant': '',
          'current_effectiveness': 100, 'is_offscreen': 0}
record['opened'] = 1
crowded = {}
i = 0
while i < 15:
    crowded[i * 8] = i
    crowded['k' + str(i)] = {'inner': i, i: 'x'}
    i = i + 1
large = {}
i = 0
while i < 100:
    large[100 - i] = i
    i = i + 1
holes = {'a': 1, 'b': 2, 'c': 3, 'd': 4, 'e': 5}
del holes['b']
del holes['d']
holes['f'] = 6
SAVED = [record, crowded, large, holes, {}, {'only': record}]
MODULES['dicts_kept'] = {'saved': SAVED}
for d in SAVED:
    LBoard.SaveSimple(d)
)");
    const std::vector<unsigned char> written(first.GetBuffer().begin(), first.GetBuffer().end());
    // Keeps the final comparison from passing on two empty or nearly empty buffers.
    ASSERT_GT(written.size(), 1000u);
    first.SetWriting(false);
    first.SetReading(true);
    // The saved list serves only as a count here: one LoadSimple for each record, six in all. The
    // results keep the order in which they were written, which the second save relies on.
    Run("READ = []\nfor d in MODULES['dicts_kept']['saved']:\n    READ.append(LBoard.LoadSimple())\n"
        "MODULES['dicts_kept']['read'] = READ\n");
    // A fresh container is ready for writing, as the first one was, so no mode has to be set. Its
    // bytes start at zero and can be compared with the first save as a whole.
    SerializeContainer second;
    board.scriptStream = &second;
    Run("for d in MODULES['dicts_kept']['read']:\n    LBoard.SaveSimple(d)\n");
    // Comparing bytes is stricter than comparing the dicts: equal contents visited in a different
    // key order would still fail here.
    EXPECT_EQ(std::vector<unsigned char>(second.GetBuffer().begin(), second.GetBuffer().end()), written);
    board.scriptStream = nullptr;
}
