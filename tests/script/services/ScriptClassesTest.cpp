// The services' script classes driven by real scripts: registration, the "cdata" holders, argument
// checks, each method against its native service, and services that die before their script instances.
// Every case runs with the normal collector and with a full collection at every allocation.

#include "DataFiles.h"
#include "ServiceTestSupport.h"

#include "engine/EngineLog.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/services/AvFSM.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/GlobalsClassRegistrar.h"
#include "script/services/GlobalsScriptClass.h"
#include "script/services/NGlobals.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "script/services/NStateMachineStr.h"
#include "script/services/SignalsScriptClass.h"
#include "script/services/StateMachineScriptClass.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace Sexy;
using namespace tinypy;
using Strings = std::vector<std::string>;

namespace {

// The lines outlive a single test, because the print function has no other place to put them;
// SetUp clears them for each test.
Strings& Printed()
{
    static Strings lines;
    return lines;
}

// Stands in for the script's print. Numbers go through %g, so 1.0 is recorded as "1" and a true
// comparison also reads as "1". Values of other types appear as their type number in angle
// brackets.
tp_obj CapturePrint(tp_machine* tp)
{
    std::string line;  // the arguments joined by spaces
    for (bool first = true; tp_params_left(tp) > 0; first = false) {
        if (!first) line += " ";
        const tp_obj value = tp_next_param(tp);
        // The text is built from pointer and length, so it does not rely on a terminating zero.
        if (value.type == TP_STRING)
            line += std::string(value.chars, static_cast<size_t>(value.len));
        else if (value.type == TP_NUMBER) {
            char number[32];
            std::snprintf(number, sizeof number, "%g", value.num);
            line += number;
        } else
            line += "<" + std::to_string(value.type) + ">";
    }
    Printed().push_back(line);
    return tp_None;
}

// Does nothing and returns, so that an uncaught script error can reach Run as a tp_fatal_error.
void ReturnOnFatal(tp_machine*, const char*) {}

// The bool parameter selects the collector: true forces a full collection at each allocation, so
// an object that native code holds without the collector knowing is likely to be freed early and
// noticed.
class ServiceScriptTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The hook is global, so the old one is kept for TearDown to put back.
        mPrevious = tp_set_fatal_hook(&ReturnOnFatal);
        Printed().clear();
        tp = tp_setup_machine(0, nullptr);
        // Switched on before the classes are registered, so registration runs under the same
        // stress as the scripts.
        tp_set_gc_stress(tp, GetParam());
        tp_set(tp, tp_get_builtins(tp), tp_make_string("print"), tp_make_native_function(tp, CapturePrint));
        // The classes must be registered before Bind, which looks them up by name in the builtins.
        RegisterSignalsClass(tp);
        RegisterStateMachineClass(tp);
        RegisterFSMClass(tp);
        RegisterGlobalsClass(tp);
        signals.SetMsgSystem(&queue);
        Bind("SIG", "Signals_class", &signals);
        Bind("SM", "StateMachine", &machine);
        Bind("FSM", "FSM_class", &fsm);
    }
    // Runs before the fixture's members are destroyed, so the machine goes while the bound
    // services still exist. The application globals are reset because they are shared by the whole
    // process and a case may have set them.
    void TearDown() override
    {
        tp_deinit(tp);
        tp_set_fatal_hook(mPrevious);
        NGlobals::SetApplicationGlobals(nullptr);
    }

    // What an owner does when it completes its script object: a field instance of the class, filled
    // with the service and linked to it.
    template <class Service>
    void Bind(const char* builtin, const char* className, Service* service)
    {
        // The instance becomes a builtin, so scripts reach it by its bare name, and the builtins
        // keep it from being collected. The service's link list is passed along so that the
        // service can clear the instance's holder when it dies first.
        const tp_obj instance = CreateTPInstanceField(tp, tp_get_builtins(tp), builtin, className);
        SetNativeInScript(tp, service, instance, &service->GetHolderLinks());
    }

    // Runs the source as a module; false when it ended in an uncaught script error.
    bool Run(const std::string& source)
    {
        mCodes.push_back(ScriptCompiler::Compile(source, "test.py", false));
        const std::string& code = mCodes.back();
        try {
            tp_import_cstr(tp, nullptr, "__main__", code.data(), static_cast<int32_t>(code.size()));
        } catch (const tp_fatal_error&) {
            return false;
        }
        return true;
    }

    // The text of the exception an uncaught error left.
    std::string ExceptionText() const
    {
        // A non-string exception gives an empty text, so a comparison with the expected message
        // fails instead of reading the wrong kind of value.
        const tp_obj e = tp_get_exception(tp);
        return e.type == TP_STRING ? std::string(e.chars, static_cast<size_t>(e.len)) : "";
    }

    tp_machine* tp = nullptr;
    NMsgSystem queue;
    NSignalsSystem signals;
    NStateMachineStr machine;
    AvFSM fsm;
    std::vector<std::string> mCodes;  // the machine refers to code it imported
    tp_fatal_hook mPrevious = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Collector, ServiceScriptTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The suffix tells the two runs of each case apart in the test
                             // report.
                             return info.param ? std::string("Stress") : std::string("Normal");
                         });

