// Calls, frames and exceptions: handlers, nested native and script calls, callable values, overflow and
// the fatal end of an uncaught exception.

#include "VmInternals.h"

#include <stdexcept>

using namespace tinypy;
using namespace tptest;

// Assembles small bytecode programs with TpAsm, runs them through Run or tp_call, and mixes them
// with native functions to follow control across both. Scripts fetch the natives by name from
// tp->builtins, and gTrail keeps the order in which they ran. Many tests then check that the
// machine's frame, run and native depths are back at 0, since a jump out of nested calls could
// leave them raised. Fatal endings are checked through Uncaught or FatalRecord, and tracebacks
// through the log written after a mark.
TP_VM_SUITE(CallTest);

namespace {

// Natives append here in the order they run, so one comparison shows both what ran and what was
// skipped. It persists between tests; those that compare it clear it first.
std::vector<std::string> gTrail;

// Appends its argument's text to the trail.
tp_obj Note(tp_machine* tp)
{
    gTrail.push_back(Text(tp_next_param(tp)));
    return tp_None;
}

// Has no return because tp_raise does not come back. The trail entry is made first, so it proves
// that the native was reached.
tp_obj Fail(tp_machine* tp)
{
    gTrail.push_back("fail");
    tp_raise(tp, "native failure");
}

// Calls its first argument (a function) with no parameters, then notes that it came back.
tp_obj CallBack(tp_machine* tp)
{
    tp_obj fn = tp_next_param(tp);
    tp_obj r = tp_call(tp, fn, tp_fresh_params(tp));
    // Reached only if the nested call returns normally; an exception that passes through this
    // native skips the entry.
    gTrail.push_back("native resumed");
    return r;
}

// Throws an ordinary C++ exception instead of using tp_raise, so it reaches the call code as
// something other than a script exception.
tp_obj ThrowCpp(tp_machine*)
{
    throw std::runtime_error("broken native");
}

// Returns whatever the caller put at the front of the parameters, which lets a test see whether a
// class or object was inserted before the real arguments.
tp_obj FirstParam(tp_machine* tp)
{
    return tp_next_param(tp);
}

// Stored in the builtins, where the scripts' IGGET finds it without an entry in their globals.
void Register(tp_machine* tp, const char* name, tp_native_fn fn)
{
    tp_set(tp, tp->builtins, tp_make_string(name), tp_make_native_function(tp, fn));
}

// r[dst] = builtin name; a call of it with the register run [first, first + n).
void CallBuiltin(TpAsm& a, const char* name, int fnReg, int paramsReg, int first, int n, int result)
{
    // fnReg holds the name first and is then overwritten by the function found under it. With n =
    // 0 the parameter list is empty and the value of first does not matter.
    a.String(fnReg, name)
        .Op(TP_IGGET, fnReg, fnReg)
        .Op(TP_IPARAMS, paramsReg, first, n)
        .Op(TP_ICALL, result, fnReg, paramsReg);
}

// Overwrites r1, r2 and r3, so the calling code needs at least four registers and must keep live
// values elsewhere.
void NoteText(TpAsm& a, const char* text)
{
    a.String(3, text);
    CallBuiltin(a, "note", 1, 2, 3, 1, 2);
}

}  // namespace

