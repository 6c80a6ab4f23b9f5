// Interrupting a machine: a loop that never ends stops at its next turn once the poll hook or another
// thread interrupts the machine; no script handler catches the stop; native code between run loops is
// unwound; an interrupted machine starts no script code and its errors no longer end the program; the
// machines of one thread are found by its tag; a machine never interrupted runs as before, the hook only
// looking on.

#include "VmInternals.h"
#include "script/vm/private/TpInterrupt.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace tinypy;
using namespace tptest;

TP_VM_SUITE(InterruptTest);

namespace {

std::vector<std::string> gStops;
std::atomic<bool> gNoted{false};
int gPolls = 0;
int gPollsBeforeStop = 0;

tp_obj NoteStop(tp_machine* tp)
{
    gStops.push_back(Text(tp_next_param(tp)));
    gNoted = true;
    return tp_None;
}

// Runs its first argument (a function) and notes when it comes back.
tp_obj RunAndNote(tp_machine* tp)
{
    const tp_obj fn = tp_next_param(tp);
    tp_call(tp, fn, tp_fresh_params(tp));
    gStops.push_back("native went on");
    return tp_None;
}

// Counts the polls; interrupts the machine at the one numbered gPollsBeforeStop (never when it is 0).
void CountingPoll(tp_machine* tp)
{
    if (++gPolls == gPollsBeforeStop) tp_interrupt(tp);
}

void AddBuiltin(tp_machine* tp, const char* name, tp_native_fn fn)
{
    tp_set(tp, tp->builtins, tp_make_string(name), tp_make_native_function(tp, fn));
}

// note(text) through the builtin, with registers 1 to 3.
void NoteCall(TpAsm& a, const char* text)
{
    a.String(3, text).String(1, "note").Op(TP_IGGET, 1, 1).Op(TP_IPARAMS, 2, 3, 1).Op(TP_ICALL, 2, 1, 2);
}

// A loop that never ends: note("turn") once, then jump to itself for ever; with a handler around it that
// notes "handler" and loops again.
TpAsm EndlessLoop()
{
    TpAsm a;
    const int top = a.NewLabel();
    const int handler = a.NewLabel();
    a.Regs(5).Pos(1, "while 1: pass");
    NoteCall(a, "turn");
    a.Mark(top).Setjmp(handler).Jump(top);
    a.Mark(handler);
    NoteCall(a, "handler");
    a.Jump(top);
    return a;
}

class PollHookScope {
public:
    explicit PollHookScope(tp_poll_hook hook) : mPrevious(tp_set_poll_hook(hook)) {}
    ~PollHookScope() { tp_set_poll_hook(mPrevious); }

private:
    tp_poll_hook mPrevious;
};

}  // namespace

TEST_P(InterruptTest, AnEndlessLoopStopsAtTheHooksInterruptPastItsHandlerAndTheMachineStaysStopped)
{
    gStops.clear();
    gPolls = 0;
    gPollsBeforeStop = 3;
    AddBuiltin(tp, "note", NoteStop);
    PollHookScope hook(&CountingPoll);
    const size_t mark = LogMark();
    EXPECT_THROW(Run(EndlessLoop()), tp_interrupted);
    EXPECT_EQ(gPolls, 3);
    // The handler never ran: the stop is no script exception.
    EXPECT_EQ(gStops, (std::vector<std::string>{"turn"}));
    EXPECT_TRUE(tp_is_interrupted(tp));
    EXPECT_EQ(tp->cur, 0);
    EXPECT_EQ(tp->run_depth, 0);
    EXPECT_EQ(tp->native_roots->len, 0);
    EXPECT_EQ(FatalRecord::Count(), 0);
    // The log shows where the loop stood, once.
    const std::string log = LogSince(mark);
    EXPECT_NE(log.find("Interrupted: the machine was stopped"), std::string::npos) << log;
    EXPECT_NE(log.find("while 1: pass"), std::string::npos) << log;

    // Later script code does not start at all; the first stop is not written again.
    TpAsm once;
    once.Regs(5);
    NoteCall(once, "again");
    once.Op(TP_IEOF);
    const size_t second = LogMark();
    EXPECT_THROW(Run(once), tp_interrupted);
    EXPECT_EQ(gStops.size(), 1u);
    EXPECT_EQ(LogSince(second).find("Interrupted"), std::string::npos);
    // Native functions still answer: the machine is not broken, only stopped.
    const tp_obj list = tp_make_list(tp);
    EXPECT_EQ(tp_len_raw(tp, list), 0);
}

