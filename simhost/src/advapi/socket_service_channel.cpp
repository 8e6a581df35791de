// The channel of a service process that `simhost service start` spawned: controls arrive
// on the service's control socket, status reports go straight into the machine database.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "advapi/control_endpoints.h"
#include "advapi/control_socket.h"
#include "advapi/service_channel.h"
#include "advapi/service_records.h"
#include "machine/machine_directory.h"

namespace simhost::services {
namespace {

// Holds its own database connection and the service's id and name, all taken when it is built.
// Controls reach the sink through the control socket server, and status reports are written
// through record_status_report under databaseMutex_.
class SocketServiceChannel : public ServiceChannel {
public:
    SocketServiceChannel(machine::Database database, const ServiceRecord& service, const std::string& socketName)
        : database_(std::move(database)), serviceId_(service.id), serviceName_(service.definition.name),
          server_(socketName)
    {
    }

    // The service's argument vector is just its name. The definition's arguments are not added
    // here.
    std::vector<std::string> arguments() const override { return {serviceName_}; }

    DWORD record_status(const SERVICE_STATUS& status) override
    {
        std::lock_guard guard(databaseMutex_);
        try {
            // False means the service's row is gone, for example removed while the process still
            // runs. The service then gets ERROR_SERVICE_DOES_NOT_EXIST rather than success.
            if (!record_status_report(database_, serviceId_, status, clock::now())) return ERROR_SERVICE_DOES_NOT_EXIST;
            return ERROR_SUCCESS;
        } catch (const machine::DatabaseError& error) {
            // The service's log is the only place a person would see why the report failed.
            std::fprintf(stderr, "simhost: cannot record the status of %s: %s\n", serviceName_.c_str(), error.what());
            // A database failure reaches the service as the manager being unreachable.
            return RPC_S_SERVER_UNAVAILABLE;
        }
    }

    void open(ControlSink& sink) override
    {
        // The lambda holds `sink` by reference, so the sink must outlive the server until close()
        // stops it.
        server_.start([&sink](DWORD control) { return sink.deliver(control); });
    }

    void close() override { server_.stop(); }

private:
    std::mutex databaseMutex_;  // reports come from any thread of the service
    machine::Database database_;
    int64_t serviceId_;
    std::string serviceName_;
    ControlSocketServer server_;
};

}  // namespace

// Returns nullptr only when the variable is unset or empty, meaning this process was not spawned
// as a service. Every other failure throws ServiceError with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT.
std::unique_ptr<ServiceChannel> socket_service_channel()
{
    const char* serviceName = std::getenv(kServiceChannelVariable);
    if (serviceName == nullptr || *serviceName == '\0') return nullptr;
    auto machineDirectory = machine::directory();
    if (!machineDirectory)
        throw ServiceError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT,
                           std::string(kServiceChannelVariable) + " is set but SIMHOST_DIR is not");
    try {
        auto database = machine::Database::open(*machineDirectory);
        // The name comes from the environment and is matched on the local computer, without regard
        // to case.
        auto service = find_service(database, machine::local_computer(database), serviceName);
        if (!service)
            throw ServiceError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT,
                               "the service " + std::string(serviceName) + " does not exist on this machine");
        // The socket name recorded when the manager started the service. Without it there is
        // nothing to listen on.
        auto endpoint = control_endpoint(database, service->id);
        if (!endpoint)
            throw ServiceError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT,
                               "the service " + service->definition.name + " was not started by its manager");
        // The database is moved in, so the channel keeps the connection it looked the service up
        // with.
        return std::make_unique<SocketServiceChannel>(std::move(database), *service, *endpoint);
    } catch (const machine::DatabaseError& error) {
        // Database failures at any step are rewrapped, so a caller only has to catch ServiceError.
        throw ServiceError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, error.what());
    }
}

}  // namespace simhost::services
