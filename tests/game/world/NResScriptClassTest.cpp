// "NRes_class" driven by scripts in a real script machine: bags handed over by native code, read,
// changed, compared and cloned by the script, with the collector normal and at every allocation.

#include "game/items/NRes.h"

#include "../profile/ScriptMachine.h"
#include "engine/TestFiles.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Sexy;
using namespace tinypy;
using profiletest::Printed;
using Strings = std::vector<std::string>;

namespace {

// NewBag(): what native code does when it hands a new bag to a script.
tp_obj NewBag(tp_machine* tp)
{
    // After the return no native pointer holds the bag: it lives on through the count the script's
    // holder keeps. The class is given by name, so SetUp must have registered it.
    return CallTPMethodWithPtr(tp, kResMagic, yasper::ptr<NRes>(new NRes()), "NRes_class");
}

// Each test runs twice; with the parameter true the collector runs at every allocation, so an
// object left unprotected is likely to be caught.
class NResScriptTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        tp_set_gc_stress(tp, GetParam());
        tp_set(tp, tp_get_builtins(tp), tp_make_string("NewBag"), tp_make_native_function(tp, NewBag));
        TpRegisterClass(tp, "NRes_class", NRes::RegisterScriptClass(tp));
    }

    // Hands the native bag to the script as the builtin `name`.
    void Give(const char* name, const yasper::ptr<NRes>& bag)
    {
        // The script gets a counted pointer to the same object, so a test that keeps its own
        // pointer sees the script's changes.
        tp_set(tp, tp_get_builtins(tp), tp_make_string(name), CallTPMethodWithPtr(tp, kResMagic, bag, "NRes_class"));
    }

    bool Run(const std::string& source) { return vm.Run(source); }
    std::string ExceptionText() const { return vm.ExceptionText(); }

    static yasper::ptr<NRes> Bag(const std::map<std::string, int>& amounts)
    {
        yasper::ptr<NRes> bag(new NRes());
        for (const auto& entry : amounts) bag->SetValue(entry.first, entry.second);
        return bag;
    }

    // vm must stay declared before tp: members are initialised in declaration order, and tp is
    // read from vm.
    profiletest::ScriptMachine vm{nullptr, profiletest::PrintStrings::Quoted};
    tp_machine* tp = vm.tp;
};

INSTANTIATE_TEST_SUITE_P(Collector, NResScriptTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("Stress") : std::string("Normal");
});

}  // namespace

TEST_P(NResScriptTest, ClassHoldsItsMethodsAndWrapsBagsWithTheResourceMagic)
{
    const yasper::ptr<NRes> bag = Bag({{"food", 4}});
    Give("B", bag);
    // The 13 entries are the twelve methods listed plus '__class__'. A missing method prints an
    // extra line, which breaks the comparison with Printed().
    ASSERT_TRUE(Run("print(NRes_class['__class__']['__name__'], len(NRes_class))\n"
                    "for m in ['__init__', 'Get', 'Has', 'Set', 'GetSingleName', 'GetSingleValue',\n"
                    "          'MultiplyValues', 'Empty', 'MainResEmpty', 'FixFood', 'Clone', 'GetNotEnoughRes']:\n"
                    "    if m not in NRes_class: print('missing', m)\n"
                    "print(B.Get('food'))\n"));
    EXPECT_EQ(Printed(), Strings({"'NRes_class' 13", "4"}));
    const tp_obj instance = tp_get(tp, tp_get_builtins(tp), tp_make_string("B"));
    EXPECT_EQ(tp_get(tp, instance, tp_make_string("cdata")).magic, kResMagic);
    EXPECT_EQ(GetNativePtr<NRes>(tp, instance, kResMagic).get(), bag.get()) << "the script holds the same bag";
    EXPECT_EQ(bag.GetCount(), 2) << "one count held by the script's holder";
}

TEST_P(NResScriptTest, GetHasSetAndMultiply)
{
    const yasper::ptr<NRes> bag = Bag({{"food", 5}, {"gold", -5}, {"coins", 0}});
    Give("B", bag);
    // Has() wants an amount above 0, so -5 and 0 both give 0. Empty() gives 1 though food is 5,
    // because 5 - 5 + 0 sums to 0; MainResEmpty() does not let amounts cancel and gives 0.
    ASSERT_TRUE(Run("print(B.Get('food'), B.Get('gold'), B.Get('nothing'))\n"
                    "print(B.Has('food'), B.Has('gold'), B.Has('coins'), B.Has('nothing'))\n"
                    "print(B.Empty(), B.MainResEmpty())\n"
                    "B.Set('food', 2.9)\n"
                    "B.Set('gold', -2.9)\n"
                    "print(B.Get('food'), B.Get('gold'))\n"
                    "B.MultiplyValues(1.5)\n"
                    "print(B.Get('food'), B.Get('gold'))\n"
                    "B.MultiplyValues(-1)\n"
                    "print(B.Get('food'), B.Get('gold'))\n"
                    "B.MultiplyValues(0.5)\n"
                    "print(B.Get('food'), B.Get('gold'), B.Empty())\n"));
    // Set() cuts toward zero: 2.9 to 2, -2.9 to -2. MultiplyValues() cuts its factor the same way
    // before multiplying, so 1.5 acts as 1 and leaves 2 and -2 unchanged, and 0.5 acts as 0.
    EXPECT_EQ(Printed(), Strings({"5 -5 0", "1 0 0 0", "1 0", "2 -2", "2 -2", "-2 2", "0 0 1"}));
    EXPECT_EQ(bag->GetValue("food"), 0) << "the script changed the native bag";
}

