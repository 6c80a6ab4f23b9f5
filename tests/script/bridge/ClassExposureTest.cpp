// Class exposure and native object wrapping, with a fake native building: registration, the pairing of
// a native object with its script twin through a script function, field instances filled before any of
// their methods runs, counted and raw holders released exactly once, and the checks of the accessors.

#include "BridgeFixture.h"

#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpFields.h"
#include "script/lib/Builtins.h"

using namespace Sexy;
using namespace tinypy;

namespace {

// The counts are global because buildings may die inside a collection or while the machine is torn
// down, when the test no longer has a pointer to ask.
struct Counts {
    int buildingsAlive = 0;
    int buildingsDeleted = 0;
    int handlesDropped = 0;
    // It starts as true, so a test that expects false also proves that a drop really ran.
    bool twinKnownAtDrop = true;  // whether its handle still held the twin then
};
Counts gCounts;

struct FakeDrawer {
    std::string name = "drawer";
};

// The fake native class: owns its handle (counted, as map items do) and a drawer.
class FakeBuilding {
public:
    // The handle starts without a twin; CompleteBuilding pairs it later, from within the script's
    // `Building(cdata)` call.
    FakeBuilding() : handle(new NVmItem) { gCounts.buildingsAlive++; }
    virtual ~FakeBuilding()
    {
        gCounts.buildingsAlive--;
        gCounts.buildingsDeleted++;
    }
    // Runs when the twin's holder lets the building go. The state of the handle is read before
    // `release()`, because afterwards this building has no handle to ask.
    void DropScriptHandle()
    {
        gCounts.handlesDropped++;
        // `IsValid()` must come first: a building whose handle was already released, as at the end
        // of AccessorsRefuseWhatIsNotAskedFor, would otherwise be read through a null pointer.
        gCounts.twinKnownAtDrop = handle.IsValid() && handle->IsInitialized();
        handle.release();
    }

    // Counted, so a copy of it (see `kept` below) can outlive the building.
    yasper::ptr<NVmItem> handle;
    // Held by value, so its address is good only as long as the building lives. The script side
    // has just a raw pointer to it.
    FakeDrawer drawer;
    int hp = 10;
};

// A native object that is never owned by scripts (the level board).
struct FakeBoard {
    int touched = 0;
};

// The completion step of "Building": fill the handle and the "Drawer" field before anything else runs.
void CompleteBuilding(tp_machine* tp, tp_obj self)
{
    // This counted copy is an owner for the length of the function; it is gone again when the
    // twin's `__init__` returns, so it does not show in the owner counts the tests check.
    yasper::ptr<FakeBuilding> building = GetNativePtr<FakeBuilding>(tp, self, kItemMagic);
    building->handle->Init(self);
    // Makes an instance of the registered class and stores it in `self` under "Drawer".
    // Drawer_class must be registered by then, or the lookup raises KeyError.
    const tp_obj drawer = CreateTPInstanceField(tp, self, "Drawer", "Drawer_class");
    // Passing the handle's links ties the raw drawer pointer to the life of the handle. When the
    // handle dies the holder is cleared, and a later read reports "native object is gone" instead
    // of following a dead pointer.
    SetNativeInScript(tp, &building->drawer, drawer, &building->handle->GetHolderLinks());
}

// Called as a script method, so the first parameter is the twin itself.
tp_obj BuildingHp(tp_machine* tp)
{
    return tp_number(GetNativePtr<FakeBuilding>(tp, tp_next_param(tp), kItemMagic)->hp);
}

// The script keeps the result as `drawn_by`, so the text must not point into the drawer, which can
// die first.
tp_obj DrawerName(tp_machine* tp)
{
    const FakeDrawer* drawer = GetNative<FakeDrawer>(tp, tp_next_param(tp), kDrawerMagic);
    return tp_make_string_copy(tp, drawer->name.data(), static_cast<int32_t>(drawer->name.size()));
}

class ClassExposureTest : public bridgetest::BridgeTest {
protected:
    // The base must run first, because it makes the machine that the classes are registered in.
    // The counts are reset before the first building of the test exists.
    void SetUp() override
    {
        BridgeTest::SetUp();
        gCounts = Counts();
        tp_obj drawer = tp_make_object(tp);
        // Until TpRegisterClass stores it, nothing in the machine refers to the new object. The
        // guard keeps it through the allocations in between, each of which collects in stress
        // mode.
        TpRootGuard keepDrawer(tp, drawer);
        TpSetFunc(tp, drawer, "__init__", &WrapNativeAsCData<kDrawerMagic>);
        TpSetFunc(tp, drawer, "Name", &DrawerName);
        TpRegisterClass(tp, "Drawer_class", drawer);
        tp_obj building = tp_make_object(tp);
        TpRootGuard keepBuilding(tp, building);
        // The constructor first stores the cdata and then runs CompleteBuilding, which needs that
        // cdata to find its building. By the time `Building(cdata)` returns, the handle and the
        // drawer are ready.
        TpSetFunc(tp, building, "__init__", &InitWithCDataThen<&CompleteBuilding>);
        TpSetFunc(tp, building, "GetHp", &BuildingHp);
        TpRegisterClass(tp, "Building", building);
        // `create_building` uses `b.Drawer` straight after the constructor, so it fails if the
        // field is not filled by then. The `buildings` list keeps the twins reachable until
        // `forget_all` empties it.
        Run("buildings = []\n"
            "def create_building(kind, name, cdata):\n"
            "    b = Building(cdata)\n"
            "    b.kind = kind\n"
            "    b.drawn_by = b.Drawer.Name()\n"
            "    buildings.append(b)\n"
            "    return b\n"
            "def forget_all():\n"
            "    while len(buildings) > 0:\n"
            "        buildings.pop()\n",
            "level_board");
    }
    // The count is checked after the base has destroyed the machine, since twins that are still
    // alive release their buildings only then. The test's own pointers are gone by this time too.
    void TearDown() override
    {
        BridgeTest::TearDown();
        EXPECT_EQ(gCounts.buildingsAlive, 0) << "a building outlived its machine";
    }

