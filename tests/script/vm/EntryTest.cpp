// Function entries: a script call sets the callee's frame up as its first instructions would. Every body is
// called three ways, and all three must leave the same registers, list, names and errors: by PARAMS right
// before CALL (the arguments go straight into the registers), by CALL with a list made otherwise (the
// entry takes them from the list), and from native code (the body runs from its first word).

#include "VmInternals.h"
#include "script/vm/private/TpEntry.h"
#include "script/vm/private/TpFrame.h"

using namespace tinypy;
using namespace tptest;

TP_VM_SUITE(EntryTest);

namespace {

// Ends a body with a call of "report" with its registers 1 to 5, and returns what it returns.
TpAsm& ReportRegisters(TpAsm& body)
{
    return body.String(9, "report")
        .Op(TP_IGGET, 9, 9)
        .Op(TP_IPARAMS, 10, 1, 5)
        .Op(TP_ICALL, 9, 9, 10)
        .Op(TP_IRETURN, 9);
}

// The calling frame's registers 1 to 5, its file and function names and line as a traceback gives them,
// and the length of what is in its register 0.
tp_obj Report(tp_machine* tp)
{
    tp_obj r = tp_make_list(tp);
    TpRootGuard keep(tp, r);
    const tp_frame_record& f = tp->frames[tp->cur];
    for (int i = 1; i <= 5; i++) _tp_list_append_grey(tp, r.list, f.regs[i]);
    _tp_list_append_grey(tp, r.list, tp_frame_file(f));
    _tp_list_append_grey(tp, r.list, tp_frame_name(f));
    _tp_list_append_grey(tp, r.list, tp_number(tp_frame_lineno(f)));
    _tp_list_append_grey(tp, r.list, tp_len(tp, f.regs[0]));
    return r;
}

// A value with the items of its lists (a dict as its kind only: the instances compared are not one).
std::string Described(const tp_obj& v)
{
    if (v.type == TP_DICT) return "<dict>";
    if (v.type != TP_LIST) return v.type == TP_NONE ? "None" : Text(v);
    std::string text = "[";
    for (int32_t i = 0; i < v.list->len; i++) text += (i ? ", " : "") + Described(_tp_list_item(v.list, i));
    return text + "]";
}

// The usual start: REGS, the def line, FILE and NAME through one register, the None key, n GETs.
TpAsm UsualStart(int n)
{
    TpAsm body;
    body.Regs(12).Pos(3, "def f(a, b):").String(1, "f.py").Op(TP_IFILE, 1).String(1, "f").Op(TP_INAME, 1);
    body.OpV(TP_INONE, 1, 0);
    for (int i = 0; i < n; i++) body.Op(TP_IGET, 2 + i, 0, 1);
    return body;
}

struct EntryCase {
    const char* what;
    TpAsm body;
};

std::vector<EntryCase> EntryCases()
{
    std::vector<EntryCase> cases;
    cases.push_back({"two parameters", UsualStart(2)});
    cases.push_back({"two parameters, then a line", UsualStart(2).Pos(4, "return a")});
    // A statement's first number (as "if a < 2:" loads it), then one into a parameter's register.
    cases.push_back({"a line and numbers", UsualStart(2).Pos(4, "if a < 2:").Number(4, 2).Number(2, -1.5)});
    {
        // The key register is not none: the entry stops before the GET (it reads item 0, taking nothing).
        TpAsm b = UsualStart(1);
        b.Number(4, 0).Op(TP_IGET, 3, 0, 4);
        cases.push_back({"a numeric key", b});
    }
    {
        // A GET into the key register: the next GET's key is the parameter taken.
        TpAsm b;
        b.Regs(12).OpV(TP_INONE, 1, 0).Op(TP_IGET, 1, 0, 1).Op(TP_IGET, 2, 0, 3);
        cases.push_back({"a GET into its key register", b});
    }
    {
        // More registers written than an entry keeps, texts left in registers, a name given twice.
        TpAsm b;
        b.Regs(12).String(5, "kept").String(4, "file.py").Op(TP_IFILE, 4).String(3, "g").Op(TP_INAME, 3);
        for (int r = 6; r <= 11; r++) b.OpV(TP_INONE, r, 0);
        b.Op(TP_IGET, 1, 0, 6).Op(TP_IGET, 2, 0, 7).String(3, "h").Op(TP_INAME, 3);
        cases.push_back({"many registers", b});
    }
    {
        // FILE of a register that holds a number: the entry stops there.
        TpAsm b;
        b.Regs(12).Number(1, 5).Op(TP_IFILE, 1).OpV(TP_INONE, 2, 0).Op(TP_IGET, 3, 0, 2);
        cases.push_back({"FILE of a number", b});
    }
    {
        // Register 0 replaced before a GET: the GET reads the new value.
        TpAsm b;
        b.Regs(12).OpV(TP_INONE, 1, 0).Op(TP_IGET, 2, 0, 1).Op(TP_ILIST, 0, 2, 1).Op(TP_IGET, 3, 0, 1);
        cases.push_back({"register 0 replaced", b});
    }
    cases.push_back({"no parameters", UsualStart(0)});
    return cases;
}

// Calls body's function with the first args of 0, a fresh string and a fresh list: by PARAMS and CALL, and
// by CALL with a list made by LIST. Returns [[first report, second report], [function, arguments]].
TpAsm Caller(const TpAsm& body, int args)
{
    TpAsm a;
    a.Regs(14).Def(1, body).Number(3, 0).String(4, "x").String(5, "y").Op(TP_IADD, 4, 4, 5).Op(TP_ILIST, 5, 4, 1);
    a.Op(TP_IPARAMS, 2, 3, args).Op(TP_ICALL, 6, 1, 2);
    a.Op(TP_ILIST, 2, 3, args).Op(TP_ICALL, 7, 1, 2);
    a.Op(TP_ILIST, 8, 3, args).Op(TP_ILIST, 9, 6, 2).Op(TP_IMOVE, 11, 1).Op(TP_IMOVE, 12, 8);
    a.Op(TP_ILIST, 10, 11, 2).Op(TP_ILIST, 9, 9, 2).Op(TP_IRETURN, 9);
    return a;
}

}  // namespace

