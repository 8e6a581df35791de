// Runs the agent's WinMain as a service under simhost's in-process service manager and
// reads back the status reports it made.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "simhost/service_manager.h"

// A status report without its time, for comparing whole sequences.
struct Report {
    DWORD dwState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
    bool operator==(const Report&) const = default;
};
void PrintTo(const Report& report, std::ostream* os);

// Shorthands for the reports of a pending or settled state.
inline constexpr DWORD kAll = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
Report Pending(DWORD dwState, DWORD dwCheckPoint);         // with the 30000 ms hint
Report Settled(DWORD dwState);                             // check point 0, hint 0
Report Stopped(DWORD dwWin32ExitCode, DWORD dwServiceExitCode);

class ServiceRun {
public:
    // Starts WinMain as the manager would start the program of service `serviceName`.
    explicit ServiceRun(const std::string& serviceName = "Sample");
    simhost::ServiceManager& manager() { return m_manager; }
    std::vector<Report> reports() const;
    // Waits until the service has reported RUNNING, which races with the window thread,
    // and the test agent has recorded `agentCall`; false after the limit.
    bool running(const std::string& agentCall = "worker");
    // Waits for the program to end; false after the limit.
    bool finished();

private:
    simhost::ServiceManager m_manager;
};
