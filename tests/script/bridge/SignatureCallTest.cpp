// Calls into scripts with signature strings: what each input letter passes, what each result letter
// stores, the checks on arguments, the handle's fatal paths and the application lock.

#include "BridgeFixture.h"

#include "core/AvArray.h"
#include "core/AvString.h"
#include "script/bridge/NVmItem.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace Sexy;
using namespace tinypy;
using bridgetest::Dump;

namespace {

// The callee every row calls: records its parameters and returns the value the test chose.
struct Recorder {
    // What the callee saw and what it returns live in function statics, because a native function
    // gets only the machine. All tests share them, so Install resets them.
    static std::string& Seen()
    {
        static std::string seen;
        return seen;
    }
    static int& Calls()
    {
        static int calls = 0;
        return calls;
    }
    // Holding a value here does not keep it from the collector. Set it through Returns, which also
    // stores it in the builtins.
    static tp_obj& Return()
    {
        static tp_obj value;
        return value;
    }
    // Takes whatever parameters are left, so one callee serves every signature. They are written
    // out as one list, for example "['a',1]".
    static tp_obj Fn(tp_machine* tp)
    {
        const tp_obj args = tp_make_list(tp);
        // Only this C++ frame refers to the list while it grows, so it needs a root in case an
        // append starts a collection.
        TpRootGuard keep(tp, args);
        while (tp_params_left(tp) > 0) tp_list_append(tp, args, tp_next_param(tp));
        // Replaced on each call, while the call count adds up until the next Install.
        Seen() = Dump(args);
        Calls()++;
        return Return();
    }
};

BRIDGE_SUITE(SignatureCallTest);

class SignatureFixture {
public:
    // Makes module "m" with the recording function "f", and an object with the method "f".
    static void Install(bridgetest::BridgeTest& t, tp_machine* tp, Sexy::NVm& vm)
    {
        (void)t;
        tp_obj module = tp_make_dict(tp);
        // Made reachable before anything else is allocated, so a collection cannot free the new
        // module.
        vm.SetBuiltin("__m_keep", module);
        // The entry under "m" is what lets vm->Call("m", "f", ...) find the function.
        tp_set(tp, tp_get_modules(tp), tp_make_string("m"), module);
        tp_set(tp, module, tp_make_string("f"), tp_make_native_function(tp, &Recorder::Fn));
        Recorder::Seen().clear();
        Recorder::Calls() = 0;
        Recorder::Return() = tp_None;
    }
};

// Sets the value the recorder returns (kept reachable through the builtins).
void Returns(Sexy::NVm& vm, tp_obj value)
{
    // One key holds one value, so each use lets the previous return value go. The recorder is
    // pointed at the new one straight after.
    vm.SetBuiltin("__return_keep", value);
    Recorder::Return() = value;
}

TEST_P(SignatureCallTest, InputLettersPassTheirValues)
{
    SignatureFixture::Install(*this, tp, *vm);
    // The array letters take pointers, so these objects have to outlive the calls in the rows.
    const AvArray<int32_t> ints(std::vector<int32_t>{3, -4});
    const AvArray<float> floats(std::vector<float>{0.5f, -1.25f});
    AvArray<AvString> texts;
    texts.Add("a");
    texts.Add("bc");
    const std::string stdText = "std";
    const AvString avText = "av";
    tp_obj value = tp_number(9);

    // The call is kept as a function and run in the loop, so each row is checked on its own and a
    // failure names its row.
    struct Row {
        const char* name;
        std::function<void()> call;
        const char* params;
    };
    // Conversions worth noting: 'b' turns the int 7 into 1, a null text for 's' becomes an empty
    // string, and both 'F' and 'D' take an array of floats. A signature without '>' consists of
    // input letters only.
    const std::vector<Row> rows = {
        {"empty signature", [&] { vm->Call("m", "f", ""); }, "[]"},
        {"only '>'", [&] { vm->Call("m", "f", ">"); }, "[]"},
        {"b true", [&] { vm->Call("m", "f", "b>", true); }, "[1]"},
        {"b false", [&] { vm->Call("m", "f", "b>", false); }, "[0]"},
        {"b from an int", [&] { vm->Call("m", "f", "b>", 7); }, "[1]"},
        {"i", [&] { vm->Call("m", "f", "i>", -7); }, "[-7]"},
        {"f from a float", [&] { vm->Call("m", "f", "f>", 1.5f); }, "[1.5]"},
        {"d from a double", [&] { vm->Call("m", "f", "d>", 2.25); }, "[2.25]"},
        {"s from a literal", [&] { vm->Call("m", "f", "s>", "hi"); }, "['hi']"},
        {"s from std::string and AvString", [&] { vm->Call("m", "f", "ss>", stdText, avText); }, "['std','av']"},
        {"s from a null text", [&] { vm->Call("m", "f", "s>", static_cast<const char*>(nullptr)); }, "['']"},
        {"z borrowed", [&] { vm->Call("m", "f", "z>", "kept"); }, "['kept']"},
        {"t", [&] { vm->Call("m", "f", "t>", value); }, "[9]"},
        {"I", [&] { vm->Call("m", "f", "I>", &ints); }, "[[3,-4]]"},
        {"F", [&] { vm->Call("m", "f", "F>", &floats); }, "[[0.5,-1.25]]"},
        {"D", [&] { vm->Call("m", "f", "D>", &floats); }, "[[0.5,-1.25]]"},
        {"S", [&] { vm->Call("m", "f", "S>", &texts); }, "[['a','bc']]"},
        {"message shape", [&] { vm->Call("m", "f", "ssst>", "click", "", "x", value); }, "['click','','x',9]"},
        {"no '>' at all", [&] { vm->Call("m", "f", "si", "a", 1); }, "['a',1]"},
    };
    for (const Row& row : rows) {
        // Cleared so that a call which never reaches the callee shows as empty text instead of the
        // previous row's parameters.
        Recorder::Seen().clear();
        row.call();
        EXPECT_EQ(Recorder::Seen(), row.params) << row.name;
    }
    // One call per row: none was dropped and none was made twice.
    EXPECT_EQ(Recorder::Calls(), static_cast<int>(rows.size()));
    EXPECT_TRUE(host.fatalTexts.empty());
}

TEST_P(SignatureCallTest, ResultLettersStoreTheReturnedValue)
{
    SignatureFixture::Install(*this, tp, *vm);

    int32_t i = 42;
    // The fraction is cut off toward zero: -2.7 is stored as -2, not -3.
    Returns(*vm, tp_number(-2.7));
    vm->Call("m", "f", "i>i", 5, &i);
    EXPECT_EQ(i, -2);

    float f = 0;
    double d = 0;
    Returns(*vm, tp_number(2.5));
    vm->Call("m", "f", ">f", &f);
    EXPECT_EQ(f, 2.5f);
    vm->Call("m", "f", ">d", &d);
    EXPECT_EQ(d, 2.5);

    // Starts as true so that the false below must have been written. None counts as false for 'b',
    // whereas the other result letters tested with None below leave their target alone.
    bool b = true;
    Returns(*vm, tp_None);
    vm->Call("m", "f", ">b", &b);
    EXPECT_FALSE(b);
    // Truth follows the script's rule for strings: "0" is not empty, so it is true.
    Returns(*vm, tp_make_string("0"));
    vm->Call("m", "f", ">b", &b);
    EXPECT_TRUE(b);

    std::string s = "old";
    AvString av;
    Returns(*vm, tp_make_string_copy(tp, "text", 4));
    vm->Call("m", "f", ">s", &s);
    vm->Call("m", "f", ">s", &av);
    EXPECT_EQ(s, "text");
    EXPECT_EQ(av, "text");

    // 't' hands over the script value itself, unconverted. It is still reachable here through the
    // value Returns stored.
    tp_obj t;
    vm->Call("m", "f", ">t", &t);
    EXPECT_EQ(bridgetest::Text(t), "text");

    // Arrays are appended to; what they held stays.
    AvArray<AvString> strings;
    strings.Add("kept");
    // The temporary vector lives until the end of the statement, long enough for its two values to
    // be read into the list.
    Returns(*vm, tp_make_list_n(tp, 2, std::vector<tp_obj>{tp_make_string("x"), tp_make_string("y")}.data()));
    vm->Call("m", "f", ">S", &strings);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0], "kept");
    // "kept" stays at 0, and "x" and "y" follow at 1 and 2.
    EXPECT_EQ(strings[2], "y");

    AvArray<int32_t> ints(std::vector<int32_t>{7});
    AvArray<float> floats;
    // The same list is read in two ways: as ints it appends 1 and -2 after the 7, as floats the
    // second value stays -2.9.
    Returns(*vm, tp_make_list_n(tp, 2, std::vector<tp_obj>{tp_number(1), tp_number(-2.9)}.data()));
    vm->Call("m", "f", ">I", &ints);
    vm->Call("m", "f", ">F", &floats);
    EXPECT_EQ(ints, AvArray<int32_t>(std::vector<int32_t>{7, 1, -2}));
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[1], -2.9f);

    // Only the first character after '>' types the one result argument.
    i = 0;
    Returns(*vm, tp_number(3));
    vm->Call("m", "f", ">ib", &i);
    EXPECT_EQ(i, 3);
    // A character that is no result letter reads no argument; the result is dropped.
    vm->Call("m", "f", ">x");

    // A callee that returns nothing leaves a number, text or array result as it was.
    Returns(*vm, tp_None);
    i = 42;
    // The defaults set here must survive, so a caller can fill in a fallback before the call.
    s = "default";
    vm->Call("m", "f", ">i", &i);
    vm->Call("m", "f", ">s", &s);
    vm->Call("m", "f", ">S", &strings);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(s, "default");
    EXPECT_EQ(strings.size(), 3u);
    EXPECT_TRUE(host.fatalTexts.empty());
}