TEST_P(CallTest, HandlerResumesOnceThenTheNextRaiseGoesDeeper)
{
    gTrail.clear();
    Register(tp, "note", Note);
    // inner(): handler H1 registered; raise "first" -> H1 notes, then raises "second" with no new SETJMP.
    TpAsm inner;
    int h1 = inner.NewLabel();
    inner.Regs(4).Setjmp(h1).String(0, "first").Op(TP_IRAISE, 0);
    inner.Mark(h1);
    NoteText(inner, "inner handler");
    // H1 was used up by the first raise, so this one leaves inner's frame and looks for a handler
    // in the caller.
    inner.String(0, "second").Op(TP_IRAISE, 0);
    // outer: handler H0; calls inner; H0 notes.
    TpAsm a;
    int h0 = a.NewLabel();
    a.Regs(6).Setjmp(h0).Def(4, inner).Op(TP_IPARAMS, 5, 0, 0).Op(TP_ICALL, 5, 4, 5);
    NoteText(a, "not reached");
    a.Op(TP_IEOF);
    a.Mark(h0);
    NoteText(a, "outer handler");
    a.Op(TP_IEOF);
    Run(a);
    // Had H1 stayed registered, the second raise would have come back to it and "inner handler"
    // would repeat.
    EXPECT_EQ(gTrail, (std::vector<std::string>{"inner handler", "outer handler"}));
    EXPECT_EQ(Text(tp->exception), "second");
    // Both frames and the run loop are finished, although inner was left by an exception and not
    // by a return.
    EXPECT_EQ(tp->cur, 0);
    EXPECT_EQ(tp->run_depth, 0);
}

TEST_P(CallTest, ExceptionCrossingNativeCodeUnwindsItToTheHandlersLoop)
{
    gTrail.clear();
    Register(tp, "note", Note);
    Register(tp, "fail", Fail);
    Register(tp, "callback", CallBack);
    // script(): fail()   -- no handler of its own
    TpAsm script;
    script.Regs(3);
    CallBuiltin(script, "fail", 0, 1, 0, 0, 2);
    script.Op(TP_IEOF);
    // top: r6 = 7; try: r6 = callback(script) except: note(r6 is None)
    TpAsm a;
    int handler = a.NewLabel();
    // r6 starts as 7 so that the None noted later proves the interrupted call wrote to its result
    // register; an untouched register would show 7.
    a.Regs(8).Number(6, 7).Setjmp(handler).Def(4, script);
    // Hands the script function in r4 to callback as its only argument; the result belongs in r6.
    CallBuiltin(a, "callback", 5, 7, 4, 1, 6);
    NoteText(a, "not reached");
    a.Op(TP_IEOF);
    // Written out instead of using NoteText, because it has to pass the current value of r6 and
    // not a fixed text.
    a.Mark(handler).Op(TP_IPARAMS, 7, 6, 1).String(5, "note").Op(TP_IGGET, 5, 5).Op(TP_ICALL, 7, 5, 7);
    a.Op(TP_IEOF);
    Run(a);
    // The native between the raise and the handler does not go on running; the call it was serving
    // leaves none in its result register.
    EXPECT_EQ(gTrail, (std::vector<std::string>{"fail", "None"}));
    EXPECT_EQ(Text(tp->exception), "native failure");
    // CallBack never reached its return, so its depth count and its roots must have been released
    // by the unwinding.
    EXPECT_EQ(tp->native_depth, 0);
    EXPECT_EQ(tp->native_roots->len, 0);
}

TEST_P(CallTest, HandlerInsideTheNestedScriptKeepsTheNativeRunning)
{
    gTrail.clear();
    Register(tp, "note", Note);
    Register(tp, "fail", Fail);
    Register(tp, "callback", CallBack);
    TpAsm script;
    int handler = script.NewLabel();
    // The handler belongs to the script that the native calls, so the exception is settled below
    // CallBack and tp_call returns to it normally.
    script.Regs(4).Setjmp(handler);
    CallBuiltin(script, "fail", 0, 1, 0, 0, 2);
    script.Op(TP_IEOF).Mark(handler);
    NoteText(script, "script handler");
    script.Number(0, 5).Op(TP_IRETURN, 0);
    TpAsm a;
    a.Regs(8).Def(4, script);
    CallBuiltin(a, "callback", 5, 7, 4, 1, 6);
    a.Op(TP_IRETURN, 6);
    // The 5 returned by the handler passes through tp_call and CallBack into r6, and from there
    // out of the top program.
    EXPECT_EQ(Run(a).num, 5);
    EXPECT_EQ(gTrail, (std::vector<std::string>{"fail", "script handler", "native resumed"}));
}

