/*
 * Explains in words why an X display could not be opened, by parsing its name and connecting to
 * the socket its server would listen on. It speaks no X protocol: each connection is closed at
 * once, and only its errno goes into the text.
 */
#include "platform/window/XDisplayProbe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

// 0 when a stream socket connects to the address, else the errno of the refusal.
int ConnectError(const sockaddr* address, socklen_t length, int family)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    // The errno is saved before close, which may overwrite it.
    const int result = connect(fd, address, length) == 0 ? 0 : errno;
    close(fd);
    return result;
}

// The local socket of display number: the abstract one first (what Xlib tries first), then the file.
int LocalConnectError(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte is the leading zero of the abstract name or the closing zero of the file
    // path.
    if (path.size() + 1 >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    // The length ends exactly at the name, since trailing zeros would count as part of an abstract
    // name.
    const socklen_t abstractLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (ConnectError(reinterpret_cast<sockaddr*>(&address), abstractLength, AF_UNIX) == 0) return 0;
    // Without this the shifted copy would leave its last character behind, and ".../X0" would
    // become ".../X00".
    std::memset(address.sun_path, 0, sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    return ConnectError(reinterpret_cast<sockaddr*>(&address), sizeof address, AF_UNIX);
}

// Tries each address of the host until one answers; otherwise the last address's error is
// returned. A host that cannot be resolved counts as unreachable.
int TcpConnectError(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return EHOSTUNREACH;
    int result = ECONNREFUSED;
    for (addrinfo* at = found; at && result != 0; at = at->ai_next)
        result = ConnectError(at->ai_addr, at->ai_addrlen, at->ai_family);
    freeaddrinfo(found);
    return result;
}

}  // namespace

std::string XDisplayProbe::Problem(const std::string& display)
{
    // The last colon separates the number, so a host that contains colons stays whole.
    const size_t colon = display.rfind(':');
    if (display.empty() || colon == std::string::npos || colon + 1 >= display.size())
        return "it names no display number";
    const std::string host = display.substr(0, colon);
    const char* digits = display.c_str() + colon + 1;
    char* end = nullptr;
    const long number = std::strtol(digits, &end, 10);
    // A screen suffix is accepted and ignored, as in ":0.1". The upper limit keeps 6000 + number a
    // valid port.
    if (end == digits || number < 0 || number > 65535 - 6000 || (*end != '\0' && *end != '.'))
        return "it names no display number";
    const bool local = host.empty() || host == "unix";
    const std::string where =
        local ? "/tmp/.X11-unix/X" + std::to_string(number) : host + " port " + std::to_string(6000 + number);
    const int error = local ? LocalConnectError(where) : TcpConnectError(host, 6000 + static_cast<int>(number));
    if (error != 0) return "nothing answers at " + where + " (" + std::strerror(error) + ")";
    // The socket answered although the caller could not open the display, so authorization is
    // named as the cause.
    const char* authority = std::getenv("XAUTHORITY");
    return "its X server answers at " + where + " but refused the game's connection (its authorization, from " +
           (authority && authority[0] ? std::string("XAUTHORITY=") + authority : std::string("~/.Xauthority")) + ")";
}

}  // namespace plat
