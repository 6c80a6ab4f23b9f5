#pragma once
// The root of every object standing on the map: its anchor cell and pixel position, template names,
// uid, location, access and fog flags, and the embedded state machine, message queue and timed signals.
// It pairs the native object with one script object through a script handle and forwards to it: queued
// messages reach "on_msg" (the first "on_create" reaches "on_create"), immediate ones "on_msg_now",
// state-machine callbacks the methods of the script object's "fsm_methods" member. Its layered drawer
// reads the element's position, fog flags and message queue.
//
// Queued messages and signals run on every second Update, with the time of both updates. Items whose
// kind sets `noMessages` or `inert` drop messages; `inert` items do not step their state machine either.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "game/draw/LayeredDrawer.h"
#include "platform/yasper.h"
#include "script/bridge/NVmItem.h"
#include "script/services/AvFSM.h"
#include "script/services/IFSMReceiver.h"
#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "serialize/ISerializeItem.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class Graphics;
class ILevelBoard;
class PassMap;
class Transform;

class BaseElement : public IMsgListener, public IFSMReceiver, public ISerializeItem, public IDrawerOwner {
public:
    using Params = AvHashDict<std::string, std::string>;

    BaseElement();
    ~BaseElement() override;
    BaseElement(const BaseElement&) = delete;
    BaseElement& operator=(const BaseElement&) = delete;

    virtual AvString GetTypeName() const = 0;
    // The value of a parameter the scripts ask for by key; None here, the kinds answer their own keys.
    virtual tinypy::tp_obj GetParam(tinypy::tp_machine* machine, const AvString& key);
    virtual void SetRemoved();
    virtual void SetBoard(ILevelBoard* newBoard) { board = newBoard; }
    virtual void Update(int dt);
    // Draws one layer of the drawer from the drawing origin offset, unless the item is in fog, invisible,
    // or partly in fog and not a building (only buildings show while partly fogged).
    virtual void Draw(Graphics* graphics, TPoint<float> offset, Transform* transform, int32_t layer);
    // Stores the cell and puts the pixel position at its centre.
    virtual void SetCell(int32_t newCol, int32_t newRow);
    // The click areas of the item kinds answer these (map pixel coordinates); nothing is hit here.
    virtual AvString PartAt(float, float) { return AvString(); }
    virtual AvString Click(float, float) { return AvString(); }
    virtual bool IsButtonAt(float, float) { return false; }
    virtual bool ClickButton(float, float) { return false; }
    virtual bool HasAccess();
    virtual void SetAccessible(bool value) { accessible = value; }
    virtual bool HasGeneralAccess();
    virtual void SetGeneralAccessible(bool value) { generalAccessible = value; }
    virtual bool ReservedQuery() { return false; }
    // Drops this element's reference to its script handle; the handle forgets the twin when it goes.
    virtual void ReleaseScriptObject();
    // Called by the script bridge when the script side lets go of the item's wrapper.
    void DropScriptHandle() { ReleaseScriptObject(); }

    void OnMsg(const AvString& msgName, const AvString& param1, const AvString& param2, const Params& params) override;

    bool OnCanEnter(AvString a, AvString b) override;
    bool OnCanExit(AvString a, AvString b) override;
    void OnEnter(AvString a, AvString b) override;
    void OnExit(AvString a, AvString b) override;
    void OnStateChanged() override;
    void OnHandle(AvString a, AvString b) override;
    void OnStateUpdate(AvString state, int dt) override;

    // Queues a message unless the element is inert or takes no messages.
    void SendMsg(const AvString& msgName, const AvString& param1, const AvString& param2, const Params& params);
    // Calls the script's "on_msg_now" at once when the script object is there.
    void SendMsgNow(const AvString& msgName, const AvString& param1, const AvString& param2, const Params& params);

    // The handle when its script object is initialised, else a null handle.
    yasper::ptr<NVmItem> GetVmItem() const;
    tinypy::tp_obj GetScriptObject() const;
    // The map of the element's location.
    yasper::ptr<PassMap> GetPassMap() const;

    bool IsType(const AvString& value) const { return type == value; }
    bool IsTypeAndSubType(const AvString& typeValue, const AvString& subtypeValue) const
    {
        return type == typeValue && subtype == subtypeValue;
    }
    bool IsTypeInList(const AvArray<AvString>& list) const;
    bool IsSubType(const AvString& value) const { return subtype == value; }
    bool IsSubTypeInList(const AvArray<AvString>& list) const;

    // The kind of the map item a level file's element describes, by the type of the template its "name"
    // attribute names: 0 unit, 1 building, 2 tree or other item, -1 anything else.
    static int GetItemKindOfNode(const pugi::xml_node& node);

    TPoint<float> GetDrawerPosition() const override { return TPoint<float>(x, y); }
    bool IsFullyInFog() const override { return inFog; }
    bool IsPartiallyInFog() const override { return partlyInFog; }
    NMsgSystem* GetDrawerMessageQueue() override { return &messages; }

    // The script pass of a saved game: the board reads or writes the element's script object.
    void DoPythonPart(SerializeContainer* container) override;
    // Needs serializeLevel 1, which the concrete kind's and the core item's Serialize set on the way
    // down; any other depth raises SerializeError ("Deserialization failure: creating partial object!").
    void Serialize(SerializeContainer* container) override;

    // Elements set removed since the board's last sweep.
    static int32_t RemovedElementCount;
    // Counts the changes that can move or change what the player clicks on the map: an item (not a unit)
    // added to a location or taken out of it, set removed, moved to another cell, or given other click
    // areas or another variant. What the board derives from the clickable items is computed again only when
    // it has changed. Never saved; it only grows.
    static uint32_t ClickableChanges;

    // Numbers the elements in the order they are made (from 1, never reused, not saved): the depth
    // sorter's last tie-break, so that drawing orders do not depend on memory addresses.
    const uint64_t creationNumber;

    const char* className = nullptr;
    int32_t row = 0;
    int32_t col = 0;
    float x = 11.0f;
    float y = 7.0f;
    AvString name;
    AvString type;
    AvString subtype;
    uint32_t subtypeHash = 0;
    bool revealed = false;
    bool accessible = false;
    bool generalAccessible = false;
    bool mouseActive = true;
    ILevelBoard* board = nullptr;
    AvFSM fsm;
    yasper::ptr<NVmItem> vmItem;
    bool onCreateSent = false;
    int32_t tickCounter = 0;
    int32_t pendingDt = 0;
    int32_t serializeLevel = 0;
    AvString uid;
    int32_t locationIndex = -1;
    LayeredDrawer drawer;
    NMsgSystem messages;
    NSignalsSystem signals;
    int32_t kindFlags = 0;
    bool removed = false;
    bool fsmInUse = false;
    bool inWindow = false;
    bool noMessages = false;
    bool inert = false;
    bool drawerOnlyInWindow = false;
    bool invisible = false;
    bool roadThrough = false;
    bool inFog = true;
    bool partlyInFog = true;
    int32_t itemKind = -1;

private:
    // The twin's "fsm_methods" member when callbacks go to the script, else null.
    bool FsmTarget(tinypy::tp_obj* methods) const;
    bool HasLiveScript() const { return vmItem.IsValid() && vmItem->IsInitialized() && vmItem->GetTP(); }
};

}  // namespace Sexy
