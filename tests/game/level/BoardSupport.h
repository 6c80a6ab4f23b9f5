/*
 * Builds the surroundings a level board needs inside one object and records what the board does to
 * them. BoardWorld writes the script, globals and templates to disk, loads them, creates the
 * shared instances and only then constructs the board. Calls that reach the script are appended to
 * its LOG list and read through TakeLog, while calls that reach the application, game or interface
 * fakes go into each fake's own calls vector. Order is therefore kept within one record but not
 * between two.
 */
#pragma once
// A level board over a real level script machine, for the board tests: a private working folder with the
// "level_board" script module (whose functions record their calls in its list LOG), the globals file, the
// templates, the player's level info and stock, fakes of the application, the level game and the
// interface, and the board itself on a map of earth.

#include "../../script/lib/ModulePrivateFolder.h"
#include "../../script/lib/ToolsFakeHost.h"
#include "engine/TestFiles.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/NVariant.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelGame.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelBoard.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/EventsManager.h"
#include "script/services/NGlobals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace boardtest {

// The level script: every function the board calls, manager and item classes that record their messages
// (their shared recording methods on a class made for each native class: a class has one parent), and a
// few helpers the tests call.
inline const char* const kLevelScript = R"(LOG = []
def log(text):
    LOG.append(text)
def recording_mgr(native, mgr_name):
    class RecMgr(native):
        def on_update(self, dt):
            log('on_update:' + self.MGR_NAME)
        def on_rare_update(self, dt):
            log('on_rare_update:' + self.MGR_NAME)
        def Reset_cache(self):
            log('Reset_cache:' + self.MGR_NAME)
        def on_msg(self, name, a='', b='', params=None):
            log('on_msg:' + self.MGR_NAME + ':' + name)
        def Inform_pause_state(self, paused):
            log('Inform_pause_state:' + str(paused))
    RecMgr.MGR_NAME = mgr_name
    return RecMgr
RecUnitsMgr = recording_mgr(UnitsMgr_class, 'units_mgr')
class RecBuildingsMgr(recording_mgr(BuildingsMgr_class, 'buildings_mgr')):
    def cancel_build_mode(self):
        log('cancel_build_mode')
    def Add_build_item(self, location, name, cell):
        log('Add_build_item:' + str(location) + ':' + name + ':' + str(cell['row']) + ',' + str(cell['col']))
RecTasksMgr = recording_mgr(TasksMgr_class, 'tasks_mgr')
RecEventsMgr = recording_mgr(EventsMgr_class, 'events_mgr')
RecQuestsMgr = recording_mgr(QuestsMgr_class, 'quests_mgr')
MANAGERS = {'units_mgr': RecUnitsMgr, 'buildings_mgr': RecBuildingsMgr, 'tasks_mgr': RecTasksMgr,
            'events_mgr': RecEventsMgr, 'quests_mgr': RecQuestsMgr}
class UiObject:
    def __init__(self):
        self.kind = 'ui'
    def On_external_msg(self, slot, message, mparam):
        log('On_external_msg:' + str(slot) + ':' + message + ':' + mparam)
    def show_start_dlg(self, show):
        log('show_start_dlg:' + str(show))
def create_mgr(name, handle):
    log('create_mgr:' + name)
    return MANAGERS[name](handle)
def create_ui(handle):
    log('create_ui')
    return UiObject()
def Set_level_board(board):
    log('Set_level_board')
def reset():
    log('reset')
def hide_ui():
    log('hide_ui')
def show_ui():
    log('show_ui')
def recording_item(native):
    class RecItem(native):
        def extra_init(self):
            log('extra_init:' + self.get('uid'))
        def on_msg(self, name, a, b, params):
            log('on_msg:' + name + ':' + self.get('uid'))
        def on_msg_now(self, name, a, b, params):
            log('on_msg_now:' + name + ':' + a + ':' + self.get('uid'))
    return RecItem
class House(recording_item(Building)):
    def on_create(self):
        log('on_create:' + self.get('uid'))
Thing = recording_item(DifferentItem)
class Walker(Unit):
    def extra_init(self):
        log('extra_init:' + self.get('uid'))
    def on_msg(self, name, a, b, params):
        log('on_msg:' + name + ':' + self.get('uid'))
def create_building(t, s, handle):
    log('create_building:' + t + ':' + s)
    return House(handle)
def create_item(t, s, handle):
    log('create_item:' + t + ':' + s)
    return Thing(handle)
def create_unit(t, s, handle):
    log('create_unit:' + t + ':' + s)
    return Walker(handle)
def add_task(*args):
    return UI.AddGameTask(*args)
def send_message(*args):
    UI.SendMessage(*args)
)";

