#pragma once
// The channel over which a second instance asks the running one to come forward: a local stream socket
// in the per-user folder. The running instance listens on a thread of its own and accepts exactly one
// fixed request per connection, from processes of the same user; anything else is dropped. Requests are
// only counted there: the main thread takes them (takeRequests) and raises its window itself.

#include <string>

namespace plat {

class InstanceChannel {
public:
    // The one request a second instance sends.
    static const char kRequest[];

    // The socket's path for a name in a folder; a name too long for a socket address is replaced by a
    // fixed-length name made from its hash.
    static std::string socketPath(const std::string& folder, const std::string& name);
    // Starts listening at the path (socket mode 0700). A socket file left there by an instance that died is
    // replaced; any other kind of file is left alone and listening fails. Listening again first stops.
    static bool listen(const std::string& path);
    // Stops listening and removes the socket file.
    static void stop();
    // Sends the request to the instance listening at the path; true when it was delivered.
    static bool request(const std::string& path);
    // The number of requests that arrived since the last call.
    static int takeRequests();
    // The function the listening thread calls after it counted a request, so that a main thread waiting for
    // window messages wakes and takes it; the window layer sets it once its message queue runs (null: none).
    // It must be safe to call from any thread.
    using WakeHandler = void (*)();
    static void setWakeHandler(WakeHandler wake);
};

}  // namespace plat
