/*
 * Decides whether the game actions attached to an item may run and hands them to the item's
 * script. FindEvent matches an event name against an action's events, TryAction requires all of
 * its conditions, and RunAction sends its acts to the owner's script and marks the action done.
 * TestCondition picks a test by the condition's id, and the tests read the target item, its
 * script, the board, the quests or the player's progress at the moment of the call.
 */
#include "game/items/CheckActions.h"

#include "core/VariantType.h"
#include "game/items/CoreItem.h"
#include "game/items/GameKeys.h"
#include "game/items/ILevelBoard.h"
#include "game/items/IQuestsMgr.h"
#include "game/items/NRes.h"
#include "game/map/MapCluster.h"
#include "game/world/IPlayerProgress.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/TpDicts.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

namespace {

using ConditionTest = bool (*)(CheckActions& checks, NGCondition& condition);

// The fact when i1 is above 0, its negation otherwise.
bool Switch(bool fact, int32_t i1)
{
    return i1 > 0 ? fact : !fact;
}

// A level-time ratio as a whole percentage, rounded half up.
int32_t Percent(float ratio)
{
    // Adding 0.5 before the cut rounds ratios of 0 and up: 0.256 becomes 25.6, then 26.1, then 26.
    return static_cast<int32_t>(ratio * 100.0f + 0.5f);
}

int32_t LevelValue(const AvString& name)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    // Without player progress a level value reads as 0, so the tests built on it still compare
    // rather than fail.
    return progress ? progress->GetLevelValue(name) : 0;
}

ILevelBoard* BoardOf(const CheckActions& checks)
{
    return checks.owner ? checks.owner->board : nullptr;
}

IQuestsMgr* QuestsOf(const CheckActions& checks)
{
    ILevelBoard* board = BoardOf(checks);
    return board ? board->GetQuestsMgr() : nullptr;
}

CoreItem* TargetOf(const CheckActions& checks, const NGCondition& condition)
{
    // An empty uid makes the owner the target, so a condition can ask about its own item.
    return checks.FindItemByUid(condition.targetUid, condition.targetLocation);
}

// The script handle of the condition's item; null when the item is missing or has no script object,
// which makes the tests that ask the item's script false.
yasper::ptr<NVmItem> TargetScript(const CheckActions& checks, const NGCondition& condition)
{
    CoreItem* item = TargetOf(checks, condition);
    return item ? item->GetVmItem() : yasper::ptr<NVmItem>();
}

// The quest tests ask about the owner's location for a negative index and keep it in the condition.
int32_t QuestLocation(const CheckActions& checks, NGCondition& condition)
{
    // Once filled in, the index stays even if the owner later changes location. Because i1 holds
    // the location, the quest tests take their yes or no from i2.
    if (condition.i1 < 0 && checks.owner) condition.i1 = checks.owner->locationIndex;
    return condition.i1;
}

bool ItemScriptSwitch(CheckActions& checks, NGCondition& condition, const char* member)
{
    yasper::ptr<NVmItem> script = TargetScript(checks, condition);
    // The members name the opposite of the condition, hence the negation: is_offscreen false makes
    // onscreen hold with i1 at 1 and fail with i1 at 0. Without a script the test fails for either
    // i1.
    return script.IsValid() && Switch(!script->GetBool(member), condition.i1);
}

bool ItemMethodSwitch(CheckActions& checks, NGCondition& condition, const char* method)
{
    yasper::ptr<NVmItem> script = TargetScript(checks, condition);
    if (!script.IsValid()) return false;
    bool answer = false;
    script->Call(method, ">b", &answer);
    return Switch(answer, condition.i1);
}

bool LevelValueSwitch(NGCondition& condition, const char* name)
{
    return Switch(LevelValue(name) > 0, condition.i1);
}

bool TestResourceCount(CheckActions&, NGCondition& condition)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    const yasper::ptr<NRes> stock = progress ? progress->GetStock() : yasper::ptr<NRes>();
    return condition.Compare(stock.IsValid() ? stock->GetValue(condition.t1) : 0);
}