// SCRIPTS names the module that the constructor saves as level_board.py, so the two must change
// together. The seven numbers all differ, so a result computed from the wrong one shows up, for
// example BARB_SPEED 7 against BARB_RUN_SPEED 14.
inline const char* const kGlobals = R"(<globals>
  <String id="SCRIPTS" value="level_board"/>
  <Float id="UNIT_SPEED" value="10"/>
  <Float id="GENERAL_SPEED" value="12"/>
  <Float id="BARB_SPEED" value="7"/>
  <Float id="BARB_RUN_SPEED" value="14"/>
  <Float id="RAPTOR_SPEED" value="9"/>
  <Float id="RAPTOR_RUN_SPEED" value="18"/>
  <Float id="CHEAT_BOOST_VALUE" value="3"/>
</globals>)";

// The default templates, which a test can replace through the constructor's templatesXml. The
// well's status goes from map_place at index 0 to ready at index 1, and only index 0 carries
// fixed_place. The two fields have a single variant without attributes.
inline const char* const kTemplates = R"(<root><templates>
  <buildings>
    <template type="building" subtype="well" name="well1">
      <variant index="0" name="map_place"><attributes><a fixed_place="yes" t="bool"/><a status="map_place" t="str"/></attributes></variant>
      <variant index="1" name="built"><attributes><a status="ready" t="str"/></attributes></variant>
    </template>
    <template type="building" subtype="house" name="hut2">
      <variant index="0" name="level_1"><attributes><a status="map_place" t="str"/></attributes></variant>
    </template>
  </buildings>
  <different>
    <template type="different" subtype="field" name="farm_field1"><variant index="0" name="v"/></template>
    <template type="different" subtype="field" name="forester_field1"><variant index="0" name="v"/></template>
  </different>
</templates></root>)";

// Actions become text lines in calls, in the order they arrive, for a test to compare. Plain
// queries such as IsOver leave no line, so asking them does not disturb the record.
class FakeHud : public Sexy::ILevelHud {
public:
    yasper::ptr<Sexy::NVmItem> GetVmItem() override { return holder; }
    tinypy::tp_obj GetScriptHandle(Sexy::NVm*) override { return tinypy::tp_None; }
    void PostMessage(const Sexy::AvString& name, const Sexy::AvString&, const Sexy::AvString&,
                     const Sexy::AvHashDict<std::string, std::string>&) override
    {
        calls.push_back("post:" + std::string(name.c_str()));
    }
    void RestartSignal(const Sexy::AvString& name, int time) override
    {
        calls.push_back("signal:" + std::string(name.c_str()) + ":" + std::to_string(time));
    }
    void ShowPopupMenu(const yasper::ptr<Sexy::CoreItem>&, Sexy::TPoint<float>) override
    {
        calls.push_back("show_menu");
    }
    void HidePopupMenu() override { calls.push_back("hide_menu"); }
    bool IsPopupMenuVisible() override { return popupVisible; }
    bool IsHelpBubbleShown() override { return helpShown; }
    void HideHelpBubble() override { calls.push_back("hide_help"); }
    bool AreTipsSuppressed() override { return false; }
    bool IsOver() override { return over; }
    std::vector<Sexy::TRect<int32_t>> GetPanelsInView() override { return panels; }
    void ShowBuildButton(bool blink, bool showArrow) override
    {
        calls.push_back(std::string("build_button") + (blink ? ":blink" : "") + (showArrow ? ":arrow" : ""));
    }
    void BlinkBuildButton(int count) override { calls.push_back("blink:" + std::to_string(count)); }
    void HideBuildButton() override { calls.push_back("hide_build_button"); }
    // A missing item is written as a dash, so the line keeps its seven parts. Item 5, effect gold,
    // signal done, useTarget true, start (10.7, 20) and target (30, 40) give
    // comet:5:gold:done:1:10,20:30,40.
    void StartComet(const yasper::ptr<Sexy::CoreItem>& item, const Sexy::AvString& effectKey,
                    const Sexy::AvString& signalName, bool useTarget, Sexy::TPoint<float> start,
                    Sexy::TPoint<float> target) override
    {
        calls.push_back("comet:" + std::string(item.IsValid() ? item->uid.c_str() : "-") + ":" + effectKey.c_str() +
                        ":" + signalName.c_str() + ":" + std::to_string(useTarget) + ":" + Point(start) + ":" +
                        Point(target));
    }
    // Answers a fixed 1, and AddXmlOverEffect a fixed 2, so the number tells which of the two was
    // used but not which call it came from.
    int AddOverEffect(const Sexy::AvString& name, Sexy::TPoint<float> point) override
    {
        calls.push_back("over:" + std::string(name.c_str()) + ":" + Point(point));
        return 1;
    }
    int AddXmlOverEffect(const Sexy::AvString& name, Sexy::TPoint<float> point) override
    {
        calls.push_back("xml_over:" + std::string(name.c_str()) + ":" + Point(point));
        return 2;
    }
    // The cast cuts the fraction off toward zero, so (12.9, -0.5) becomes 12,0 and expected
    // strings need no float formatting. A shift of less than one pixel can go unseen here.
    static std::string Point(Sexy::TPoint<float> point)
    {
        return std::to_string(static_cast<int>(point.x)) + "," + std::to_string(static_cast<int>(point.y));
    }
    void SuppressTipsBox() override { calls.push_back("suppress_tips"); }
    void PrepareToSerialize() override { calls.push_back("prepare_to_serialize"); }