TEST_P(SignatureCallTest, ResultsOfTheWrongTypeRaiseTheTypeError)
{
    SignatureFixture::Install(*this, tp, *vm);
    int32_t i = 0;
    std::string s;
    AvArray<AvString> strings;
    AvArray<int32_t> ints;
    Returns(*vm, tp_make_string("text"));
    EXPECT_EQ(RaisedBy([&] { vm->Call("m", "f", ">i", &i); }), "(tp_type) TypeError: unexpected type");
    Returns(*vm, tp_number(1));
    EXPECT_EQ(RaisedBy([&] { vm->Call("m", "f", ">s", &s); }), "(tp_type) TypeError: unexpected type");
    EXPECT_EQ(RaisedBy([&] { vm->Call("m", "f", ">S", &strings); }), "(tp_type) TypeError: unexpected type");
    // Each element is checked, not just the first: 'S' accepts "a" and fails on the 2, while 'I'
    // fails on "a" at once.
    Returns(*vm, tp_make_list_n(tp, 2, std::vector<tp_obj>{tp_make_string("a"), tp_number(2)}.data()));
    EXPECT_EQ(RaisedBy([&] { vm->Call("m", "f", ">S", &strings); }), "(tp_type) TypeError: unexpected type");
    EXPECT_EQ(RaisedBy([&] { vm->Call("m", "f", ">I", &ints); }), "(tp_type) TypeError: unexpected type");
    EXPECT_NE(Log().find("unexpected type: 2, 1"), std::string::npos);
}

