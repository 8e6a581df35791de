// The control socket between `simhost service` and a service process: a Unix socket in the
// abstract namespace (no path-length limit, gone when the process is), named after the
// machine and the service. Only processes of the same user are heard.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "simhost/wintypes.h"

namespace simhost::services {

// The variable that tells a spawned service process which service it is.
inline constexpr const char* kServiceChannelVariable = "SIMHOST_SERVICE_CHANNEL";

std::string control_socket_name(const std::filesystem::path& machine, int64_t serviceId);

class ControlSocketServer {
public:
    // Binds the name, waiting briefly while a previous process of the service still holds
    // it; ServiceError ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when it stays taken.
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
// ERROR_SERVICE_REQUEST_TIMEOUT when the answer does not come within `limit`.
std::optional<DWORD> send_control(const std::string& name, DWORD control, std::chrono::milliseconds limit);

}  // namespace simhost::services