    // Native first: wrap the building, hand it to the script, get the twin back.
    tp_obj CreateTwin(const yasper::ptr<FakeBuilding>& building)
    {
        // The cdata carries both the handle and a counted pointer, so the twin becomes an owner of
        // the building.
        const tp_obj cdata = WrapItemPtrAsTpData(vm.get(), building->handle.get(), building);
        tp_obj twin;
        // The format reads as two strings and one script value going in, then after `>` one script
        // value coming out into `twin`.
        vm->Call("level_board", "create_building", "sst>t", "house", "h1", cdata, &twin);
        return twin;
    }
    // Collects twice, so the tests do not depend on a single pass being enough.
    void Collect()
    {
        vm->CollectGarbage();
        vm->CollectGarbage();
    }
};
// Written out because BRIDGE_SUITE would define an empty class, and this suite needs its own SetUp
// and TearDown.
INSTANTIATE_TEST_SUITE_P(Collector, ClassExposureTest, ::testing::Bool(), bridgetest::CollectorName);

TEST_P(ClassExposureTest, RegistrationStoresTheClassUnderItsName)
{
    tp_obj ui = tp_make_object(tp);
    // Storing the object as a builtin keeps it reachable while the functions are added.
    vm->SetBuiltin("__ui", ui);
    TpSetFunc(tp, ui, "__init__", [](tp_machine*) { return tp_number(1); });
    TpSetFunc(tp, ui, "__init__", [](tp_machine*) { return tp_number(2); });
    TpRegisterClass(tp, "UI_class", ui);
    const tp_obj registered = Builtin("UI_class");
    // Comparing the dict pointers shows that registering stores the object itself and not a copy.
    EXPECT_EQ(registered.dict, ui.dict);
    EXPECT_EQ(bridgetest::Text(Attr(Attr(registered, "__class__"), "__name__")), "UI_class");
    const tp_obj init = Attr(registered, "__init__");
    EXPECT_EQ(tp_call(tp, init, tp_params_from_array(tp, 0, nullptr)).num, 2);  // the second replaced the first

    tp_obj holder = tp_make_dict(tp);
    vm->SetBuiltin("__holder", holder);
    EXPECT_NE(RaisedBy([&] { CreateTPInstanceField(tp, holder, "F", "No_such_class"); }).find("KeyError"),
              std::string::npos);
}

// Follows the pairing from the native side: the building exists first, the script makes the twin
// around it, and both can then reach each other.
TEST_P(ClassExposureTest, NativeFirstPairingCompletesTheTwin)
{
    yasper::ptr<FakeBuilding> building(new FakeBuilding);
    const tp_obj twin = CreateTwin(building);
    ASSERT_EQ(twin.type, TP_DICT);
    EXPECT_TRUE(building->handle->IsInitialized());
    EXPECT_EQ(building->handle->GetString("drawn_by"), "drawer");  // the drawer was filled within __init__
    EXPECT_EQ(building->handle->GetString("kind"), "house");
    int hp = 0;
    vm->CallObj(&twin, "GetHp", ">i", &hp);
    EXPECT_EQ(hp, 10);
    EXPECT_EQ(building.GetCount(), 2);  // this test and the twin's holder
}

// Takes away the twin's supports one by one: the handle's root with `Forget`, the test's own count
// at the end of the block, and the list entry with `forget_all`. The building must survive all
// three and die in the collection.
TEST_P(ClassExposureTest, FreeingTheTwinReleasesTheBuildingExactlyOnce)
{
    {
        yasper::ptr<FakeBuilding> building(new FakeBuilding);
        CreateTwin(building);
        // The building leaves play: its twin is let go.
        building->handle->Forget();
    }
    vm->Call("level_board", "forget_all", "");
    EXPECT_EQ(gCounts.buildingsAlive, 1);  // the script holder's count keeps it
    Collect();
    EXPECT_EQ(gCounts.handlesDropped, 1);
    EXPECT_EQ(gCounts.buildingsDeleted, 1);
    EXPECT_EQ(gCounts.buildingsAlive, 0);
    // A further collection and the end of the machine must not release the building again.
    Collect();
    vm.reset();
    EXPECT_EQ(gCounts.buildingsDeleted, 1);
    EXPECT_EQ(gCounts.handlesDropped, 1);
}

// Sets up a handle that knows its twin without keeping it alive, so that freeing the twin has to
// clear the handle.
TEST_P(ClassExposureTest, AHandleStillHeldElsewhereForgetsTheFreedTwin)
{
    yasper::ptr<NVmItem> kept;
    {
        yasper::ptr<FakeBuilding> building(new FakeBuilding);
        CreateTwin(building);
        kept = building->handle;
        kept->Forget();
        // After `Forget` the handle no longer knows the twin, so it is fetched from the script's
        // list. `Init` roots it again, and `Unroot` then takes away just the root and leaves the
        // link.
        kept->Init(tp_list_get(tp, Attr(Module("level_board"), "buildings"), 0));  // the twin again, unrooted below
        vm->GetHandleTable().Unroot(kept.get());
    }
    vm->Call("level_board", "forget_all", "");
    Collect();
    EXPECT_EQ(gCounts.buildingsDeleted, 1);
    // The building still had a valid handle at the drop because `kept` shares it, so false can
    // come only from `IsInitialized()`.
    EXPECT_FALSE(gCounts.twinKnownAtDrop);  // the handle was cleared before the building let it go
    EXPECT_FALSE(kept->IsInitialized());
}

// Nothing is forgotten or collected by hand here: the twin is still listed and rooted when the
// machine goes, so the release has to come from the machine's own end.
TEST_P(ClassExposureTest, TheMachineReleasesWhatItStillHoldsOnce)
{
    yasper::ptr<FakeBuilding> building(new FakeBuilding);
    CreateTwin(building);
    building.release();  // only the twin's holder keeps the building now
    EXPECT_EQ(gCounts.buildingsAlive, 1);
    vm.reset();
    EXPECT_EQ(gCounts.buildingsDeleted, 1);
    EXPECT_EQ(gCounts.handlesDropped, 1);
}

// Reports its deletion through a counter of the test, which must therefore outlive each Amount.
struct Amount {
    explicit Amount(int* mDeletions) : deletions(mDeletions) {}
    virtual ~Amount() { ++*deletions; }
    int* deletions;
};

// Both instances are dropped at once and collected. The first shares its object with the test, so
// only its count goes, from 2 back to 1. The second was given a temporary pointer and is the last
// owner, so its object is deleted.
TEST_P(ClassExposureTest, CountedInstancesDeleteTheirObjectOnlyWithoutOtherOwners)
{
    tp_obj res = tp_make_object(tp);
    vm->SetBuiltin("__res", res);
    TpSetFunc(tp, res, "__init__", &InitWithCData);
    TpRegisterClass(tp, "NRes_class", res);
    int deletions = 0;
    yasper::ptr<Amount> shared(new Amount(&deletions));
    CreateTPInstanceWithPtr("NRes_class", tp, kResMagic, shared);
    CallTPMethodWithPtr(tp, kResMagic, yasper::ptr<Amount>(new Amount(&deletions)), "NRes_class");
    Collect();
    EXPECT_EQ(deletions, 1);  // the unshared amount
    EXPECT_EQ(shared.GetCount(), 1);
}

// The board is a local variable, so the machine may hold just a raw pointer and must not delete it
// when the dict is collected.
TEST_P(ClassExposureTest, TheBoardObjectIsNeverReleased)
{
    FakeBoard board;
    const tp_obj dict = WrapNativeInCDataObject(tp, &board);
    // No kind was passed when wrapping, so WrapNativeInCDataObject itself marks the holder with
    // kBoardMagic.
    EXPECT_EQ(GetNative<FakeBoard>(tp, dict, kBoardMagic), &board);
    Collect();
    EXPECT_EQ(board.touched, 0);
}

TEST_P(ClassExposureTest, AccessorsRefuseWhatIsNotAskedFor)
{
    yasper::ptr<FakeBuilding> building(new FakeBuilding);
    const tp_obj twin = CreateTwin(building);
    const tp_obj drawer = Attr(twin, "Drawer");
    FakeBoard board;
    const tp_obj boardDict = WrapNativeInCDataObject(tp, &board);
    vm->SetBuiltin("__board", boardDict);
    tp_obj plain = tp_make_dict(tp);
    vm->SetBuiltin("__plain", plain);
    // A cdata entry that is a number and not a holder, for the "no holder" row.
    tp_set(tp, plain, tp_make_string("cdata"), tp_number(1));

    // Each row runs in a script's try block through RaisedBy, and `error` is a part of the
    // expected text. The magic and the C++ type are separate checks: the "wrong type" row passes
    // the right magic and is still refused.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* error;
    } rows[] = {
        {"wrong magic", [&] { GetNative<FakeDrawer>(tp, drawer, kItemMagic); }, "another kind of native object"},
        {"wrong type", [&] { GetNative<FakeBuilding>(tp, boardDict, kBoardMagic); }, "of another type"},
        {"raw read as counted", [&] { GetNativePtr<FakeDrawer>(tp, drawer, kDrawerMagic); }, "raw, not counted"},
        {"counted read as raw", [&] { GetNative<FakeBuilding>(tp, twin, kItemMagic); }, "counted, not raw"},
        {"no holder", [&] { GetNative<FakeBoard>(tp, plain, kBoardMagic); }, "holds no native object"},
        {"no cdata", [&] { GetNative<FakeBoard>(tp, Builtin("__res_none"), kBoardMagic); }, "KeyError"},
        {"not an object", [&] { GetNative<FakeBoard>(tp, tp_number(3), kBoardMagic); }, "not an object"},
        {"set into counted", [&] { SetNativeInScript(tp, &board, twin); }, "counted, not raw"},
        {"set into none", [&] { SetNativeInScript(tp, &board, tp_None); }, "(SetNativeInScript) TypeError"},
    };
    // Set after the table is built, which works because the "no cdata" row looks the name up when
    // its call runs. The dict is empty, so the `cdata` lookup raises KeyError.
    vm->SetBuiltin("__res_none", tp_make_dict(tp));
    for (const auto& row : rows) EXPECT_NE(RaisedBy(row.call).find(row.error), std::string::npos) << row.name;
    EXPECT_NE(Log().find("SetNativeInScript parameter is None"), std::string::npos);

