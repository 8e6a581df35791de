// The manager's side of services: what `simhost service` (and later the platform's remote
// service calls) do to the service control database of a computer. A local service with a
// program runs as its own process, joined through its control socket; any other service is
// a record whose state moves through the pending states with its configured delays.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "advapi/service_records.h"

namespace simhost::services {

// True for a service that runs as a program of its own: only a local service can; a remote
// one is always a record.
bool runs_a_program(const ServiceRecord& service);

// The service, brought up to date: a pending move that has fallen due settles, and a service
// whose process has gone without reporting SERVICE_STOPPED is shown STOPPED with
// ERROR_PROCESS_ABORTED. ServiceError ERROR_SERVICE_DOES_NOT_EXIST, or
// RPC_S_SERVER_UNAVAILABLE when the computer is unreachable.
ServiceRecord open_service(machine::Database& database, const machine::Computer& computer, std::string_view name);

// ServiceError ERROR_SERVICE_EXISTS, ERROR_INVALID_PARAMETER (a program for a remote computer),
// RPC_S_SERVER_UNAVAILABLE, ERROR_CIRCULAR_DEPENDENCY (dependencies that lead back to the
// service), or for a service that is to start out running while a dependency does not run,
// ERROR_SERVICE_DEPENDENCY_DELETED or ERROR_SERVICE_DEPENDENCY_FAIL.
ServiceRecord create_service(machine::Database& database, const machine::Computer& computer,
                             const ServiceDefinition& definition);
// Only a stopped service can be deleted (ServiceError ERROR_SERVICE_ALREADY_RUNNING otherwise).
void delete_service(machine::Database& database, const machine::Computer& computer, std::string_view name);

// Starts a stopped service: first the services it depends on that are stopped, waiting until
// each has started, then its own program, or the record's move to RUNNING.
// ServiceError ERROR_SERVICE_ALREADY_RUNNING, the dependency errors of start_dependencies, or
// the error of a program that cannot be run.
void start_service(machine::Database& database, const std::filesystem::path& machine,
                   const machine::Computer& computer, std::string_view name);

// Sends a control; returns once the service's handler has run. ServiceError with the
// refusal: ERROR_DEPENDENT_SERVICES_RUNNING (STOP while a dependent is not stopped),
// ERROR_SERVICE_NOT_ACTIVE, ERROR_SERVICE_CANNOT_ACCEPT_CTRL,
// ERROR_INVALID_SERVICE_CONTROL or ERROR_SERVICE_REQUEST_TIMEOUT.
void control_service(machine::Database& database, const std::filesystem::path& machine,
                     const machine::Computer& computer, std::string_view name, DWORD control);

// Waits (real time, at most `limit`) until the service is in `state`, and gives the service
// as last seen. A service that stops while another state is awaited ends the wait at once.
ServiceRecord wait_for_service_state(machine::Database& database, const machine::Computer& computer,
                                     std::string_view name, DWORD state, std::chrono::milliseconds limit);

// Where a service's program writes its output.
std::filesystem::path service_log_file(const std::filesystem::path& machine, const ServiceRecord& service);

}  // namespace simhost::services