    yasper::ptr<Sexy::NVmItem> holder;
    std::vector<std::string> calls;
    bool over = true;
    bool popupVisible = false;
    bool helpShown = false;
    std::vector<Sexy::TRect<int32_t>> panels;
};

// Start does not touch paused, which changes when a test sets it. PreStart records the location
// index alone and reports success whatever it is given.
class FakeGame : public Sexy::ILevelGame {
public:
    bool IsPaused() override { return paused; }
    bool PreStart(int32_t, int32_t, int32_t locationIndex, bool) override
    {
        calls.push_back("PreStart:" + std::to_string(locationIndex));
        return true;
    }
    void Start(bool) override { calls.push_back("Start"); }
    bool paused = false;
    std::vector<std::string> calls;
};

// The object registers itself as the application for its whole life, and the destructor sets that
// registration to null rather than restoring an earlier one, so keep one alive at a time.
class FakeApp : public Sexy::ILevelApp {
public:
    FakeApp() { Sexy::ILevelApp::Set(this); }
    ~FakeApp() override { Sexy::ILevelApp::Set(nullptr); }
    Sexy::ILevelGame* GetLevelGame() override { return hasGame ? &game : nullptr; }
    Sexy::ILevelHud* GetHud() override { return &hud; }
    Sexy::LevelBoard* GetLevelBoard() override { return levelBoard; }
    void ApplyCursorImage() override { calls.push_back("cursor"); }
    void ApplyMoveCursorImage() override { calls.push_back("move_cursor"); }
    void RestartScreenFade() override { calls.push_back("fade"); }
    void AllowSingleDialogs(bool allow) override { calls.push_back(allow ? "single:1" : "single:0"); }
    void CallDialogsMethod(const char* method) override { calls.push_back(method); }
    void TryToClose() override { calls.push_back("try_to_close"); }
    // The line in calls holds just the number of params; their contents are copied to
    // openedParams, which a later call overwrites, so a test must look at them before the next
    // dialog opens. Name shop, an empty param and two params give open:shop::2.
    void OpenDialog(const Sexy::AvString& name, const Sexy::AvString& param, const Sexy::VariantDict& params) override
    {
        calls.push_back("open:" + std::string(name.c_str()) + ":" + param.c_str() + ":" +
                        std::to_string(params.size()));
        openedParams = params;
    }
    bool IsShuttingDown() override { return false; }
    void SetGameRunning(bool) override {}
    bool IsLevelOpen() override { return true; }
    bool IsSwitchingLevels() override { return false; }
    void StartSublevelFade(int32_t locationIndex) override
    {
        calls.push_back("sublevel:" + std::to_string(locationIndex));
    }
    bool AreEffectsEnabled() override { return effects; }
    bool IsCheatMode() const override { return cheat; }
    bool GetDialogsDebugInfo(std::u16string* text) override
    {
        if (!hasDialogs) return false;
        *text = dialogsInfo;
        return true;
    }
    void LoadResourceGroup(const Sexy::AvString& name) override
    {
        calls.push_back("load:" + std::string(name.c_str()));
    }
    void DeleteResourceGroup(const Sexy::AvString& name) override
    {
        calls.push_back("delete:" + std::string(name.c_str()));
    }

    FakeGame game;
    FakeHud hud;
    // The board the application answers as the current one (none until a test sets it).
    Sexy::LevelBoard* levelBoard = nullptr;
    Sexy::VariantDict openedParams;
    bool hasGame = true;
    bool effects = false;
    bool cheat = false;
    // The dialog manager's debug listing, when the application has a dialog manager.
    bool hasDialogs = false;
    std::u16string dialogsInfo;
    std::vector<std::string> calls;
};

