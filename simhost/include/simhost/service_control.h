// The controlling side of the service control manager, for the services of the local
// computer and of the machine's simulated remote computers: opening the manager and its
// services, querying, starting and stopping them, and listing their active dependents.
#pragma once

#include "simhost/kernel.h"
#include "simhost/services.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;

struct ENUM_SERVICE_STATUSA {
    LPSTR lpServiceName;
    LPSTR lpDisplayName;
    SERVICE_STATUS ServiceStatus;
};
using LPENUM_SERVICE_STATUSA = ENUM_SERVICE_STATUSA*;

inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SC_MANAGER_LOCK = 0x0008;
inline constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
inline constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0x000F003F;

inline constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
inline constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
inline constexpr DWORD SERVICE_START = 0x0010;
inline constexpr DWORD SERVICE_STOP = 0x0020;
inline constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
inline constexpr DWORD SERVICE_INTERROGATE = 0x0080;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0x000F01FF;

inline constexpr DWORD SERVICE_ACTIVE = 0x00000001;
inline constexpr DWORD SERVICE_INACTIVE = 0x00000002;
inline constexpr DWORD SERVICE_STATE_ALL = 0x00000003;

inline constexpr char SERVICES_ACTIVE_DATABASEA[] = "ServicesActive";


// OpenSCManagerA: a handle to the service control manager of the computer named by
// `machineName` (null or empty for the local computer; the name may begin with "\\").
// Only the active database (null or SERVICES_ACTIVE_DATABASEA) exists. Null with
// RPC_S_SERVER_UNAVAILABLE for an unknown or unreachable computer,
// ERROR_DATABASE_DOES_NOT_EXIST for another database, ERROR_PATH_NOT_FOUND without a machine.
SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD desiredAccess);

// OpenServiceA: a handle to the named service (found without regard to case) with the
// access asked for. Null with ERROR_SERVICE_DOES_NOT_EXIST, ERROR_INVALID_NAME for a
// null or empty name, ERROR_INVALID_HANDLE for a bad manager handle,
// RPC_S_SERVER_UNAVAILABLE when the computer has become unreachable.
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD desiredAccess);

// QueryServiceStatus: the service's current status; a pending move of a simulated
// service settles once its delay has passed on the simhost clock. FALSE with
// ERROR_ACCESS_DENIED without SERVICE_QUERY_STATUS, ERROR_INVALID_HANDLE,
// ERROR_SERVICE_DOES_NOT_EXIST (deleted meanwhile) or RPC_S_SERVER_UNAVAILABLE.
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);

// ControlService: sends the control and gives the status that follows it (for STOP of a
// simulated service, STOP_PENDING until its stop delay has passed). FALSE with
// ERROR_DEPENDENT_SERVICES_RUNNING when STOP meets an active dependent,
// ERROR_SERVICE_NOT_ACTIVE, ERROR_SERVICE_CANNOT_ACCEPT_CTRL, ERROR_INVALID_SERVICE_CONTROL,
// ERROR_ACCESS_DENIED without the right for the control, ERROR_INVALID_HANDLE or
// RPC_S_SERVER_UNAVAILABLE. Only STOP, PAUSE, CONTINUE and INTERROGATE exist.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);

// StartServiceA: starts a stopped service (a simulated one moves through START_PENDING
// for its start delay). The services it depends on, directly or through others, that are
// stopped start first, each after what it depends on, and the call waits until they have
// started. Arguments are not built (ERROR_CALL_NOT_IMPLEMENTED, loudly).
// FALSE with ERROR_SERVICE_ALREADY_RUNNING, ERROR_SERVICE_DEPENDENCY_FAIL (a dependency is
// stopping, cannot start or does not come to run), ERROR_SERVICE_DEPENDENCY_DELETED (a
// dependency does not exist), ERROR_CIRCULAR_DEPENDENCY, ERROR_ACCESS_DENIED without
// SERVICE_START, ERROR_INVALID_HANDLE, RPC_S_SERVER_UNAVAILABLE, or the error of a program
// that cannot run.
BOOL StartServiceA(SC_HANDLE service, DWORD numServiceArgs, LPCSTR* serviceArgVectors);

// EnumDependentServicesA: every service that depends on this one, directly or through
// others, in the state asked for (SERVICE_ACTIVE: not stopped, SERVICE_INACTIVE: stopped,
// or SERVICE_STATE_ALL), in an order in which they can be stopped: each before every
// service it depends on. The entries fill the front of
// the buffer and their names its back. FALSE with ERROR_MORE_DATA and *bytesNeeded when
// the buffer is too small, ERROR_ACCESS_DENIED without SERVICE_ENUMERATE_DEPENDENTS,
// ERROR_INVALID_PARAMETER for another state, ERROR_INVALID_HANDLE or RPC_S_SERVER_UNAVAILABLE.
BOOL EnumDependentServicesA(SC_HANDLE service, DWORD serviceState, LPENUM_SERVICE_STATUSA services, DWORD bufSize,
                            LPDWORD bytesNeeded, LPDWORD servicesReturned);

// CloseServiceHandle: TRUE; FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseServiceHandle(SC_HANDLE handle);
