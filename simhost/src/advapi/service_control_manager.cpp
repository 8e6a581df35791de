/*
 * Carries out the manager's operations on a computer's service control database. Each operation
 * first brings the record up to date through open_service, which settles a pending move that has
 * fallen due and marks as stopped a program service whose process has vanished. A local service
 * with a program is spawned as a detached process and controlled through its control endpoint,
 * whose answer decides the outcome. Any other service is a record that moves through a pending
 * state to its target, either at once or once a stored due time has passed. Checks and the changes
 * that depend on them run inside database transactions.
 */
#include "advapi/service_control_manager.h"

#include <thread>

#include "advapi/control_endpoints.h"
#include "advapi/control_socket.h"
#include "advapi/service_dependents.h"
#include "advapi/service_control_rules.h"
#include "advapi/service_process.h"

namespace simhost::services {

bool runs_a_program(const ServiceRecord& service)
{
    // Both tests are needed: a remote record takes the record path here even if it names a
    // program.
    return service.definition.program.has_value() && service.computer.local;
}

namespace {

// How long control_service waits for a program's handler to answer a control.
constexpr auto kControlPatience = std::chrono::seconds(30);
// Interval between the checks of wait_for_service_state.
constexpr auto kWaitPoll = std::chrono::milliseconds(20);
// Controls accepted by a record settled in any state but STOPPED; a stopped record accepts none.
constexpr DWORD kAcceptAll = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;

SERVICE_STATUS status_of(DWORD state, DWORD accepted, DWORD win32ExitCode = 0, DWORD checkPoint = 0,
                         DWORD waitHint = 0)
{
    // Every status built here is an own-process service whose service-specific exit code is 0.
    return SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, state, accepted, win32ExitCode, 0, checkPoint, waitHint};
}

void require_reachable(const machine::Computer& computer)
{
    if (!computer.reachable)
        throw ServiceError(RPC_S_SERVER_UNAVAILABLE, "the computer " + computer.name + " cannot be reached");
}

std::string control_name(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP: return "STOP";
    case SERVICE_CONTROL_PAUSE: return "PAUSE";
    case SERVICE_CONTROL_CONTINUE: return "CONTINUE";
    case SERVICE_CONTROL_INTERROGATE: return "INTERROGATE";
    default: return "control " + std::to_string(control);
    }
}

// Turns a refusal code into a ServiceError whose message names the service and the control; it
// never returns, so callers use it like throw.
[[noreturn]] void refuse(DWORD refusal, const ServiceRecord& service, DWORD control)
{
    const std::string& name = service.definition.name;
    switch (refusal) {
    case ERROR_SERVICE_NOT_ACTIVE:
        throw ServiceError(refusal, "the service " + name + " is not running");
    case ERROR_SERVICE_CANNOT_ACCEPT_CTRL:
        throw ServiceError(refusal, "the service " + name + " cannot accept " + control_name(control) + " while " +
                                        state_name(service.status.dwCurrentState));
    case ERROR_INVALID_SERVICE_CONTROL:
        throw ServiceError(refusal, control_name(control) + " is no control a service accepts");
    case ERROR_SERVICE_REQUEST_TIMEOUT:
        throw ServiceError(refusal, "the service " + name + " did not answer " + control_name(control) + " in time");
    default:
        throw ServiceError(refusal, "the service " + name + " refused " + control_name(control) + " with error " +
                                        std::to_string(refusal));
    }
}

// A record moves to `pending` now and settles into `target` after `delayMs` (at once for 0).
void begin_move(machine::Database& database, const ServiceRecord& service, DWORD pending, DWORD target,
                uint32_t delayMs)
{
    // The pending report and, for no delay, the settled report carry the same time stamp.
    auto now = clock::now();
    // Checkpoint 1 and a wait hint equal to the delay, e.g. a stop_delay_ms of 500 reports
    // STOP_PENDING with a wait hint of 500.
    record_status_report(database, service.id, status_of(pending, 0, 0, 1, delayMs), now);
    if (delayMs == 0) {
        record_status_report(database, service.id, status_of(target, target == SERVICE_STOPPED ? 0 : kAcceptAll), now);
        // Clears the pending target so that refresh cannot settle it a second time.
        set_pending(database, service.id, std::nullopt, {});
    } else {
        // Settling is left to refresh: the first open_service at or after the due time writes the
        // target, so with 500 ms a query made 200 ms later still sees the pending state.
        set_pending(database, service.id, target, now + std::chrono::milliseconds(delayMs));
    }
}