TEST_P(CallTest, NativeScriptNativeNestingReturnsThroughEveryLevel)
{
    gTrail.clear();
    Register(tp, "callback", CallBack);
    Register(tp, "first", FirstParam);
    // deepest(): return 11;  middle(): return callback(deepest);  top: return callback(middle)
    TpAsm deepest;
    deepest.Regs(1).Number(0, 11).Op(TP_IRETURN, 0);
    TpAsm middle;
    middle.Regs(6).Def(4, deepest);
    // The middle script calls a native again, so the machine alternates between script and native
    // code at each level before 11 comes back up.
    CallBuiltin(middle, "callback", 0, 1, 4, 1, 2);
    middle.Op(TP_IRETURN, 2);
    TpAsm a;
    a.Regs(6).Def(4, middle);
    CallBuiltin(a, "callback", 0, 1, 4, 1, 2);
    a.Op(TP_IRETURN, 2);
    EXPECT_EQ(Run(a).num, 11);
    // One entry for each of the two active CallBack calls; the inner one resumes first.
    EXPECT_EQ(gTrail, (std::vector<std::string>{"native resumed", "native resumed"}));
    EXPECT_EQ(tp->cur, 0);
}

TEST_P(CallTest, CallingANumberIsNotCallableAndLogsIt)
{
    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { tp_call(tp, Num(3), tp_fresh_params(tp)); }),
              "(tp_call) TypeError: object is not callable");
    // The exception text does not say which value was called; the log does.
    EXPECT_NE(LogSince(mark).find(": 3\n"), std::string::npos);
}

TEST_P(CallTest, CallingAClassPassesTheClassToItsNew)
{
    tp_obj cls = Keep(tp_make_dict(tp));
    tp_set(tp, cls, Str("__new__"), tp_make_native_function(tp, FirstParam));
    tp_obj r = tp_call(tp, cls, tp_params_from_args(tp, Num(1)));
    // The argument 1 was passed too, so getting the class back shows that it was placed ahead of
    // the arguments.
    EXPECT_EQ(r.dict, cls.dict);
}

TEST_P(CallTest, CallingAnObjectRunsItsCallBoundToIt)
{
    tp_obj cls = Keep(tp_make_dict(tp));
    tp_set(tp, cls, Str("__call__"), tp_make_native_function(tp, FirstParam));
    tp_obj obj = Keep(tp_make_dict(tp));
    // The kind decides the route: the plain dict in the previous test is called through "__new__",
    // while an object goes to the "__call__" found in its meta.
    obj.kind = TP_DICT_OBJECT;
    obj.dict->meta = cls;
    tp_obj r = tp_call(tp, obj, tp_params_from_args(tp, Num(1)));
    EXPECT_EQ(r.dict, obj.dict);  // self first
}

TEST_P(CallTest, BoundScriptFunctionGetsSelfFirst)
{
    // f(self, x): return [self, x]
    TpAsm body;
    // r0 holds the parameter list, and reading it with the none key in r3 pops its front. The
    // first IGET therefore yields self and the second x, so their order matters.
    body.Regs(4).OpV(TP_INONE, 3, 0).Op(TP_IGET, 1, 0, 3).Op(TP_IGET, 2, 0, 3).Op(TP_ILIST, 1, 1, 2).Op(TP_IRETURN, 1);
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_obj code = Keep(Copy(body.Bytes()));
    // The bound self is the string "me", easy to tell apart from the argument 2.
    tp_obj f = Keep(tp_make_function(tp, TP_FNC_SCRIPT | TP_FNC_BOUND, nullptr, code, Str("me"), globals));
    tp_obj r = tp_call(tp, f, tp_params_from_args(tp, Num(2)));
    EXPECT_EQ(Text(r.list->items[0]), "me");
    EXPECT_EQ(r.list->items[1].num, 2);
    // The machine's last result is the very list returned, not a copy.
    EXPECT_EQ(tp_last_result(tp).list, r.list);
}