bool TestEffectiveness(CheckActions& checks, NGCondition& condition)
{
    yasper::ptr<NVmItem> script = TargetScript(checks, condition);
    return script.IsValid() && condition.Compare(script->GetInt("current_effectiveness"));
}

bool TestQuestStarted(CheckActions& checks, NGCondition& condition)
{
    const int32_t location = QuestLocation(checks, condition);
    IQuestsMgr* quests = QuestsOf(checks);
    // Without a quests manager the quest counts as not started, which satisfies a condition with
    // i2 at 0 or below.
    const bool started = quests && quests->IsQuestStarted(condition.t1, location);
    return condition.i2 > 0 ? started : !started;
}

bool TestQuestCompleted(CheckActions& checks, NGCondition& condition)
{
    const int32_t location = QuestLocation(checks, condition);
    IQuestsMgr* quests = QuestsOf(checks);
    const bool complete = quests && quests->IsQuestComplete(condition.t1, location);
    return condition.i2 > 0 ? complete : !complete;
}

bool TestHasStartedQuests(CheckActions& checks, NGCondition& condition)
{
    IQuestsMgr* quests = QuestsOf(checks);
    return Switch(quests && quests->HasStartedQuests(), condition.i1);
}

bool TestOnscreen(CheckActions& checks, NGCondition& condition)
{
    return ItemScriptSwitch(checks, condition, "is_offscreen");
}

bool TestActivated(CheckActions& checks, NGCondition& condition)
{
    return ItemScriptSwitch(checks, condition, "is_deactivated");
}

bool TestActive(CheckActions& checks, NGCondition& condition)
{
    return ItemMethodSwitch(checks, condition, "is_active");
}

bool TestHasAccess(CheckActions& checks, NGCondition& condition)
{
    CoreItem* item = TargetOf(checks, condition);
    return item && Switch(item->HasAccess(), condition.i1);
}

bool TestGlobalVariable(CheckActions&, NGCondition& condition)
{
    return condition.Compare(LevelValue(condition.t1));
}

bool TestSublevel(CheckActions& checks, NGCondition& condition)
{
    ILevelBoard* board = BoardOf(checks);
    // Here i1 is a location index, not a switch, and no location matches while the board is
    // switching levels.
    return board && !board->IsSwitchingLevels() && board->GetCurrentLocation() == condition.i1;
}

bool TestInventory(CheckActions&, NGCondition& condition)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    return condition.Compare(progress ? progress->GetInventoryItemCount(condition.t1) : 0);
}

bool TestWasInVariant(CheckActions& checks, NGCondition& condition)
{
    CoreItem* item = TargetOf(checks, condition);
    if (!item) return false;
    const bool visited = item->visitedVariants.find(GameKeys::HashOfText(condition.t2)) != item->visitedVariants.end();
    return Switch(visited, condition.i1);
}

bool TestInVariant(CheckActions& checks, NGCondition& condition)
{
    CoreItem* item = TargetOf(checks, condition);
    if (!item) return false;
    const yasper::ptr<NVariant> variant = item->GetVariant();
    return Switch(variant.IsValid() && variant->name == condition.t2, condition.i1);
}

bool TestHasItem(CheckActions& checks, NGCondition& condition)
{
    CoreItem* item = TargetOf(checks, condition);
    // Absence is an answer here: a missing or removed item satisfies an i1 of 0 or below, where
    // TestInVariant fails on a missing one.
    return Switch(item && !item->removed, condition.i1);
}

bool TestNoItemOrActionComplete(CheckActions& checks, NGCondition& condition)
{
    CoreItem* item = TargetOf(checks, condition);
    // An item that is gone counts as complete, while one still there without a script object does
    // not. i1 plays no part.
    if (!item || item->removed) return true;
    yasper::ptr<NVmItem> script = item->GetVmItem();
    if (!script.IsValid()) return false;
    bool complete = false;
    script->Call("is_action_complete", ">b", &complete);
    return complete;
}

bool TestBuildingHasWorkers(CheckActions& checks, NGCondition& condition)
{
    yasper::ptr<NVmItem> script = TargetScript(checks, condition);
    if (!script.IsValid()) return false;
    int32_t workers = 0;
    script->Call("Get_workers_count", ">i", &workers);
    return Switch(workers > 0, condition.i1);
}

