#pragma once
// One running instance per lock file: the first process takes an exclusive flock on the file and keeps
// it until it ends (the system drops the lock when the process dies, also after a crash).

#include <string>

namespace plat {

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,       // this process now holds the lock
        HeldElsewhere,  // another open of the file holds it: an instance is running
        Unavailable,    // the file could not be opened; no instance test was possible
    };

    // Takes the lock on the file (created 0600 when missing). The lock is kept for the process lifetime.
    static Result acquire(const std::string& path);
};

}  // namespace plat
