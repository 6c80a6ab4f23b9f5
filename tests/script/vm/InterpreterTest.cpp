// Hand-assembled instruction streams for the interpreter loop.

#include "VmInternals.h"

#include <functional>
#include <limits>
#include <vector>

using namespace tinypy;
using namespace tptest;

TP_VM_SUITE(InterpreterTest);

namespace {

std::vector<double> Numbers(tp_machine* tp, const tp_obj& list)
{
    std::vector<double> out;
    for (int32_t i = 0; i < tp_len_raw(tp, list); i++) out.push_back(list.list->items[i].num);
    return out;
}

int gSideEffects = 0;

tp_obj PushModuleFrame(tp_machine* tp)
{
    // Like an import called from running code: the frame is left for the running loop.
    tp_obj code = tp_next_param(tp, TP_STRING);
    tp_obj globals = tp_next_param(tp, TP_DICT);
    tp_frame(tp, globals, code, nullptr);
    return globals;
}

tp_obj CountCall(tp_machine*)
{
    gSideEffects++;
    return tp_None;
}

}  // namespace

TEST_P(InterpreterTest, ArithmeticIntoRegistersAndReturn)
{
    TpAsm a;
    a.Regs(3).Number(0, 2.5).Number(1, 4).Op(TP_IMUL, 2, 0, 1).Op(TP_ISUB, 2, 2, 0).Op(TP_IRETURN, 2);
    EXPECT_EQ(Run(a).num, 7.5);
}

TEST_P(InterpreterTest, EofReturnsNone)
{
    TpAsm a;
    a.Regs(1).Number(0, 1).Op(TP_IEOF);
    EXPECT_EQ(Run(a).type, TP_NONE);
}

TEST_P(InterpreterTest, StringPaddingSkipsWholeWords)
{
    // Three bytes take one word; four bytes take two (the text and a zero word). The NUMBER after each
    // string is only read right when the skip is right.
    for (const std::string text : {"abc", "abcd", "", "abcdefg"}) {
        TpAsm a;
        a.Regs(3).String(0, text).Number(1, 9).Op(TP_ILIST, 2, 0, 2).Op(TP_IRETURN, 2);
        tp_obj r = Run(a);
        ASSERT_EQ(tp_len_raw(tp, r), 2) << text;
        EXPECT_EQ(Text(r.list->items[0]), text);
        EXPECT_EQ(r.list->items[1].num, 9) << text;
    }
}

TEST_P(InterpreterTest, StringConstantsShareTheCodeStorage)
{
    TpAsm a;
    a.Regs(1).String(0, "shared").Op(TP_IRETURN, 0);
    tp_obj code = Keep(Copy(a.Bytes()));
    tp_obj r = tp_exec(tp, code, Keep(tp_make_dict(tp)));
    EXPECT_EQ(r.sblock, code.sblock);
    EXPECT_EQ(Text(r), "shared");
}

TEST_P(InterpreterTest, NegativeJumpLoopsBack)
{
    // r0 = 0; r1 = 0; while r1 < 10: r1 += 1; r0 += r1
    TpAsm a;
    int top = a.NewLabel(), end = a.NewLabel();
    a.Regs(5).Number(0, 0).Number(1, 0).Number(2, 10).Number(3, 1);
    a.Mark(top).Op(TP_ILT, 4, 1, 2).Op(TP_IIF, 4).Jump(end);
    a.Op(TP_IADD, 1, 1, 3).Op(TP_IADD, 0, 0, 1).Jump(top);
    a.Mark(end).Op(TP_IRETURN, 0);
    EXPECT_EQ(Run(a).num, 55);
}