// Everything a board needs, then the board (constructed, not bootstrapped) on a map of earth.
class BoardWorld {
public:
    // The members are complete before this body runs, so the relative paths below land in the
    // private working folder and the fake application is registered before the board is built. A
    // test can swap the script or the templates, but the globals are fixed.
    explicit BoardWorld(const std::string& script = kLevelScript, int32_t rows = 20, int32_t columns = 20,
                        const char* templatesXml = kTemplates)
    {
        mkdir("res", 0700);
        mkdir("res/scripts", 0700);
        mkdir("res/xml", 0700);
        mkdir("res/xml/boardtest", 0700);
        // Each of these streams is a temporary that closes at the end of its statement, so the
        // files are written out before Load, the precompiler and LoadFolder need them.
        std::ofstream("res/scripts/level_board.py") << script;
        std::ofstream("res/xml/globals.xml") << kGlobals;
        std::ofstream("res/xml/boardtest/templates.xml") << templatesXml;
        globals.Load("res/xml/globals.xml");
        Sexy::NGlobals::SetApplicationGlobals(&globals);
        precompiler.AddScripts("level_board");
        precompiler.Run();
        host.precompiler = &precompiler;
        // The shared instances come before the board. templates and levelInfo stay as members for
        // the tests, while the EventsManager pointer is not stored and is given up through the
        // static Release in the destructor.
        templates = Sexy::TemplatesReader::CreateInstance();
        templates->LoadFolder("boardtest");
        levelInfo = Sexy::UserLevelInfo::Create();
        Sexy::UserStat::Create();
        new Sexy::EventsManager();
        board = yasper::ptr<Sexy::LevelBoard>(new Sexy::LevelBoard());
        // Only pass map 0 gets a grid here, so a test that needs a grid on another pass map has to
        // create it. The call takes rows before columns.
        board->GetPassMap(0)->CreateGrid(board.get(), rows, columns);
        // This is separate from app.levelBoard, which stays null: a test that needs the
        // application to answer with a board sets that field too.
        Sexy::ILevelBoard::SetCurrentGameBoard(board.get());
    }
    ~BoardWorld()
    {
        // The current-board pointer is raw, so it is cleared before the reference to the board is
        // dropped; the instances created ahead of the board go after it. The globals are
        // unregistered here because the member they point to is destroyed soon after this body.
        Sexy::ILevelBoard::SetCurrentGameBoard(nullptr);
        board.release();
        Sexy::UserStat::ReleaseInstance();
        Sexy::UserLevelInfo::ReleaseInstance();
        Sexy::TemplatesReader::ReleaseInstance();
        Sexy::NGlobals::SetApplicationGlobals(nullptr);
        Sexy::EventsManager::Release();
    }

    // The calls the level script recorded, then emptied.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> out;
        tinypy::tp_machine* tp = board->GetVm()->GetMachine();
        const tinypy::tp_obj module =
            tinypy::tp_get(tp, tinypy::tp_get_modules(tp), tinypy::tp_make_string("level_board"));
        const tinypy::tp_obj log = tinypy::tp_get(tp, module, tinypy::tp_make_string("LOG"));
        for (int32_t i = 0; i < tinypy::tp_len_raw(tp, log); ++i)
            out.push_back(Sexy::TpStringToStd(tinypy::tp_list_get(tp, log, i)));
        // A fresh list takes the place of the old one, which is not emptied. The script's log
        // function looks LOG up by name on each call, so its next line goes to the new list, and a
        // second TakeLog with nothing in between returns an empty vector.
        tinypy::tp_obj cleared = tinypy::tp_make_list(tp);
        tinypy::tp_set(tp, module, tinypy::tp_make_string("LOG"), cleared);
        return out;
    }

    // A new item of the kind at the cell of a location, not yet handed to the board.
    template <class T>
    yasper::ptr<T> Make(const char* type, const char* subtype, int32_t kindFlags, int32_t row, int32_t col,
                        int32_t location = 0, const char* name = "")
    {
        yasper::ptr<T> item(new T());
        item->type = type;
        item->subtype = subtype;
        item->name = name;
        item->kindFlags = kindFlags;
        item->locationIndex = location;
        // Column first here, though Make takes the row first: row 3, col 7 becomes SetCell(7, 3).
        // On the default square map of 20 by 20 a swap stays within bounds and just puts the item
        // in the wrong place.
        item->SetCell(col, row);
        item->variant = yasper::ptr<Sexy::NVariant>(new Sexy::NVariant());
        item->sortOutline = yasper::ptr<Sexy::AvArray<Sexy::NCell>>(new Sexy::AvArray<Sexy::NCell>());
        return item;
    }

    // Declaration order matters: members are destroyed from the bottom up, so folder outlives the
    // rest, and board, levelInfo and templates let go of their references before app and globals
    // end.
    tptest::PrivateFolder folder;
    tptest::FakeScriptHost host;
    Sexy::NPrecompileTP precompiler;
    Sexy::NGlobals globals;
    FakeApp app;
    yasper::ptr<Sexy::TemplatesReader> templates;
    yasper::ptr<Sexy::UserLevelInfo> levelInfo;
    yasper::ptr<Sexy::LevelBoard> board;
};

}  // namespace boardtest
