#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Interrupts inside the machine (tp_interrupt and the poll hook are public, in Tinypy.h). The interpreter
// passes a boundary at every backward jump (a loop's next turn) and every script call: code that never
// returns passes one again and again, so that is where a mark set from another thread is seen and where
// the poll hook is called now and then. Native code that starts script code checks the mark first.

#include "script/vm/private/TpMachine.h"

namespace tinypy {

// Loop turns and calls between two calls of the poll hook.
constexpr int32_t TP_POLL_TURNS = 1 << 14;

inline bool tp_interrupt_marked(const tp_machine* tp)
{
    return __atomic_load_n(&tp->interrupt_mark, __ATOMIC_RELAXED) != 0;
}

// Writes the first stop of the machine to the log (its running frames) and throws tp_interrupted.
[[noreturn]] void tp_stop_interrupted(tp_machine* tp);
// An error that none handles in an interrupted machine: its traceback goes to the log without ending the
// program, the frames from level up are abandoned and tp_interrupted is thrown.
[[noreturn]] void tp_stop_after_error(tp_machine* tp, int32_t level);
// The poll and the mark's check once the countdown has run out or the mark is set.
void tp_boundary_slow(tp_machine* tp);
inline void tp_boundary(tp_machine* tp)
{
    if (tp_interrupt_marked(tp) || --tp->poll_countdown < 0) tp_boundary_slow(tp);
}

// Passes a boundary when that needs neither the poll nor the mark's check; false, changing nothing, when
// tp_boundary would do them.
inline bool tp_boundary_quiet(tp_machine* tp)
{
    if (tp_interrupt_marked(tp) || tp->poll_countdown <= 0) return false;
    tp->poll_countdown--;
    return true;
}

// The machine list of tp_interrupt_machines_of_thread: tp_machine_init adds, tp_deinit removes.
void tp_register_machine(tp_machine* tp);
void tp_unregister_machine(tp_machine* tp);

}  // namespace tinypy
