// The channel between instances: a second process's request arrives; nothing but the exact request is
// counted; a socket left by a dead instance is replaced, other files are not; the socket is private.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/system/InstanceChannel.h"

namespace {

using plat::InstanceChannel;

std::string socketIn(const char* name)
{
    return InstanceChannel::socketPath(".", std::string(name) + "-" + std::to_string(getpid()));
}

// Waits (at most a few seconds) until at least one request was counted; returns all counted.
int waitForRequests()
{
    int total = 0;
    for (int i = 0; i < 500 && total == 0; ++i) {
        total += InstanceChannel::takeRequests();
        if (total == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return total;
}

// Connects and sends the bytes as they are, then closes.
void sendRaw(const std::string& path, const std::string& bytes)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (!bytes.empty()) {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    close(fd);
}

TEST(InstanceChannel, ASecondProcessIsHeardAndNothingElseCounts)
{
    const std::string path = socketIn("channel");
    // A socket file whose listener died.
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    EXPECT_FALSE(InstanceChannel::request(path)) << "nobody listens";
    ASSERT_TRUE(InstanceChannel::listen(path)) << "the stale socket is replaced";
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    InstanceChannel::takeRequests();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(InstanceChannel::request(path) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(waitForRequests(), 1);

    // Connections are served in turn, so once the last request is counted the others were refused.
    const std::string request = InstanceChannel::kRequest;
    for (const std::string& wrong : {std::string(), std::string("hello"), request.substr(0, request.size() - 1),
                                     request + "x", std::string("x") + request})
        sendRaw(path, wrong);
    ASSERT_TRUE(InstanceChannel::request(path));
    EXPECT_EQ(waitForRequests(), 1);

    InstanceChannel::stop();
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "stopping removes the socket";
    EXPECT_FALSE(InstanceChannel::request(path));
}

std::atomic<int> gWakes{0};

void CountWake()
{
    ++gWakes;
}

// The handler the window layer sets is called on every counted request (and on nothing else), from the
// listening thread, so a main thread waiting for window messages wakes and takes it.
TEST(InstanceChannel, ACountedRequestCallsTheWakeHandler)
{
    const std::string path = socketIn("wake");
    ASSERT_TRUE(InstanceChannel::listen(path));
    InstanceChannel::takeRequests();
    gWakes = 0;
    InstanceChannel::setWakeHandler(&CountWake);
    sendRaw(path, "hello");
    ASSERT_TRUE(InstanceChannel::request(path));
    EXPECT_EQ(waitForRequests(), 1);
    for (int i = 0; i < 500 && gWakes == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(gWakes.load(), 1);
    InstanceChannel::setWakeHandler(nullptr);
    ASSERT_TRUE(InstanceChannel::request(path));
    EXPECT_EQ(waitForRequests(), 1);
    EXPECT_EQ(gWakes.load(), 1) << "no handler, no call";
    InstanceChannel::stop();
}

TEST(InstanceChannel, OtherFilesAreNotReplacedAndLongNamesAreShortened)
{
    const std::string path = socketIn("plain-file");
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_FALSE(InstanceChannel::listen(path));
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    std::remove(path.c_str());

    const std::string longName(200, 'n');
    const std::string shortened = InstanceChannel::socketPath("/some/folder", longName);
    EXPECT_LT(shortened.size(), sizeof(sockaddr_un{}.sun_path));
    EXPECT_EQ(shortened.rfind("/some/folder/instance-", 0), 0u);
    EXPECT_EQ(shortened, InstanceChannel::socketPath("/some/folder", longName)) << "the same name each time";
    EXPECT_NE(shortened, InstanceChannel::socketPath("/some/folder", longName + "2"));
    EXPECT_EQ(InstanceChannel::socketPath("/f", "name"), "/f/name.socket");
}

}  // namespace
