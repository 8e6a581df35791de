#include "service_action.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "event_record.h"
#include "print_error.h"

namespace {

constexpr DWORD cMaxServices = 16;
constexpr DWORD cchServiceName = 256;
constexpr DWORD cchMachineName = 64;
constexpr DWORD cbDependents = 147456;
constexpr DWORD cMaxPolls = 100;
constexpr DWORD dwPollInterval = 500;
constexpr DWORD cchReport = 256;

char rgszServices[cMaxServices][cchServiceName];
DWORD cServices = 0;

void ReportFailure(const char* pszFormat, const char* pszFirst, const char* pszSecond = nullptr)
{
    char szContext[cchReport];
    std::snprintf(szContext, sizeof(szContext), pszFormat, pszFirst, pszSecond);
    PrintError(szContext);
}

BOOL FListed(const char* pszService)
{
    for (DWORD iService = 0; iService < cServices; ++iService) {
        if (lstrcmpA(rgszServices[iService], pszService) == 0) return TRUE;
    }
    return FALSE;
}

// Polls until the service reaches dwWanted, starting from the status already known. The
// status of the last poll still counts, so a service that got there during the last wait
// is not reported as timed out.
BOOL FAwaitState(SC_HANDLE hService, SERVICE_STATUS* pStatus, DWORD dwWanted, const char* pszFailure,
                 const char* pszServer, const char* pszService)
{
    for (DWORD iPoll = 0; iPoll < cMaxPolls; ++iPoll) {
        if (pStatus->dwCurrentState == dwWanted) return TRUE;
        if (!QueryServiceStatus(hService, pStatus)) {
            ReportFailure(pszFailure, pszService, pszServer);
            return FALSE;
        }
        Sleep(dwPollInterval);
    }
    if (pStatus->dwCurrentState == dwWanted) return TRUE;
    // The report names why: a start whose service has stopped again, or the time-out.
    SetLastError(dwWanted == SERVICE_RUNNING && pStatus->dwCurrentState == SERVICE_STOPPED
                     ? ERROR_SERVICE_NOT_ACTIVE
                     : ERROR_SERVICE_REQUEST_TIMEOUT);
    char szFormat[64];
    std::snprintf(szFormat, sizeof(szFormat), "%s. Timed out", pszFailure);
    ReportFailure(szFormat, pszService, pszServer);
    return FALSE;
}

// Starts the first cCount services of the list again, from the last to the first, so that
// each comes after the services it depends on. The first failure ends the walk unless
// fPastFailures, where each service the manager accepts is started all the same.
void RestartServices(SC_HANDLE hManager, const char* pszServer, DWORD cCount, BOOL fPastFailures)
{
    for (DWORD iService = cCount; iService > 0; --iService) {
        const char* pszName = rgszServices[iService - 1];
        if (!StartRemoteService(hManager, pszServer, pszName)) {
            ReportFailure("restarting service %s on server %s", pszName, pszServer);
            if (fPastFailures) continue;
            return;
        }
        std::printf("Service %s on server %s was successfully restarted.\n", pszName, pszServer);
    }
}

// Collects at depth cDepth, the service the action began with being at depth 1. A dependent
// deeper than the list holds names could never be listed, so the walk fails there instead of
// going on; dependencies that loop, which the manager refuses, then cannot recurse without end.
BOOL FCollectDependentsAt(SC_HANDLE hManager, const char* pszService, DWORD cDepth)
{
    SC_HANDLE hService = OpenServiceA(hManager, pszService, SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS);
    if (hService == nullptr) return FALSE;
    SERVICE_STATUS status{};
    BOOL fCollected = FALSE;
    if (QueryServiceStatus(hService, &status)) {
        if (status.dwCurrentState != SERVICE_RUNNING) {
            fCollected = TRUE;
        } else {
            // Each level of the walk has a buffer of its own, since the deeper levels run
            // while this one still walks its entries.
            std::unique_ptr<BYTE[]> pbDependents(new (std::nothrow) BYTE[cbDependents]);
            auto* rgDependents = reinterpret_cast<ENUM_SERVICE_STATUSA*>(pbDependents.get());
            DWORD cbNeeded = 0;
            DWORD cDependents = 0;
            if (pbDependents != nullptr &&
                EnumDependentServicesA(hService, SERVICE_ACTIVE, rgDependents, cbDependents, &cbNeeded, &cDependents)) {
                fCollected = TRUE;
                for (DWORD iDependent = cDependents; iDependent > 0 && fCollected; --iDependent) {
                    fCollected = cDepth < cMaxServices &&
                                 FCollectDependentsAt(hManager, rgDependents[iDependent - 1].lpServiceName, cDepth + 1);
                }
                if (fCollected && !FListed(pszService)) {
                    if (cServices == cMaxServices) {
                        fCollected = FALSE;
                    } else {
                        lstrcpynA(rgszServices[cServices++], pszService, cchServiceName);
                    }
                }
            }
        }
    }
    CloseServiceHandle(hService);
    return fCollected;
}

}  // namespace

