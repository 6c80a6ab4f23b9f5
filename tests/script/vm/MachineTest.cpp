// The machine record: a fresh machine's contents, the value constructors and the native-function protocol.

#include "VmInternals.h"

using namespace tinypy;
using namespace tptest;

// Checks the machine's fields and the values its constructors return, directly from native code
// and without running a script. Where two values must be one object the tests compare block or
// character addresses, since equal contents would not prove sharing. Failing calls go through
// Uncaught, which hands back the error's text, and LogMark before a call lets LogSince pick out
// what that call logged.
TP_VM_SUITE(MachineTest);

TEST_P(MachineTest, FreshMachineHoldsSysBuiltinsAndNoneRegisters)
{
    tp_obj sys = tp_get(tp, tp->modules, Str("sys"));
    EXPECT_EQ(Text(tp_get(tp, sys, Str("version"))), "tinypy 1.2+SVN");
    // The two dicts refer to each other and builtins also to itself; comparing the dict pointers
    // rules out a copy with the same entries.
    EXPECT_EQ(tp_get(tp, tp->modules, Str("BUILTINS")).dict, tp->builtins.dict);
    EXPECT_EQ(tp_get(tp, tp->builtins, Str("MODULES")).dict, tp->modules.dict);
    EXPECT_EQ(tp_get(tp, tp->builtins, Str("BUILTINS")).dict, tp->builtins.dict);

    ASSERT_EQ(tp->regs_list.list->len, TP_REGS);
    EXPECT_EQ(tp->reg_base, tp->regs_list.list->items);
    for (int i = 0; i < TP_REGS; i++) ASSERT_EQ(tp->reg_base[i].type, TP_NONE) << i;
    EXPECT_EQ(tp->params_lists.list->len, TP_FRAMES);
    EXPECT_EQ(tp->cur, 0);
    EXPECT_EQ(tp->run_depth, 0);
}

TEST_P(MachineTest, EmptyCopiesShareTheEmptyText)
{
    // The length decides, not the source: with 0 characters asked for, "abc" and "xyz" both give a
    // value without a block of its own.
    tp_obj a = tp_make_string_copy(tp, "abc", 0);
    tp_obj b = tp_make_string_copy(tp, "xyz", 0);
    EXPECT_EQ(a.sblock, nullptr);
    EXPECT_EQ(a.chars, b.chars);
    EXPECT_TRUE(tp_equal(tp, a, b));
}

TEST_P(MachineTest, CopiesOwnTheirTextAndEndWithZero)
{
    char source[] = "hello";
    tp_obj s = tp_make_string_copy(tp, source, 5);
    // Had the value pointed into source, it would now read "jello".
    source[0] = 'j';
    ASSERT_NE(s.sblock, nullptr);
    EXPECT_EQ(Text(s), "hello");
    EXPECT_EQ(s.chars[5], 0);
}

TEST_P(MachineTest, FormatStringMeasuresThenFills)
{
    std::string longText(500, 'x');
    // The result has 503 characters: 500 from the text, then "-42".
    tp_obj s = tp_format_string(tp, "%s-%d", longText.c_str(), 42);
    EXPECT_EQ(Text(s), longText + "-42");
}

TEST_P(MachineTest, ArgvSkipsTheProgramName)
{
    const char* one[] = {"program"};
    tp_set_argv(tp, 1, one);
    EXPECT_EQ(tp_len_raw(tp, tp_get(tp, tp->builtins, Str("ARGV"))), 0);

    const char* three[] = {"program", "-nopos", "x"};
    tp_set_argv(tp, 3, three);
    tp_obj argv = tp_get(tp, tp->builtins, Str("ARGV"));
    // Places shift by one: item 0 is three[1] and item 1 is three[2]. The items keep the caller's
    // pointers, so those texts must outlive their use through ARGV.
    ASSERT_EQ(tp_len_raw(tp, argv), 2);
    EXPECT_EQ(Text(argv.list->items[0]), "-nopos");
    EXPECT_EQ(argv.list->items[1].chars, three[2]);  // not copied
}

TEST_P(MachineTest, TypeCheckPassesMatchesAndLogsMismatchActualFirst)
{
    tp_obj n = Num(3);
    EXPECT_EQ(tp_type(tp, TP_NUMBER, n).num, 3);

    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { tp_type(tp, TP_STRING, n); }), "(tp_type) TypeError: unexpected type");
    // The number's type, 1, comes before the wanted string type, 2.
    EXPECT_NE(LogSince(mark).find("unexpected type: 1, 2"), std::string::npos);
}

TEST_P(MachineTest, NativeArgumentsComeFromTheFrontOfTheParameters)
{
    tp_obj params = tp_params_from_args(tp, Num(1), Str("two"));
    EXPECT_EQ(params.list, tp->params.list);
    EXPECT_EQ(params.list, tp->params_lists.list->items[0].list);
    EXPECT_EQ(tp_params_left(tp), 2);
    EXPECT_EQ(tp_next_param(tp, TP_NUMBER).num, 1);
    EXPECT_EQ(Text(tp_next_param(tp, TP_STRING)), "two");
    // Both arguments were taken off the list, so a third read pops from an empty one and raises.
    EXPECT_EQ(Uncaught([&] { tp_next_param(tp); }), "(_tp_list_pop) KeyError: index out of bounds");
    // A fresh list reuses the same storage, emptied.
    tp_obj again = tp_fresh_params(tp);
    // The earlier handle now sees the emptied list too, so arguments must be read before fresh
    // parameters are asked for.
    EXPECT_EQ(again.list, params.list);
    EXPECT_EQ(again.list->len, 0);
}

TEST_P(MachineTest, FunctionAndDataConstructorsSetTheirKinds)
{
    tp_obj self = Keep(tp_make_dict(tp));
    tp_obj method = tp_make_method(tp, self, tp_list_sort_method);
    EXPECT_EQ(method.type, TP_FNC);
    EXPECT_EQ(method.flags, TP_FNC_BOUND);
    EXPECT_EQ(method.func->self.dict, self.dict);
    EXPECT_EQ(method.native, &tp_list_sort_method);

    tp_obj native = tp_make_native_function(tp, tp_list_sort_method);
    EXPECT_EQ(native.flags, 0);
    EXPECT_EQ(native.func->code.type, TP_NONE);

    int object = 0;
    tp_obj data = tp_make_data(tp, 104, &object);
    EXPECT_EQ(data.type, TP_DATA);
    EXPECT_EQ(data.magic, 104);
    EXPECT_EQ(data.ptr, &object);
    // A data value has no callback until tp_set_release gives it one.
    EXPECT_EQ(data.dblock->release, nullptr);
}

TEST_P(MachineTest, ScriptFunctionsRefuseCodeThatFailsVerification)
{
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_obj bad = Keep(Copy("\x31\0\0\0"));
    std::string error = Uncaught([&] { tp_make_script_function(tp, bad, globals); });
    // Searching backwards from position 0 can match only at the front, so the reason after the
    // prefix is left open.
    EXPECT_EQ(error.rfind("(tp_verify) RuntimeError: ", 0), 0u) << error;
}
