#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/system/TerminationSignals.h"

namespace {

using plat::TerminationSignals;

struct Signal {
    int number;
    const char* name;
};

const Signal kTerminating[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// Each terminating signal is noted for the main loop, and the process runs on to act on it; uninstalled, the
// note is forgotten.
TEST(TerminationSignalsTest, EachSignalIsNotedAndTheProcessRunsOn)
{
    for (const Signal& signal : kTerminating) {
        SCOPED_TRACE(signal.name);
        TerminationSignals::install();
        EXPECT_EQ(TerminationSignals::pending(), 0);
        ASSERT_EQ(raise(signal.number), 0);
        EXPECT_EQ(TerminationSignals::pending(), signal.number);
        EXPECT_STREQ(TerminationSignals::name(TerminationSignals::pending()), signal.name);
        TerminationSignals::uninstall();
        EXPECT_EQ(TerminationSignals::pending(), 0);
    }
}

// The first signal is the one the loop acts on; a second, while the shutdown runs or hangs, ends the
// process by its default action, whichever of the three it is.
TEST(TerminationSignalsTest, ASecondSignalEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Signal& second : kTerminating) {
        SCOPED_TRACE(second.name);
        EXPECT_EXIT(
            {
                TerminationSignals::install();
                raise(SIGTERM);
                if (TerminationSignals::pending() != SIGTERM) std::_Exit(2);
                raise(second.number);
                std::_Exit(3);
            },
            ::testing::KilledBySignal(second.number), "");
    }
}

}  // namespace