TEST_P(ServiceScriptTest, ClassesAreRegisteredWithTheirNamesAndMethods)
{
    ASSERT_TRUE(Run("for c in [Signals_class, StateMachine, FSM_class, Globals_class]:\n"
                    "    print(c['__class__']['__name__'])\n"
                    "print(len(Signals_class), len(StateMachine), len(FSM_class), len(Globals_class))\n"
                    "print(Globals['cdata'] != None)\n"));
    // Each class holds its methods and "__class__".
    EXPECT_EQ(Printed(), Strings({"Signals_class", "StateMachine", "FSM_class", "Globals_class", "9 6 7 6", "1"}));
}

TEST_P(ServiceScriptTest, SignalsMethodsReachTheNativeSystem)
{
    // The time 1.9 is cut to 1, as GetTimeLeft('b') shows. Unknown names answer 0, -1 and -1.
    // Restart('c', 50) creates a timer that did not exist before, so "a" and "c" remain after "b"
    // is cancelled.
    ASSERT_TRUE(Run("SIG.Add('a', 200)\n"
                    "SIG.Add('b', 1.9)\n"
                    "print(SIG.Has('a'), SIG.Has('zz'))\n"
                    "print(SIG.GetTimeLeft('b'), SIG.GetTimeLeft('zz'))\n"
                    "SIG.SetTimeMul('a', 2)\n"
                    "SIG.Restart('c', 50)\n"
                    "SIG.Cancel('b')\n"
                    "print(SIG.GetProgress('a'), SIG.GetProgress('zz'))\n"));
    EXPECT_EQ(Printed(), Strings({"1 0", "1 -1", "0 -1"}));
    ASSERT_EQ(signals.GetSignalCount(), 2);
    EXPECT_FALSE(signals.HasSignal("b"));
    // "a" runs at rate 2, so 200 - 50 * 2 = 100 is left, while "c" uses up its 50 exactly and is
    // gone.
    signals.Update(50);
    EXPECT_EQ(signals.GetTimeLeft("a"), 100) << "rate 2";
    EXPECT_FALSE(signals.HasSignal("c"));
}

TEST_P(ServiceScriptTest, WrongArgumentTypeRaisesTheTypeError)
{
    // The first argument should be a string; the number raises before the native system is called,
    // so no timer appears.
    EXPECT_FALSE(Run("SIG.Add(5, 5)\n"));
    EXPECT_EQ(ExceptionText(), "(tp_type) TypeError: unexpected type");
    EXPECT_EQ(signals.GetSignalCount(), 0);
}

TEST_P(ServiceScriptTest, MethodsOnAnUnboundOrForeignInstanceRaise)
{
    // The three tries cover the ways a receiver can be wrong: an instance whose holder is still
    // empty, an instance of another class whose "cdata" carries a different magic, and a
    // dictionary whose "cdata" is a plain number. Each must raise a catchable error instead of
    // reaching native code.
    ASSERT_TRUE(Run("m = StateMachine()\n"
                    "try:\n"
                    "    m.SetState('x', 5)\n"
                    "    print('reached')\n"
                    "except:\n"
                    "    print('unbound refused')\n"
                    "try:\n"
                    "    FSM_class['Init'](SIG, 'x')\n"
                    "    print('reached')\n"
                    "except:\n"
                    "    print('foreign refused')\n"
                    "try:\n"
                    "    FSM_class['Init']({'cdata': 5}, 'x')\n"
                    "except:\n"
                    "    print('not a cell refused')\n"));
    EXPECT_EQ(Printed(), Strings({"unbound refused", "foreign refused", "not a cell refused"}));
    EXPECT_TRUE(fsm.GetCurrentState().empty());
    // The same unbound call without a try block, so that the text of the error can be checked.
    EXPECT_FALSE(Run("StateMachine().GetState()\n"));
    EXPECT_EQ(ExceptionText(), "(GetNative) TypeError: no native object is bound to this instance");
}