TEST_P(SignatureCallTest, ArgumentsThatDoNotFitRefuseTheCall)
{
    SignatureFixture::Install(*this, tp, *vm);
    // Handed to some of the calls as a result target. It must still be 5 at the end, since a
    // refused call writes nothing.
    int32_t i = 5;
    float f = 0;
    struct Row {
        const char* name;
        std::function<void()> call;
        const char* fatal;
    };
    // Arguments must match their letter's type: 'i' refuses a double and 'f' an int. Result
    // pointers are counted along with the inputs, so in "i>i" the missing pointer is argument 2.
    const std::vector<Row> rows = {
        {"double for i", [&] { vm->Call("m", "f", "i>", 1.5); }, "argument 1 of 'f' does not fit the letter 'i'"},
        {"int for f", [&] { vm->Call("m", "f", "f>", 1); }, "argument 1 of 'f' does not fit the letter 'f'"},
        {"std::string for z", [&] { vm->Call("m", "f", "z>", std::string("x")); },
         "argument 1 of 'f' does not fit the letter 'z'"},
        {"missing argument", [&] { vm->Call("m", "f", "ss>", "a"); }, "argument 2 of 'f' is missing"},
        {"surplus argument", [&] { vm->Call("m", "f", "s>", "a", 2); }, "'f' is given 2 arguments"},
        {"wrong result pointer", [&] { vm->Call("m", "f", ">i", &f); }, "result argument 1 of 'f' does not fit"},
        {"missing result pointer", [&] { vm->Call("m", "f", "i>i", 1); }, "result argument 2 of 'f'"},
        {"result pointer for no letter", [&] { vm->Call("m", "f", ">", &i); }, "'f' is given 1 arguments"},
    };
    for (const Row& row : rows) {
        // Cleared for each row, so the size check below means exactly one report per refused call.
        host.fatalTexts.clear();
        row.call();
        ASSERT_EQ(host.fatalTexts.size(), 1u) << row.name;
        EXPECT_NE(host.fatalTexts[0].find(row.fatal), std::string::npos) << row.name << ": " << host.fatalTexts[0];
    }
    // The arguments are checked before the callee is entered, so no row reached it.
    EXPECT_EQ(Recorder::Calls(), 0);
    EXPECT_EQ(i, 5);
}

