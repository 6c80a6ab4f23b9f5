/*
 * Stops running scripts through a mark on the machine: tp_interrupt only sets it, and the script
 * ends when the machine itself reaches tp_boundary_slow, which throws tp_interrupted. Registering
 * gives a machine the tag of the registering thread, so one call can mark all listed machines of
 * that thread. The slow boundary also runs the process-wide poll hook, which may set the mark too.
 */
#include "script/vm/private/TpInterrupt.h"

#include "script/vm/private/TpMachine.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tinypy {

namespace {

std::atomic<tp_poll_hook> gPollHook{nullptr};
std::atomic<uint64_t> gNextThreadTag{1};
thread_local uint64_t tThreadTag = 0;

// The live machines, for interrupting those of one thread. A machine leaves the list before it is freed,
// under the same lock, so an interrupt never reaches a freed one.
std::mutex& MachinesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<tp_machine*>& Machines()
{
    static std::vector<tp_machine*> machines;
    return machines;
}

}  // namespace

void tp_interrupt(tp_machine* tp)
{
    if (tp) __atomic_store_n(&tp->interrupt_mark, 1, __ATOMIC_RELAXED);
}

bool tp_is_interrupted(tp_machine* tp)
{
    return tp && tp_interrupt_marked(tp);
}

uint64_t tp_thread_tag()
{
    // Tags are handed out from 1, so 0 means this thread has not drawn one yet.
    if (tThreadTag == 0) tThreadTag = gNextThreadTag.fetch_add(1);
    return tThreadTag;
}

int tp_interrupt_machines_of_thread(uint64_t threadTag)
{
    std::lock_guard<std::mutex> hold(MachinesLock());
    int count = 0;
    for (tp_machine* tp : Machines()) {
        if (tp->thread_tag != threadTag) continue;
        tp_interrupt(tp);
        count++;
    }
    return count;
}

tp_poll_hook tp_set_poll_hook(tp_poll_hook hook)
{
    return gPollHook.exchange(hook);
}

void tp_stop_interrupted(tp_machine* tp)
{
    // Only the first stop builds the message and traceback; later ones just throw again.
    if (!tp->interrupt_reported) {
        tp->interrupt_reported = true;
        // Where the script stood tells its author which loop never ended.
        tp->exception = tp_make_string("(tp_interrupt) Interrupted: the machine was stopped");
        tp_print_traceback(tp, false);
    }
    throw tp_interrupted();
}

void tp_stop_after_error(tp_machine* tp, int32_t level)
{
    tp_print_traceback(tp, false);
    // Keeps a later tp_stop_interrupted from printing a second traceback.
    tp->interrupt_reported = true;
    tp->cur = level - 1;
    throw tp_interrupted();
}

void tp_boundary_slow(tp_machine* tp)
{
    tp->poll_countdown = TP_POLL_TURNS;
    if (!tp_interrupt_marked(tp)) {
        if (const tp_poll_hook hook = gPollHook.load(std::memory_order_relaxed)) hook(tp);
        // Read again because the hook may have interrupted this machine; the stop then happens
        // now, not after another TP_POLL_TURNS countdown.
        if (!tp_interrupt_marked(tp)) return;
    }
    tp_stop_interrupted(tp);
}

void tp_register_machine(tp_machine* tp)
{
    tp->thread_tag = tp_thread_tag();
    tp->poll_countdown = TP_POLL_TURNS;
    std::lock_guard<std::mutex> hold(MachinesLock());
    Machines().push_back(tp);
}

void tp_unregister_machine(tp_machine* tp)
{
    std::lock_guard<std::mutex> hold(MachinesLock());
    std::vector<tp_machine*>& machines = Machines();
    machines.erase(std::remove(machines.begin(), machines.end(), tp), machines.end());
}

}  // namespace tinypy