bool TestMissionsComplete(CheckActions&, NGCondition& condition)
{
    // This and the next three tests take a level value above 0 as done, so with i1 at 0 they hold
    // until the value is raised.
    return LevelValueSwitch(condition, "main_tasks_complete");
}

bool TestTerritoryExplored(CheckActions&, NGCondition& condition)
{
    return LevelValueSwitch(condition, "territory_complete");
}

bool TestGoldGathered(CheckActions&, NGCondition& condition)
{
    return LevelValueSwitch(condition, "gold_ship_complete");
}

bool TestSurvivedSaved(CheckActions&, NGCondition& condition)
{
    return LevelValueSwitch(condition, "survived_complete");
}

bool TestRelaxMode(CheckActions&, NGCondition& condition)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    return Switch(progress && progress->IsRelaxMode(), condition.i1);
}

// The only condition that ignores op: the elapsed share reaches the percentage.
bool TestTimeElapsed(CheckActions&, NGCondition& condition)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    // A ratio of 0.5 gives 50, which reaches an i1 of 50 but not 51. Missing progress counts as 0
    // percent elapsed.
    return Percent(progress ? progress->GetTimeElapsedRatio() : 0.0f) >= condition.i1;
}

bool TestTimeLeft(CheckActions&, NGCondition& condition)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    return condition.Compare(Percent(progress ? progress->GetTimeLeftRatio() : 0.0f));
}

bool TestUnitsCount(CheckActions& checks, NGCondition& condition)
{
    ILevelBoard* board = BoardOf(checks);
    const yasper::ptr<NVmItem> units = board ? board->GetUnitsMgrVmItem() : yasper::ptr<NVmItem>();
    int32_t count = 0;
    // The handle can only come from the owner's board, so owner is not null here. When the units
    // script object is not set up, the count stays 0 and is still compared.
    if (units.IsValid() && units->IsInitialized())
        units->Call("Get_free_real_units_count", "i>i", checks.owner->locationIndex, &count);
    return condition.Compare(count);
}

// A row of the table in TestCondition. The id is a reference, so the string behind it has to
// outlive the table.
struct ConditionEntry {
    const AvString& id;
    ConditionTest test;
};

}  // namespace

CheckActions::~CheckActions()
{
    actions.Clear();
}

void CheckActions::Register()
{
    // An early return leaves registered unset, so a later call can succeed once the checks are
    // enabled and the owner has a board. After a success further calls do nothing, which keeps the
    // board from getting the same checks twice.
    if (registered || !enabled || !owner || !owner->board) return;
    owner->board->RegisterChecks(this);
    registered = true;
}

yasper::ptr<NGameAction> CheckActions::FindEvent(const AvString& eventName,
                                                 const yasper::ptr<NGameAction>& action) const
{
    if (!enabled || !action.IsValid()) return yasper::ptr<NGameAction>();
    for (const yasper::ptr<NGEvent>& event : action->events) {
        // An event matches by its own id or, when that is _another_event, by the name in t1. The
        // action itself comes back, so null means no match, disabled checks or a null action.
        if (event->id == eventName || (event->id == "_another_event" && event->t1 == eventName)) return action;
    }
    return yasper::ptr<NGameAction>();
}

void CheckActions::TryAction(const yasper::ptr<NGameAction>& action)
{
    // The first failing condition ends the attempt, with nothing run and the later conditions
    // untested. An action without conditions runs at once.
    for (const yasper::ptr<NGCondition>& condition : action->conditions)
        if (!TestCondition(*condition)) return;
    RunAction(action);
}