TEST_P(SignatureCallTest, UnknownLettersAreReportedAndSkipped)
{
    SignatureFixture::Install(*this, tp, *vm);
    // The unknown 'x' uses up no argument, so the 3 goes to the 'i' after it. Unlike an argument
    // that does not fit, an unknown letter is reported and the call still goes ahead.
    vm->Call("m", "f", "sxi>", "a", 3);
    ASSERT_EQ(host.fatalTexts.size(), 1u);
    EXPECT_EQ(host.fatalTexts[0], "NVm::Call - unknown parameter type (in)");
    EXPECT_EQ(Recorder::Seen(), "['a',3]");
}

TEST_P(SignatureCallTest, ScriptFunctionsAndMethodsAreCalled)
{
    Run("def add(a, b):\n    return a + b\n"
        "class Box:\n    def __init__(self):\n        self.v = 'x'\n"
        "    def same(self, a, b):\n        return a == b\n"
        "box = Box()\n",
        "calls");
    int32_t sum = 0;
    vm->Call("calls", "add", "ii>i", 2, 3, &sum);
    EXPECT_EQ(sum, 5);

    const tp_obj box = Attr(Module("calls"), "box");
    bool same = false;
    // CallObj takes the object by address and looks the method up on it; the script receives self
    // before the two texts.
    vm->CallObj(&box, "same", "ss>b", "a", "a", &same);
    EXPECT_TRUE(same);
    vm->CallObj(&box, "same", "ss>b", "a", "b", &same);
    EXPECT_FALSE(same);

    // A missing function raises the lookup's KeyError.
    EXPECT_NE(RaisedBy([&] { vm->Call("calls", "nothing", ""); }).find("KeyError"), std::string::npos);
    // An unknown module ends in the same kind of error as an unknown function.
    EXPECT_NE(RaisedBy([&] { vm->Call("no_module", "add", ""); }).find("KeyError"), std::string::npos);
}

TEST_P(SignatureCallTest, CallObjOnNoneIsReportedByName)
{
    const tp_obj none = tp_None;
    // The call both raises and logs. The raised text only has to be non-empty; the log line is
    // what names CallObj.
    const std::string raised = RaisedBy([&] { vm->CallObj(&none, "m", ""); });
    EXPECT_NE(raised, "");
    EXPECT_NE(Log().find("NVm::CallObj parameter is None"), std::string::npos);
}

