/*
 * Carries one service control per connection over an abstract Unix stream socket. A client
 * connects, sends an 8-byte request (magic word, control code) and reads back a DWORD result.
 * ControlSocketServer binds and listens in its constructor, start runs serve on a thread, and stop
 * wakes that thread through an eventfd, joins it and closes both descriptors. Both ends drop a
 * peer whose SO_PEERCRED user is not the effective user.
 */
#include "advapi/control_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "advapi/service_records.h"

namespace simhost::services {
namespace {

constexpr uint32_t kRequestMagic = 0x43534853;  // "SHSC"
// Each accepted connection gets this as its receive and send timeout, so a client that connects
// and sends nothing holds the single serving thread for at most two seconds.
constexpr auto kRequestPatience = std::chrono::seconds(2);

struct Request {
    uint32_t magic;
    uint32_t control;
};

socklen_t abstract_address(const std::string& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The leading NUL takes one byte of sun_path, so the name may be at most sizeof(sun_path) - 1
    // bytes.
    if (name.size() + 1 > sizeof(address.sun_path)) throw std::length_error("control socket name too long");
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] stays 0: abstract
    // The length covers the leading NUL and the name with no trailing NUL; abstract names are
    // compared over this length, so both ends build it through this one function.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

void set_timeout(int socket, std::chrono::milliseconds limit)
{
    timeval time{};
    time.tv_sec = static_cast<time_t>(limit.count() / 1000);
    time.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time);
}

bool read_exactly(int socket, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = recv(socket, bytes, size, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the peer closed before all bytes came; a negative result other than EINTR
        // includes the SO_RCVTIMEO timeout.
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool write_exactly(int socket, const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        // MSG_NOSIGNAL makes a vanished peer an EPIPE failure instead of a SIGPIPE that would end
        // the process.
        ssize_t put = send(socket, bytes, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::optional<ucred> peer_of(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer;
}

bool peer_is_same_user(int socket)
{
    auto peer = peer_of(socket);
    return peer && peer->uid == geteuid();
}

}  // namespace

ControlSocketServer::ControlSocketServer(const std::string& name)
{
    sockaddr_un address{};
    socklen_t length = abstract_address(name, address);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (listener_ < 0 || wake_ < 0) {
        // No thread runs yet, so stop() only closes whichever descriptor was made.
        stop();
        throw ServiceError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, std::string("cannot make the control socket: ") +
                                                                        std::strerror(errno));
    }
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // errno is saved before stop(), whose close calls may change it.
        int error = errno;
        stop();
        throw ServiceError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT,
                           "cannot bind the control socket " + name + ": " +
                               (error == EADDRINUSE ? "another process holds it" : std::strerror(error)));
    }
    if (listen(listener_, 8) != 0) {
        int error = errno;
        stop();
        throw ServiceError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT,
                           std::string("cannot listen on the control socket: ") + std::strerror(error));
    }
}

ControlSocketServer::~ControlSocketServer()
{
    stop();
}

void ControlSocketServer::start(std::function<DWORD(DWORD)> deliver)
{
    deliver_ = std::move(deliver);
    thread_ = std::thread([this] { serve(); });
}

void ControlSocketServer::stop()
{
    // The eventfd write makes it readable, which ends serve's poll; it must come before the join,
    // or the join would wait forever.
    if (wake_ >= 0) {
        uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    if (wake_ >= 0) close(wake_);
    // With both at -1, a second stop(), such as the destructor's after an explicit one, does
    // nothing.
    listener_ = wake_ = -1;
}

void ControlSocketServer::serve()
{
    for (;;) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the wake descriptor ends serving, checked before the listener so no pending
        // connection is accepted after stop.
        if (watched[1].revents != 0) return;
        if ((watched[0].revents & POLLIN) == 0) continue;
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        set_timeout(connection, kRequestPatience);
        Request request{};
        if (peer_is_same_user(connection) && read_exactly(connection, &request, sizeof request) &&
            request.magic == kRequestMagic) {
            // deliver_ runs on this serving thread, one connection at a time; the connection is
            // closed whether or not the answer could be written.
            DWORD result = deliver_(request.control);
            write_exactly(connection, &result, sizeof result);
        }
        close(connection);
    }
}

std::optional<DWORD> send_control(const std::string& name, DWORD control, std::chrono::milliseconds limit)
{
    sockaddr_un address{};
    socklen_t length = abstract_address(name, address);
    int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) throw ServiceError(ERROR_NOT_ENOUGH_MEMORY, std::string("socket: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{connection};
    // Any failed connect gives nullopt, which covers no listener bound to the name.
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), length) != 0) return std::nullopt;
    // SO_PEERCRED gives the listener's user as it was when it began to listen.
    auto peer = peer_of(connection);
    if (!peer || peer->uid != geteuid())
        throw ServiceError(ERROR_ACCESS_DENIED,
                           "its control socket is held by " +
                               (peer ? "process " + std::to_string(peer->pid) + " of user " + std::to_string(peer->uid)
                                     : std::string("a process of unknown user")) +
                               ", not by the service; no control was sent");
    set_timeout(connection, limit);
    Request request{kRequestMagic, control};
    DWORD result = 0;
    if (!write_exactly(connection, &request, sizeof request)) return std::nullopt;
    // Once the request is written, a missing or short answer, including the peer closing without
    // one, is reported as a timeout.
    if (!read_exactly(connection, &result, sizeof result)) return ERROR_SERVICE_REQUEST_TIMEOUT;
    return result;
}

}  // namespace simhost::services
