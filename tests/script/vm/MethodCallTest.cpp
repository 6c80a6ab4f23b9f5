// Method calls whose GET leaves a method in waiting instead of a bound method: which GETs qualify, and that
// the call, the collector and exceptions treat the waiting method right.

#include "VmInternals.h"

#include <vector>

using namespace tinypy;
using namespace tptest;

TP_VM_SUITE(MethodCallTest);

namespace {

// The word of the first instruction with this opcode in a body.
int32_t WordOf(const std::string& body, uint8_t op)
{
    for (size_t w = 0; w * 4 < body.size(); w++) {
        if (static_cast<uint8_t>(body[w * 4]) == op) return static_cast<int32_t>(w);
    }
    return -1;
}

// Whether the GET at the word may leave its method waiting for the call.
bool QualifiesAt(const std::string& body, int32_t word)
{
    return tp_method_call_qualifies(reinterpret_cast<const unsigned char*>(body.data()),
                                    static_cast<int32_t>(body.size() / 4), word);
}

bool Qualifies(const TpAsm& a)
{
    const std::string body = a.Bytes();
    return QualifiesAt(body, WordOf(body, TP_IGET));
}

// def get(self): return self.v
TpAsm GetterBody()
{
    TpAsm body;
    body.Regs(3).Op(TP_INONE, 2).Op(TP_IGET, 1, 0, 2).String(2, "v").Op(TP_IGET, 1, 1, 2).Op(TP_IRETURN, 1);
    return body;
}

int gReleases = 0;

void CountRelease(tp_machine*, tp_obj)
{
    gReleases++;
}

// make(): a new object of the class in the globals' "cls", whose "v" is a data value.
tp_obj MakeObject(tp_machine* tp)
{
    tp_obj cls = tp_get(tp, tp_next_param(tp, TP_DICT), tp_make_string("cls"));
    tp_obj obj = tp_value(TP_DICT, TP_DICT_OBJECT, tp_make_dict(tp).dict, nullptr);
    obj.dict->meta = cls;
    TpRootGuard keep(tp, obj);
    tp_obj data = tp_make_data(tp, 5, nullptr);
    tp_set_release(data, CountRelease);
    tp_set(tp, obj, tp_make_string("v"), data);
    return obj;
}

// The globals' "cls", an empty class, and "make", with "globals" the globals themselves (make's parameter).
void AddMaker(tp_machine* tp, tp_obj globals)
{
    tp_set(tp, globals, tp_make_string("cls"), tp_make_dict(tp));
    tp_set(tp, globals, tp_make_string("make"), tp_make_native_function(tp, MakeObject));
    tp_set(tp, globals, tp_make_string("globals"), globals);
}

// result = name(), the global function read into reg.
void CallGlobal(TpAsm& a, int reg, const char* name, int result)
{
    a.String(reg, name).Op(TP_IGGET, reg, reg).Op(TP_IPARAMS, result, 0, 0).Op(TP_ICALL, result, reg, result);
}

// result = make(globals), through r3 and r4.
void CallMake(TpAsm& a, int result)
{
    a.String(3, "make")
        .Op(TP_IGGET, 3, 3)
        .String(4, "globals")
        .Op(TP_IGGET, 4, 4)
        .Op(TP_IPARAMS, 4, 4, 1)
        .Op(TP_ICALL, result, 3, 4);
}

tp_obj FailingMethod(tp_machine* tp)
{
    tp_raise(tp, "failed");
}

tp_obj Churn(tp_machine* tp)
{
    for (int i = 0; i < 200; i++) tp_make_list(tp);
    tp_gc_full(tp);
    tp_gc_full(tp);
    return tp_None;
}

}  // namespace

