#include "platform/system/TerminationSignals.h"

#include <atomic>
#include <csignal>

namespace plat {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Lock-free, so the handler may store into it.
std::atomic<int> gPending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void setAction(void (*handler)(int))
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    // A system call the signal interrupts goes on: the main loop acts on the signal at its next turn.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

void onSignal(int signal)
{
    int none = 0;
    if (gPending.compare_exchange_strong(none, signal)) return;
    // Asked again: the default action ends the process now.
    struct sigaction fallback {};
    sigemptyset(&fallback.sa_mask);
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

void TerminationSignals::install()
{
    setAction(&onSignal);
}

void TerminationSignals::uninstall()
{
    setAction(SIG_DFL);
    gPending.store(0);
}

int TerminationSignals::pending()
{
    return gPending.load();
}

const char* TerminationSignals::name(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

}  // namespace plat
