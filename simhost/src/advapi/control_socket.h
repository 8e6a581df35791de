// The control socket between `simhost service` and a service process: a Unix socket in the
// abstract namespace (no path-length limit, gone when the process is). That namespace is
// open to every user of the host, so each end checks that the other runs as its own user.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "simhost/wintypes.h"

namespace simhost::services {

// The variable that tells a spawned service process which service it is.
inline constexpr const char* kServiceChannelVariable = "SIMHOST_SERVICE_CHANNEL";

class ControlSocketServer {
public:
    // Binds the name (a fresh one for every start, see control_endpoints.h); ServiceError
    // ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when it cannot, a name taken already included.
    explicit ControlSocketServer(const std::string& name);
    ControlSocketServer(const ControlSocketServer&) = delete;
    ControlSocketServer& operator=(const ControlSocketServer&) = delete;
    ~ControlSocketServer();

    // Serves on a thread of its own: every control received is answered with `deliver`'s result.
    void start(std::function<DWORD(DWORD)> deliver);
    // Stops serving and waits for the thread; the socket is closed at once.
    void stop();

private:
    void serve();

    int listener_ = -1;
    int wake_ = -1;  // an eventfd that stop() signals
    std::function<DWORD(DWORD)> deliver_;
    std::thread thread_;
};

// Sends a control and gives the service's answer; nullopt when nobody listens on the name.
// ERROR_SERVICE_REQUEST_TIMEOUT when the answer does not come within `limit`. ServiceError
// ERROR_ACCESS_DENIED, the control unsent, when the listener runs as another user: it is
// not the service, whatever it would answer.
std::optional<DWORD> send_control(const std::string& name, DWORD control, std::chrono::milliseconds limit);

}  // namespace simhost::services
