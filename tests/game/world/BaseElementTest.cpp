// The base element with a real script machine: cell and pixel position, access under fog, message
// timing and the first "on_create", inert and message-less items, state-machine callbacks into
// "fsm_methods", and the handle's hold on its twin.

#include "MapFixtures.h"

#include "game/map/MapPath.h"

#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/Builtins.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"

#include <cstdint>

using namespace Sexy;
using namespace tinypy;
using namespace worldtest;

namespace {

// The hooks append to the item's log, so one string shows both what arrived and in which order.
// The state hooks write through owner into the same log. fsm_on_can_enter refuses only the state
// 'locked', and fsm_on_can_exit agrees without leaving a trace. on_msg_now reads params['k'], so a
// test that sends to a paired item with SendMsgNow has to give that key.
const char* const kItemScript = "class Fsm:\n"
                                "    def __init__(self, owner):\n"
                                "        self.owner = owner\n"
                                "    def fsm_on_can_enter(self, a, b):\n"
                                "        self.owner.log = self.owner.log + 'can_enter:' + a + ';'\n"
                                "        return a != 'locked'\n"
                                "    def fsm_on_can_exit(self, a, b):\n"
                                "        return True\n"
                                "    def fsm_on_enter(self, a, b):\n"
                                "        self.owner.log = self.owner.log + 'enter:' + a + ';'\n"
                                "    def fsm_on_exit(self, a, b):\n"
                                "        self.owner.log = self.owner.log + 'exit:' + a + ';'\n"
                                "    def fsm_on_state_changed(self):\n"
                                "        self.owner.log = self.owner.log + 'changed;'\n"
                                "    def fsm_on_handle(self, a, b):\n"
                                "        pass\n"
                                "class Item:\n"
                                "    def __init__(self):\n"
                                "        self.log = ''\n"
                                "        self.fsm_methods = Fsm(self)\n"
                                "    def on_create(self):\n"
                                "        self.log = self.log + 'create;'\n"
                                "    def on_msg(self, name, a, b, params):\n"
                                "        self.log = self.log + 'msg:' + name + ':' + a + ';'\n"
                                "    def on_msg_now(self, name, a, b, params):\n"
                                "        self.log = self.log + 'now:' + name + ':' + params['k'] + ';'\n"
                                "item = Item()\n";

// Each test gets a machine of its own with the item script imported. Elements are locals of the
// tests, so they go before vm, whose address they are given.
class BaseElementScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        vm.Init();
        mCode = ScriptCompiler::Compile(kItemScript, "items_test.py", false);
        module =
            tp_import_cstr(vm.GetMachine(), nullptr, "items_test", mCode.data(), static_cast<int32_t>(mCode.size()));
    }

    // A building paired with a fresh script object.
    yasper::ptr<Building> Paired()
    {
        yasper::ptr<Building> element(new Building());
        // The handle gets its machine before it is given an object of that machine. Item is called
        // with an empty argument list, so each element has its own instance and a log that starts
        // empty.
        element->vmItem->SetNVm(&vm);
        const tp_obj cls = tp_get(vm.GetMachine(), module, tp_make_string("Item"));
        element->vmItem->Init(tp_call(vm.GetMachine(), cls, tp_make_list(vm.GetMachine())));
        return element;
    }

    static std::string Log(const yasper::ptr<Building>& element) { return element->vmItem->GetString("log"); }

    NVm vm;
    tp_obj module{};
    std::string mCode;
};

TEST(BaseElement, PositionAndAccess)
{
    Building element;
    EXPECT_EQ(element.row, 0);
    // The numbers follow x = 11 * (2 * col + 1), plus 11 in odd rows, and y = 7 * (row + 1). Cell
    // (0, 0) gives 11 and 7; cell (3, 5) gives 11 * 8 = 88 and 7 * 6 = 42.
    EXPECT_EQ(element.x, 11.0f);
    EXPECT_EQ(element.y, 7.0f);
    element.SetCell(3, 5);
    EXPECT_EQ(element.col, 3);
    EXPECT_EQ(element.row, 5);
    EXPECT_EQ(element.x, 88.0f);
    EXPECT_EQ(element.y, 42.0f);
    // A cell at the end of the int range (a level map or a saved game may give one) places the item
    // without wrapping.
    element.SetCell(INT32_MAX, INT32_MAX);
    // INT32_MAX is odd, so the odd-row shift applies and the factor is 2 * col + 2. Doubling this
    // column in a 32-bit integer would overflow, so the sum has to be done in a wider range.
    EXPECT_FLOAT_EQ(element.x, 11.0f * (2.0f * float(INT32_MAX) + 2.0f));
    EXPECT_FLOAT_EQ(element.y, 7.0f * (float(INT32_MAX) + 1.0f));
    element.SetCell(3, 5);
    // The qualified calls run the base version even if Building overrides it. With accessible set,
    // fog alone decides: either flag is enough to deny access.
    element.BaseElement::SetAccessible(true);
    struct Case {
        bool inFog, partly, access;
    };
    for (const Case& c :
         {Case{true, true, false}, Case{false, true, false}, Case{true, false, false}, Case{false, false, true}}) {
        element.inFog = c.inFog;
        element.partlyInFog = c.partly;
        EXPECT_EQ(element.BaseElement::HasAccess(), c.access) << c.inFog << c.partly;
    }
    AvArray<AvString> kinds;
    EXPECT_FALSE(element.IsSubTypeInList(kinds));
    kinds.push_back("mill");
    element.subtype = "mill";
    EXPECT_TRUE(element.IsSubTypeInList(kinds));
    EXPECT_FALSE(element.IsSubType("mil"));
    // The counter is static and keeps its value between tests, so only its change can be checked.
    const int32_t removedBefore = BaseElement::RemovedElementCount;
    element.SetRemoved();
    EXPECT_EQ(BaseElement::RemovedElementCount, removedBefore + 1);
}