TEST_P(InterpreterTest, IfAndIfnSkipOneWord)
{
    // result = [IF taken?, IFN taken?] for a true and a false value
    TpAsm a;
    a.Regs(6).Number(0, 1).Op(TP_INONE, 1).Number(2, 0).Number(3, 0).Number(5, 1);
    a.Op(TP_IIF, 0).Op(TP_IMOVE, 2, 5);   // skipped: r0 is true
    a.Op(TP_IIFN, 1).Op(TP_IMOVE, 3, 5);  // skipped: r1 is false
    a.Op(TP_ILIST, 4, 2, 2).Op(TP_IRETURN, 4);
    EXPECT_EQ(Numbers(tp, Run(a)), (std::vector<double>{0, 0}));
}

TEST_P(InterpreterTest, IterOverListYieldsItemsAndCountsUp)
{
    // for x in [10, 20, 30]: total += x; return [total, counter]
    TpAsm a;
    int top = a.NewLabel(), end = a.NewLabel();
    a.Regs(8).Number(0, 10).Number(1, 20).Number(2, 30).Op(TP_ILIST, 3, 0, 3);
    a.Number(4, 0).Number(5, 0);  // counter, total
    a.Mark(top).Op(TP_IITER, 6, 3, 4).Jump(end).Op(TP_IADD, 5, 5, 6).Jump(top);
    a.Mark(end).Op(TP_ILIST, 7, 5, 1);
    a.Op(TP_ILIST, 0, 4, 1).Op(TP_IADD, 7, 7, 0).Op(TP_IRETURN, 7);
    EXPECT_EQ(Numbers(tp, Run(a)), (std::vector<double>{60, 3}));
}

TEST_P(InterpreterTest, IterOverDictFollowsSlotOrderAfterTheCursor)
{
    tp_obj d = Keep(tp_make_dict(tp));
    for (int i = 0; i < 5; i++) tp_set(tp, d, Num(i), Num(i * 10));
    // The order a native walk with the cursor gives, from the same starting cursor.
    std::vector<double> expected;
    const int32_t cursor = d.dict->cursor;
    for (int i = 0; i < 5; i++) expected.push_back(_tp_dict_key(d.dict, _tp_dict_next(tp, d.dict)).num);
    d.dict->cursor = cursor;

    tp_obj globals = Keep(tp_make_dict(tp));
    tp_set(tp, globals, Str("d"), d);
    TpAsm a;
    int top = a.NewLabel(), end = a.NewLabel();
    a.Regs(5).String(0, "d").Op(TP_IGGET, 1, 0).Number(2, 0).Op(TP_ILIST, 3, 0, 0);
    a.Mark(top).Op(TP_IITER, 4, 1, 2).Jump(end).OpV(TP_INONE, 0, 0).Op(TP_ISET, 3, 0, 4).Jump(top);
    a.Mark(end).Op(TP_IRETURN, 3);
    EXPECT_EQ(Numbers(tp, Run(a, globals)), expected);
}

TEST_P(InterpreterTest, NewDictIteratesSlotZeroLast)
{
    // Find a key whose home slot in an 8-slot table is 0, and one whose home is 3.
    tp_obj d = Keep(tp_make_dict(tp));
    double slot0 = -1, slot3 = -1;
    for (int i = 0; i < 1000 && (slot0 < 0 || slot3 < 0); i++) {
        const int32_t home = tp_hash(tp, Num(i)) & 7;
        if (home == 0 && slot0 < 0) slot0 = i;
        if (home == 3 && slot3 < 0) slot3 = i;
    }
    tp_set(tp, d, Num(slot0), tp_None);
    tp_set(tp, d, Num(slot3), tp_None);
    ASSERT_TRUE(_tp_dict_live(d.dict, 0));
    EXPECT_EQ(tp_iter(tp, d, Num(0)).num, slot3);
    EXPECT_EQ(tp_iter(tp, d, Num(1)).num, slot0);
}

TEST_P(InterpreterTest, DefAndCallRunAFunctionWithItsParameters)
{
    // def add(a, b): return a + b   -- then add(2, 3)
    TpAsm body;
    body.Regs(4).OpV(TP_INONE, 3, 0).Op(TP_IGET, 1, 0, 3).Op(TP_IGET, 2, 0, 3).Op(TP_IADD, 1, 1, 2).Op(TP_IRETURN, 1);
    TpAsm a;
    a.Regs(5).Def(0, body).Number(1, 2).Number(2, 3).Op(TP_IPARAMS, 3, 1, 2).Op(TP_ICALL, 4, 0, 3).Op(TP_IRETURN, 4);
    EXPECT_EQ(Run(a).num, 5);
    EXPECT_EQ(tp->cur, 0);
}