TEST_P(CallTest, RecursionOverflowsTheFrameStackOrTheRegisters)
{
    // f(): return f()  -- with a small and with a large register count
    for (int regs : {2, 200}) {
        // Each level takes this many registers, so 200 uses up the register space in far fewer
        // calls than 2. Both cases must end in the same error.
        TpAsm body;
        body.Regs(regs)
            .String(0, "f")
            .Op(TP_IGGET, 0, 0)
            .Op(TP_IPARAMS, 1, 0, 0)
            .Op(TP_ICALL, 1, 0, 1)
            .Op(TP_IRETURN, 1);
        TpAsm a;
        int handler = a.NewLabel();
        // The function finds itself by name, so it must be stored in the globals before the first
        // call. The handler belongs to this outermost frame.
        a.Regs(3).Def(0, body).String(1, "f").Op(TP_IGSET, 1, 0).Setjmp(handler);
        a.Op(TP_IPARAMS, 2, 0, 0).Op(TP_ICALL, 2, 0, 2).Op(TP_IEOF);
        a.Mark(handler).Number(0, 1).Op(TP_IRETURN, 0);
        // Cleared so that the second round cannot pass on the text left by the first.
        tp->exception = tp_None;
        // The 1 comes only from the handler, so the machine could still run code after the
        // overflow.
        EXPECT_EQ(Run(a).num, 1) << regs;
        EXPECT_EQ(Text(tp->exception), "(tp_frame) RuntimeError: stack overflow") << regs;
        EXPECT_EQ(tp->cur, 0);
    }
}

TEST_P(CallTest, UncaughtExceptionLogsTheTracebackAndEndsThroughTheHook)
{
    TpAsm inner;
    // FILE and NAME each read their text from a register and act on the running frame. r0 can be
    // reused for the exception text afterwards.
    inner.Regs(2)
        .Pos(7, "raise 'boom'")
        .String(0, "mod.py")
        .Op(TP_IFILE, 0)
        .String(1, "inner")
        .Op(TP_INAME, 1)
        .String(0, "boom")
        .Op(TP_IRAISE, 0);
    TpAsm a;
    a.Regs(3).Pos(2, "inner()").String(0, "mod.py").Op(TP_IFILE, 0).String(0, "?").Op(TP_INAME, 0);
    a.Def(1, inner).Op(TP_IPARAMS, 2, 0, 0).Op(TP_ICALL, 2, 1, 2).Op(TP_IEOF);
    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { Run(a); }), "boom");
    // The fatal hook must run exactly once, even though the exception passed through two frames.
    EXPECT_EQ(FatalRecord::Count(), 1);
    std::string log = LogSince(mark);
    const size_t outer = log.find("\nTPE: File \"mod.py\", line 2, in \n");
    const size_t deeper = log.find("\nTPE: File \"mod.py\", line 7, in \n");
    const size_t exception = log.find("\nTPE: Exception:\n");
    ASSERT_NE(outer, std::string::npos) << log;
    ASSERT_NE(deeper, std::string::npos) << log;
    ASSERT_NE(exception, std::string::npos) << log;
    // The traceback goes from the outermost frame to the deepest, with the exception last.
    EXPECT_LT(outer, deeper);
    EXPECT_LT(deeper, exception);
    // Searching from the deeper entry onwards keeps text of the outer frame from satisfying the
    // check.
    EXPECT_NE(log.find(": inner\n", deeper), std::string::npos);
    EXPECT_NE(log.find(": raise 'boom'", deeper), std::string::npos);
    EXPECT_NE(log.find(": boom\n", exception), std::string::npos);
    EXPECT_EQ(tp->run_depth, 0);
    EXPECT_EQ(tp->cur, 0);
}

