// Script object handles: reading the twin's fields, and the twin's lifetime: kept reachable while the
// handle holds it, let go by Forget, and forgotten when the machine goes first.

#include "BridgeFixture.h"

#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/Builtins.h"

using namespace Sexy;
using namespace tinypy;
using bridgetest::Dump;

namespace {

BRIDGE_SUITE(NVmItemTest);

// A native object whose deletion the tests watch.
struct Watched {
    explicit Watched(bool* mDeleted) : deleted(mDeleted) {}
    virtual ~Watched() { *deleted = true; }
    bool* deleted;
};

TEST_P(NVmItemTest, TypedReadsOfTheTwinsOwnFields)
{
    Run("class Twin:\n"
        "    def __init__(self):\n"
        "        self.neg = -1.9\n        self.half = 0.5\n        self.one = 1\n        self.txt = 'abc'\n"
        "    def only_in_class(self):\n        return 1\n"
        "twin = Twin()\n",
        "twins");
    NVmItem item;
    item.SetNVm(vm.get());
    item.Init(Attr(Module("twins"), "twin"));
    EXPECT_EQ(item.Get("only_in_class").type, TP_NONE);
    EXPECT_EQ(item.Get("missing").type, TP_NONE);
    EXPECT_EQ(Dump(item.Get("neg")), "-1.9");
    EXPECT_EQ(item.GetInt("neg"), -1);
    EXPECT_FLOAT_EQ(item.GetFloat("neg"), -1.9f);
    EXPECT_FALSE(item.GetBool("half"));
    EXPECT_TRUE(item.GetBool("one"));
    EXPECT_EQ(item.GetString("txt"), "abc");
    EXPECT_EQ(item.GetInt("missing"), 0);
    EXPECT_EQ(item.GetFloat("missing"), 0.0f);
    EXPECT_FALSE(item.GetBool("missing"));
    EXPECT_EQ(item.GetString("missing"), "");

    // A field of another type gives the default, with a log line.
    const size_t mark = LogMark();
    EXPECT_EQ(item.GetInt("txt"), 0);
    EXPECT_FALSE(item.GetBool("txt"));
    EXPECT_EQ(item.GetString("one"), "");
    EXPECT_NE(LogSince(mark).find("NVmItem::GetInt: field 'txt' is not a number"), std::string::npos);
    EXPECT_NE(LogSince(mark).find("NVmItem::GetString: field 'one' is not a string"), std::string::npos);

    item.SetFloat("speed", 1.5f);
    EXPECT_EQ(item.GetFloat("speed"), 1.5f);

    VariantDict values;
    values.Insert("n", VariantType(static_cast<int32_t>(3)));
    const tp_obj d = item.DictToTp(&values);
    EXPECT_EQ(Dump(d), "{'n':3}");
}

TEST_P(NVmItemTest, AHandleWithoutATwinReadsNothing)
{
    NVmItem unattached;
    EXPECT_EQ(unattached.GetTP(), nullptr);
    EXPECT_EQ(unattached.Get("x").type, TP_NONE);
    NVmItem empty;
    empty.SetNVm(vm.get());
    const size_t mark = LogMark();
    EXPECT_EQ(empty.GetInt("x"), 0);
    EXPECT_NE(LogSince(mark).find("NVmItem::Get parameter is None"), std::string::npos);
}

// A registered class whose instances hold a counted native object: the object is deleted once the
// collector frees the instance.
void RegisterWatchedClass(tp_machine* tp)
{
    tp_obj cls = tp_make_object(tp);
    TpRootGuard keep(tp, cls);
    TpSetFunc(tp, cls, "__init__", &InitWithCData);
    TpSetFunc(tp, cls, "ping", [](tp_machine* t) {
        GetNativePtr<Watched>(t, tp_next_param(t), 5);
        return tp_number(1);
    });
    TpRegisterClass(tp, "Watched_class", cls);
}

TEST_P(NVmItemTest, TheTwinLivesWhileTheHandleHoldsIt)
{
    RegisterWatchedClass(tp);
    bool deleted = false;
    NVmItem item;
    item.SetNVm(vm.get());
    {
        yasper::ptr<Watched> native(new Watched(&deleted));
        item.Init(CreateTPInstanceWithPtr("Watched_class", tp, 5, native));
    }
    // Nothing but the handle refers to the instance now.
    vm->CollectGarbage();
    vm->CollectGarbage();
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(item.IsRooted());
    EXPECT_EQ(vm->GetHandleTable().RootedCount(), 1);
    item.Call("ping", "");

    item.Forget();
    EXPECT_FALSE(item.IsInitialized());
    EXPECT_EQ(vm->GetHandleTable().RootedCount(), 0);
    vm->CollectGarbage();
    vm->CollectGarbage();
    EXPECT_TRUE(deleted);
}

TEST_P(NVmItemTest, ADeletedHandleLetsItsTwinGo)
{
    RegisterWatchedClass(tp);
    bool deleted = false;
    auto* item = new NVmItem;
    item->SetNVm(vm.get());
    item->Init(CreateTPInstanceWithPtr("Watched_class", tp, 5, yasper::ptr<Watched>(new Watched(&deleted))));
    EXPECT_EQ(vm->GetHandleTable().AttachedCount(), 1);
    delete item;
    EXPECT_EQ(vm->GetHandleTable().AttachedCount(), 0);
    EXPECT_EQ(vm->GetHandleTable().RootedCount(), 0);
    vm->CollectGarbage();
    vm->CollectGarbage();
    EXPECT_TRUE(deleted);

    // Slots are reused by later handles.
    NVmItem again;
    again.SetNVm(vm.get());
    again.Init(tp_make_dict(tp));
    EXPECT_EQ(vm->GetHandleTable().RootedCount(), 1);
}

TEST_P(NVmItemTest, HandlesForgetAMachineThatGoesFirst)
{
    RegisterWatchedClass(tp);
    bool deleted = false;
    NVmItem item;
    item.SetNVm(vm.get());
    item.Init(CreateTPInstanceWithPtr("Watched_class", tp, 5, yasper::ptr<Watched>(new Watched(&deleted))));
    vm.reset();  // every value is freed, the instance's native object with it
    EXPECT_TRUE(deleted);
    EXPECT_EQ(item.GetTP(), nullptr);
    EXPECT_FALSE(item.IsRooted());
    EXPECT_EQ(item.Get("x").type, TP_NONE);
    item.Call("ping", "");  // logged, nothing called
    EXPECT_NE(Log().find("NVmItem: call method 'ping' of an item whose script machine is gone"), std::string::npos);
}

}  // namespace
