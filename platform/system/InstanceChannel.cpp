/*
 * Passes a fixed request from one process to another over a Unix stream socket and counts the
 * arrivals. The sender connects, writes the request and closes; a listening thread polls the
 * socket, checks each connection, adds to an atomic counter and calls the wake handler. The main
 * thread later empties that counter. Starting and stopping are serialized by one mutex, while the
 * thread itself shares only atomics and descriptors that stay unchanged as long as it runs.
 */
#include "platform/system/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat {

const char InstanceChannel::kRequest[] = "harrowind: come forward\n";

namespace {

// Leaves out the terminating zero, so 24 bytes travel over the socket.
constexpr size_t kRequestLength = sizeof(InstanceChannel::kRequest) - 1;
constexpr int kReadLimitMs = 1000;

std::atomic<int> gRequests{0};
// Called on the listening thread, so it must not call listen() or stop(): they would join that
// thread from itself.
std::atomic<InstanceChannel::WakeHandler> gWake{nullptr};

bool fillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path must leave room for a zero byte, which the memset above supplies: with Linux's
    // 108-byte field, at most 107 characters.
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// Reads the request from one connection, waiting at most kReadLimitMs in all; true when the peer is of
// this user and sent exactly the request.
bool readRequest(int connection)
{
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != getuid()) return false;
    // One byte more than the request, so that a longer message shows: it brings the count to 25
    // and fails the length test.
    char buffer[kRequestLength + 1];
    size_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    while (got < sizeof buffer) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // What remains of one budget for the whole request: after 300 ms, 700 are left. A sender
        // that trickles bytes, or sends all 24 and keeps the connection open, runs out of time and
        // is refused.
        const int left = kReadLimitMs - static_cast<int>(spent.count());
        if (left <= 0) return false;
        pollfd p{connection, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        const ssize_t n = recv(connection, buffer + got, sizeof buffer - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the sender closed: the request is complete
        got += static_cast<size_t>(n);
    }
    return got == kRequestLength && std::memcmp(buffer, InstanceChannel::kRequest, kRequestLength) == 0;
}

// A negative socket means not running. The socket and the pipe are set before the thread starts
// and closed after it is joined, so the thread reads them without a lock.
class Listener {
public:
    ~Listener() { stop(); }

    bool start(const std::string& path)
    {
        stop();
        sockaddr_un address;
        if (!fillAddress(path, &address)) return false;
        struct stat existing;
        // lstat does not follow a symbolic link, so a link at the path counts as another kind of
        // file and is refused.
        if (lstat(path.c_str(), &existing) == 0) {
            // The caller holds the instance lock, so no live instance listens there any more.
            if (!S_ISSOCK(existing.st_mode) || unlink(path.c_str()) != 0) return false;
        }
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        // The mode is set before listening begins, so no connection succeeds under a wider one.
        // The pipe comes last, which leaves only the socket to undo on failure.
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0700) != 0 ||
            ::listen(fd, 4) != 0 || pipe2(mWake, O_CLOEXEC) != 0) {
            close(fd);
            unlink(path.c_str());
            return false;
        }
        mSocket = fd;
        mPath = path;
        mThread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        if (mSocket < 0) return;
        const char quit = 'q';
        ssize_t written = write(mWake[1], &quit, 1);
        (void)written;
        // Joined before the descriptors are closed, or the thread could poll numbers reused for
        // something else. This can take about a second while a request is being read.
        if (mThread.joinable()) mThread.join();
        close(mSocket);
        close(mWake[0]);
        close(mWake[1]);
        unlink(mPath.c_str());
        mSocket = -1;
        mPath.clear();
    }

private:
    void run()
    {
        for (;;) {
            pollfd p[2] = {{mSocket, POLLIN, 0}, {mWake[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Checked before the socket, so a stop wins over a waiting connection.
            if (p[1].revents) return;
            if (!(p[0].revents & POLLIN)) continue;
            const int connection = accept4(mSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            const bool asked = readRequest(connection);
            close(connection);
            if (!asked) continue;
            // Counted before the wake call, so the woken thread finds the request.
            ++gRequests;
            // Wakes a main thread that waits for window messages.
            if (const InstanceChannel::WakeHandler wake = gWake.load()) wake();
        }
    }

    int mSocket = -1;
    int mWake[2] = {-1, -1};
    std::string mPath;
    std::thread mThread;
};

Listener& listener()
{
    static Listener instance;
    return instance;
}

std::mutex& listenerLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string InstanceChannel::socketPath(const std::string& folder, const std::string& name)
{
    std::string path = folder + "/" + name + ".socket";
    // The fallback name adds 33 characters, so a folder of up to 74 still fits the 107 allowed;
    // with a longer one, listening and requesting both fail in fillAddress.
    if (path.size() < sizeof(sockaddr_un{}.sun_path)) return path;
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char shortName[48];
    std::snprintf(shortName, sizeof shortName, "/instance-%016llx.socket", static_cast<unsigned long long>(hash));
    return folder + shortName;
}

bool InstanceChannel::listen(const std::string& path)
{
    std::lock_guard<std::mutex> hold(listenerLock());
    return listener().start(path);
}

void InstanceChannel::stop()
{
    std::lock_guard<std::mutex> hold(listenerLock());
    listener().stop();
}

bool InstanceChannel::request(const std::string& path)
{
    sockaddr_un address;
    if (!fillAddress(path, &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    size_t done = 0;
    while (sent && done < kRequestLength) {
        // May take only part of the request, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error instead of a SIGPIPE that would end the process.
        const ssize_t n = send(fd, kRequest + done, kRequestLength - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) sent = false;
        if (n > 0) done += static_cast<size_t>(n);
    }
    // Closing also marks the end of the request for the reader. The listener sends no answer, so
    // success means only that the bytes were handed over.
    close(fd);
    return sent;
}

void InstanceChannel::setWakeHandler(WakeHandler wake)
{
    gWake.store(wake);
}

int InstanceChannel::takeRequests()
{
    // Reads and clears in one step, so a request counted at the same moment is kept for the next
    // call.
    return gRequests.exchange(0);
}

}  // namespace plat