TEST_P(EntryTest, EveryWayOfCallingLeavesTheSameFrame)
{
    tp_set(tp, tp->builtins, Str("report"), tp_make_native_function(tp, Report));
    for (EntryCase& c : EntryCases()) {
        // Three arguments leave one in the list: the entry takes its two or fewer, and PARAMS goes its own way.
        for (int args : {2, 3}) {
            TpAsm body = c.body;
            ReportRegisters(body);
            const tp_obj r = Keep(Run(Caller(body, args)));
            const tp_obj reports = r.list->items[0];
            const tp_obj fn = r.list->items[1].list->items[0];
            const tp_list_block* given = r.list->items[1].list->items[1].list;
            const tp_obj params = args == 2
                                      ? tp_params_from_args(tp, given->items[0], given->items[1])
                                      : tp_params_from_args(tp, given->items[0], given->items[1], given->items[2]);
            const std::string native = Described(tp_call(tp, fn, params));
            EXPECT_EQ(Described(reports.list->items[0]), native) << c.what << ", " << args << " arguments";
            EXPECT_EQ(Described(reports.list->items[1]), native) << c.what << ", " << args << " arguments";
        }
    }
}

TEST_P(EntryTest, ErrorsAndTracebacksAreTheSameEitherWay)
{
    // f(a, b) called with one argument fails in its second GET; g(a) raises its argument at line 4.
    TpAsm tooFew = UsualStart(2);
    tooFew.Op(TP_IRETURN, 2);
    TpAsm raises = UsualStart(1);
    raises.Pos(4, "raise a").Op(TP_IRAISE, 2);
    const struct {
        TpAsm body;
        const char* line;
    } cases[] = {{tooFew, "File \"f.py\", line 3, in "}, {raises, "File \"f.py\", line 4, in "}};
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        for (bool direct : {true, false}) {
            TpAsm a;
            a.Regs(6).Def(1, c.body).String(3, "boom").Op(direct ? TP_IPARAMS : TP_ILIST, 2, 3, 1);
            a.Op(TP_ICALL, 4, 1, 2).Op(TP_IRETURN, 4);
            const size_t mark = LogMark();
            errors.push_back(Uncaught([&] { Run(a); }));
            // The traceback names the callee's file, function and line as FILE, NAME and POS set them.
            const std::string log = LogSince(mark);
            const size_t at = log.find(c.line);
            ASSERT_NE(at, std::string::npos) << log;
            EXPECT_NE(log.find(": f\n", at), std::string::npos) << log;
        }
        EXPECT_FALSE(errors[0].empty());
        EXPECT_EQ(errors[0], errors[1]);
    }
}