TEST_P(ServiceScriptTest, EachClassGivesItsInstancesAnEmptyHolderOfItsMagic)
{
    const struct {
        const char* className;
        int32_t magic;
    } rows[] = {{"Signals_class", 104}, {"StateMachine", 10}, {"FSM_class", 113}, {"Globals_class", 11}};
    for (const auto& row : rows) {
        // Each round replaces the same builtin, and each fresh instance is left unbound, so its
        // holder must exist already but point to no object.
        const tp_obj instance = CreateTPInstanceField(tp, tp_get_builtins(tp), "__fresh", row.className);
        EXPECT_EQ(tp_get(tp, instance, tp_make_string("cdata")).magic, row.magic) << row.className;
        const NativeHolder* holder = GetCDataHolder(tp, instance);
        EXPECT_EQ(holder->kind, NativeHolder::kRaw) << row.className;
        EXPECT_EQ(holder->object, nullptr) << row.className;
    }
    // The table above uses plain numbers, so it would not notice a constant that no longer agrees
    // with them; these lines tie the two together.
    EXPECT_EQ(kSignalsMagic, 104);
    EXPECT_EQ(kStateMachineMagic, 10);
    EXPECT_EQ(kFSMMagic, 113);
    EXPECT_EQ(kGlobalsMagic, 11);
}

TEST_P(ServiceScriptTest, ServicesThatDieFirstLeaveTheirInstancesRefusing)
{
    // Held by pointers so that the case can destroy them while the machine and its script
    // instances live on.
    auto lateSignals = std::make_unique<NSignalsSystem>();
    auto lateMachine = std::make_unique<NStateMachineStr>();
    auto lateFsm = std::make_unique<AvFSM>();
    lateSignals->SetMsgSystem(&queue);
    Bind("S2", "Signals_class", lateSignals.get());
    Bind("M2", "StateMachine", lateMachine.get());
    Bind("F2", "FSM_class", lateFsm.get());
    ASSERT_TRUE(Run("S2.Add('t', 10)\n"
                    "M2.SetState('s')\n"
                    "F2.Init('a')\n"
                    "print(S2.Has('t'), M2.GetState(), F2.GetStateID())\n"));
    EXPECT_EQ(Printed(), Strings({"1 s a"}));

    // Destroying a service must empty the holders linked to it; the instances themselves stay in
    // the builtins.
    lateSignals.reset();
    lateMachine.reset();
    lateFsm.reset();
    // The address sanitizer would report any call that still reached a dead service.
    for (const char* call : {"S2.Has('t')\n", "M2.GetState()\n", "F2.HandleEvent('e', 1)\n"}) {
        // The message differs from the one for an instance that was never bound, so a holder
        // remembers that it once had an object.
        EXPECT_FALSE(Run(call)) << call;
        EXPECT_EQ(ExceptionText(), "(GetNative) TypeError: the object's native object is gone") << call;
    }
    // SIG is an instance of the same class as S2 but linked to another service, so the death of
    // that service must not affect it.
    EXPECT_TRUE(Run("print(SIG.Has('t'))\n")) << "instances of living services are untouched";
}

TEST_P(ServiceScriptTest, InstancesCollectedBeforeTheirServiceAreForgotten)
{
    auto lateSignals = std::make_unique<NSignalsSystem>();
    for (int i = 0; i < 3; ++i)
        Bind("S2", "Signals_class", lateSignals.get());  // each replaces the last; the old ones go
    // The link list belongs to the service, so this reference is valid only until lateSignals is
    // reset below.
    const ScriptHolderLinks& links = lateSignals->GetHolderLinks();
    // The last instance is alive; the replaced ones may already be collected (in stress mode they are).
    EXPECT_GE(links.Count(), 1u);
    EXPECT_LE(links.Count(), 3u);
    // Drops the last reference to the third instance, which lets the collections below free it.
    // Freeing an instance must also take its holder out of the service's list.
    tp_set(tp, tp_get_builtins(tp), tp_make_string("S2"), tp_None);
    tp_gc_full(tp);
    tp_gc_full(tp);
    EXPECT_EQ(links.Count(), 0u) << "the service still links holders its collected instances freed";
    lateSignals.reset();  // clears no holder that was already freed (the address sanitizer would tell)
}

TEST_P(ServiceScriptTest, StateMachineMethods)
{
    services_test::RecordingListener listener;
    queue.AddListener(&listener);  // messages are queued only for a queue with listeners
    machine.msgSystem = &queue;
    // SetState with one argument gives an endless state. The time 30.9 is cut to 30, and no update
    // has run yet, so all 30 are left.
    ASSERT_TRUE(Run("SM.SetState('first')\n"
                    "print(SM.GetCurrentState())\n"
                    "SM.SetState('timed', 30.9)\n"
                    "print(SM.GetState())\n"));
    EXPECT_EQ(Printed(), Strings({"first", "timed"}));
    EXPECT_EQ(machine.current.timeLeft, 30);
    EXPECT_FALSE(machine.current.endless);

    // SetStateNow also enters the state: entered is true although the test never calls Update
    // itself.
    ASSERT_TRUE(Run("SM.SetStateNow('now')\n"));
    EXPECT_EQ(machine.GetCurrentState(), "now");
    EXPECT_TRUE(machine.current.entered);
    EXPECT_TRUE(machine.current.endless);
    EXPECT_TRUE(queue.HasMsg("state_machine", "change"));
    EXPECT_TRUE(queue.HasMsg("state_machine", "enter"));
    // The listener is local to this case while the queue is a fixture member and lives longer, so
    // the queue must let go of it here.
    queue.RemoveAllListeners();
}

