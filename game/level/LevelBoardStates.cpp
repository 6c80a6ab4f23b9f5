/*
 * Reacts to the board's named states and to the messages that reach it. Entering "game_default" or
 * "game_build" queues a timed signal instead of enabling clicks at once; the click flags are set
 * in OnMsg, when a "signal_msg" arrives with the signal's name as its first parameter.
 * SetGameState passes state changes to the state machine, and GetGameState reads the current one
 * back from it.
 */
#include "engine/EngineLog.h"
#include "game/level/ILevelApp.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "script/bridge/NVm.h"
#include "script/services/NStateStr.h"

namespace Sexy {

namespace {

const char* const kEnableClicks = "enable_clicks";
const char* const kScriptEnableClicks = "script_enable_clicks";
constexpr int kEnableClicksTime = 200;

}  // namespace

void LevelBoard::OnMsg(const AvString& name, const AvString& param1, const AvString&, const Params&)
{
    if (name == "signal_msg") {
        if (param1 == kEnableClicks)
            clicksEnabled = true;
        else if (param1 == kScriptEnableClicks)
            scriptClicksEnabled = true;
    } else if (name == "global_event") {
        gameActions.OnGlobalEvent(param1);
    } else if (name == "switch_to_build_mode") {
        EnterBuildMode(param1);
    }
}

void LevelBoard::OnStateEnter(NStateStr* state)
{
    if (!state) return;
    if (state->name == "game_default") {
        buildPreview.SetHidden(true);
        ShowPlacementTip(nullptr);
        signals.AddSignal(kEnableClicks, kEnableClicksTime);
        highlights.Clear();
    } else if (state->name == "game_build") {
        signals.AddSignal(kEnableClicks, kEnableClicksTime);
        // With a fixed place, build mode starts with the drag state cleared and the focus on the
        // nearest "map_place" in the current cluster.
        if (fixedPlace) {
            ResetDragHelpers();
            if (buildingsMgr.IsValid() && currentCluster.IsValid())
                buildingsMgr->FocusNearestMapPlace(currentCluster->items, fixedName, "map_place");
        }
    }
}

void LevelBoard::OnStateExit(NStateStr*) {}

bool LevelBoard::CanChangeState(NStateStr*, NStateStr*)
{
    return true;
}

void LevelBoard::OnEffectComplete(std::string, std::string, std::string) {}

void LevelBoard::PostBoardMessage(const AvString& name, const AvString& param1, const AvString& param2,
                                  const Params& params)
{
    messages.SendMsg(name, param1, param2, &params);
}

void LevelBoard::EnableScriptClicksAfter(int32_t milliseconds)
{
    // Zero sets the flag here, without a signal; other values hold script clicks off until the
    // signal comes back through OnMsg.
    if (milliseconds == 0) {
        scriptClicksEnabled = true;
        return;
    }
    scriptClicksEnabled = false;
    signals.AddSignal(kScriptEnableClicks, milliseconds);
}

void LevelBoard::TimeIsUp()
{
    // The script is called while timeIsUp still has its old value.
    if (vm) vm->Call("level_board", "Time_is_up", ">");
    timeIsUp = true;
    night.StartNightFall();
}

void LevelBoard::SetGameState(const AvString& state)
{
    // Compared before SetState, since afterwards GetGameState would no longer give the state being
    // left.
    if (state != GetGameState() && levelStarted) {
        if (ILevelApp* app = ILevelApp::Get()) app->AllowSingleDialogs(state != "game_build");
    }
    states.SetState(state, NStateMachineStr::kEndless);
}

AvString LevelBoard::GetGameState() const
{
    return states.GetCurrentState();
}

}  // namespace Sexy
