/*
 * Runs the native side of a map element and hands its events to the script object behind vmItem.
 * The constructor makes the element the listener of its own message queue and the receiver of its
 * own state machine, so what SendMsg queues comes back through OnMsg during Update, and state
 * changes come back through the callbacks that use FsmTarget. Both paths skip the script while it
 * is not live. Serialize saves or restores the element's fields together with the state of those
 * services.
 */
#include "game/items/BaseElement.h"

#include "core/TPoint.h"
#include "engine/EngineLog.h"
#include "game/items/ILevelBoard.h"
#include "game/items/TemplatesReader.h"
#include "game/map/PassMap.h"
#include "script/bridge/NVm.h"
#include "script/bridge/TpDicts.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

#include <atomic>
#include <cstdint>

namespace Sexy {

int32_t BaseElement::RemovedElementCount = 0;
uint32_t BaseElement::ClickableChanges = 0;

namespace {

// Items are made on the level-loading thread and on the main thread.
std::atomic<uint64_t> gCreatedElements{0};

}  // namespace

// The embedded services are given pointers to this element or its queue, which a move to another
// address would leave pointing at the old place.
BaseElement::BaseElement() : creationNumber(++gCreatedElements), vmItem(new NVmItem())
{
    messages.AddListener(this);
    fsm.SetReceiver(this);
    signals.SetMsgSystem(&messages);
    drawer.SetOwner(this);
}

BaseElement::~BaseElement()
{
    signals.Clear();
    messages.RemoveAllListeners();
    vmItem = yasper::ptr<NVmItem>();
}

// Only marks and counts; the element stays allocated. Every call raises both counters, also for an
// element already removed, so call it once per element.
void BaseElement::SetRemoved()
{
    ++RemovedElementCount;
    ++ClickableChanges;
    removed = true;
}

void BaseElement::Draw(Graphics* graphics, TPoint<float> offset, Transform* transform, int32_t layer)
{
    if (inFog || invisible || (partlyInFog && itemKind != 1)) return;
    drawer.DrawLayer(graphics, offset, transform, layer);
}

// Messages and signals get the time of two ticks at once: with dt 16 and then 17, the first call
// only stores 16 and the second passes on 33. While inert, pendingDt is overwritten and not
// summed, so the time spent inert does not arrive in one burst later.
void BaseElement::Update(int dt)
{
    ++tickCounter;
    if ((tickCounter & 1) == 0 && !inert) {
        const int total = pendingDt + dt;
        if (!noMessages) messages.Update(total);
        // Tested again, because a message just delivered can run script code that changes
        // noMessages.
        if (!noMessages) signals.Update(total);
        pendingDt = 0;
    } else {
        pendingDt = dt;
    }
    // Waits for on_create, so this step does not call the script's state methods before the script
    // has been started. The queue above may deliver on_create in this same call.
    if (!inert && fsmInUse && onCreateSent) fsm.Update(dt);
    if (!removed && (!drawerOnlyInWindow || inWindow)) drawer.Update(dt);
}

tinypy::tp_obj BaseElement::GetParam(tinypy::tp_machine*, const AvString&)
{
    return tinypy::tp_None;
}

void BaseElement::DoPythonPart(SerializeContainer* container)
{
    if (!board) {
        EngineLog("BaseElement::DoPythonPart : ERROR : element %s has no board", uid.c_str());
        return;
    }
    board->SerializeScriptObject(vmItem, this, container, false);
}

int BaseElement::GetItemKindOfNode(const pugi::xml_node& node)
{
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    if (!reader.IsValid()) return -1;
    // Trimmed as the template lookup trims it: the item made afterwards is found under the same name.
    AvString name(node.attribute("name").as_string());
    const AvString kind = reader->GetTemplateType(name.Trim());
    if (kind == "tree" || kind == "different") return 2;
    if (kind == "building") return 1;
    if (kind == "unit") return 0;
    return -1;
}

// Odd rows sit half a cell further right: a step in col is 22 pixels, and the row's lowest bit
// adds 11. Column 3, row 5 gives x = 11 * (6 + 1 + 1) = 88 and y = 7 * 6 = 42; cell 0, 0 gives the
// field defaults 11 and 7.
void BaseElement::SetCell(int32_t newCol, int32_t newRow)
{
    col = newCol;
    row = newRow;
    // A unit walks from cell to cell, and never counts as clickable.
    if (itemKind != 0) ++ClickableChanges;
    // In 64 bits: a cell from a level map or a saved game may lie anywhere in the int range.
    x = static_cast<float>(11 * (2 * int64_t(newCol) + 1 + (newRow & 1)));
    y = static_cast<float>(7 * (int64_t(newRow) + 1));
}

bool BaseElement::HasAccess()
{
    return accessible && !partlyInFog && !inFog;
}

bool BaseElement::HasGeneralAccess()
{
    return generalAccessible && !partlyInFog && !inFog;
}

// Without the handle HasLiveScript is false: messages are dropped from then on, and state changes
// go ahead without asking the script.
void BaseElement::ReleaseScriptObject()
{
    vmItem = yasper::ptr<NVmItem>();
}

void BaseElement::OnMsg(const AvString& msgName, const AvString& param1, const AvString& param2, const Params& params)
{
    // A message delivered without a live script is lost, not kept. An on_create lost this way
    // leaves onCreateSent false, and Update then does not step the state machine.
    if (!HasLiveScript()) return;
    const tinypy::tp_obj dict = StrDictToTp(vmItem->GetTP(), &params);
    if (inert || noMessages) return;
    if (!onCreateSent && msgName == "on_create") {
        // Set before the call, so a second on_create delivered while the script is still running
        // the first goes to on_msg.
        onCreateSent = true;
        vmItem->Call("on_create", ">");
        return;
    }
    vmItem->Call("on_msg", "ssst>", msgName, param1, param2, dict);
}

void BaseElement::SendMsg(const AvString& msgName, const AvString& param1, const AvString& param2, const Params& params)
{
    if (inert || noMessages) return;
    messages.SendMsg(msgName, param1, param2, &params);
}

// Goes past the queue, so inert and noMessages do not hold it back.
void BaseElement::SendMsgNow(const AvString& msgName, const AvString& param1, const AvString& param2,
                             const Params& params)
{
    if (!HasLiveScript()) return;
    const tinypy::tp_obj dict = StrDictToTp(vmItem->GetTP(), &params);
    vmItem->Call("on_msg_now", "ssst>", msgName, param1, param2, dict);
}

yasper::ptr<NVmItem> BaseElement::GetVmItem() const
{
    if (vmItem.IsValid() && vmItem->IsInitialized()) return vmItem;
    return yasper::ptr<NVmItem>();
}

tinypy::tp_obj BaseElement::GetScriptObject() const
{
    return vmItem.IsValid() ? vmItem->GetObject() : tinypy::tp_None;
}

yasper::ptr<PassMap> BaseElement::GetPassMap() const
{
    if (!board) return yasper::ptr<PassMap>();
    // A negative locationIndex, the default, stands for the board's current location.
    return board->GetPassMap(locationIndex < 0 ? board->GetCurrentLocation() : locationIndex);
}

bool BaseElement::IsTypeInList(const AvArray<AvString>& list) const
{
    for (const AvString& entry : list)
        if (entry == type) return true;
    return false;
}

bool BaseElement::IsSubTypeInList(const AvArray<AvString>& list) const
{
    for (const AvString& entry : list)
        if (entry == subtype) return true;
    return false;
}

bool BaseElement::FsmTarget(tinypy::tp_obj* methods) const
{
    if (!fsmInUse || !HasLiveScript()) return false;
    *methods = vmItem->Get("fsm_methods");
    return methods->type != tinypy::TP_NONE;
}

bool BaseElement::OnCanEnter(AvString a, AvString b)
{
    tinypy::tp_obj methods;
    // With no script to ask there is no objection, so the transition is allowed.
    if (!FsmTarget(&methods)) return true;
    bool result = true;
    vmItem->GetNVm()->CallObj(&methods, "fsm_on_can_enter", "ss>b", a, b, &result);
    return result;
}

bool BaseElement::OnCanExit(AvString a, AvString b)
{
    tinypy::tp_obj methods;
    if (!FsmTarget(&methods)) return true;
    bool result = true;
    vmItem->GetNVm()->CallObj(&methods, "fsm_on_can_exit", "ss>b", a, b, &result);
    return result;
}

void BaseElement::OnEnter(AvString a, AvString b)
{
    tinypy::tp_obj methods;
    if (FsmTarget(&methods)) vmItem->GetNVm()->CallObj(&methods, "fsm_on_enter", "ss>", a, b);
}

void BaseElement::OnExit(AvString a, AvString b)
{
    tinypy::tp_obj methods;
    if (FsmTarget(&methods)) vmItem->GetNVm()->CallObj(&methods, "fsm_on_exit", "ss>", a, b);
}

void BaseElement::OnStateChanged()
{
    tinypy::tp_obj methods;
    if (FsmTarget(&methods)) vmItem->GetNVm()->CallObj(&methods, "fsm_on_state_changed", ">");
}

void BaseElement::OnHandle(AvString a, AvString b)
{
    tinypy::tp_obj methods;
    if (FsmTarget(&methods)) vmItem->GetNVm()->CallObj(&methods, "fsm_on_handle", "ss>", a, b);
}

void BaseElement::OnStateUpdate(AvString, int)
{
    // The scripts time their states themselves (on_update and their signals); the machine's per-state
    // update has nothing to tell them.
}

// The order of these calls is the save format: moving, adding or dropping one shifts every value
// after it. The static removed counter travels with each element, so loading one overwrites the
// shared value.
void BaseElement::Serialize(SerializeContainer* container)
{
    if (serializeLevel != 1) ThrowSerializeError("Deserialization failure: creating partial object!");
    // Cell, position and hash go through locals that are copied back, which is what makes a load
    // take effect. NCell takes the row first, while SetCell takes the column first.
    NCell cell(row, col);
    TPoint<float> position(x, y);
    container->SerializeInt(&RemovedElementCount);
    container->SerializeCell(&cell);
    row = cell.row;
    col = cell.col;
    container->SerializePointF(&position);
    x = position.x;
    y = position.y;
    container->SerializeString(&name);
    container->SerializeString(&type);
    container->SerializeString(&subtype);
    unsigned int hash = subtypeHash;
    container->SerializeUInt(&hash);
    subtypeHash = hash;
    container->SerializeBool(&revealed);
    container->SerializeBool(&accessible);
    container->SerializeBool(&generalAccessible);
    container->SerializeBool(&mouseActive);
    fsm.SerializeWrapper(container);
    container->SerializeBool(&onCreateSent);
    container->SerializeInt(&tickCounter);
    container->SerializeInt(&pendingDt);
    container->SerializeString(&uid);
    container->SerializeInt(&locationIndex);
    container->SerializeBool(&removed);
    container->SerializeBool(&fsmInUse);
    drawer.SerializeWrapper(container);
    messages.SerializeWrapper(container);
    signals.SerializeWrapper(container);
    container->SerializeBool(&inWindow);
    container->SerializeInt(&kindFlags);
    container->SerializeBool(&noMessages);
    container->SerializeBool(&inert);
    container->SerializeBool(&drawerOnlyInWindow);
    container->SerializeBool(&invisible);
    container->SerializeBool(&roadThrough);
    container->SerializeBool(&inFog);
    container->SerializeBool(&partlyInFog);
    container->SerializeInt(&itemKind);
}

}  // namespace Sexy
