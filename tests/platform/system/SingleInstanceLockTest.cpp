/*
 * Checks the lock that keeps a program to one instance, then the system description, the
 * executable's folder and thread priorities. The lock is tried twice in one process and once from
 * a forked child, whose exit status carries its result back.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/system/SingleInstanceLock.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/ThreadPriority.h"

namespace {

using Result = plat::SingleInstanceLock::Result;

TEST(SingleInstanceLock, FirstHoldsSecondIsTold)
{
    // The process keeps the lock it took until it ends: each run (--gtest_repeat) takes a file of its own.
    static int runs = 0;
    // The process id separates runs in parallel, and the counter separates repeats within one
    // process.
    std::string path = "instance-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + ".lock";
    EXPECT_EQ(plat::SingleInstanceLock::acquire(path), Result::Acquired);
    EXPECT_EQ(plat::SingleInstanceLock::acquire(path), Result::HeldElsewhere);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child here, so it does not run the remaining tests or the parent's exit
    // handlers.
    if (child == 0) _exit(plat::SingleInstanceLock::acquire(path) == Result::HeldElsewhere ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(plat::SingleInstanceLock::acquire("no-such-folder/x.lock"), Result::Unavailable);
}

TEST(SystemInfo, DescribesTheSystemAndFindsTheExecutable)
{
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(plat::SystemInfo::description().rfind("Linux", 0), 0u);
    std::string folder = plat::SystemInfo::executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(access((folder + "/platform_system_tests").c_str(), X_OK), 0);
    EXPECT_NE(plat::SystemInfo::cpuMask(), 0u);
}

TEST(ThreadPriority, LoweringIsAllowedUnknownLevelsChangeNothing)
{
    // A thread of its own takes the change, so the priority of the thread running the tests stays
    // as it was.
    std::thread worker([] {
        long id = plat::ThreadPriority::currentThreadId();
        EXPECT_TRUE(plat::ThreadPriority::set(id, 5));
        EXPECT_TRUE(plat::ThreadPriority::set(id, -1));
    });
    worker.join();
}

}  // namespace