TEST_P(CallTest, TracebackNamesAreUnknownUntilTheFrameSetsThem)
{
    // The first function sets its names and returns; the second runs in the same frame record without
    // FILE and NAME, so its traceback line must not show the first one's.
    TpAsm named;
    // Returns normally, so its frame record is free again when the second call is made.
    named.Regs(2).String(0, "named.py").Op(TP_IFILE, 0).String(1, "named").Op(TP_INAME, 1).Pos(3, "pass").Op(TP_IEOF);
    TpAsm anonymous;
    anonymous.Regs(1).Pos(9, "raise 'late'").String(0, "late").Op(TP_IRAISE, 0);
    TpAsm a;
    a.Regs(4).Def(1, named).Def(2, anonymous).Op(TP_IPARAMS, 3, 0, 0).Op(TP_ICALL, 0, 1, 3);
    a.Op(TP_IPARAMS, 3, 0, 0).Op(TP_ICALL, 0, 2, 3).Op(TP_IEOF);
    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { Run(a); }), "late");
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("\nTPE: File \"?\", line 9, in \n"), std::string::npos) << log;
    // Looks through the whole log, which covers the file name "named.py" as well as the function
    // name.
    EXPECT_EQ(log.find("named"), std::string::npos) << log;
    EXPECT_NE(log.find(": raise 'late'"), std::string::npos) << log;
}

TEST_P(CallTest, LineRecordWithoutTextShowsNoLineText)
{
    // POS with no text words: the instruction right after it is code, not the line's text (here one whose
    // bytes read as the text "#AAA").
    TpAsm a;
    // The operand 'A' is register 65, hence the 80 registers. The comparison's result there does
    // not matter, since the string is loaded over it before the raise.
    a.Regs(80).OpV(TP_IPOS, 0, 5).Op(TP_INE, 'A', 'A', 'A').String('A', "boom").Op(TP_IRAISE, 'A');
    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { Run(a); }), "boom");
    const std::string log = LogSince(mark);
    const size_t line = log.find("\nTPE: File \"?\", line 5, in ");
    const size_t exception = log.find("\nTPE: Exception:");
    ASSERT_NE(line, std::string::npos) << log;
    ASSERT_NE(exception, std::string::npos) << log;
    // Only the part between the line entry and the exception is searched, as that is where the
    // line's text would stand.
    EXPECT_EQ(log.substr(line, exception - line).find("AAA"), std::string::npos) << log;
}