TEST_P(SignatureCallTest, HandleCallsReachTheTwin)
{
    Run("class Twin:\n    def __init__(self):\n        self.got = ''\n"
        "    def on_msg(self, name, p1, p2, params):\n        self.got = name + p1 + p2 + str(params['k'])\n"
        "        return 1\n"
        "twin = Twin()\n",
        "twins");
    NVmItem item;
    item.SetNVm(vm.get());
    item.Init(Attr(Module("twins"), "twin"));
    tp_obj params = tp_make_dict(tp);
    // Keeps the dict reachable: until the call, only this local refers to it.
    vm->SetBuiltin("__params", params);
    tp_set(tp, params, tp_make_string("k"), tp_number(7));
    // The three texts and the dict become name, p1, p2 and params, so the twin stores 'click' +
    // 'a' + 'b' + '7'.
    item.Call("on_msg", "ssst>", "click", "a", std::string("b"), params);
    EXPECT_EQ(item.GetString("got"), "clickab7");
}

TEST_P(SignatureCallTest, TheApplicationLockIsHeldAndRecursive)
{
    KSysLock lock;
    // From here on, calls through the handle take this lock. It is a local object, so the host
    // must drop the pointer before the test ends.
    host.lock = &lock;
    // The callee calls the handle again: the lock is recursive, so the nested call goes through.
    Run("class Twin:\n    def __init__(self):\n        self.n = 0\n"
        "    def outer(self):\n        __reenter()\n        self.n = self.n + 10\n"
        "    def inner(self):\n        self.n = self.n + 1\n"
        "twin = Twin()\n",
        "locks");
    // Static so that the lambda below can use it without a capture.
    static NVmItem* item;
    NVmItem handle;
    item = &handle;
    vm->AddBuiltinFunction("__reenter", [](tp_machine*) {
        item->Call("inner", "");
        return tp_None;
    });
    handle.SetNVm(vm.get());
    handle.Init(Attr(Module("locks"), "twin"));
    handle.Call("outer", "");
    // outer calls inner first, which makes n 1. Only then does it read n and add 10, giving 11.
    EXPECT_EQ(handle.GetInt("n"), 11);

    // A second thread waits until the first has released the lock.
    lock.acquire();
    std::atomic<bool> done{false};
    std::thread other([&] {
        handle.Call("inner", "");
        done = true;
    });
    // Gives the other thread time to reach the lock. On a slow machine it may not have got there
    // yet, which still leaves done false, so the wait cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    // Must come before join: the other thread needs the lock to finish, so joining first would
    // wait forever.
    lock.release();
    other.join();
    EXPECT_TRUE(done.load());
    // The delayed call did run, once: 11 + 1.
    EXPECT_EQ(handle.GetInt("n"), 12);
    // Cleared before the local lock is destroyed.
    host.lock = nullptr;
}

using SignatureCallDeathTest = SignatureCallTest;
// The alias gives these tests a suite name ending in DeathTest, which googletest runs ahead of the
// others. One parameter value is enough here, since the outcome does not depend on the collector.
INSTANTIATE_TEST_SUITE_P(Collector, SignatureCallDeathTest, ::testing::Values(false), bridgetest::CollectorName);

TEST_P(SignatureCallDeathTest, CallingAnUninitialisedHandleEndsTheProgram)
{
    // In this style googletest starts the test program afresh for the dying child instead of
    // continuing from a bare fork, which matters in a program whose tests start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KSysLock lock;
    host.lock = &lock;
    NVmItem item;
    // The handle has a machine but was never given a twin by Init, which is the state the message
    // reports.
    item.SetNVm(vm.get());
    // The fake host shows the box on standard error, so the death test can see it.
    struct LoudHost : bridgetest::FakeBridgeHost {
        void ShowFatalError(const std::string& text) override { std::fprintf(stderr, "BOX: %s\n", text.c_str()); }
    } loud;
    loud.lock = &lock;
    // Replaces the fixture's host for the call, so the new host needs the lock set as well.
    SetBridgeHost(&loud);
    lock.acquire();  // held by this thread already: the recursive lock lets the call in, which then ends
    // Only the child process ends. The parent goes on with the lock still held, so it has to
    // release it below.
    EXPECT_DEATH(item.Call("on_update", ""), "BOX: NVmItem: call method 'on_update' of not initialized item");
    lock.release();
    // The fixture's host goes back in before the local one is destroyed.
    SetBridgeHost(&host);
    host.lock = nullptr;
}

}  // namespace