TEST_P(EntryTest, ACallOfTheParametersRegisterCallsTheList)
{
    // PARAMS into the register that held the function: the CALL calls the list, as written.
    std::vector<std::string> errors;
    for (bool direct : {true, false}) {
        TpAsm a;
        TpAsm body = UsualStart(1);
        a.Regs(6).Def(2, body.Op(TP_IRETURN, 2)).String(3, "x").Op(direct ? TP_IPARAMS : TP_ILIST, 2, 3, 1);
        a.Op(TP_ICALL, 4, 2, 2).Op(TP_IRETURN, 4);
        errors.push_back(Uncaught([&] { Run(a); }));
    }
    EXPECT_EQ(errors[0], "(tp_call) TypeError: object is not callable");
    EXPECT_EQ(errors[1], errors[0]);
}

TEST_P(EntryTest, RecursionStopsAtTheSameDepthEitherWay)
{
    // f(n): count = count + 1; return f(n)  -- called with its argument by PARAMS or by a LIST
    std::vector<double> depths;
    for (bool direct : {true, false}) {
        TpAsm body = UsualStart(1);
        body.String(3, "count").Op(TP_IGGET, 4, 3).Number(5, 1).Op(TP_IADD, 4, 4, 5).Op(TP_IGSET, 3, 4);
        body.String(3, "f").Op(TP_IGGET, 3, 3);
        body.Op(direct ? TP_IPARAMS : TP_ILIST, 4, 2, 1).Op(TP_ICALL, 4, 3, 4).Op(TP_IRETURN, 4);
        TpAsm a;
        const int handler = a.NewLabel();
        a.Regs(4).Def(0, body).String(1, "f").Op(TP_IGSET, 1, 0).String(1, "count").Number(2, 0).Op(TP_IGSET, 1, 2);
        a.Setjmp(handler).Op(TP_IPARAMS, 2, 2, 1).Op(TP_ICALL, 2, 0, 2).Op(TP_IEOF);
        a.Mark(handler).String(1, "count").Op(TP_IGGET, 1, 1).Op(TP_IRETURN, 1);
        tp->exception = tp_None;
        depths.push_back(Run(a).num);
        EXPECT_EQ(Text(tp->exception), "(tp_frame) RuntimeError: stack overflow");
        EXPECT_EQ(tp->cur, 0);
    }
    EXPECT_GT(depths[0], 10);
    EXPECT_EQ(depths[0], depths[1]);
}

TEST_P(EntryTest, AFreedBodysEntryIsNotTakenForNewCodeInItsPlace)
{
    // Two bodies of one length that start differently, made in turn: each new code string may come back
    // where the one before it was freed. The first returns its argument, the second 7.
    TpAsm first = UsualStart(1);
    first.Op(TP_IRETURN, 2);
    TpAsm second;
    second.Regs(12).OpV(TP_INONE, 1, 0).Number(2, 7).Op(TP_IGET, 3, 0, 1).Op(TP_IRETURN, 2);
    const std::string firstBytes = first.Bytes();
    std::string secondBytes = second.Bytes();
    ASSERT_LE(secondBytes.size(), firstBytes.size());
    secondBytes.resize(firstBytes.size(), '\0');  // EOF words
    const tp_obj globals = Keep(tp_make_dict(tp));
    TpAsm call;
    call.Regs(4).String(0, "fn").Op(TP_IGGET, 0, 0).Number(1, 5).Op(TP_IPARAMS, 2, 1, 1).Op(TP_ICALL, 3, 0, 2);
    call.Op(TP_IRETURN, 3);
    const tp_obj callCode = Keep(Copy(call.Bytes()));
    for (int round = 0; round < 20; round++) {
        // (Which body comes next follows no period of two: a freed block may come back every other round.)
        const bool isSecond = (round / 2 + round / 3) % 2;
        const tp_obj code = Copy(isSecond ? secondBytes : firstBytes);
        tp_set(tp, globals, Str("fn"), tp_make_function(tp, TP_FNC_SCRIPT, nullptr, code, tp_None, globals));
        EXPECT_EQ(tp_exec(tp, callCode, globals).num, isSecond ? 7 : 5) << round;
        tp_set(tp, globals, Str("fn"), tp_None);
        tp_gc_full(tp);
        tp_gc_full(tp);
    }
}