TEST(BaseElement, TheDrawerStepsEveryUpdateUnlessRemovedOrOutOfWindow)
{
    struct Case {
        bool removed, onlyInWindow, inWindow, inFog;
        int32_t steps;
    };
    const Case cases[] = {
        {false, false, false, false, 3}, {true, false, false, false, 0}, {false, true, false, false, 0},
        {false, true, true, false, 3},   {false, false, false, true, 0},  // the drawer hides with its owner
    };
    for (const Case& c : cases) {
        Building element;
        element.removed = c.removed;
        element.drawerOnlyInWindow = c.onlyInWindow;
        element.inWindow = c.inWindow;
        element.inFog = c.inFog;
        for (int i = 0; i < 3; ++i) element.Update(10);
        EXPECT_EQ(element.drawer.GetUpdateCount(), c.steps) << c.removed << c.onlyInWindow << c.inWindow << c.inFog;
    }
    // The drawer reads its owner's position, fog and queue.
    Building element;
    element.SetCell(2, 1);
    EXPECT_EQ(element.drawer.GetOwner()->GetDrawerPosition().x, 66.0f);
    // Compared by address: the drawer must see the element's own queue, not a copy.
    EXPECT_EQ(element.drawer.GetOwner()->GetDrawerMessageQueue(), &element.messages);
}

TEST(BaseElement, DefaultsOfTheKindOperationsAndTheScriptPass)
{
    FakeBoard board;
    yasper::ptr<Building> element = MakeItem<Building>(board, 1, 1, yasper::ptr<ItemTiles>());
    EXPECT_EQ(element->GetParam(nullptr, "anything").type, TP_NONE);
    EXPECT_EQ(element->PartAt(10.0f, 10.0f), "");
    EXPECT_EQ(element->Click(10.0f, 10.0f), "");
    EXPECT_FALSE(element->IsButtonAt(10.0f, 10.0f));
    EXPECT_FALSE(element->ClickButton(10.0f, 10.0f));
    SerializeContainer container;
    // The pass goes through the board, which is handed the element itself; the count stays at one
    // after the element without a board tries.
    element->DoPythonPart(&container);
    ASSERT_EQ(board.scriptPasses.size(), 1u);
    EXPECT_EQ(board.scriptPasses[0], element.get());
    Building alone;  // without a board the pass is skipped with a log line
    alone.DoPythonPart(&container);
    EXPECT_EQ(board.scriptPasses.size(), 1u);
}

TEST_F(BaseElementScript, QueuedMessagesArriveOnEvenUpdates)
{
    yasper::ptr<Building> element = Paired();
    const BaseElement::Params none;
    // The first update delivers nothing and the second empties the queue in sending order. Only
    // the first on_create calls the script's on_create method; once that has happened, a later one
    // arrives through on_msg like any other name.
    element->SendMsg("on_create", "", "", none);
    element->SendMsg("click", "a", "", none);
    element->SendMsg("on_create", "again", "", none);
    element->Update(10);
    EXPECT_EQ(Log(element), "");
    element->Update(10);
    EXPECT_EQ(Log(element), "create;msg:click:a;msg:on_create:again;");
    EXPECT_TRUE(element->onCreateSent);

    BaseElement::Params params;
    params.Insert("k", "v");
    element->SendMsgNow("mouse_in", "", "", params);  // no queue, no waiting
    EXPECT_EQ(Log(element), "create;msg:click:a;msg:on_create:again;now:mouse_in:v;");
}