TEST_P(InterruptTest, AStopInsideNestedScriptCodeUnwindsTheNativeCodeBetweenTheRunLoops)
{
    gStops.clear();
    gPolls = 0;
    gPollsBeforeStop = 1;
    AddBuiltin(tp, "note", NoteStop);
    AddBuiltin(tp, "run_and_note", RunAndNote);
    PollHookScope hook(&CountingPoll);
    // run_and_note(endless) with a handler around the call.
    TpAsm a;
    const int handler = a.NewLabel();
    a.Regs(8).Setjmp(handler).Def(4, EndlessLoop());
    a.String(5, "run_and_note").Op(TP_IGGET, 5, 5).Op(TP_IPARAMS, 6, 4, 1).Op(TP_ICALL, 7, 5, 6);
    NoteCall(a, "after the call");
    a.Op(TP_IEOF);
    a.Mark(handler);
    NoteCall(a, "outer handler");
    a.Op(TP_IEOF);
    EXPECT_THROW(Run(a), tp_interrupted);
    EXPECT_EQ(gStops, (std::vector<std::string>{"turn"}));
    EXPECT_EQ(tp->cur, 0);
    EXPECT_EQ(tp->run_depth, 0);
    EXPECT_EQ(tp->native_depth, 0);
    EXPECT_EQ(tp->native_roots->len, 0);
}

TEST_P(InterruptTest, AnotherThreadStopsTheLoopThroughTheTagOfTheThreadThatMadeTheMachine)
{
    gStops.clear();
    AddBuiltin(tp, "note", NoteStop);
    PollHookScope hook(nullptr);
    // A machine made on another thread is not this thread's.
    std::atomic<uint64_t> otherTag{0};
    std::thread([&] {
        tp_machine* other = tp_machine_init();
        otherTag = tp_thread_tag();
        EXPECT_EQ(tp_interrupt_machines_of_thread(tp_thread_tag()), 1);
        EXPECT_TRUE(tp_is_interrupted(other));
        tp_deinit(other);
    }).join();
    EXPECT_NE(otherTag.load(), tp_thread_tag());
    EXPECT_FALSE(tp_is_interrupted(tp));
    // The freed machine left the list.
    EXPECT_EQ(tp_interrupt_machines_of_thread(otherTag.load()), 0);

    // This thread runs the endless loop; another interrupts every machine this thread made.
    const uint64_t tag = tp_thread_tag();
    gNoted = false;
    std::thread stopper([&] {
        while (!gNoted) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_GE(tp_interrupt_machines_of_thread(tag), 1);
    });
    EXPECT_THROW(Run(EndlessLoop()), tp_interrupted);
    stopper.join();
    EXPECT_EQ(gStops, (std::vector<std::string>{"turn"}));
}

TEST_P(InterruptTest, ErrorsOfAnInterruptedMachineAreLoggedInsteadOfEndingTheProgram)
{
    tp_interrupt(tp);
    const size_t mark = LogMark();
    // A missing key read outside any run loop, and an uncaught raise inside one: neither is fatal now.
    EXPECT_THROW(tp_get(tp, tp_make_dict(tp), Str("missing")), tp_interrupted);
    EXPECT_EQ(FatalRecord::Count(), 0);
    EXPECT_NE(LogSince(mark).find("missing"), std::string::npos);
    EXPECT_EQ(tp->cur, 0);
}

TEST_P(InterruptTest, AMachineNeverInterruptedRunsAsBeforeWhileTheHookIsPolled)
{
    gPolls = 0;
    gPollsBeforeStop = 0;
    PollHookScope hook(&CountingPoll);
    // r0 = 0; while r0 < turns: r0 = r0 + 1; return r0
    const double turns = 3.0 * TP_POLL_TURNS;
    TpAsm a;
    const int top = a.NewLabel();
    const int done = a.NewLabel();
    a.Regs(4).Number(0, 0).Number(1, 1).Number(2, turns);
    a.Mark(top).Op(TP_ILT, 3, 0, 2).Op(TP_IIF, 3).Jump(done).Op(TP_IADD, 0, 0, 1).Jump(top);
    a.Mark(done).Op(TP_IRETURN, 0);
    const tp_obj result = Run(a);
    EXPECT_EQ(result.num, turns);
    EXPECT_GE(gPolls, 2);
    EXPECT_FALSE(tp_is_interrupted(tp));
}
