/*
 * Implements the platform's service-control calls for a program running on the simulated machine,
 * on top of the manager's operations in the machine database. Manager and service handles are
 * entries in one process-wide handle registry, each holding a computer name, a service name (empty
 * for a manager) and the access asked for. The handle value given out is the registry key cast to
 * SC_HANDLE. Every call that touches the machine goes through run_call, which opens the database
 * and turns a ServiceError into the last error with a FALSE result. Service calls first pass
 * run_service_call, which checks the handle's kind and access bits and then reopens the service,
 * so each call works on a current record.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "advapi/service_control_manager.h"
#include "advapi/service_dependents.h"
#include "common/handle_registry.h"
#include "common/unsupported_call.h"
#include "machine/machine_directory.h"
#include "simhost/faults.h"
#include "simhost/service_control.h"

namespace simhost::services {
namespace {

// A handle of the manager (no service name) or of one of its services.
struct ControlHandle {
    std::string computer;  // found again at every call, so reachability is current
    // Empty for a manager handle; find_control_handle uses this to tell the two kinds apart.
    std::string service;
    // The desiredAccess given when opening; each service call needs all of its bits to be present
    // here.
    DWORD access = 0;
};

HandleRegistry<ControlHandle>& control_handles()
{
    // A function-local static, built on first use and shared by every call in the process.
    static HandleRegistry<ControlHandle> registry(0x00E00000);
    return registry;
}

std::optional<ControlHandle> find_control_handle(SC_HANDLE handle, bool service)
{
    auto found = control_handles().find(reinterpret_cast<uintptr_t>(handle));
    // A handle of the wrong kind fails like an unknown one: a manager handle passed where a
    // service handle is asked for has an empty service, so the result is nullopt, and the same
    // holds the other way round.
    if (!found || found->service.empty() == service) return std::nullopt;
    return found;
}

machine::Computer reachable_computer(machine::Database& database, const std::string& name)
{
    // Looked up by name at each call, so a computer marked unreachable after its handle was opened
    // fails the next call with RPC_S_SERVER_UNAVAILABLE.
    auto computer = machine::find_computer(database, name);
    if (!computer || !computer->reachable)
        throw ServiceError(RPC_S_SERVER_UNAVAILABLE, "the computer " + name + " cannot be reached");
    return *computer;
}

bool same_without_case(const char* a, const char* b)
{
    // The loop stops at the end of the shorter string, and the final test holds only when both
    // ended together, so "ServicesActive" matches "SERVICESACTIVE" but not "ServicesActiveX".
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // The cast to unsigned char keeps std::tolower defined for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

// Runs one call on the machine: a refusal of the manager becomes the call's last error; a
// machine that cannot be reached is a broken set-up, said on standard error as well.
template <typename Work>
BOOL run_call(const char* call, Work&& work)
{
    // An injected fault for this call name fails the call with its error before the database is
    // opened.
    if (auto fault = faults::take(call)) {
        SetLastError(fault->error);
        return FALSE;
    }
    try {
        // A fresh database for each call; handles keep only names, never a connection.
        auto database = machine::Database::open_machine();
        return work(database);
    } catch (const ServiceError& error) {
        // A refusal of the manager becomes the last error unchanged, and nothing is printed.
        SetLastError(error.code());
    } catch (const std::exception& error) {
        // Any other exception is a broken set-up: it is printed with the call's name and reaches
        // the caller only as ERROR_PATH_NOT_FOUND.
        std::fprintf(stderr, "simhost: %s: %s\n", call, error.what());
        SetLastError(ERROR_PATH_NOT_FOUND);
    }
    return FALSE;
}

// The service of a service handle that grants `access`, brought up to date.
template <typename Work>
BOOL run_service_call(const char* call, SC_HANDLE handle, DWORD access, Work&& work)
{
    // Handle and access are checked before run_call, so ERROR_INVALID_HANDLE and
    // ERROR_ACCESS_DENIED take precedence over an injected fault.
    auto service = find_control_handle(handle, true);
    if (!service) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Every requested bit must have been granted: a handle opened with SERVICE_QUERY_STATUS alone
    // fails a stop, which needs SERVICE_STOP.
    if ((service->access & access) != access) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return run_call(call, [&](machine::Database& database) {
        auto computer = reachable_computer(database, service->computer);
        // open_service refreshes the record, so the work sees settled pending moves, and a
        // vanished program shows as STOPPED.
        return work(database, computer, open_service(database, computer, service->service));
    });
}

// ControlService has already limited the control to the range from STOP to INTERROGATE, so the
// default case covers INTERROGATE.
DWORD access_for_control(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP: return SERVICE_STOP;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: return SERVICE_PAUSE_CONTINUE;
    default: return SERVICE_INTERROGATE;
    }
}

}  // namespace
}  // namespace simhost::services

using namespace simhost::services;
using simhost::machine::Database;

SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD desiredAccess)
{
    // A null database name means the active database; any other name must equal
    // SERVICES_ACTIVE_DATABASEA, ignoring case.
    if (databaseName != nullptr && !same_without_case(databaseName, SERVICES_ACTIVE_DATABASEA)) {
        SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
        return nullptr;
    }
    // Stays 0 when run_call fails, so the caller gets a null handle with the last error already
    // set.
    uintptr_t handle = 0;
    run_call("OpenSCManagerA", [&](Database& database) {
        auto computer = simhost::machine::computer_of_server_name(database, machineName);
        // An unknown computer and an unreachable one fail alike; only the code
        // RPC_S_SERVER_UNAVAILABLE reaches the caller, not the message.
        if (!computer || !computer->reachable) throw ServiceError(RPC_S_SERVER_UNAVAILABLE, "unreachable");
        // The computer's own name is stored, not machineName as given, so later calls find it
        // under that name.
        handle = control_handles().insert({computer->name, "", desiredAccess});
        return TRUE;
    });
    return reinterpret_cast<SC_HANDLE>(handle);
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD desiredAccess)
{
    auto owner = find_control_handle(manager, false);
    if (!owner) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty or null name is refused before the database is opened.
    if (serviceName == nullptr || *serviceName == '\0') {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    uintptr_t handle = 0;
    run_call("OpenServiceA", [&](Database& database) {
        auto computer = reachable_computer(database, owner->computer);
        auto service = open_service(database, computer, serviceName);
        // The stored definition's name is kept, not the caller's spelling.
        handle = control_handles().insert({computer.name, service.definition.name, desiredAccess});
        return TRUE;
    });
    return reinterpret_cast<SC_HANDLE>(handle);
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status)
{
    // Checked before the handle, so a null buffer gives ERROR_INVALID_PARAMETER even with a bad
    // handle.
    if (status == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return run_service_call("QueryServiceStatus", service, SERVICE_QUERY_STATUS,
                            [&](Database&, const simhost::machine::Computer&, const ServiceRecord& record) {
                                *status = record.status;
                                return TRUE;
                            });
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status)
{
    if (status == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Controls outside the range from STOP to INTERROGATE are refused without looking at the
    // handle.
    if (control < SERVICE_CONTROL_STOP || control > SERVICE_CONTROL_INTERROGATE) {
        SetLastError(ERROR_INVALID_SERVICE_CONTROL);
        return FALSE;
    }
    return run_service_call(
        "ControlService", service, access_for_control(control),
        [&](Database& database, const simhost::machine::Computer& computer, const ServiceRecord& record) {
            auto machine = simhost::machine::directory();
            // Blocks until the handler has run or the control is refused; a refusal arrives as a
            // ServiceError and becomes the last error.
            control_service(database, machine.value_or(""), computer, record.definition.name, control);
            *status = open_service(database, computer, record.definition.name).status;
            return TRUE;
        });
}

BOOL StartServiceA(SC_HANDLE service, DWORD numServiceArgs, LPCSTR* serviceArgVectors)
{
    // Start arguments are refused before the handle is even looked at.
    if (numServiceArgs != 0 || serviceArgVectors != nullptr) {
        simhost::report_unsupported("StartServiceA", "start arguments");
        return FALSE;
    }
    return run_service_call(
        "StartServiceA", service, SERVICE_START,
        [&](Database& database, const simhost::machine::Computer& computer, const ServiceRecord& record) {
            auto machine = simhost::machine::directory();
            // Starts stopped dependencies first; returns once the start is under way, which may
            // still be START_PENDING.
            start_service(database, machine.value_or(""), computer, record.definition.name);
            return TRUE;
        });
}

BOOL EnumDependentServicesA(SC_HANDLE service, DWORD serviceState, LPENUM_SERVICE_STATUSA services, DWORD bufSize,
                            LPDWORD bytesNeeded, LPDWORD servicesReturned)
{
    // The state filter must be a nonzero subset of SERVICE_STATE_ALL; a null buffer is allowed
    // only with size 0, the way to ask for the size needed.
    if (bytesNeeded == nullptr || servicesReturned == nullptr || (services == nullptr && bufSize != 0) ||
        serviceState == 0 || (serviceState & ~SERVICE_STATE_ALL) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *bytesNeeded = 0;
    *servicesReturned = 0;
    return run_service_call(
        "EnumDependentServicesA", service, SERVICE_ENUMERATE_DEPENDENTS,
        [&](Database& database, const simhost::machine::Computer& computer, const ServiceRecord& record) {
            std::vector<ServiceRecord> chosen;
            // Dependents come in the order they would be stopped in, and the buffer keeps that
            // order.
            for (auto& dependent : dependents_in_stop_order(database, computer, record.definition.name)) {
                // Every state but STOPPED, pending states included, counts as active.
                bool active = dependent.status.dwCurrentState != SERVICE_STOPPED;
                if ((active && (serviceState & SERVICE_ACTIVE) != 0) ||
                    (!active && (serviceState & SERVICE_INACTIVE) != 0))
                    chosen.push_back(std::move(dependent));
            }
            // The entries fill the front of the buffer, the names its back; the display
            // name is the service name, since services here keep no other.
            std::size_t needed = chosen.size() * sizeof(ENUM_SERVICE_STATUSA);
            // E.g. two dependents named "A" and "Bc" need 2 * sizeof(ENUM_SERVICE_STATUSA) + 2 + 3
            // bytes.
            for (const auto& dependent : chosen) needed += dependent.definition.name.size() + 1;
            // When the buffer is too small, only bytesNeeded is set and servicesReturned stays 0.
            if (needed > bufSize) {
                *bytesNeeded = static_cast<DWORD>(needed);
                SetLastError(ERROR_MORE_DATA);
                return FALSE;
            }
            auto* bytes = reinterpret_cast<char*>(services);
            // nameEnd walks back from the buffer's end; since needed fits in bufSize, the names
            // never reach the entries. With bufSize 100, a first name "A" goes to offset 98.
            std::size_t nameEnd = bufSize;
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                const auto& name = chosen[i].definition.name;
                nameEnd -= name.size() + 1;
                std::memcpy(bytes + nameEnd, name.c_str(), name.size() + 1);
                services[i].lpServiceName = bytes + nameEnd;
                // Both pointers share the same bytes.
                services[i].lpDisplayName = bytes + nameEnd;
                services[i].ServiceStatus = chosen[i].status;
            }
            *servicesReturned = static_cast<DWORD>(chosen.size());
            return TRUE;
        });
}

BOOL CloseServiceHandle(SC_HANDLE handle)
{
    // Erasing is the whole close; a second close of the same handle finds nothing and fails with
    // ERROR_INVALID_HANDLE.
    if (!control_handles().erase(reinterpret_cast<uintptr_t>(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
