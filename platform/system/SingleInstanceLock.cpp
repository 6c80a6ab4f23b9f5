#include "platform/system/SingleInstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

SingleInstanceLock::Result SingleInstanceLock::acquire(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Result::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    // The descriptor stays open on purpose: closing it would drop the lock. The pid helps a person who
    // wonders which process holds it.
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) == 0 && length > 0) {
        ssize_t written = write(fd, pid, static_cast<std::size_t>(length));
        (void)written;
    }
    return Result::Acquired;
}

}  // namespace plat