TEST_P(EntryTest, AClassCallsInitGetsTheFrameANativeCallGives)
{
    // class C: def __init__(self, a): self.r = report(registers)  -- C(4) by CALL and from native code
    tp_set(tp, tp->builtins, Str("report"), tp_make_native_function(tp, Report));
    TpAsm init = UsualStart(2);
    init.String(9, "report").Op(TP_IGGET, 9, 9).Op(TP_IPARAMS, 10, 1, 5).Op(TP_ICALL, 9, 9, 10);
    init.String(10, "r").Op(TP_ISET, 2, 10, 9).Op(TP_IEOF);
    const tp_obj globals = Keep(tp_make_dict(tp));
    const tp_obj base = Keep(tp_make_dict(tp));
    tp_set(tp, base, Str("__new__"), tp_make_native_function(tp, tp_object_new));
    const tp_obj cls = Keep(tp_make_dict(tp));
    tp_set_meta(tp, cls, base);
    const tp_obj code = Keep(Copy(init.Bytes()));
    tp_set(tp, cls, Str("__init__"), tp_make_function(tp, TP_FNC_SCRIPT, nullptr, code, tp_None, globals));
    tp_set(tp, globals, Str("C"), cls);
    TpAsm a;
    a.Regs(8).String(1, "C").Op(TP_IGGET, 1, 1).Number(3, 4).Op(TP_IPARAMS, 2, 3, 1).Op(TP_ICALL, 4, 1, 2);
    a.String(5, "r").Op(TP_IGET, 6, 4, 5).Op(TP_IRETURN, 6);
    const std::string byCall = Described(Keep(Run(a, globals)));
    const tp_obj made = Keep(tp_call(tp, cls, tp_params_from_args(tp, Num(4))));
    EXPECT_EQ(byCall, Described(tp_get(tp, made, Str("r"))));
    EXPECT_NE(byCall.find("f.py, f, 3, 0"), std::string::npos) << byCall;
}

TEST_P(EntryTest, AFunctionWhoseEntryPlaceWentToOtherCodeFindsItsOwn)
{
    // More bodies than the table has places: f_k(a) returns a + k, k loaded by a NUMBER the entry covers. Called
    // round after round, a function finds the place it remembers taken by another body's entry.
    constexpr int kBodies = TP_ENTRY_SLOTS + 64;
    const tp_obj globals = Keep(tp_make_dict(tp));
    std::vector<tp_obj> functions;
    for (int k = 0; k < kBodies; k++) {
        TpAsm body = UsualStart(1);
        body.Number(3, k).Op(TP_IADD, 4, 2, 3).Op(TP_IRETURN, 4);
        const tp_obj code = Copy(body.Bytes());
        functions.push_back(Keep(tp_make_function(tp, TP_FNC_SCRIPT, nullptr, code, tp_None, globals)));
    }
    TpAsm call;
    call.Regs(4).String(0, "fn").Op(TP_IGGET, 0, 0).Number(1, 5).Op(TP_IPARAMS, 2, 1, 1).Op(TP_ICALL, 3, 0, 2);
    call.Op(TP_IRETURN, 3);
    const tp_obj callCode = Keep(Copy(call.Bytes()));
    int wrong = 0;
    for (int round = 0; round < 3; round++) {
        for (int k = 0; k < kBodies; k++) {
            // Every round in another order, so that each place changes hands.
            const int which = round == 1 ? kBodies - 1 - k : k;
            tp_set(tp, globals, Str("fn"), functions[which]);
            if (tp_exec(tp, callCode, globals).num != 5 + which) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
}