TEST_F(BaseElementScript, InertAndMessageLessItemsDropMessages)
{
    for (const bool inert : {true, false}) {
        yasper::ptr<Building> element = Paired();
        const BaseElement::Params none;
        // This message is queued before the flag goes up and survives it, while the one sent under
        // the flag is dropped at the send. Either flag therefore blocks both sending and delivery,
        // but does not empty the queue.
        element->SendMsg("click", "queued", "", none);
        element->inert = inert;
        // One flag is set per pass, so each is shown to work without the other.
        element->noMessages = !inert;
        element->SendMsg("click", "dropped", "", none);
        for (int i = 0; i < 4; ++i) element->Update(10);
        EXPECT_EQ(Log(element), "") << inert;
        element->inert = false;
        element->noMessages = false;
        element->Update(10);
        element->Update(10);
        EXPECT_EQ(Log(element), "msg:click:queued;") << inert;  // kept in the queue, delivered later
    }
    Building unpaired;  // no script object: messages are dropped quietly
    unpaired.SendMsg("click", "", "", BaseElement::Params());
    unpaired.Update(1);
    unpaired.Update(1);
    unpaired.SendMsgNow("mouse_in", "", "", BaseElement::Params());
}

TEST_F(BaseElementScript, StateMachineCallbacksReachFsmMethods)
{
    yasper::ptr<Building> element = Paired();
    element->fsm.AddTransition("go", "idle", "run");
    element->fsm.AddTransition("lock", "run", "locked");
    element->fsm.Init("idle");
    element->fsm.HandleEvent("go", true);  // not in use: nothing reaches the script, the answers are true
    EXPECT_EQ(element->fsm.GetCurrentState(), "run");
    EXPECT_EQ(Log(element), "");
    element->fsmInUse = true;
    // The script is asked before anything changes. Its refusal of 'locked' leaves the state at
    // run, and no exit, enter or changed hook is called.
    element->fsm.HandleEvent("lock", true);
    EXPECT_EQ(element->fsm.GetCurrentState(), "run");  // refused by the script
    EXPECT_EQ(Log(element), "can_enter:locked;");
    element->fsm.AddTransition("stop", "run", "idle");
    element->fsm.HandleEvent("stop", true);
    // An accepted change asks first, then leaves the old state, enters the new one and reports the
    // change last. The exit hook gets the state being left, the enter hook the one being entered.
    // The first entry is still there from the refused event.
    EXPECT_EQ(Log(element), "can_enter:locked;can_enter:idle;exit:run;enter:idle;changed;");
}

// A building whose deletion the test watches.
class WatchedBuilding : public Building {
public:
    ~WatchedBuilding() override { ++Deleted(); }
    static int& Deleted()
    {
        static int count = 0;
        return count;
    }
};

// The script class's completion step: the new instance becomes the twin of the wrapped item.
void BindTwin(tp_machine* tp, tp_obj self)
{
    const yasper::ptr<WatchedBuilding> item = GetNativePtr<WatchedBuilding>(tp, self, kItemMagic);
    item->vmItem->Init(self);
}

TEST_F(BaseElementScript, ForgetFreesBothSides)
{
    tp_machine* tp = vm.GetMachine();
    const tp_obj cls = tp_make_object(tp);
    // InitWithCDataThen stores the wrapped item in the new instance and then calls BindTwin, which
    // can therefore read it back from self.
    TpSetFunc(tp, cls, "__init__", &InitWithCDataThen<&BindTwin>);
    TpRegisterClass(tp, "WatchedItem_class", cls);
    WatchedBuilding::Deleted() = 0;
    // A raw pointer, so it keeps nothing alive. It is good only while the item exists, and is not
    // used after the last collection.
    NVmItem* handle = nullptr;
    {
        yasper::ptr<WatchedBuilding> item(new WatchedBuilding());
        handle = item->vmItem.get();
        detail::CallClassWith(tp, "WatchedItem_class", WrapItemPtrAsTpData(&vm, handle, item));
        ASSERT_TRUE(item->GetVmItem().IsValid());
    }
    // The native side let go, but the handle roots the twin, which holds the item.
    vm.CollectGarbage();
    // The twin holds the item, the item its handle, and the handle roots the twin. Dropping the
    // native pointer and collecting cannot break this ring; Forget does, by removing the root, and
    // the next collection frees the item.
    EXPECT_EQ(WatchedBuilding::Deleted(), 0);
    EXPECT_TRUE(handle->IsRooted());
    handle->Forget();
    vm.CollectGarbage();
    EXPECT_EQ(WatchedBuilding::Deleted(), 1);  // the twin went, dropped the item's handle and the item
}

TEST_F(BaseElementScript, PathsReachScriptsAsMapPathClassInstances)
{
    tp_machine* tp = vm.GetMachine();
    TpRegisterClass(tp, "MapPath_class", MapPath::RegisterScriptClass(&vm));
    yasper::ptr<MapPath> path(new MapPath());
    path->totalCost = 12.5f;
    const tp_obj instance = MapPath::ToScriptObject(&vm, path);
    // The instance leads back to the same native path, not a copy. The pointer made for this check
    // is a temporary and gone by the next line, so the count of 2 there is the local path and the
    // instance.
    EXPECT_EQ(GetNativePtr<MapPath>(tp, instance, MapPath::kScriptMagic).get(), path.get());
    EXPECT_EQ(path.GetCount(), 2);  // the instance holds one count
}

}  // namespace