TEST_P(NResScriptTest, NumbersOutOfRangeSaturateAndNaNGivesZero)
{
    const yasper::ptr<NRes> bag = Bag({{"food", 3}});
    Give("B", bag);
    // big is 1e20. Forty more multiplications by it pass the largest double, about 1.8e308, which
    // gives infinity, and infinity minus infinity is NaN.
    ASSERT_TRUE(Run("big = 10000000000.0 * 10000000000.0\n"
                    "inf = big\n"
                    "for i in range(40): inf = inf * big\n"
                    "nan = inf - inf\n"
                    "B.Set('food', big)\n"
                    "B.Set('gold', -big)\n"
                    "B.Set('coins', nan)\n"
                    "print(B.Get('food'), B.Get('gold'), B.Get('coins'))\n"
                    "print(B.Get('gold') == -2147483648, B.Get('food') == 2147483647)\n"
                    "B.MultiplyValues(nan)\n"
                    "print(B.Get('food'))\n"));
    // Printing keeps six digits, so 2.14748e+09 cannot show whether the limit is exact; the two ==
    // tests in the script do.
    EXPECT_EQ(Printed(), Strings({"2.14748e+09 -2.14748e+09 0", "1 1", "0"}));
    EXPECT_EQ(bag->GetValue("gold"), 0) << "a NaN factor multiplies by 0";
}

TEST_P(NResScriptTest, SingleNameFixFoodAndClone)
{
    // FixFood() moves the other kinds into food, 1 + 2 + 3 = 6, which leaves food as the one
    // positive amount for GetSingleName(). It runs on the clone, so B still has 1.
    Give("B", Bag({{"food", 1}, {"_berries", 2}, {"_bread", 3}}));
    Give("Z", Bag({{"food", 0}, {"gold", -2}}));
    ASSERT_TRUE(Run("C = B.Clone()\n"
                    "C.FixFood()\n"
                    "print(B.Get('food'), C.Get('food'), C.Get('_berries'))\n"
                    "print(C.GetSingleName(), C.GetSingleValue())\n"
                    "print(Z.GetSingleName(), Z.GetSingleValue())\n"
                    "N = NewBag()\n"
                    "N.Set('gem_red', 7)\n"
                    "print(N.GetSingleName(), N.Clone().Get('gem_red'))\n"));
    EXPECT_EQ(Printed(), Strings({"1 6 0", "'food' 6", "'' 0", "'gem_red' 7"}));
}

TEST_P(NResScriptTest, GetNotEnoughResGivesTheShortfallOrNone)
{
    // The result is asked minus owned: food 5 - 3 = 2, gold 2 - 10 = -8, so a surplus shows as a
    // negative amount. SELF and ASK stay unchanged.
    Give("SELF", Bag({{"food", 3}, {"gold", 10}}));
    Give("ASK", Bag({{"food", 5}, {"gold", 2}}));
    // Owning exactly the price is enough, and the answer is then None, not an empty bag.
    Give("RICH", Bag({{"food", 5}}));
    Give("PRICE", Bag({{"food", 5}}));
    ASSERT_TRUE(Run("M = SELF.GetNotEnoughRes(ASK)\n"
                    "print(M.Get('food'), M.Get('gold'))\n"
                    "print(ASK.Get('food'), SELF.Get('food'))\n"
                    "print(RICH.GetNotEnoughRes(PRICE))\n"));
    EXPECT_EQ(Printed(), Strings({"2 -8", "5 3", "None"}));
}

TEST_P(NResScriptTest, WrongArgumentsAndUnboundInstancesRaise)
{
    Give("B", Bag({{"food", 1}}));
    EXPECT_FALSE(Run("B.Get(5)\n"));
    EXPECT_EQ(ExceptionText(), "(tp_type) TypeError: unexpected type");
    EXPECT_FALSE(Run("B.Set('food', 'x')\n"));
    EXPECT_EQ(ExceptionText(), "(tp_type) TypeError: unexpected type");
    EXPECT_FALSE(Run("B.GetNotEnoughRes({'cdata': 5})\n"));
    EXPECT_EQ(ExceptionText(), "(GetNativePtr) TypeError: the object's cdata holds no native object");

    enginetest::LogCapture log;
    // Taken from the class by key, Get is not bound to an instance, so None arrives as its object.
    // The log capture must already exist when this runs.
    EXPECT_FALSE(Run("NRes_class['Get'](None, 'food')\n"));
    EXPECT_TRUE(log.contains("GetNativePtr parameter is None"));
}
