#pragma once
// The signals that ask a program to end: SIGTERM (a logout, a system shutdown, `kill`), SIGINT (Control+C
// in a terminal) and SIGHUP (the terminal closed). Once installed, such a signal is only noted; the program's
// main loop reads it at its next turn and ends as its own shutdown does (settings and player files written
// through their temporaries). Nothing asks first: nobody is there to answer a question at a logout. A
// second such signal while the first is still pending, or while the shutdown runs, ends the process at once
// by the signal's default action, as before the handlers: a shutdown that does not end can still be ended.

namespace plat {

class TerminationSignals {
public:
    // Notes SIGTERM, SIGINT and SIGHUP from now on, instead of their default action.
    static void install();
    // Gives the three signals their default action back and forgets a noted one.
    static void uninstall();
    // The signal noted (SIGTERM, SIGINT or SIGHUP), or 0 when none came.
    static int pending();
    // "SIGTERM", "SIGINT" or "SIGHUP"; "signal" for any other number.
    static const char* name(int signal);
};

}  // namespace plat