TEST_P(CallTest, TheLineAfterEachKindOfStatementEndIsTheOneReported)
{
    // Each statement end is followed by the line mark of a statement that raises at once: the traceback names
    // that line, whatever instruction ended the statement before it.
    const struct {
        const char* what;
        // Emits the end of one statement into the program. r0 holds the file name, which has been
        // used by then, so a case may overwrite it.
        void (*end)(TpAsm& a);
    } cases[] = {
        {"a move", [](TpAsm& a) { a.Number(1, 1).Op(TP_IMOVE, 2, 1); }},
        {"a global store", [](TpAsm& a) { a.String(1, "g").Number(2, 1).Op(TP_IGSET, 1, 2); }},
        {"a dict store", [](TpAsm& a) { a.Op(TP_IDICT, 1, 0, 0).String(2, "k").Op(TP_ISET, 1, 2, 2); }},
        {"a jump forward",
         [](TpAsm& a) {
             const int past = a.NewLabel();
             // Line mark 8 lies in code that is jumped over; a traceback that took the nearest
             // mark before the raise by position alone could be misled by such code.
             a.Jump(past).Pos(8, "skipped").Mark(past);
         }},
        {"a comparison taken by its IF",
         [](TpAsm& a) { a.Number(1, 1).Number(2, 2).Op(TP_ILT, 3, 1, 2).Op(TP_IIF, 3).Op(TP_IPASS); }},
        {"a false comparison's jump over its body",
         [](TpAsm& a) {
             const int past = a.NewLabel();
             a.Number(1, 2).Number(2, 1).Op(TP_ILT, 3, 1, 2).Op(TP_IIF, 3).Jump(past);
             a.Pos(8, "raise 'body'").String(0, "body").Op(TP_IRAISE, 0).Mark(past);
         }},
        {"an IF of a value", [](TpAsm& a) { a.Number(1, 1).Op(TP_IIF, 1).Op(TP_IPASS); }},
        {"a native call",
         [](TpAsm& a) {
             // The native gets one argument and returns none, so the only thing that could disturb
             // the reported line is the call itself.
             a.String(1, "nop").Op(TP_IGGET, 1, 1).String(2, "ab").Op(TP_IPARAMS, 3, 2, 1).Op(TP_ICALL, 4, 1, 3);
         }},
    };
    tp_set(tp, tp->builtins, Str("nop"), tp_make_native_function(tp, [](tp_machine*) { return tp_None; }));
    for (const auto& c : cases) {
        TpAsm a;
        a.Regs(6).Pos(3, "start").String(0, "mod.py").Op(TP_IFILE, 0);
        c.end(a);
        a.Pos(5, "raise 'late'").String(0, "late").Op(TP_IRAISE, 0);
        const size_t mark = LogMark();
        EXPECT_EQ(Uncaught([&] { Run(a); }), "late") << c.what;
        const std::string log = LogSince(mark);
        EXPECT_NE(log.find("\nTPE: File \"mod.py\", line 5, in "), std::string::npos) << c.what << "\n" << log;
        EXPECT_NE(log.find(": raise 'late'"), std::string::npos) << c.what << "\n" << log;
    }
}

TEST_P(CallTest, RaiseOutsideAnyRunLoopIsFatal)
{
    size_t mark = LogMark();
    // No script is running here, so no handler can exist and the raise goes straight to the fatal
    // report.
    EXPECT_EQ(Uncaught([&] { tp_raise(tp, "outside"); }), "outside");
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("\nTPE: Exception:\n"), std::string::npos);
    EXPECT_NE(log.find(": outside\n"), std::string::npos);
}

TEST_P(CallTest, NativeExceptionIsFatalWithItsOwnMessage)
{
    Register(tp, "broken", ThrowCpp);
    // Fetched and called from C++, so no script frame lies between the test and the failing
    // native.
    tp_obj fn = tp_get(tp, tp->builtins, Str("broken"));
    size_t mark = LogMark();
    // The std::runtime_error does not come out as itself: the caller gets tp_fatal_error,
    // FatalRecord holds a fixed message, and the original text is found only in the log.
    EXPECT_THROW(tp_call(tp, fn, tp_fresh_params(tp)), tp_fatal_error);
    EXPECT_EQ(FatalRecord::Message(), "_tp_tcall: FUNCTION IS REALLY BAD");
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("broken native"), std::string::npos);
    EXPECT_NE(log.find(": #1 "), std::string::npos) << "the stack walk comes first";
    EXPECT_NE(log.find(": ---\n"), std::string::npos);
    // The native call was left by a throw, yet its depth count must be taken back.
    EXPECT_EQ(tp->native_depth, 0);
}

TEST_P(CallTest, ScriptFunctionCalledFromNativeCodeReturnsItsValue)
{
    TpAsm body;
    // The IGET pops the argument into r0, replacing the parameter list, and the ADD doubles it: 21
    // + 21 = 42.
    body.Regs(2).OpV(TP_INONE, 1, 0).Op(TP_IGET, 0, 0, 1).Op(TP_IADD, 0, 0, 0).Op(TP_IRETURN, 0);
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_obj f = Keep(tp_make_script_function(tp, Keep(Copy(body.Bytes())), globals));
    EXPECT_EQ(tp_call(tp, f, tp_params_from_args(tp, Num(21))).num, 42);
    EXPECT_EQ(tp->cur, 0);
    EXPECT_EQ(tp->run_depth, 0);
}

