#pragma once
// Runs one piece of a benchmark in a process of its own (work whose singletons live once per process)
// and collects what that process writes to its end of a pipe.

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace bench {

// Forks; the child calls `child` with the pipe's writing end, then exits with status 0. Answers everything
// the child wrote; *exitedCleanly tells whether it ended with status 0 (false also when no process could
// be started).
inline std::string RunForked(const std::function<void(int fd)>& child, bool* exitedCleanly)
{
    *exitedCleanly = false;
    int fds[2];
    if (pipe(fds) != 0) return std::string();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::string();
    }
    if (pid == 0) {
        close(fds[0]);
        child(fds[1]);
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return text;
    *exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return text;
}

// Calls `child` in this process with a pipe's writing end (for a profiler that does not follow a fork) and
// answers what it wrote; the pipe's buffer (widened to 1 MiB) must hold it all. *exitedCleanly: the pipe
// could be made.
inline std::string RunInPipe(const std::function<void(int fd)>& child, bool* exitedCleanly)
{
    *exitedCleanly = false;
    int fds[2];
    if (pipe(fds) != 0) return std::string();
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    child(fds[1]);
    close(fds[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(fds[0]);
    *exitedCleanly = true;
    return text;
}

}  // namespace bench