    // The drawer's holder is cleared when the building (and with it its handle) dies.
    vm->Call("level_board", "forget_all", "");
    // Keeps the script drawer reachable after its twin has left the list, so that it outlives the
    // native side.
    vm->SetBuiltin("__drawer", drawer);
    building->handle->Forget();
    // Ending the handle is enough to clear the drawer's holder; the test still owns the building
    // at this point.
    building->handle.release();
    EXPECT_NE(RaisedBy([&] { GetNative<FakeDrawer>(tp, drawer, kDrawerMagic); }).find("native object is gone"),
              std::string::npos);
}

// Called directly and not through RaisedBy, since None does not end in a script error here but in
// a C++ exception.
TEST_P(ClassExposureTest, NoneIsFatalForTheAccessors)
{
    // Marks the end of the log, so an earlier message cannot satisfy the check below.
    const size_t mark = LogMark();
    EXPECT_THROW(GetNative<FakeDrawer>(tp, tp_None, kDrawerMagic), tp_fatal_error);
    EXPECT_NE(LogSince(mark).find("GetNative parameter is None"), std::string::npos);
    EXPECT_EQ(bridgetest::FatalMessage(), "Exception was thrown in a script: see log-file for details");
}

// A test of its own, so that it starts with a fresh machine and not with one that has just had a
// fatal error.
TEST_P(ClassExposureTest, NoneIsFatalForGetNativePtr)
{
    const size_t mark = LogMark();
    EXPECT_THROW(GetNativePtr<FakeBuilding>(tp, tp_None, kItemMagic), tp_fatal_error);
    EXPECT_NE(LogSince(mark).find("GetNativePtr parameter is None"), std::string::npos);
}

}  // namespace