TEST_P(CallTest, ResultOfACompletedCallSurvivesALaterCaughtException)
{
    // g() handles its own exception and returns 5 into r2. Later a "__set__" hook (script code) raises and
    // the handler of this frame runs: r2 must still hold 5.
    TpAsm raiser;
    raiser.Regs(1).String(0, "from hook").Op(TP_IRAISE, 0);
    tp_obj cls = Keep(tp_make_dict(tp));
    tp_obj globals = Keep(tp_make_dict(tp));
    // The hook is a script function, so the store below starts a nested script call and its
    // exception has to unwind back to this frame's handler.
    tp_set(tp, cls, Str("__set__"), tp_make_script_function(tp, Keep(Copy(raiser.Bytes())), globals));
    tp_obj obj = Keep(tp_make_dict(tp));
    obj.kind = TP_DICT_OBJECT;
    obj.dict->meta = cls;
    // Run gets these same globals, which is how the program finds "obj" by name.
    tp_set(tp, globals, Str("obj"), obj);

    TpAsm g;
    int inner = g.NewLabel();
    // The raise jumps to g's own handler, which loads 5 into r1 and returns it, so to the caller
    // this is an ordinary completed call.
    g.Regs(2).Setjmp(inner).String(0, "boom").Op(TP_IRAISE, 0).Mark(inner).Number(1, 5).Op(TP_IRETURN, 1);
    TpAsm a;
    int handler = a.NewLabel();
    a.Regs(6).Setjmp(handler).Def(0, g).Op(TP_IPARAMS, 1, 0, 0).Op(TP_ICALL, 2, 0, 1);
    // The store runs the raising hook. No CALL is in progress in this frame at that moment; the
    // last one has already delivered its result to r2.
    a.String(3, "obj").Op(TP_IGGET, 3, 3).String(4, "k").Op(TP_ISET, 3, 4, 4).Op(TP_IEOF);
    a.Mark(handler).Op(TP_IRETURN, 2);
    tp_obj r = Run(a, globals);
    EXPECT_EQ(r.type, TP_NUMBER);
    // An interrupted call leaves none in its result register; the unwinding must not do that to
    // r2, whose call had completed.
    EXPECT_EQ(r.num, 5);
    EXPECT_EQ(Text(tp->exception), "from hook");
}

TEST_P(CallTest, NativeRecursionWithoutFramesIsBounded)
{
    // A bound native whose self is itself: each call calls its own value again.
    struct Recurse {
        static tp_obj Fn(tp_machine* tp)
        {
            tp_obj self = tp_next_param(tp);
            // Passes no arguments, but binding puts self in front again, so the next call finds
            // the same value as its first parameter.
            return tp_call(tp, self, tp_fresh_params(tp));
        }
    };
    tp_obj holder = Keep(tp_make_list(tp));
    tp_obj fn = tp_make_native_function(tp, Recurse::Fn);
    _tp_list_append_grey(tp, holder.list, fn);
    // Created with none as self, because the value cannot refer to itself before it exists; the
    // link is set below.
    tp_obj bound = tp_make_method(tp, tp_None, Recurse::Fn);
    _tp_list_append_grey(tp, holder.list, bound);
    bound.func->self = bound;
    // No script frame is ever pushed, so the frame limit cannot stop this; tp_call has to bound
    // the nesting of natives itself.
    EXPECT_EQ(Uncaught([&] { tp_call(tp, bound, tp_fresh_params(tp)); }), "(tp_call) RuntimeError: stack overflow");
    EXPECT_EQ(tp->native_depth, 0);
}

TEST_P(CallTest, TracebackWithoutTheFatalFlagOnlyLogs)
{
    // Set by hand, without a raise, so that only the printing is tested.
    tp->exception = Str("logged only");
    size_t mark = LogMark();
    tp_print_traceback(tp, false);
    EXPECT_NE(LogSince(mark).find(": logged only\n"), std::string::npos);
    // With false the function returns and the fatal hook is not run.
    EXPECT_EQ(FatalRecord::Count(), 0);
}