TEST_P(InterpreterTest, GlobalsFallBackToBuiltins)
{
    tp_set(tp, tp->builtins, Str("answer"), Num(42));
    TpAsm a;
    a.Regs(3)
        .String(0, "answer")
        .Op(TP_IGGET, 1, 0)
        .String(2, "mine")
        .Op(TP_IGSET, 2, 1)
        .Op(TP_IGGET, 1, 2)
        .Op(TP_IRETURN, 1);
    tp_obj globals = Keep(tp_make_dict(tp));
    EXPECT_EQ(Run(a, globals).num, 42);
    EXPECT_EQ(tp_get(tp, globals, Str("mine")).num, 42);
}

TEST_P(InterpreterTest, ComparisonInstructions)
{
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_obj d1 = tp_make_dict(tp);
    tp_set(tp, globals, Str("d1"), d1);
    tp_set(tp, d1, Str("k"), Num(1));
    tp_obj d2 = tp_make_dict(tp);
    tp_set(tp, globals, Str("d2"), d2);
    tp_set(tp, d2, Str("k"), Num(1));
    // [d1 == d2, d1 != d2, d1 <= d2 (identity order), cmp(1, 2), not "", not fn]
    TpAsm body;
    body.Regs(1).Op(TP_IEOF);
    TpAsm a;
    a.Regs(12).String(0, "d1").Op(TP_IGGET, 0, 0).String(1, "d2").Op(TP_IGGET, 1, 1);
    a.Op(TP_IEQ, 2, 0, 1).Op(TP_INE, 3, 0, 1).Op(TP_ILE, 4, 0, 1);
    a.Number(9, 1).Number(10, 2).Op(TP_ICMP, 5, 9, 10);
    a.String(9, "").Op(TP_INOT, 6, 9).Def(10, body).Op(TP_INOT, 7, 10);
    a.Op(TP_ILIST, 11, 2, 6).Op(TP_IRETURN, 11);
    const bool d1First = d1.dict < d2.dict;
    EXPECT_EQ(Numbers(tp, Run(a, globals)), (std::vector<double>{1, 0, d1First ? 1.0 : 0.0, -1, 1, 0}));
}

TEST_P(InterpreterTest, ContainerInstructions)
{
    // d = {"a": 1}; l = [1, 2]; [len(l), "a" in d, 3 in l] after del l[0]; d["b"] = 2; return [..., d["b"]]
    TpAsm a;
    a.Regs(12).String(0, "a").Number(1, 1).Op(TP_IDICT, 2, 0, 2);
    a.Number(3, 1).Number(4, 2).Op(TP_ILIST, 5, 3, 2);
    a.Number(6, 0).Op(TP_IDEL, 5, 6);
    a.Op(TP_ILEN, 6, 5).Op(TP_IHAS, 7, 2, 0).Number(8, 3).Op(TP_IHAS, 8, 5, 8);
    a.String(9, "b").Op(TP_ISET, 2, 9, 4).Op(TP_IGET, 9, 2, 9);
    a.Op(TP_ILIST, 10, 6, 4).Op(TP_IRETURN, 10);
    EXPECT_EQ(Numbers(tp, Run(a)), (std::vector<double>{1, 1, 0, 2}));
}

