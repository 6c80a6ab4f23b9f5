// The script class "DialogsMgr_class": the user-interface scripts' access to the dialog manager, the
// application's level flow and a few game queries. Methods that need a level game, a board or a HUD
// act on the handed-back level game and give their "no level" answer while none is open.

#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "app/LevelAccess.h"
#include "app/LevelStateDump.h"
#include "app/ScriptMessageArgs.h"
#include "app/TPDialog.h"
#include "engine/EngineLog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/level/Game.h"
#include "game/level/IGameHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "game/profile/LetterItem.h"
#include "game/profile/ProfileManager.h"
#include "game/profile/UserStat.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptMethod.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpFields.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpMethodTable.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"

#include <cmath>

namespace Sexy {

using namespace tinypy;
using namespace ItemScriptArgs;

namespace {

// Each Take call consumes one script argument, and the manager object comes first. Every method
// therefore calls this before it reads anything else.
DialogsMgr* TakeManager(tp_machine* tp)
{
    return GetNativeFromScript<DialogsMgr>(tp, tp_next_param(tp), kDialogsMgrMagic);
}

// Consumes one argument, which has to wrap a TPDialog under kDialogMagic, the mark CreateDlg wraps
// its dialogs with. The method table also passes this function to ScriptMethod as the argument
// reader for CloseDialog.
TPDialog* TakeDialogParam(tp_machine* tp)
{
    return GetNativeFromScript<TPDialog>(tp, tp_next_param(tp), kDialogMagic);
}

// Copies the text by its length into the machine, because callers pass temporaries and locals that
// are gone once the method has returned.
tp_obj Text(tp_machine* tp, const std::string& text)
{
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

// Second half of the class's "__init__": the manager is found through self rather than through the
// argument list, and the same self is then bound to it.
void AttachManagerObject(tp_machine* tp, tp_obj self)
{
    GetNativeFromScript<DialogsMgr>(tp, self, kDialogsMgrMagic)->AttachScriptObject(self);
}

tp_obj MgrCreateDlg(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    // Each argument is read in a statement of its own. Inside one call's argument list C++ would
    // leave the order of the reads open, and the id and the name could change places.
    const AvString xmlId = TakeString(tp);
    const AvString name = TakeString(tp);
    // The third argument is optional; without it the script's wrapper still receives a dictionary,
    // a new empty one.
    const tp_obj params = tp_params_left(tp) > 0 ? tp_next_param(tp) : tp_make_dict(tp);
    return manager->CreateDlg(xmlId, name, params);
}

tp_obj MgrAddDialog(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    TPDialog* dialog = TakeDialogParam(tp);
    // Fade defaults to false, in which case AddDialog sets the screen fade straight to 0 instead
    // of starting an unfade.
    const bool fade = tp_params_left(tp) > 0 && TakeFlag(tp);
    manager->AddDialog(dialog, fade);
    // Sent after AddDialog, so that with a widget manager present the dialog is already
    // registered, focused and has its visibility set when the message reaches it.
    dialog->SendMsg("on_added", "", "", nullptr);
    return tp_None;
}

// The methods that hand one step of the application's flow to it (nothing while there is none).
template <void (GameApp::*Step)()>
tp_obj MgrAppStep(tp_machine* tp)
{
    // Step is fixed at compile time, so each instantiation is a plain function of the shape the
    // method table takes.
    if (GameApp* app = TakeManager(tp)->GetApp()) (app->*Step)();
    return tp_None;
}

// Only asks for the load; the script hears the outcome later as the message
// "level_loading_complete", with "error" as its first parameter after a failure. Episode 2, level
// 5 travels to the thread as 205, or as -205 from a save. Level 100 is refused, since the last two
// digits hold at most 99.
tp_obj MgrStartLoadGame(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const int32_t episode = TakeInt(tp);
    const int32_t level = TakeInt(tp);
    const bool fromSave = tp_params_left(tp) > 0 && TakeFlag(tp);
    // The result is dropped. Numbers out of range and a thread that could not be made still post
    // the "error" message, but a start refused because a level is loading or open, or because the
    // program is shutting down, posts nothing.
    manager->OnThreadStart(episode, level, fromSave);
    return tp_None;
}

tp_obj MgrStartLoadedGame(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    EngineLog("StartLoadedGame >>");
    if (manager->GetApp()) manager->GetApp()->StartLoadedGame();
    EngineLog("StartLoadedGame <<");
    return tp_None;
}

tp_obj MgrPauseGame(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const bool paused = TakeFlag(tp);
    if (Game* game = LevelGameOf(manager->GetApp())) game->SetPause(paused);
    return tp_None;
}

tp_obj MgrIsGamePaused(tp_machine* tp)
{
    Game* game = LevelGameOf(TakeManager(tp)->GetApp());
    // Without a level game the answer is true, so a script cannot tell a paused level from no
    // level by this method alone.
    return Flag(!game || game->IsPaused());
}

tp_obj MgrGetBuildableList(tp_machine* tp)
{
    const yasper::ptr<BuildingsMgr> buildings = BuildingsOf(TakeManager(tp)->GetApp());
    // Without a level the script gets an empty list rather than None, so it can loop over the
    // answer without checking it first.
    return buildings.IsValid() ? BuildableListToScript(tp, *buildings, false) : tp_make_list(tp);
}

tp_obj MgrSetBuildingClicked(tp_machine* tp)
{
    // This line also consumes the manager argument, so it has to stay ahead of TakeString.
    const yasper::ptr<BuildingsMgr> buildings = BuildingsOf(TakeManager(tp)->GetApp());
    const AvString name = TakeString(tp);
    if (buildings.IsValid()) buildings->SetBuildingClicked(name);
    return tp_None;
}

// The level game's location-active flag, and the board's current location taken off or put back on the
// screen.
tp_obj MgrDrawGame(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const bool active = TakeFlag(tp);
    Game* game = LevelGameOf(manager->GetApp());
    if (!game) return tp_None;
    game->SetLocationActiveFlag(active);
    // The flag above is set even when the level game has no board; only the location step depends
    // on one.
    if (LevelBoard* board = game->GetBoard().get()) board->SetLocationActive(board->GetCurrentLocation(), active);
    return tp_None;
}

tp_obj MgrGetLettersList(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const yasper::ptr<UserStat> stat = StockOf(manager->GetApp());
    LevelBoard* board = BoardOf(manager->GetApp());
    // A missing stock counts as no letters, so the callback below, which dereferences stat
    // unchecked, never runs without one.
    const int32_t count = stat.IsValid() ? stat->letters.Count() : 0;
    return MakeTpList(tp, count, [&](int32_t i) {
        const LetterItem& letter = *stat->letters[size_t(i)];
        return MakeTpDict(tp, [&](const tp_obj& entry) {
            // The position in the stock's letter list, counted from 0: three letters give 0, 1 and
            // 2.
            tp_set(tp, entry, tp_make_string("index"), tp_number(i));
            tp_set(tp, entry, tp_make_string("uid"), Text(tp, letter.uid));
            // The letter's title in its rich-text code form: the letters box finds the body that goes with it.
            tp_set(tp, entry, tp_make_string("text"), Text(tp, letter.text));
            // Without a board there is no current location, and the field is false for every
            // letter.
            tp_set(tp, entry, tp_make_string("cur_location"),
                   Flag(board && letter.location == board->GetCurrentLocation()));
            tp_set(tp, entry, tp_make_string("is_dlg"), Flag(letter.is_dlg));
            tp_set(tp, entry, tp_make_string("secret_header"), Text(tp, letter.secret_header));
            tp_set(tp, entry, tp_make_string("secret_body"), Text(tp, letter.secret_body));
        });
    });
}

tp_obj MgrMoveCameraToUID(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const AvString uid = TakeString(tp);
    EngineLog("Camera.MoveToUID(%s)", uid.c_str());
    if (LevelBoard* board = BoardOf(manager->GetApp())) {
        board->ResetDragHelpers();
        board->MoveCameraToUID(uid, false, false);
    }
    return tp_None;
}

tp_obj MgrResetLettersUnread(tp_machine* tp)
{
    const yasper::ptr<UserStat> stat = StockOf(TakeManager(tp)->GetApp());
    if (stat.IsValid()) stat->ResetLettersUnread();
    return tp_None;
}

tp_obj MgrGetTemplateAttr(tp_machine* tp)
{
    // The manager itself is not needed, but its argument has to be consumed, or the template name
    // would be read from it.
    TakeManager(tp);
    const AvString templateName = TakeString(tp);
    const AvString attribute = TakeString(tp);
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    // A missing reader and an unknown template both answer with an empty text, not None, so the
    // script always gets a string.
    if (!reader.IsValid()) return Text(tp, "");
    const yasper::ptr<ItemTemplate> found = reader->GetTemplate(templateName);
    return Text(tp, found.IsValid() ? std::string(found->GetAttrStr(attribute)) : std::string());
}

tp_obj MgrGetLevelSettings(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const int32_t episode = TakeInt(tp);
    const int32_t level = TakeInt(tp);
    // The script passes episode, level, sublevel, while ReadLevelSettings takes the sublevel
    // first. The locals keep the two orders apart.
    const int32_t sublevel = TakeInt(tp);
    AvHashDict<std::string, std::string> settings;
    if (manager->GetApp()) manager->GetApp()->ReadLevelSettings(sublevel, episode, level, settings);
    // Without an application the dictionary is simply empty.
    return StrDictToTp(tp, &settings);
}

// A copy of the player's stock; None while the profile has no stock.
tp_obj MgrGetCurrentRes(tp_machine* tp)
{
    TakeManager(tp);
    const yasper::ptr<UserStat> stat = UserStat::Instance();
    // The stock hands out a copy.
    const yasper::ptr<NRes> stock = stat.IsValid() ? stat->GetCurrentRes() : yasper::ptr<NRes>();
    if (!stock.IsValid()) return tp_None;
    // "NRes_class" has to be registered in this machine by now; the DialogsMgr constructor does
    // that before it loads the script modules.
    return CallTPMethodWithPtr(tp, kResMagic, stock, "NRes_class");
}

tp_obj MgrAddXmlOverEffect(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const AvString name = TakeString(tp);
    const TPoint<float> at = GetTPPointF(tp);
    IGameHud* hud = HudOf(manager->GetApp());
    // The HUD's own result goes back to the script; -1 is the answer when there is no HUD.
    return tp_number(hud ? hud->AddXmlOverEffect(name, at) : -1);
}

tp_obj MgrIsGeneralCloudShown(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    IGameHud* hud = HudOf(manager->GetApp());
    // The HUD is asked only while a board exists too; with either one missing the answer is false.
    return Flag(BoardOf(manager->GetApp()) && hud && hud->IsGeneralCloudShown());
}

tp_obj MgrDisableGameTips(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const bool disabled = TakeFlag(tp);
    IGameHud* hud = HudOf(manager->GetApp());
    LevelBoard* board = BoardOf(manager->GetApp());
    // The HUD and the board are switched together or not at all, so that the two do not disagree
    // about the tips.
    if (!hud || !board) return tp_None;
    hud->DisableTipsBox(disabled);
    board->SetTipsDisabled(disabled);
    return tp_None;
}

// The camera stops where it is, on whole pixels.
tp_obj MgrDisableCameraMove(tp_machine* tp)
{
    LevelBoard* board = BoardOf(TakeManager(tp)->GetApp());
    if (!board || !board->camera.IsValid()) return tp_None;
    // A reference, so the assignments below change the board's own camera.
    NCamera& camera = *board->camera;
    camera.speed = 0.0f;
    // Both directions are cleared along with the speed, so neither the requested nor the
    // remembered one is left to move the camera by.
    camera.requestedDirection = TPoint<float>(0.0f, 0.0f);
    camera.rememberedDirection = TPoint<float>(0.0f, 0.0f);
    // std::round goes to the nearest whole number, with halves away from zero: (10.6, -2.5)
    // becomes (11, -3).
    camera.position = TPoint<float>(std::round(camera.position.x), std::round(camera.position.y));
    return tp_None;
}

tp_obj MgrGlobalGetString(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    const AvString id = TakeString(tp);
    std::u16string text;
    // Without a bridge host the text stays empty, and the script receives the list form of an
    // empty text.
    if (IBridgeHost* host = GetBridgeHost()) text = host->GetGlobalString(id);
    (void)manager;
    return WStringToTpList(tp, text);
}

// The board takes the focus and hears its last mouse position again, as a replayed move.
tp_obj MgrSetFocusLB(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    EngineLog("SetFocusLB");
    LevelBoard* board = BoardOf(manager->GetApp());
    if (!board) return tp_None;
    // GetApp() is used unchecked here because the board above was reached through that same
    // application.
    if (WidgetManager* widgets = manager->GetApp()->GetWidgetManager()) widgets->SetFocus(board);
    // The flag is up only during this one call, which lets the board tell the replay from a real
    // move. Left set, it would mark the player's next moves as replays too.
    board->syntheticMove = true;
    board->MouseMove(board->mousePosition.x, board->mousePosition.y);
    board->syntheticMove = false;
    return tp_None;
}

tp_obj MgrHasSavedGame(tp_machine* tp)
{
    TakeManager(tp);
    ProfileManager* profiles = ProfileManager::Instance();
    int episode = 0;
    int level = 0;
    std::string mode;
    // Answers None when there is no profile manager or the header cannot be read; otherwise the
    // script gets the header's values as a dictionary, not a plain true.
    if (!profiles || !profiles->ReadSaveHeader(episode, level, mode)) return tp_None;
    // A header naming no level of the game is a damaged saved game: Continue shows it, and its load is
    // refused as damaged.
    return MakeTpDict(tp, [&](const tp_obj& header) {
        tp_set(tp, header, tp_make_string("episode"), tp_number(episode));
        tp_set(tp, header, tp_make_string("level"), tp_number(level));
        tp_set(tp, header, tp_make_string("game_mode"), Text(tp, mode));
    });
}

// The open level game with its board, or null.
Game* SavableGame(DialogsMgr* manager)
{
    Game* game = LevelGameOf(manager->GetApp());
    // The board is checked here so that MgrSaveGame and MgrRemoveSaveIfLoaded can dereference
    // GetBoard() without a test of their own.
    return game && game->GetBoard().IsValid() ? game : nullptr;
}

// 1 when the level was saved, 0 when there is no level or the save failed (the previous saved game
// then stays as it was), 2 when it failed for want of room on the disk.
tp_obj MgrSaveGame(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    Game* game = SavableGame(manager);
    if (!game) {
        EngineLog("SaveGame: no level game to save");
        return Flag(false);
    }
    const LevelBoard& board = *game->GetBoard();
    // Logged before Save runs, so that the log shows the state the save started from.
    if (manager->GetApp() && manager->GetApp()->IsDebugMode()) {
        LogLevelState("before save", *game);
        LogHudView("before save", *game);
    }
    // The level is saved under the board's own episode and level, the same two numbers
    // MgrRemoveSaveIfLoaded compares with the saved header.
    const bool saved = game->Save(board.episode, board.level);
    if (saved) return Flag(true);
    const ProfileManager* profiles = ProfileManager::Instance();
    // Asked only after a failed save, to tell a full disk from other failures.
    if (profiles && profiles->WasOutOfRoom()) {
        EngineLog("SaveGame: the game could not be saved: no room left on the disk");
        // Scripts have to compare the answer with 1, since 2 counts as true as well.
        return tp_number(2);
    }
    EngineLog("SaveGame: the game could not be saved");
    return Flag(false);
}

// Deletes the player's saved game when it holds the open level in the player's game mode (the mode's
// name as the save stores it).
tp_obj MgrRemoveSaveIfLoaded(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    Game* game = SavableGame(manager);
    ProfileManager* profiles = ProfileManager::Instance();
    if (!game || !profiles) return tp_None;
    int episode = 0;
    int level = 0;
    std::string mode;
    if (!profiles->ReadSaveHeader(episode, level, mode)) return tp_None;
    const LevelBoard& board = *game->GetBoard();
    // All three have to match. With a save of episode 2, level 5, removing while level 6 is open
    // leaves the file alone, and so does the same level in another game mode.
    if (episode == board.episode && level == board.level && mode == profiles->GetSaveModeName()) profiles->RemoveSave();
    return tp_None;
}

tp_obj MgrAllowSave(tp_machine* tp)
{
    DialogsMgr* manager = TakeManager(tp);
    EngineLog("AllowSave");
    // The flag decides what DialogsMgr::TryToClose does: when set, the script is asked to show its
    // closing question; when clear, the application shuts down after a short pause.
    manager->SetSaveAllowed(TakeFlag(tp));
    return tp_None;
}

// Table order.
const TpMethod kManagerMethods[] = {
    {"SendMsg", ScriptMessageArgs::SendMethod<TakeManager>},
    {"CreateDlg", MgrCreateDlg},
    {"AddDialog", MgrAddDialog},
    {"CloseDialog", ScriptMethod<TakeManager, &DialogsMgr::CloseDialog, TakeDialogParam>},
    {"StartUnfade", MgrAppStep<&GameApp::StartUnfade>},
    {"GetBuildableList", MgrGetBuildableList},
    {"SetBuildingClicked", MgrSetBuildingClicked},
    {"StartLoadGame", MgrStartLoadGame},
    {"StartLoadedGame", MgrStartLoadedGame},
    {"StopGame", MgrAppStep<&GameApp::StopGame>},
    {"PauseGame", MgrPauseGame},
    {"IsGamePaused", MgrIsGamePaused},
    {"DrawGame", MgrDrawGame},
    {"GetLettersList", MgrGetLettersList},
    {"MoveCameraToUID", MgrMoveCameraToUID},
    {"ResetLettersUnread", MgrResetLettersUnread},
    {"GetTemplateAttr", MgrGetTemplateAttr},
    {"GetCurrentRes", MgrGetCurrentRes},
    {"GetTemplateRes", ScriptGetTemplateRes},
    {"AddXmlOverEffect", MgrAddXmlOverEffect},
    {"GetLevelSettings", MgrGetLevelSettings},
    {"IsGeneralCloudShown", MgrIsGeneralCloudShown},
    {"DisableGameTips", MgrDisableGameTips},
    {"DisableCameraMove", MgrDisableCameraMove},
    {"GlobalGetString", MgrGlobalGetString},
    {"SetFocusLB", MgrSetFocusLB},
    {"SaveGame", MgrSaveGame},
    {"HasSavedGame", MgrHasSavedGame},
    {"RemoveSaveIfLoaded", MgrRemoveSaveIfLoaded},
    {"AllowSave", MgrAllowSave},
};

}  // namespace

// Reached from the script class's "__init__". It binds the new instance to mScript, the handle
// through which Update, OnMsg and CreateDlg call the script's methods.
void DialogsMgr::AttachScriptObject(tp_obj self)
{
    tp_machine* tp = mVm->GetMachine();
    mScript->Init(self);
    // The field has to be created before the next line reads it back. "Signals_class" comes from
    // RegisterSignalsClass, which the constructor calls ahead of the modules.
    CreateTPInstanceField(tp, self, "Signals", "Signals_class");
    // The script's object is given the address of the manager's own mSignals member, so scripts
    // and Update work on the same signals.
    SetNativeInScript(tp, &mSignals, GetField(tp, self, "Signals"), &mSignals.GetHolderLinks());
}

// The constructor runs this before LoadModule, so that the modules can find "DialogsMgr_class" by
// name.
void DialogsMgr::RegisterScriptClass(NVm* vm)
{
    tp_machine* tp = vm->GetMachine();
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &InitWithCDataThen<&AttachManagerObject>);
    // Adds every entry of the table under its first column, the name scripts call. A new method
    // needs only its function and a table entry.
    TpSetFuncs(tp, cls, kManagerMethods);
    TpRegisterClass(tp, "DialogsMgr_class", cls);
}

}  // namespace Sexy