namespace {

// A native "__init__": self.got = [self, the further arguments...].
tp_obj RecordInit(tp_machine* tp)
{
    const tp_obj self = tp_next_param(tp, TP_DICT);
    const tp_obj got = tp_make_list(tp);
    // Until it is stored in self, the list is held only by this local, while the appends and
    // tp_make_string may allocate. The guard keeps it rooted until the function ends.
    TpRootGuard keep(tp, got);
    // self has already been taken off the parameters, so the loop that follows moves only the
    // call's own arguments. Each tp_next_param shortens the list, which is what ends the loop.
    tp_list_append(tp, got, self);
    while (tp->params.list->len) tp_list_append(tp, got, tp_next_param(tp));
    tp_set(tp, self, tp_make_string("got"), got);
    return tp_None;
}

}  // namespace

// A class whose "__init__" is native (the bridge's classes) hands it the new instance, then the call's
// arguments, whether native code calls the class or a script's CALL does.
TEST_P(CallTest, ANativeInitGetsTheNewInstanceThenTheArgumentsByEitherCall)
{
    const tp_obj base = Keep(tp_make_dict(tp));
    tp_set(tp, base, Str("__new__"), tp_make_native_function(tp, tp_object_new));
    const tp_obj cls = Keep(tp_make_dict(tp));
    // The class has no "__new__" of its own; it is found in base through the meta link.
    tp_set_meta(tp, cls, base);
    tp_set(tp, cls, Str("__init__"), tp_make_native_function(tp, RecordInit));
    // Lets the assembled program reach the same class by name.
    tp_set(tp, tp->builtins, Str("C"), cls);
    struct Case {
        const char* what;
        std::vector<double> args;
        const char* expected;
    };
    // The empty case matters because self must then be the only item received.
    const std::vector<Case> cases = {
        {"no arguments", {}, ""},
        {"one argument", {4}, "4;"},
        {"three arguments", {4, 5, 6}, "4;5;6;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.args.size());
        std::vector<tp_obj> args;
        for (double arg : c.args) args.push_back(Num(arg));
        // C(args...) by CALL.
        TpAsm a;
        a.Regs(12);
        // Arguments go into consecutive registers from r4 on, as PARAMS takes a run of them; three
        // arguments fill r4 to r6.
        for (int i = 0; i < n; i++) a.Number(4 + i, c.args[static_cast<size_t>(i)]);
        a.String(1, "C").Op(TP_IGGET, 1, 1).Op(TP_IPARAMS, 2, 4, n).Op(TP_ICALL, 3, 1, 2).Op(TP_IRETURN, 3);
        for (int way = 0; way < 2; way++) {
            SCOPED_TRACE(way == 0 ? "native call" : "CALL");
            // Both routes call the same class with the same numbers, so the checks below apply to
            // either result.
            const tp_obj made = Keep(way == 0 ? tp_call(tp, cls, tp_params_from_array(tp, n, args.data())) : Run(a));
            ASSERT_EQ(made.type, TP_DICT);
            const tp_obj got = tp_get(tp, made, Str("got"));
            ASSERT_EQ(got.type, TP_LIST);
            ASSERT_GE(got.list->len, 1);
            // Compares dict pointers: the instance that "__init__" received must be the one the
            // call returns, not a copy.
            EXPECT_EQ(got.list->items[0].dict, made.dict) << "self first";
            std::string text;
            // Starts at 1 because item 0 is the instance. Arguments 4, 5 and 6 give "4;5;6;",
            // which checks their count and order together.
            for (int32_t i = 1; i < got.list->len; i++) text += Text(got.list->items[i]) + ";";
            EXPECT_EQ(text, c.expected);
        }
    }
}