TEST(MethodCallAnalysis, OnlyARegisterThatOneCallReadsQualifies)
{
    struct Row {
        const char* what;
        TpAsm code;
        bool qualifies;
    };
    std::vector<Row> rows;
    auto start = [] {
        TpAsm a;
        a.Regs(8).String(2, "m").Op(TP_IGET, 1, 0, 2);  // r1 = r0.m
        return a;
    };
    {
        TpAsm a = start();
        a.Number(3, 1).Op(TP_IPARAMS, 4, 3, 1).Op(TP_ICALL, 4, 1, 4).Op(TP_INONE, 1).Op(TP_IRETURN, 4);
        rows.push_back({"read by its call alone", a, true});
    }
    {
        TpAsm a = start();
        a.Op(TP_IPARAMS, 4, 0, 0).Op(TP_ICALL, 1, 1, 4).Op(TP_IRETURN, 1);
        rows.push_back({"the call's result replaces it", a, true});
    }
    {
        TpAsm a = start();
        a.Op(TP_IMOVE, 5, 1).Op(TP_IPARAMS, 4, 0, 0).Op(TP_ICALL, 4, 1, 4).Op(TP_IRETURN, 5);
        rows.push_back({"copied before the call", a, false});
    }
    {
        TpAsm a = start();
        a.Op(TP_ICALL, 4, 1, 1).Op(TP_IRETURN, 4);
        rows.push_back({"also the call's parameters", a, false});
    }
    {
        TpAsm a = start();
        a.Op(TP_IPARAMS, 4, 0, 0).Op(TP_ICALL, 4, 1, 4).Op(TP_IRETURN, 1);
        rows.push_back({"read after the call", a, false});
    }
    {
        TpAsm a = start();
        const int over = a.NewLabel();
        a.Jump(over).Mark(over).Op(TP_IPARAMS, 4, 0, 0).Op(TP_ICALL, 4, 1, 4).Op(TP_IRETURN, 4);
        rows.push_back({"a jump before the call", a, false});
    }
    {
        TpAsm a;
        const int handler = a.NewLabel();
        a.Regs(8)
            .Setjmp(handler)
            .String(2, "m")
            .Op(TP_IGET, 1, 0, 2)
            .Op(TP_IPARAMS, 4, 0, 0)
            .Op(TP_ICALL, 4, 1, 4)
            .Op(TP_IRETURN, 4);
        a.Mark(handler).Op(TP_IRETURN, 1);
        rows.push_back({"read by an exception handler", a, false});
    }
    {
        TpAsm a;
        const int top = a.NewLabel();
        a.Regs(8)
            .Op(TP_INONE, 1)
            .Mark(top)
            .Op(TP_IMOVE, 6, 1)
            .String(2, "m")
            .Op(TP_IGET, 1, 0, 2)
            .Op(TP_IPARAMS, 4, 0, 0)
            .Op(TP_ICALL, 4, 1, 4)
            .Jump(top);
        rows.push_back({"read again round a loop", a, false});
    }
    for (const Row& row : rows) EXPECT_EQ(Qualifies(row.code), row.qualifies) << row.what;
}

// Verifier-passing bodies made to be costly for an analysis that works one GET at a time, and the word of
// their last GET.
struct Crafted {
    std::string body;
    int32_t lastGet;
};

// `handlers` exception handlers set one after another (each an EOF that SETJMP names and a JUMP steps
// over), then `calls` pairs of r3 = list.append and a CALL of r3.
Crafted ManyHandlersAndCalls(int handlers, int calls)
{
    TpAsm a;
    a.Regs(6).Op(TP_ILIST, 1, 0, 0).Op(TP_ILIST, 4, 0, 0).String(2, "append");
    for (int i = 0; i < handlers; i++) {
        const int handler = a.NewLabel();
        const int over = a.NewLabel();
        a.Setjmp(handler).Jump(over).Mark(handler).Op(TP_IEOF).Mark(over);
    }
    a.OpV(TP_ISETJMP, 0, 0);
    int32_t last = -1;
    for (int i = 0; i < calls; i++) {
        last = a.Here();
        a.Op(TP_IGET, 3, 1, 2).Op(TP_ICALL, 3, 3, 4);
    }
    a.Op(TP_IEOF);
    return {a.Bytes(), last};
}

// A loop of `n` steps that read the registers one after another (so that the registers live at each
// instruction grow pass after pass), each step with r3 = list.append and a CALL of r3.
Crafted LoopReadingEveryRegister(int n)
{
    TpAsm a;
    const int top = a.NewLabel();
    a.Regs(255).Op(TP_ILIST, 1, 0, 0).Op(TP_ILIST, 4, 0, 0).String(2, "append").Mark(top);
    int32_t last = -1;
    for (int i = 0; i < n; i++) {
        a.Op(TP_INOT, 254, 5 + i % 249);
        last = a.Here();
        a.Op(TP_IGET, 3, 1, 2).Op(TP_ICALL, 253, 3, 4);
    }
    a.Jump(top).Op(TP_IEOF);
    return {a.Bytes(), last};
}