void CheckActions::RunAction(const yasper::ptr<NGameAction>& action)
{
    for (const yasper::ptr<NGAction>& act : action->actions) {
        // Looked up anew for each act, because the script call of one act can change what the
        // owner has. Without a script or its machine the act is skipped.
        const yasper::ptr<NVmItem> script = owner ? owner->GetVmItem() : yasper::ptr<NVmItem>();
        if (!script.IsValid() || !script->GetTP()) continue;
        VariantDict params;
        const auto text = [&params](const char* key, const AvString& value) {
            VariantType entry;
            entry.type = VariantType::String;
            entry.str = value;
            params[key] = entry;
        };
        // The script's do_game_action receives these keys, so renaming one means changing the
        // scripts too. ts travels outside the dictionary, as the second argument.
        text("type", act->id);
        text("txt_param1", act->t1);
        text("txt_param2", act->t2);
        text("txt_param3", act->t3);
        params["int_param1"] = VariantType(act->i1);
        params["int_param2"] = VariantType(act->i2);
        params["is_offscreen"] = VariantType(act->oa);
        const tinypy::tp_obj dict = script->DictToTp(&params);
        script->Call("do_game_action", "ti>", dict, act->ts);
    }
    action->done = true;
}

bool CheckActions::TestCondition(NGCondition& condition)
{
    // Without an owner that has a script object every condition fails, even one that asks only
    // about the player's progress.
    if (!owner || !owner->GetVmItem().IsValid()) return false;
    const GameKeys::ConditionKeys& keys = GameKeys::Conditions();
    static const AvString missionsComplete("m_global_missions_complete"), territoryExplored("m_territory_explored"),
        goldGathered("m_gold_gathered"), survivedSaved("m_survived_saved"), relaxMode("is_relax_mode"),
        timeElapsed("time_elapsed"), timeLeft("time_left");
    const ConditionEntry table[] = {
        {keys.resourceCount, TestResourceCount},
        {keys.effectivenessValue, TestEffectiveness},
        {keys.questStarted, TestQuestStarted},
        {keys.questCompleted, TestQuestCompleted},
        {keys.hasStartedQuests, TestHasStartedQuests},
        {keys.onscreen, TestOnscreen},
        {keys.activated, TestActivated},
        {keys.active, TestActive},
        {keys.hasAccess, TestHasAccess},
        {keys.isGlobalVariable, TestGlobalVariable},
        {keys.isSublevel, TestSublevel},
        {keys.hasInventory, TestInventory},
        {keys.wasInVariant, TestWasInVariant},
        {keys.inVariant, TestInVariant},
        {keys.hasItem, TestHasItem},
        {keys.noItemOrActionComplete, TestNoItemOrActionComplete},
        {keys.buildingHasWorkers, TestBuildingHasWorkers},
        {missionsComplete, TestMissionsComplete},
        {territoryExplored, TestTerritoryExplored},
        {goldGathered, TestGoldGathered},
        {survivedSaved, TestSurvivedSaved},
        {relaxMode, TestRelaxMode},
        {timeElapsed, TestTimeElapsed},
        {timeLeft, TestTimeLeft},
        {keys.unitsCount, TestUnitsCount},
    };
    for (const ConditionEntry& entry : table)
        if (condition.id == entry.id) return entry.test(*this, condition);
    // An unknown id counts as failed, so TryAction does not run an action that carries one.
    return false;
}

CoreItem* CheckActions::FindItemByUid(const AvString& itemUid, int32_t locationIndex) const
{
    if (itemUid.empty()) return owner;
    if (!owner || !owner->board) return nullptr;
    // A negative index means the owner's location: -1 with the owner in location 2 searches
    // cluster 2, while 0 names location 0 itself.
    const yasper::ptr<MapCluster> cluster =
        owner->board->FindCluster(locationIndex < 0 ? owner->locationIndex : locationIndex);
    if (!cluster.IsValid()) return nullptr;
    yasper::ptr<CoreItem> item;
    // The raw pointer gives no share in the item. It is good only while the cluster or another
    // holder keeps the item, so use it at once and do not store it.
    return cluster->byUid.TryGet(itemUid, &item) ? item.get() : nullptr;
}

void CheckActions::Serialize(SerializeContainer* container)
{
    // The registered flag is not saved here, so saved data says nothing of whether the board knows
    // these checks. The order of the two fields is the saved format.
    container->SerializeBool(&enabled);
    SerializeArrayOfSharedPtr<NGameAction>(*container, actions);
}

}  // namespace Sexy
