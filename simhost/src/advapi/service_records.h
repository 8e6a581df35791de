// The service control database of each computer: every service's configuration and current
// status, and the history of the status reports it made.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/computers.h"
#include "machine/database.h"
#include "simhost/clock.h"
#include "simhost/services.h"

namespace simhost::services {

// A refusal by the service control manager: the platform's error number and a line for people.
class ServiceError : public std::runtime_error {
public:
    ServiceError(DWORD code, const std::string& message) : std::runtime_error(message), code_(code) {}
    DWORD code() const { return code_; }

private:
    DWORD code_;
};

void ensure_service_schema(machine::Database& database);

// "RUNNING" for SERVICE_RUNNING and so on; "UNKNOWN(n)" outside the seven states.
std::string state_name(DWORD state);
// The state named (any case, with or without "SERVICE_"), or nullopt.
std::optional<DWORD> state_from_name(std::string_view name);

// A service name as the platform allows it: 1 to 256 characters, no / or \ or control
// characters. An empty result means valid, else the reason.
std::string service_name_problem(std::string_view name);

struct ServiceDefinition {
    std::string name;
    std::optional<std::string> program;  // a native path; none for a service that is only a record
    std::vector<std::string> arguments;  // passed to the program after the service name
    std::vector<std::string> depends;
    uint32_t start_delay_ms = 0;
    uint32_t stop_delay_ms = 0;
    DWORD initial_state = SERVICE_STOPPED;  // SERVICE_STOPPED or SERVICE_RUNNING
};

struct ServiceRecord {
    int64_t id = 0;
    machine::Computer computer;
    ServiceDefinition definition;
    SERVICE_STATUS status{};
    std::optional<int64_t> pid;   // the process of a started service
    int64_t process_start = 0;    // the process's start time, to tell it from a later one with its id
    std::optional<DWORD> pending_target;  // a record's pending state settles into this one ...
    clock::TimePoint pending_due{};       // ... at this instant
};

struct StatusReport {
    clock::TimePoint time;
    SERVICE_STATUS status;
};

// ServiceError ERROR_SERVICE_EXISTS when the name is taken on that computer,
// ERROR_INVALID_PARAMETER for a malformed name.
ServiceRecord insert_service(machine::Database& database, const machine::Computer& computer,
                             const ServiceDefinition& definition);
// Services are found without regard to case.
std::optional<ServiceRecord> find_service(machine::Database& database, const machine::Computer& computer,
                                          std::string_view name);
std::optional<ServiceRecord> find_service_by_id(machine::Database& database, int64_t id);
std::vector<ServiceRecord> list_services(machine::Database& database, const machine::Computer& computer);
void remove_service(machine::Database& database, int64_t id);

// A status report of the service: its current status and a history row, in one transaction.
// False when the service no longer exists.
bool record_status_report(machine::Database& database, int64_t id, const SERVICE_STATUS& status,
                          clock::TimePoint time);
// The manager's own change of the current status (a start begun, a process found dead),
// which is no report of the service and leaves the history alone.
void set_current_status(machine::Database& database, int64_t id, const SERVICE_STATUS& status);
void set_process(machine::Database& database, int64_t id, std::optional<int64_t> pid, int64_t processStart);
void set_pending(machine::Database& database, int64_t id, std::optional<DWORD> target, clock::TimePoint due);
std::vector<StatusReport> status_history(machine::Database& database, int64_t id);

}  // namespace simhost::services