TEST(MethodCallAnalysis, CostGrowsLinearlyWithTheBody)
{
    for (const int n : {500, 4000, 16000}) {
        for (const Crafted& crafted : {ManyHandlersAndCalls(n, n), LoopReadingEveryRegister(n / 2)}) {
            const auto* code = reinterpret_cast<const unsigned char*>(crafted.body.data());
            const auto words = static_cast<int32_t>(crafted.body.size() / 4);
            std::string why;
            ASSERT_TRUE(tp_code_is_valid(code, static_cast<int32_t>(crafted.body.size()), &why)) << why;
            EXPECT_LE(tp_method_calls_work(code, words), 16 * int64_t(words)) << n;
            // The analysis still finds the calls: the last GET's method may wait.
            EXPECT_TRUE(tp_method_call_qualifies(code, words, crafted.lastGet)) << n;
        }
    }
}

TEST_P(MethodCallTest, WaitingMethodIsCalledWithItsObject)
{
    tp_obj globals = Keep(tp_make_dict(tp));
    AddMaker(tp, globals);
    tp_set(tp, globals, Str("churn"), tp_make_native_function(tp, Churn));
    // cls.get = def get(self): return self.v
    // return make(globals).get(churn())   -- the object is only in the waiting method while churn collects
    TpAsm a;
    a.Regs(8).Def(0, GetterBody()).String(1, "cls").Op(TP_IGGET, 1, 1).String(2, "get").Op(TP_ISET, 1, 2, 0);
    CallMake(a, 4);
    const int get = a.Here() + 2;             // after the two words of STRING "get"
    a.String(5, "get").Op(TP_IGET, 5, 4, 5);  // r5 = obj.get (the object is in r4 only until churn)
    CallGlobal(a, 4, "churn", 6);
    a.Op(TP_IPARAMS, 6, 6, 1).Op(TP_ICALL, 6, 5, 6).Op(TP_INONE, 5).Op(TP_IRETURN, 6);
    const std::string bytes = a.Bytes();
    ASSERT_EQ(bytes[static_cast<size_t>(get) * 4], char(TP_IGET));
    EXPECT_TRUE(QualifiesAt(bytes, get));
    gReleases = 0;
    const tp_obj r = Run(a, globals);
    EXPECT_EQ(r.type, TP_DATA);
    EXPECT_EQ(r.magic, 5);
    EXPECT_EQ(gReleases, 0) << "the object's value was freed while its method waited";
}

TEST_P(MethodCallTest, MethodReadForLaterIsABoundMethod)
{
    tp_obj globals = Keep(tp_make_dict(tp));
    AddMaker(tp, globals);
    // m = make(globals).get; m(); return m   -- m is read after its call: a real bound method
    TpAsm a;
    a.Regs(8).Def(0, GetterBody()).String(1, "cls").Op(TP_IGGET, 1, 1).String(2, "get").Op(TP_ISET, 1, 2, 0);
    CallMake(a, 4);
    a.String(5, "get").Op(TP_IGET, 5, 4, 5).Op(TP_IPARAMS, 6, 0, 0).Op(TP_ICALL, 6, 5, 6).Op(TP_IRETURN, 5);
    const tp_obj m = Run(a, globals);
    ASSERT_EQ(m.type, TP_FNC);
    EXPECT_EQ(m.flags, TP_FNC_SCRIPT | TP_FNC_BOUND);
    EXPECT_EQ(m.func->self.type, TP_DICT);
    EXPECT_EQ(tp_call(tp, m, tp_params_from_args(tp)).magic, 5);
}

TEST_P(MethodCallTest, RegistersOfAFrameLeftByAnExceptionHoldNoWaitingMethod)
{
    tp_obj globals = Keep(tp_make_dict(tp));
    AddMaker(tp, globals);
    tp_set(tp, globals, Str("fail"), tp_make_native_function(tp, FailingMethod));
    // inner(): make(globals).get(fail())   -- the exception leaves inner with the method waiting in r5
    TpAsm inner;
    inner.Regs(8);
    CallMake(inner, 4);
    const int get = inner.Here() + 2;
    inner.String(5, "get").Op(TP_IGET, 5, 4, 5);
    CallGlobal(inner, 6, "fail", 7);
    inner.Op(TP_IPARAMS, 6, 0, 0).Op(TP_ICALL, 6, 5, 6).Op(TP_IRETURN, 6);
    const std::string bytes = inner.Bytes();
    ASSERT_TRUE(QualifiesAt(bytes, get));
    // peek(): returns its register 5 unwritten (the same place as inner's r5)
    TpAsm peek;
    peek.Regs(8).Op(TP_IRETURN, 5);
    TpAsm a;
    const int handler = a.NewLabel();
    a.Regs(8).Def(0, GetterBody()).String(1, "cls").Op(TP_IGGET, 1, 1).String(2, "get").Op(TP_ISET, 1, 2, 0);
    a.Def(1, inner).Def(2, peek).Setjmp(handler).Op(TP_IPARAMS, 3, 0, 0).Op(TP_ICALL, 3, 1, 3);
    a.Mark(handler).Op(TP_IPARAMS, 3, 0, 0).Op(TP_ICALL, 3, 2, 3).Op(TP_IRETURN, 3);
    const tp_obj r = Run(a, globals);
    EXPECT_FALSE(r.type == TP_FNC && (r.flags & TP_FNC_WAITING));
    EXPECT_EQ(r.type, TP_NONE);
}

