// The call counts of the classes' native methods: counted per class and method while counting is on,
// whatever machine or class shape the call goes through, with the methods' results and errors unchanged.

#include "script/bridge/NativeCallCounts.h"

#include "BridgeFixture.h"
#include "script/bridge/TpClassTools.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Sexy;
using namespace tinypy;

namespace {

tp_obj TwiceTheArgument(tp_machine* tp)
{
    tp_next_param(tp);  // self
    return tp_number(2 * tp_next_param(tp, TP_NUMBER).num);
}

tp_obj Nothing(tp_machine*)
{
    return tp_None;
}

tp_obj Refuses(tp_machine* tp)
{
    tp_raise(tp, "(Refuse) RuntimeError: refused");
}

// A class of the three functions under the given names, registered as `name`.
void RegisterLampClass(tp_machine* tp, const char* name, const char* light = "Light")
{
    const tp_obj cls = tp_make_object(tp);
    TpRootGuard keep(tp, cls);
    TpSetFunc(tp, cls, "__init__", &Nothing);
    TpSetFunc(tp, cls, light, &TwiceTheArgument);
    TpSetFunc(tp, cls, "Dim", &Nothing);
    TpSetFunc(tp, cls, "Refuse", &Refuses);
    tp_set(tp, cls, tp_make_string("size"), tp_number(3));  // not a function: not counted
    TpRegisterClass(tp, name, cls);
}

// "method calls" of every method filed under the owner.
std::map<std::string, uint64_t> CallsOf(const std::string& owner)
{
    std::map<std::string, uint64_t> calls;
    for (const NativeCallCounts::Method& method : NativeCallCounts::Methods())
        if (method.owner == owner) calls[method.name] = method.calls;
    return calls;
}

class NativeCallCountsTest : public bridgetest::BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        NativeCallCounts::ResetCounts();
    }
    void TearDown() override
    {
        NativeCallCounts::SetCounting(false);
        BridgeTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Collector, NativeCallCountsTest, ::testing::Bool(), bridgetest::CollectorName);

}  // namespace

TEST_P(NativeCallCountsTest, CallsAreCountedPerClassAndMethodWhileCountingIsOn)
{
    RegisterLampClass(tp, "Lamp_class");
    // The same native function under another class and name is a method of its own.
    RegisterLampClass(tp, "Torch_class", "Shine");
    Run("lamp = Lamp_class()\n"
        "torch = Torch_class()\n"
        "def use(times):\n"
        "    total = 0\n"
        "    for i in range(times):\n"
        "        total = total + lamp.Light(i)\n"
        "    return total + torch.Shine(10)\n",
        "lamps");
    const tp_obj use = Attr(Module("lamps"), "use");
    EXPECT_EQ(tp_call(tp, use, tp_params_from_args(tp, tp_number(2))).num, 22);  // not counted yet

    NativeCallCounts::SetCounting(true);
    EXPECT_TRUE(NativeCallCounts::IsCounting());
    EXPECT_TRUE(NativeCallCounts::WasEverOn());
    EXPECT_EQ(tp_call(tp, use, tp_params_from_args(tp, tp_number(3))).num, 26);
    EXPECT_NE(RaisedBy([&] {
                  tp_call(tp, Attr(Attr(Module("lamps"), "lamp"), "Refuse"), tp_fresh_params(tp));
              }).find("refused"),
              std::string::npos);
    NativeCallCounts::SetCounting(false);
    EXPECT_FALSE(NativeCallCounts::IsCounting());
    EXPECT_TRUE(NativeCallCounts::WasEverOn());
    tp_call(tp, use, tp_params_from_args(tp, tp_number(1)));

    const std::map<std::string, uint64_t> lamp = {{"Dim", 0}, {"Light", 3}, {"Refuse", 1}, {"__init__", 0}};
    EXPECT_EQ(CallsOf("Lamp_class"), lamp);
    const std::map<std::string, uint64_t> torch = {{"Dim", 0}, {"Refuse", 0}, {"Shine", 1}, {"__init__", 0}};
    EXPECT_EQ(CallsOf("Torch_class"), torch);
    const std::string report = NativeCallCounts::ReportText();
    EXPECT_EQ(report.rfind("# ", 0), 0u) << report;
    EXPECT_NE(report.find("\nLamp_class Light 3\nLamp_class Refuse 1\n"), std::string::npos) << report;
}

TEST_P(NativeCallCountsTest, AClassKeepsItsCountersInEveryMachineAndACopyCountsForItself)
{
    RegisterLampClass(tp, "Lantern_class");
    // A class built from a registered class's entries, as a derived class takes its base's.
    const tp_obj copy = tp_make_object(tp);
    vm->SetBuiltin("__copy", copy);
    tp_dict_merge(tp, copy, Builtin("Lantern_class"));
    TpRegisterClass(tp, "Candle_class", copy);
    NVm second;
    second.Init();
    RegisterLampClass(second.GetMachine(), "Lantern_class");

    NativeCallCounts::SetCounting(true);
    Run("Lantern_class().Light(1)\nCandle_class().Light(1)\nCandle_class().Dim()\n", "candles");
    const std::string code = ScriptCompiler::Compile("Lantern_class().Light(1)\n", "second.py", false);
    tp_import_cstr(second.GetMachine(), nullptr, "second", code.data(), int32_t(code.size()));

    EXPECT_EQ(CallsOf("Lantern_class")["Light"], 2u);
    EXPECT_EQ(CallsOf("Lantern_class")["__init__"], 2u);
    EXPECT_EQ(CallsOf("Lantern_class")["Dim"], 0u);
    EXPECT_EQ(CallsOf("Candle_class")["Light"], 1u);
    EXPECT_EQ(CallsOf("Candle_class")["Dim"], 1u);
    EXPECT_EQ(CallsOf("Candle_class")["__init__"], 2u);
}

TEST_P(NativeCallCountsTest, AModuleOfFunctionsIsCountedUnderItsName)
{
    const tp_obj module = tp_make_dict(tp);
    vm->SetBuiltin("Board", module);
    TpSetFunc(tp, module, "Twice", [](tp_machine* m) { return tp_number(2 * tp_next_param(m, TP_NUMBER).num); });
    TpSetFunc(tp, module, "Idle", &Nothing);
    // A function bound to a value already is left as it is.
    tp_set(tp, module, tp_make_string("Bound"), tp_make_method(tp, tp_number(1), &Nothing));
    NativeCallCounts::CountCalls(tp, "Board", module);
    NativeCallCounts::SetCounting(true);
    Run("result = Board.Twice(4) + Board.Twice(1)\nBoard.Bound()\n", "board_user");
    EXPECT_EQ(Attr(Module("board_user"), "result").num, 10);
    const std::map<std::string, uint64_t> board = {{"Idle", 0}, {"Twice", 2}};
    EXPECT_EQ(CallsOf("Board"), board);
}
