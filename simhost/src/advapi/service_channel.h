// The link between a service process's dispatcher and its service control manager. The
// dispatcher is the same for every manager; only the channel differs: a control socket to
// the machine's manager (`simhost service`), or the in-process manager of a unit test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "simhost/services.h"

namespace simhost::services {

// The dispatcher's side: takes one control, delivers it to the service's handler on the
// dispatcher thread and returns once the handler has run (ERROR_SUCCESS) or the control was
// refused (the refusal's error number).
class ControlSink {
public:
    virtual ~ControlSink() = default;
    virtual DWORD deliver(DWORD control) = 0;
};

class ServiceChannel {
public:
    virtual ~ServiceChannel() = default;
    // The service main's arguments; the service name first.
    virtual std::vector<std::string> arguments() const = 0;
    // Hands a status report to the manager: ERROR_SUCCESS, or the error SetServiceStatus fails with.
    virtual DWORD record_status(const SERVICE_STATUS& status) = 0;
    // Controls reach `sink` from open() until close() has returned; close() waits for a
    // delivery in progress, so the sink must refuse (not block on) controls by then.
    virtual void open(ControlSink& sink) = 0;
    virtual void close() = 0;
};

// The manager this process was started by: the in-process manager when a test made one,
// else the control socket named in the environment; null when there is neither. Throws
// ServiceError when the channel is named but cannot be joined.
std::unique_ptr<ServiceChannel> connect_service_channel();

// The in-process manager's channel, or null when no test made one.
std::unique_ptr<ServiceChannel> in_process_service_channel();
// The socket channel named by SIMHOST_SERVICE_CHANNEL, or null when the variable is unset.
std::unique_ptr<ServiceChannel> socket_service_channel();

}  // namespace simhost::services