ServiceRecord refresh(machine::Database& database, int64_t id)
{
    // One transaction, so the check of the pending move or process and the write of its result
    // form one step for concurrent callers.
    return database.transaction([&] {
        auto service = find_service_by_id(database, id);
        if (!service) throw ServiceError(ERROR_SERVICE_DOES_NOT_EXIST, "the service was deleted");
        if (service->pending_target && clock::now() >= service->pending_due) {
            DWORD target = *service->pending_target;
            // Recorded at the due time rather than now, so the report says when the move fell due
            // even if the record is opened much later.
            record_status_report(database, id, status_of(target, target == SERVICE_STOPPED ? 0 : kAcceptAll),
                                 service->pending_due);
            set_pending(database, id, std::nullopt, {});
        } else if (runs_a_program(*service) && service->status.dwCurrentState != SERVICE_STOPPED && service->pid &&
                   !process_alive(ServiceProcess{*service->pid, service->process_start})) {
            set_current_status(database, id, status_of(SERVICE_STOPPED, 0, ERROR_PROCESS_ABORTED));
        } else {
            return *service;
        }
        // Read again so the caller gets the record as just changed.
        return *find_service_by_id(database, id);
    });
}

}  // namespace

ServiceRecord open_service(machine::Database& database, const machine::Computer& computer, std::string_view name)
{
    // An unreachable computer fails before any lookup, with RPC_S_SERVER_UNAVAILABLE.
    require_reachable(computer);
    auto service = find_service(database, computer, name);
    if (!service)
        throw ServiceError(ERROR_SERVICE_DOES_NOT_EXIST,
                           "the service " + std::string(name) + " does not exist on " + computer.name);
    return refresh(database, service->id);
}

ServiceRecord create_service(machine::Database& database, const machine::Computer& computer,
                             const ServiceDefinition& definition)
{
    require_reachable(computer);
    // These checks need no database, so they come before the transaction.
    if (definition.program && !computer.local)
        throw ServiceError(ERROR_INVALID_PARAMETER, "a service of the remote computer " + computer.name +
                                                        " is a record and has no program");
    if (definition.program && definition.initial_state != SERVICE_STOPPED)
        throw ServiceError(ERROR_INVALID_PARAMETER, "a service with a program starts out stopped");
    return database.transaction([&] {
        // The dependency checks and the insert share one transaction, so no dependency can change
        // between them.
        check_new_dependencies(database, computer, definition);
        return insert_service(database, computer, definition);
    });
}

void delete_service(machine::Database& database, const machine::Computer& computer, std::string_view name)
{
    database.transaction([&] {
        // Opened in the same transaction as the removal, so a start cannot get in between the
        // STOPPED check and the delete.
        auto service = open_service(database, computer, name);
        if (service.status.dwCurrentState != SERVICE_STOPPED)
            throw ServiceError(ERROR_SERVICE_ALREADY_RUNNING, "the service " + service.definition.name + " is " +
                                                                  state_name(service.status.dwCurrentState) +
                                                                  "; stop it before deleting it");
        remove_service(database, service.id);
    });
}

void start_service(machine::Database& database, const std::filesystem::path& machine,
                   const machine::Computer& computer, std::string_view name)
{
    // Kept outside the transaction below, because starting the dependencies waits for them to
    // start.
    start_dependencies(database, machine, computer, name);
    // Claiming the start and seeing the service stopped is one step, so two starts cannot
    // both spawn it.
    auto service = database.transaction([&] {
        auto found = open_service(database, computer, name);
        if (found.status.dwCurrentState != SERVICE_STOPPED)
            throw ServiceError(ERROR_SERVICE_ALREADY_RUNNING, "the service " + found.definition.name + " is " +
                                                                  state_name(found.status.dwCurrentState) + " already");
        if (runs_a_program(found)) {
            set_current_status(database, found.id, status_of(SERVICE_START_PENDING, 0));
            // Clearing the pid makes refresh leave the START_PENDING service alone until
            // set_process below records the new process.
            set_process(database, found.id, std::nullopt, 0);
            assign_control_endpoint(database, found.id);
        } else {
            // A record with no program moves to RUNNING after start_delay_ms, or at once for 0.
            begin_move(database, found, SERVICE_START_PENDING, SERVICE_RUNNING, found.definition.start_delay_ms);
        }
        return found;
    });
    // A record is finished here; only a program is spawned, and that happens outside the
    // transaction.
    if (!runs_a_program(service)) return;

    // The platform passes the service name as the service main's first argument; the
    // program gets it after its own path, then the arguments it was created with.
    std::vector<std::string> argv{*service.definition.program, service.definition.name};
    // E.g. program "/bin/svc", name "Alpha" and arguments {"-v"} give argv {"/bin/svc", "Alpha",
    // "-v"}.
    argv.insert(argv.end(), service.definition.arguments.begin(), service.definition.arguments.end());
    try {
        // The child gets the machine directory and its service name in its environment, and its
        // output goes to service_log_file.
        auto process = spawn_detached(*service.definition.program, argv,
                                      {{"SIMHOST_DIR", machine.string()},
                                       {kServiceChannelVariable, service.definition.name}},
                                      service_log_file(machine, service));
        set_process(database, service.id, process.pid, process.start_time);
    } catch (const ServiceError&) {
        // A program that cannot be spawned leaves the service STOPPED rather than START_PENDING,
        // and the error goes on to the caller.
        set_current_status(database, service.id, status_of(SERVICE_STOPPED, 0));
        throw;
    }
}