TEST_P(InterpreterTest, IntegerInstructions)
{
    TpAsm a;
    a.Regs(12).Number(0, 7).Number(1, -3).Op(TP_IMOD, 2, 0, 1);
    a.Number(3, 1).Number(4, 33).Op(TP_ILSH, 5, 3, 4);
    a.Number(6, -8).Op(TP_IRSH, 6, 6, 3);
    a.Op(TP_IBITXOR, 7, 0, 3).Op(TP_IBITAND, 8, 0, 1).Op(TP_IBITOR, 9, 0, 4).Op(TP_IBITNOT, 10, 3);
    a.Op(TP_ILIST, 11, 5, 6).Op(TP_IRETURN, 11);
    // [1 << 33, -8 >> 1, 7 ^ 1, 7 & -3, 7 | 33, ~1]
    EXPECT_EQ(Numbers(tp, Run(a)), (std::vector<double>{2, -4, 6, 5, 39, -2}));
}

// The integer instructions on numbers run inline; the edges must give what the operator functions give.
TEST_P(InterpreterTest, IntegerInstructionsAtTheEdges)
{
    struct Row {
        uint8_t op;
        double a, b;
        bool aIsText;
        const char* result;  // the number's text, or the error raised
    };
    const Row rows[] = {
        {TP_IMOD, 7.9, 3, false, "1"},
        {TP_IMOD, -7, 3, false, "-1"},
        {TP_IMOD, 3e10, 7, false, "-2"},  // out of range: the most negative integer
        {TP_IMOD, 5, 0.5, false, "(tp_mod) ZeroDivisionError: integer modulo by zero"},
        {TP_IMOD, -2147483648.0, -1, false, "(tp_mod) OverflowError: integer modulo overflow"},
        {TP_IMOD, 0, 2, true, "(tp_mod) TypeError: unsupported operand type(s)"},
        {TP_ILSH, 1, 31, false, "-2147483648"},
        {TP_ILSH, 0, 1, true, "(tp_lsh) TypeError: unsupported operand type(s)"},
        {TP_IRSH, -1, 40, false, "-1"},
        {TP_IRSH, 0, 1, true, "(tp_rsh) TypeError: unsupported operand type(s)"},
        {TP_IBITAND, -1.5, 3, false, "3"},  // -1 & 3
        {TP_IBITAND, 0, 1, true, "(tp_bitwise_and) TypeError: unsupported operand type(s)"},
        {TP_IBITOR, 4, 1.9, false, "5"},
        {TP_IBITOR, 0, 1, true, "(tp_bitwise_or) TypeError: unsupported operand type(s)"},
        {TP_IBITXOR, 6, 3, false, "5"},
        {TP_IBITXOR, 0, 1, true, "(tp_bitwise_xor) TypeError: unsupported operand type(s)"},
        // Truncation at the ends of the 32-bit range; everything past them is the most negative integer.
        {TP_IBITOR, 2147483647.9, 0, false, "2147483647"},
        {TP_IBITOR, -2147483648.9, 0, false, "-2147483648"},
        {TP_IBITOR, 2147483648.0, 1, false, "-2147483647"},
        {TP_IBITOR, -2147483649.0, 1, false, "-2147483647"},
        {TP_IBITOR, 4294967297.0, 0, false, "-2147483648"},
        {TP_IBITOR, 1e300, 1, false, "-2147483647"},
        {TP_IBITOR, -std::numeric_limits<double>::infinity(), 1, false, "-2147483647"},
        {TP_IBITOR, std::numeric_limits<double>::quiet_NaN(), 1, false, "-2147483647"},
    };
    for (const Row& row : rows) {
        TpAsm a;
        a.Regs(3);
        if (row.aIsText)
            a.String(0, "a");
        else
            a.Number(0, row.a);
        a.Number(1, row.b).Op(row.op, 2, 0, 1).Op(TP_IRETURN, 2);
        if (row.result[0] == '(')
            EXPECT_EQ(Uncaught([&] { Run(a); }), row.result) << int(row.op) << " " << row.a;
        else
            EXPECT_EQ(Text(Run(a)), row.result) << int(row.op) << " " << row.a;
    }
}