BOOL CollectDependents(SC_HANDLE hManager, const char* pszService)
{
    return FCollectDependentsAt(hManager, pszService, 1);
}

BOOL StopRemoteService(SC_HANDLE hManager, const char* pszServer, const char* pszService)
{
    SC_HANDLE hService = OpenServiceA(hManager, pszService, SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (hService == nullptr) {
        ReportFailure("opening service control manager on remote server %s", pszServer);
        return FALSE;
    }
    SERVICE_STATUS status{};
    BOOL fStopped = FALSE;
    if (!QueryServiceStatus(hService, &status)) {
        ReportFailure("stopping service %s on remote server %s", pszService, pszServer);
    } else if (status.dwCurrentState != SERVICE_RUNNING) {
        // No report here, but the caller's report says why.
        SetLastError(status.dwCurrentState == SERVICE_STOPPED ? ERROR_SERVICE_NOT_ACTIVE
                                                              : ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    } else if (!ControlService(hService, SERVICE_CONTROL_STOP, &status)) {
        ReportFailure("stopping service %s on remote server %s", pszService, pszServer);
    } else {
        fStopped = FAwaitState(hService, &status, SERVICE_STOPPED, "stopping service %s on remote server %s",
                               pszServer, pszService);
    }
    CloseServiceHandle(hService);
    return fStopped;
}

BOOL StartRemoteService(SC_HANDLE hManager, const char* pszServer, const char* pszService)
{
    SC_HANDLE hService = OpenServiceA(hManager, pszService, SERVICE_START | SERVICE_QUERY_STATUS);
    if (hService == nullptr) {
        ReportFailure("opening service control manager on remote server %s", pszServer);
        return FALSE;
    }
    SERVICE_STATUS status{};
    BOOL fRunning = FALSE;
    if (!QueryServiceStatus(hService, &status)) {
        ReportFailure("starting service %s on remote server %s", pszService, pszServer);
    } else if (status.dwCurrentState != SERVICE_STOPPED) {
        fRunning = TRUE;
    } else if (!StartServiceA(hService, 0, nullptr)) {
        ReportFailure("starting service %s on remote server %s", pszService, pszServer);
    } else {
        fRunning = FAwaitState(hService, &status, SERVICE_RUNNING, "starting service %s on remote server %s",
                               pszServer, pszService);
    }
    CloseServiceHandle(hService);
    return fRunning;
}

void ServiceAction(const ConfigEntry* pEntry, const EVENTLOGRECORD* pRecord, const char* pszServer)
{
    BOOL fRestart = lstrcmpiA(pEntry->szAction, "restart") == 0;
    if (!fRestart && lstrcmpiA(pEntry->szAction, "stop") != 0) return;
    const char* pszService = PszRecordSource(pRecord);

    char szMachine[cchMachineName];
    if (std::snprintf(szMachine, sizeof(szMachine), "\\\\%s", pszServer) >= static_cast<int>(sizeof(szMachine))) {
        // A cut name could name another computer.
        SetLastError(ERROR_INVALID_NAME);
        ReportFailure("opening service control manager on remote server %s", pszServer);
        return;
    }
    SC_HANDLE hManager = OpenSCManagerA(szMachine, nullptr, SC_MANAGER_ALL_ACCESS);
    if (hManager == nullptr) {
        ReportFailure("opening service control manager on remote server %s", pszServer);
        return;
    }

    std::printf("Stopping service %s and its dependents on server %s...\n", pszService, pszServer);
    cServices = 0;
    BOOL fStopped = CollectDependents(hManager, pszService);
    DWORD cStopped = 0;
    while (fStopped && cStopped < cServices) {
        const char* pszName = rgszServices[cStopped];
        if (!StopRemoteService(hManager, pszServer, pszName)) {
            ReportFailure("stopping service %s on server %s", pszName, pszServer);
            fStopped = FALSE;
            break;
        }
        std::printf("Service %s on server %s was successfully stopped.\n", pszName, pszServer);
        ++cStopped;
    }

    if (fRestart && fStopped) {
        std::printf("Restarting service %s and its dependents on server %s...\n", pszService, pszServer);
        RestartServices(hManager, pszServer, cServices, FALSE);
    } else if (fRestart && cStopped > 0) {
        // The services stopped before the failure would otherwise stay down although a
        // restart was asked for. The manager refuses those that depend on the service left
        // stopping; the others start all the same.
        std::printf("Restarting the %lu service(s) stopped on server %s...\n", static_cast<unsigned long>(cStopped),
                    pszServer);
        RestartServices(hManager, pszServer, cStopped, TRUE);
    }
    CloseServiceHandle(hManager);
}