TEST_P(MethodCallTest, CodeFreedAndMadeAgainGetsFreshTables)
{
    // Code strings come and go (modules reloaded, "exec"): each run must use the table of its own code,
    // whatever address a freed code string's memory comes back at.
    tp_obj globals = Keep(tp_make_dict(tp));
    AddMaker(tp, globals);
    for (int round = 0; round < 40; round++) {
        // Even rounds: make(globals).get() with the method waiting; odd rounds: the method read is kept
        // (and returned), so it must be a bound method.
        TpAsm a;
        a.Regs(8).Def(0, GetterBody()).String(1, "cls").Op(TP_IGGET, 1, 1).String(2, "get").Op(TP_ISET, 1, 2, 0);
        for (int pad = 0; pad < round % 5; pad++) a.Op(TP_IPASS);
        CallMake(a, 4);
        a.String(5, "get").Op(TP_IGET, 5, 4, 5).Op(TP_IPARAMS, 6, 0, 0).Op(TP_ICALL, 6, 5, 6);
        a.Op(TP_IRETURN, round % 2 ? 5 : 6);
        const tp_obj r = tp_exec(tp, Copy(a.Bytes()), globals);
        if (round % 2) {
            ASSERT_EQ(r.type, TP_FNC) << round;
            EXPECT_EQ(r.flags, TP_FNC_SCRIPT | TP_FNC_BOUND) << round;
        } else {
            EXPECT_EQ(r.type, TP_DATA) << round;
        }
        tp_gc_full(tp);
        tp_gc_full(tp);
    }
}

TEST_P(MethodCallTest, ListMethodWaitsForItsCallToo)
{
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_set(tp, globals, Str("churn"), tp_make_native_function(tp, Churn));
    AddMaker(tp, globals);
    // x = [1]; x.append(churn()); x.append(2); x.append([make(globals)].pop(churn())); return x
    // (the one-item list is only in the waiting method while churn collects)
    TpAsm a;
    a.Regs(8).Number(1, 1).Op(TP_ILIST, 0, 1, 1);
    a.String(2, "append").Op(TP_IGET, 2, 0, 2);
    CallGlobal(a, 3, "churn", 4);
    a.Op(TP_IPARAMS, 4, 4, 1).Op(TP_ICALL, 4, 2, 4);
    a.String(2, "append").Op(TP_IGET, 2, 0, 2).Number(3, 2).Op(TP_IPARAMS, 4, 3, 1).Op(TP_ICALL, 4, 2, 4);
    CallMake(a, 1);
    a.Op(TP_ILIST, 5, 1, 1).Op(TP_INONE, 1).String(2, "pop").Op(TP_IGET, 5, 5, 2);
    CallGlobal(a, 3, "churn", 4);
    a.Op(TP_IPARAMS, 4, 0, 0).Op(TP_ICALL, 6, 5, 4);
    a.Op(TP_INONE, 5)
        .Op(TP_IPARAMS, 4, 0, 0)
        .Op(TP_IMOVE, 7, 0)
        .String(2, "append")
        .Op(TP_IGET, 2, 7, 2)
        .Op(TP_IPARAMS, 4, 6, 1)
        .Op(TP_ICALL, 4, 2, 4)
        .Op(TP_INONE, 2)
        .Op(TP_IRETURN, 0);
    gReleases = 0;
    const tp_obj r = Run(a, globals);
    ASSERT_EQ(r.type, TP_LIST);
    ASSERT_EQ(r.list->len, 4);
    EXPECT_EQ(r.list->items[0].num, 1);
    EXPECT_EQ(r.list->items[1].type, TP_NONE);
    EXPECT_EQ(r.list->items[2].num, 2);
    EXPECT_EQ(r.list->items[3].type, TP_DICT);
    EXPECT_EQ(gReleases, 0) << "the list's item was freed while the list's method waited";
}