TEST_P(ServiceScriptTest, FsmMethods)
{
    class Receiver : public IFSMReceiver {
    } receiver;
    fsm.SetReceiver(&receiver);
    // 'go' without a second argument is queued, so the first print still shows "a".
    // HandleEvent('back', 1) first runs the waiting 'go' from a to b and then 'back' from b to a,
    // which leaves "a" current and "b" previous.
    ASSERT_TRUE(Run("FSM.AddTransition('go', 'a', 'b')\n"
                    "FSM.AddTransition('back', 'b', 'a')\n"
                    "FSM.Init('a')\n"
                    "FSM.HandleEvent('go')\n"
                    "print(FSM.GetCurrentStateID())\n"
                    "FSM.HandleEvent('back', 1)\n"
                    "print(FSM.GetStateID())\n"));
    EXPECT_EQ(Printed(), Strings({"a", "a"}));
    EXPECT_EQ(fsm.GetPreviousState(), "b") << "the queued 'go' ran with the immediate 'back'";
    EXPECT_EQ(fsm.GetInitialState(), "a");
}

TEST_P(ServiceScriptTest, GlobalsReadTheApplicationsInstance)
{
    ASSERT_TRUE(Run("print(Globals.GString('S'), Globals.GInt('I'), Globals.GBool('B'))\n"));
    // The line starts with a space because the string default is empty and the arguments are
    // joined by spaces.
    EXPECT_EQ(Printed(), Strings({" 0 0"})) << "without application globals every getter answers its default";

    const std::string path = services_test::TestDataPath("globals.xml");
    // The values also cover the parsing: the integer "0x10" is read as hexadecimal 16, and the
    // boolean "yes" prints as 1.
    services_test::WriteDataFile(path, "<globals><String id=\"S\" value=\"text\"/><Integer id=\"I\" value=\"0x10\"/>"
                                       "<Float id=\"F\" value=\"2.5\"/><Boolean id=\"B\" value=\"yes\"/></globals>");
    NGlobals globals;
    globals.Load(path);
    NGlobals::SetApplicationGlobals(&globals);
    Printed().clear();
    ASSERT_TRUE(Run("print(Globals.GString('S'), Globals.GInt('I'), Globals.GFloat('F'), Globals.GBool('B'))\n"
                    "print(Globals.GString('none'), Globals.GInt('none'), Globals.GBool('none'))\n"));
    // An unknown id gives the same defaults as having no application globals at all.
    EXPECT_EQ(Printed(), Strings({"text 16 2.5 1", " 0 0"}));
}

TEST_P(ServiceScriptTest, CellsAreReleasedWithTheirInstances)
{
    // Each pass overwrites x and y, so the earlier instances become garbage, each with its own
    // native holder to give back.
    ASSERT_TRUE(Run("for i in range(200):\n"
                    "    x = Signals_class()\n"
                    "    y = Globals_class()\n"));
    tp_gc_full(tp);
    tp_gc_full(tp);  // the address sanitizer reports holders that were never given back
}

TEST(GlobalsRegistrar, EveryStartedMachineGetsGlobals)
{
    GlobalsClassRegistrar registrar;
    // The registrar is process-wide and is consulted while the machine starts, so it must be set
    // before Init. The previous one is put back right after, to keep other tests unaffected.
    IGlobalsClassRegistrar* previous = SetGlobalsClassRegistrar(&registrar);
    NVm vm;
    vm.Init();
    SetGlobalsClassRegistrar(previous);
    tp_machine* tp = vm.GetMachine();
    // Script truth values are numbers, so the num field serves as the condition.
    EXPECT_TRUE(tp_has(tp, tp_get_builtins(tp), tp_make_string("Globals_class")).num);
    const tp_obj globals = tp_get(tp, tp_get_builtins(tp), tp_make_string("Globals"));
    ASSERT_EQ(globals.type, TP_DICT);
    EXPECT_EQ(tp_get(tp, globals, tp_make_string("cdata")).magic, kGlobalsMagic);
    // This overload takes the NVm wrapper instead of the raw machine and must register the class
    // on the machine inside it.
    RegisterSignalsClass(&vm);
    EXPECT_TRUE(tp_has(tp, tp_get_builtins(tp), tp_make_string("Signals_class")).num);
}

}  // namespace