TEST_P(InterpreterTest, IgetKeepsTheDefaultWhenNoArgumentIsLeft)
{
    // def f(a, b=5): return [a, b]  -- called with one and with two arguments
    TpAsm body;
    body.Regs(5)
        .OpV(TP_INONE, 3, 0)
        .Op(TP_IGET, 1, 0, 3)
        .Number(2, 5)
        .Op(TP_IIGET, 2, 0, 3)
        .Op(TP_ILIST, 4, 1, 2)
        .Op(TP_IRETURN, 4);
    TpAsm a;
    a.Regs(8).Def(0, body).Number(1, 1).Op(TP_IPARAMS, 2, 1, 1).Op(TP_ICALL, 3, 0, 2);
    a.Number(7, 9).Op(TP_IMOVE, 6, 1).Op(TP_IPARAMS, 2, 6, 2).Op(TP_ICALL, 4, 0, 2);
    a.Op(TP_IADD, 3, 3, 4).Op(TP_IRETURN, 3);
    EXPECT_EQ(Numbers(tp, Run(a)), (std::vector<double>{1, 5, 1, 9}));
}

TEST_P(InterpreterTest, DebugLogsItsLabelNumberAndRegister)
{
    size_t mark = LogMark();
    TpAsm a;
    a.Regs(1).String(0, "value").Op(TP_IDEBUG, 0).Op(TP_IEOF);
    Run(a);
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("_DEBUG:\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": value\n"), std::string::npos) << log;
}

TEST_P(InterpreterTest, CallThatLeavesAFrameLetsTheLoopRunItFirst)
{
    // The native pushes a module frame (which sets "ran" = 1) and returns; the caller then reads "ran".
    tp_set(tp, tp->builtins, Str("push"), tp_make_native_function(tp, PushModuleFrame));
    TpAsm module;
    module.Regs(2).String(0, "ran").Number(1, 1).Op(TP_IGSET, 0, 1).Op(TP_IEOF);
    tp_obj moduleCode = Keep(Copy(module.Bytes()));
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_set(tp, globals, Str("code"), moduleCode);

    tp_obj moduleGlobals = Keep(tp_make_dict(tp));
    tp_set(tp, globals, Str("g"), moduleGlobals);

    TpAsm a;
    a.Regs(6).String(0, "push").Op(TP_IGGET, 0, 0).String(1, "code").Op(TP_IGGET, 1, 1);
    a.String(2, "g").Op(TP_IGGET, 2, 2).Op(TP_IPARAMS, 3, 1, 2).Op(TP_ICALL, 4, 0, 3);
    a.String(5, "ran").Op(TP_IGET, 5, 4, 5).Op(TP_IRETURN, 5);
    EXPECT_EQ(Run(a, globals).num, 1);
}

TEST_P(InterpreterTest, NativeCallsRunInPlace)
{
    gSideEffects = 0;
    tp_set(tp, tp->builtins, Str("count"), tp_make_native_function(tp, CountCall));
    TpAsm a;
    a.Regs(3)
        .String(0, "count")
        .Op(TP_IGGET, 0, 0)
        .Op(TP_IPARAMS, 1, 0, 0)
        .Op(TP_ICALL, 2, 0, 1)
        .Op(TP_ICALL, 2, 0, 1)
        .Op(TP_IRETURN, 2);
    EXPECT_EQ(Run(a).type, TP_NONE);
    EXPECT_EQ(gSideEffects, 2);
}

namespace {

std::string gWhichName;

tp_obj WhichName(tp_machine* tp)
{
    return tp_make_string_copy(tp, gWhichName.data(), static_cast<int32_t>(gWhichName.size()));
}

}  // namespace

// One GGET of a builtin, run again and again from the same code, sees every change of the dicts it read:
// keys added to, rebound in and taken from the globals (a store into the dict from native code), the builtin
// rebound, other globals dicts (a module made again), a copy of the globals and a table that grew.
TEST_P(InterpreterTest, GlobalReadOfABuiltinSeesEveryChange)
{
    tp_obj builtins = tp_get_builtins(tp);
    tp_set(tp, builtins, Str("answer"), Num(42));
    TpAsm a;
    a.Regs(2).String(0, "answer").Op(TP_IGGET, 1, 0).Op(TP_IRETURN, 1);
    const tp_obj code = Keep(Copy(a.Bytes()));
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_set(tp, globals, Str("other"), Num(1));
    tp_obj reloaded = Keep(tp_make_dict(tp));
    tp_set(tp, reloaded, Str("answer"), Num(5));
    tp_obj copied;
    struct Step {
        const char* what;
        std::function<void()> change;
        tp_obj* in;
        double expected;
    };
    const Step steps[] = {
        {"first read", [] {}, &globals, 42},
        {"read again", [] {}, &globals, 42},
        {"global added", [&] { tp_set(tp, globals, Str("answer"), Num(7)); }, &globals, 7},
        {"global rebound", [&] { tp_set(tp, globals, Str("answer"), Num(8)); }, &globals, 8},
        {"global deleted", [&] { tp_del(tp, globals, Str("answer")); }, &globals, 42},
        {"builtin rebound", [&] { tp_set(tp, builtins, Str("answer"), Num(43)); }, &globals, 43},
        {"other globals", [] {}, &reloaded, 5},
        {"first globals again", [] {}, &globals, 43},
        {"copy of the globals", [&] { copied = Keep(tp_copy(tp, globals)); }, &copied, 43},
        {"added to the copy", [&] { tp_set(tp, copied, Str("answer"), Num(6)); }, &copied, 6},
        {"original unchanged", [] {}, &globals, 43},
        {"globals grown",
         [&] {
             for (int i = 0; i < 100; i++) tp_set(tp, globals, Copy("g" + std::to_string(i)), Num(i));
         },
         &globals, 43},
        {"added after growing", [&] { tp_set(tp, globals, Str("answer"), Num(9)); }, &globals, 9},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(tp_exec(tp, code, *step.in).num, step.expected) << step.what;
    }
}

// Global reads that know where a module keeps each value, run on the module and then on a copy of it: the
// copy holds the same keys in the same slots, but its values in another order (the module's first entry is
// that of a deleted key), so each read must find its own key's value in the copy.
TEST_P(InterpreterTest, GlobalReadsOfACopiedModuleFindTheirOwnValues)
{
    const char* names[] = {"b", "c", "d", "e"};
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_set(tp, globals, Str("a"), Num(0));
    for (int i = 0; i < 4; i++) tp_set(tp, globals, Str(names[i]), Num(i + 1));
    tp_del(tp, globals, Str("a"));
    std::vector<tp_obj> codes;
    for (const char* name : names) {
        TpAsm a;
        a.Regs(2).String(0, name).Op(TP_IGGET, 1, 0).Op(TP_IRETURN, 1);
        codes.push_back(Keep(Copy(a.Bytes())));
    }
    for (int turn = 0; turn < 2; turn++) {
        for (int i = 0; i < 4; i++) EXPECT_EQ(tp_exec(tp, codes[i], globals).num, i + 1) << names[i];
    }
    tp_obj copied = Keep(tp_copy(tp, globals));
    for (int i = 0; i < 4; i++) tp_set(tp, copied, Str(names[i]), Num(10 * (i + 1)));
    for (int i = 0; i < 4; i++) EXPECT_EQ(tp_exec(tp, codes[i], copied).num, 10 * (i + 1)) << names[i];
    for (int i = 0; i < 4; i++) EXPECT_EQ(tp_exec(tp, codes[i], globals).num, i + 1) << names[i];
}

// A builtin taken away and another key put at its slot: a read of the new key (the same instruction, the same
// unchanged globals) must still look in the globals first.
TEST_P(InterpreterTest, GlobalReadAfterABuiltinSlotChangedItsKey)
{
    tp_obj builtins = tp_get_builtins(tp);
    tp_set(tp, builtins, Str("which"), tp_make_native_function(tp, WhichName));
    tp_obj globals = Keep(tp_make_dict(tp));
    // return globals[which()]
    TpAsm a;
    a.Regs(4).String(0, "which").Op(TP_IGGET, 0, 0).Op(TP_IPARAMS, 1, 0, 0).Op(TP_ICALL, 2, 0, 1);
    a.Op(TP_IGGET, 3, 2).Op(TP_IRETURN, 3);
    const tp_obj code = Keep(Copy(a.Bytes()));
    tp_set(tp, builtins, Str("first"), Num(1));
    const int32_t slot = _tp_dict_slot_of(tp, builtins.dict, Str("first"));
    // A second name whose home is that slot takes it once the first one is deleted.
    std::string second;
    for (int i = 0; second.empty(); i++) {
        const std::string name = "n" + std::to_string(i);
        if ((HashBytes(name.data(), static_cast<int32_t>(name.size())) & builtins.dict->mask) == slot &&
            _tp_dict_slot_of(tp, builtins.dict, Copy(name)) < 0)
            second = name;
    }
    tp_set(tp, globals, Copy(second), Num(2));
    gWhichName = "first";
    EXPECT_EQ(tp_exec(tp, code, globals).num, 1);
    EXPECT_EQ(tp_exec(tp, code, globals).num, 1);
    tp_del(tp, builtins, Str("first"));
    tp_set(tp, builtins, Copy(second), Num(3));
    ASSERT_EQ(_tp_dict_slot_of(tp, builtins.dict, Copy(second)), slot) << "the case needs the same slot";
    gWhichName = second;
    EXPECT_EQ(tp_exec(tp, code, globals).num, 2);
}

// Once the machine has given out every number for dicts' keys, the dicts changed after that share one that
// names nothing: a read must not take two of them, or one before and after a change, for the same.
TEST_P(InterpreterTest, GlobalReadsAfterTheKeysNumbersRunOut)
{
    tp_set(tp, tp_get_builtins(tp), Str("answer"), Num(42));
    TpAsm a;
    a.Regs(2).String(0, "answer").Op(TP_IGGET, 1, 0).Op(TP_IRETURN, 1);
    const tp_obj code = Keep(Copy(a.Bytes()));
    tp_obj globals = Keep(tp_make_dict(tp));
    tp->dict_keys = TP_KEYS_UNKNOWN - 2;
    tp_set(tp, globals, Str("a"), Num(0));
    tp_set(tp, globals, Str("b"), Num(0));
    tp_set(tp, globals, Str("c"), Num(0));
    ASSERT_EQ(globals.dict->keys, TP_KEYS_UNKNOWN);
    EXPECT_EQ(tp_exec(tp, code, globals).num, 42);
    EXPECT_EQ(tp_exec(tp, code, globals).num, 42);
    tp_set(tp, globals, Str("answer"), Num(7));
    ASSERT_EQ(globals.dict->keys, TP_KEYS_UNKNOWN);
    EXPECT_EQ(tp_exec(tp, code, globals).num, 7);
    tp_del(tp, globals, Str("answer"));
    EXPECT_EQ(tp_exec(tp, code, globals).num, 42);
}

// A global read and a global store remember their instruction in its code: once that code is freed and other
// code comes at the same place, with a global of another name at the same instruction and the same globals,
// the new code must reach its own global.
TEST_P(InterpreterTest, GlobalSitesForgetFreedCode)
{
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_set(tp, globals, Str("a"), Num(1));
    tp_set(tp, globals, Str("b"), Num(2));
    const uint32_t keys = globals.dict->keys;
    for (bool store : {false, true}) {
        // return name            (or: name = 5; return 0)
        const auto code = [&](const char* name) {
            TpAsm a;
            a.Regs(2).Number(1, 0);
            if (store) a.Number(1, 5).String(0, name).Op(TP_IGSET, 0, 1).Number(1, 0);
            if (!store) a.String(0, name).Op(TP_IGGET, 1, 0);
            return Copy(a.Op(TP_IRETURN, 1).Bytes());
        };
        const char* first = nullptr;
        {
            const tp_obj old = code("a");
            first = old.chars;
            const TpRootGuard keep(tp, old);
            for (int i = 0; i < 2; i++) EXPECT_EQ(tp_exec(tp, old, globals).num, store ? 0 : 1);
        }
        tp_gc_full(tp);
        tp_gc_full(tp);
        const tp_obj other = code("b");
        const TpRootGuard keep(tp, other);
        ASSERT_EQ(other.chars, first) << "the case needs the freed code's place";
        ASSERT_EQ(globals.dict->keys, keys);
        EXPECT_EQ(tp_exec(tp, other, globals).num, store ? 0 : 2);
        if (store) {
            EXPECT_EQ(tp_get(tp, globals, Str("a")).num, 5);
            EXPECT_EQ(tp_get(tp, globals, Str("b")).num, 5);
        }
    }
}

// One GSET, run again and again from the same code, stores where a store through the dict would: into the
// value of a key it stored before, a key added again after it was taken away, into other globals dicts (a
// module made again, a copy), into a table that grew, and never over another key that took its key's slot.
TEST_P(InterpreterTest, GlobalStoreLandsWhereThePutWould)
{
    // answer = value
    TpAsm a;
    a.Regs(3).String(0, "value").Op(TP_IGGET, 1, 0).String(2, "answer").Op(TP_IGSET, 2, 1).Op(TP_IRETURN, 1);
    const tp_obj code = Keep(Copy(a.Bytes()));
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_obj reloaded = Keep(tp_make_dict(tp));
    tp_obj copied;
    std::string taker;  // a key whose home is the slot of "answer"
    struct Step {
        const char* what;
        std::function<void()> change;
        tp_obj* in;
    };
    const Step steps[] = {
        {"first store", [] {}, &globals},
        {"stored again", [] {}, &globals},
        {"rebound from native code", [&] { tp_set(tp, globals, Str("answer"), Num(-1)); }, &globals},
        {"deleted", [&] { tp_del(tp, globals, Str("answer")); }, &globals},
        {"other globals", [] {}, &reloaded},
        {"first globals again", [] {}, &globals},
        {"a copy of the globals", [&] { copied = Keep(tp_copy(tp, globals)); }, &copied},
        {"the original again", [] {}, &globals},
        {"globals grown",
         [&] {
             for (int i = 0; i < 100; i++) tp_set(tp, globals, Copy("g" + std::to_string(i)), Num(i));
         },
         &globals},
        {"its slot taken by another key",
         [&] {
             const int32_t slot = _tp_dict_slot_of(tp, globals.dict, Str("answer"));
             for (int i = 0; taker.empty(); i++) {
                 const std::string name = "t" + std::to_string(i);
                 if ((HashBytes(name.data(), static_cast<int32_t>(name.size())) & globals.dict->mask) == slot &&
                     _tp_dict_slot_of(tp, globals.dict, Copy(name)) < 0)
                     taker = name;
             }
             tp_del(tp, globals, Str("answer"));
             tp_set(tp, globals, Copy(taker), Num(-2));
             ASSERT_EQ(_tp_dict_slot_of(tp, globals.dict, Copy(taker)), slot) << "the case needs the same slot";
         },
         &globals},
    };
    double value = 0;
    for (const Step& step : steps) {
        step.change();
        value += 1;
        tp_set(tp, *step.in, Str("value"), Num(value));
        const int32_t before = step.in->dict->len;
        const tp_obj stored = tp_exec(tp, code, *step.in);
        EXPECT_EQ(stored.num, value) << step.what;
        EXPECT_EQ(tp_get(tp, *step.in, Str("answer")).num, value) << step.what;
        EXPECT_LE(step.in->dict->len, before + 1) << step.what;
    }
    EXPECT_EQ(tp_get(tp, globals, Copy(taker)).num, -2) << "the other key keeps its value";
    EXPECT_EQ(tp_get(tp, reloaded, Str("answer")).num, 5) << "each dict keeps its own store";
    EXPECT_EQ(tp_get(tp, copied, Str("answer")).num, 7);
}
