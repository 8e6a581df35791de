// An in-process service control manager for unit tests. While one exists, a service
// program's StartServiceCtrlDispatcherA in this process joins it instead of a machine's
// manager: the same dispatcher runs the service, only the channel to the manager differs.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "simhost/clock.h"
#include "simhost/services.h"

namespace simhost {

struct ServiceReport {
    clock::TimePoint time;  // on the simhost clock
    SERVICE_STATUS status;
};

class ServiceManager {
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{10000};

    // `arguments` are the service main's arguments, the service name first. Only one
    // manager may exist at a time (std::logic_error otherwise).
    explicit ServiceManager(std::vector<std::string> arguments);
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;
    // Waits for the program started by run() to end, then stands down.
    ~ServiceManager();

    // Runs a program's entry (its WinMain, or a direct StartServiceCtrlDispatcherA call) on
    // a thread of the manager.
    void run(std::function<void()> program);
    // Waits (real time, at most `limit`) for the program started by run() to return.
    bool wait_until_finished(std::chrono::milliseconds limit = kDefaultLimit);

    // Whether a dispatcher has joined, and whether it still serves controls.
    bool dispatcher_joined() const;
    bool dispatcher_serving() const;

    // Sends a control as `simhost service` would: ERROR_SUCCESS once the service's handler
    // has run; ERROR_SERVICE_CANNOT_ACCEPT_CTRL when the last report does not accept STOP or
    // PAUSE/CONTINUE; ERROR_SERVICE_NOT_ACTIVE when no dispatcher serves or the service has
    // stopped; ERROR_INVALID_SERVICE_CONTROL for an unknown control.
    DWORD send_control(DWORD control);

    // Every status report so far, in order.
    std::vector<ServiceReport> reports() const;
    // The first report at index `from` or later that satisfies `predicate`, waiting for it
    // (real time, at most `limit`); nullopt when none came.
    std::optional<ServiceReport> wait_for_report(const std::function<bool(const SERVICE_STATUS&)>& predicate,
                                                 std::size_t from = 0,
                                                 std::chrono::milliseconds limit = kDefaultLimit) const;
    // The first report in `state` at index `from` or later.
    std::optional<ServiceReport> wait_for_state(DWORD state, std::size_t from = 0,
                                                std::chrono::milliseconds limit = kDefaultLimit) const;

    class Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread program_;
};

}  // namespace simhost
