/*
 * Runs the agent's WinMain inside simhost's in-process service manager the way the manager would
 * start a service program, then turns the SERVICE_STATUS values the manager recorded into Report
 * values that tests compare whole. Pending, Settled and Stopped build the expected side of that
 * comparison: a START_PENDING report accepts no controls, and every other state accepts kAll. A
 * test constructs ServiceRun first, which starts the program, then waits with running() or
 * finished(), and reads reports() last.
 */
#include "service_run.h"

#include "simhost/kernel.h"
#include "test_agent.h"
#include "simhost/user.h"
#include "simhost/winmain.h"

namespace {

// These are writable arrays because __argv is a char** and argv[0] must point at one.
char g_szProgram[] = "agent";
char* g_rgszArgv[] = {g_szProgram, nullptr};
char g_szEmpty[] = "";

const char* StateName(DWORD dwState)
{
    static const char* const rgszNames[] = {"?",       "STOPPED",          "START_PENDING", "STOP_PENDING",
                                            "RUNNING", "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
    // States 1 to 7 are SERVICE_STOPPED through SERVICE_PAUSED; 0 and anything above 7 print as
    // "?".
    return dwState < 8 ? rgszNames[dwState] : "?";
}

}  // namespace

void PrintTo(const Report& report, std::ostream* os)
{
    *os << StateName(report.dwState) << " controls=" << report.dwControlsAccepted
        << " exit=" << report.dwWin32ExitCode << "/" << report.dwServiceExitCode << " cp=" << report.dwCheckPoint
        << " hint=" << report.dwWaitHint;
}

Report Pending(DWORD dwState, DWORD dwCheckPoint)
{
    return {dwState, dwState == SERVICE_START_PENDING ? 0 : kAll, 0, 0, dwCheckPoint, 30000};
}

Report Settled(DWORD dwState)
{
    return {dwState, dwState == SERVICE_START_PENDING ? 0 : kAll, 0, 0, 0, 0};
}

Report Stopped(DWORD dwWin32ExitCode, DWORD dwServiceExitCode)
{
    return {SERVICE_STOPPED, kAll, dwWin32ExitCode, dwServiceExitCode, 0, 0};
}

ServiceRun::ServiceRun(const std::string& serviceName) : m_manager({serviceName})
{
    // Started by the manager, the program has no NOTSERV: it runs as a service.
    __argc = 1;
    __argv = g_rgszArgv;
    // WinMain gets an empty command line, so only __argv, with no NOTSERV in it, decides how it
    // runs.
    m_manager.run([] { WinMain(GetModuleHandleA(nullptr), nullptr, g_szEmpty, SW_SHOWDEFAULT); });
}

std::vector<Report> ServiceRun::reports() const
{
    std::vector<Report> reports;
    for (const simhost::ServiceReport& report : m_manager.reports()) {
        const SERVICE_STATUS& ss = report.status;
        reports.push_back({ss.dwCurrentState, ss.dwControlsAccepted, ss.dwWin32ExitCode, ss.dwServiceSpecificExitCode,
                           ss.dwCheckPoint, ss.dwWaitHint});
    }
    return reports;
}

bool ServiceRun::running(const std::string& agentCall)
{
    // The agent check comes only after RUNNING is seen, because of the short-circuit; either wait
    // timing out gives false.
    return m_manager.wait_for_state(SERVICE_RUNNING).has_value() && test_agent::wait_for(agentCall);
}

bool ServiceRun::finished()
{
    return m_manager.wait_until_finished();
}