void control_service(machine::Database& database, const std::filesystem::path& machine,
                     const machine::Computer& computer, std::string_view name, DWORD control)
{
    auto service = open_service(database, computer, name);
    // Dependents are checked before anything else, records included; any dependent not STOPPED,
    // pending states included, blocks the STOP.
    if (control == SERVICE_CONTROL_STOP) {
        // As on the platform, a service is not stopped from under the services that need it.
        auto dependents = dependents_in_stop_order(database, computer, service.definition.name);
        for (const auto& dependent : dependents) {
            if (dependent.status.dwCurrentState != SERVICE_STOPPED)
                throw ServiceError(ERROR_DEPENDENT_SERVICES_RUNNING,
                                   "the service " + dependent.definition.name + ", which depends on " +
                                       service.definition.name + ", is " +
                                       state_name(dependent.status.dwCurrentState) + "; stop it first");
        }
    }
    if (!runs_a_program(service)) {
        database.transaction([&] {
            // Read again inside the transaction, so the refusal check and the move see the same
            // state.
            service = open_service(database, computer, name);
            if (DWORD refusal = control_refusal(service.status, control); refusal != ERROR_SUCCESS)
                refuse(refusal, service, control);
            DWORD state = service.status.dwCurrentState;
            // An accepted control that none of these branches matches, such as INTERROGATE, leaves
            // the record unchanged.
            if (control == SERVICE_CONTROL_STOP)
                begin_move(database, service, SERVICE_STOP_PENDING, SERVICE_STOPPED, service.definition.stop_delay_ms);
            else if (control == SERVICE_CONTROL_PAUSE && state == SERVICE_RUNNING)
                begin_move(database, service, SERVICE_PAUSE_PENDING, SERVICE_PAUSED, 0);
            else if (control == SERVICE_CONTROL_CONTINUE && state == SERVICE_PAUSED)
                begin_move(database, service, SERVICE_CONTINUE_PENDING, SERVICE_RUNNING, 0);
        });
        return;
    }
    // A stopped program has nobody to answer, so the control is refused before any send.
    if (service.status.dwCurrentState == SERVICE_STOPPED) refuse(ERROR_SERVICE_NOT_ACTIVE, service, control);
    std::optional<DWORD> answer;
    if (auto endpoint = control_endpoint(database, service.id)) {
        try {
            // Waits up to kControlPatience for the handler's answer; an empty answer means nobody
            // was listening.
            answer = send_control(*endpoint, control, kControlPatience);
        } catch (const ServiceError& error) {
            // Keeps the error code and adds the service and the control to the message.
            throw ServiceError(error.code(), "the service " + service.definition.name + " cannot be sent " +
                                                 control_name(control) + ": " + error.what());
        }
    }
    if (!answer) {
        // Nobody listens: the process has not joined yet, or it is gone.
        service = open_service(database, computer, name);
        refuse(service.status.dwCurrentState == SERVICE_STOPPED ? ERROR_SERVICE_NOT_ACTIVE
                                                                : ERROR_SERVICE_CANNOT_ACCEPT_CTRL,
               service, control);
    }
    // The handler's own refusal code is passed on, with the service's state as it is now in the
    // message.
    if (*answer != ERROR_SUCCESS) refuse(*answer, open_service(database, computer, name), control);
}

ServiceRecord wait_for_service_state(machine::Database& database, const machine::Computer& computer,
                                     std::string_view name, DWORD state, std::chrono::milliseconds limit)
{
    // The steady clock keeps the limit unaffected by changes to the wall clock.
    auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto service = open_service(database, computer, name);
        DWORD now = service.status.dwCurrentState;
        // When STOPPED is awaited, stopping is simply the awaited state. The last record is
        // returned on timeout too, so the caller must check its state. A record with a 100 ms
        // start delay is seen RUNNING at the first 20 ms poll after it falls due.
        if (now == state || now == SERVICE_STOPPED || std::chrono::steady_clock::now() >= giveUp) return service;
        std::this_thread::sleep_for(kWaitPoll);
    }
}

std::filesystem::path service_log_file(const std::filesystem::path& machine, const ServiceRecord& service)
{
    // E.g. a service "Alpha" logs to <machine>/logs/service-Alpha.log.
    return machine / "logs" / ("service-" + service.definition.name + ".log");
}

}  // namespace simhost::services
