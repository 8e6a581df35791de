// A small service program for the end-to-end tests of the service control manager. It
// prints its arguments, reports START_PENDING then RUNNING, answers pause, continue and
// interrogate, and stops on STOP. Arguments after the service name:
//   exit-code=N      report STOPPED with ERROR_SERVICE_SPECIFIC_ERROR and service exit code N
//   die-after-ms=N   end the process N ms after RUNNING without reporting STOPPED
//   fail-start       report STOPPED with ERROR_SERVICE_LOGON_FAILED instead of RUNNING
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "simhost/kernel.h"
#include "simhost/services.h"
#include "simhost/winmain.h"

static SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
static SERVICE_STATUS g_status;
static HANDLE g_stopEvent = nullptr;
static DWORD g_serviceExitCode = 0;
static DWORD g_dieAfterMs = 0;
static BOOL g_failStart = FALSE;

static void Report(DWORD state, DWORD checkPoint, DWORD waitHint)
{
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwControlsAccepted =
        state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    g_status.dwWin32ExitCode = 0;
    g_status.dwServiceSpecificExitCode = 0;
    if (state == SERVICE_STOPPED && g_failStart) {
        g_status.dwWin32ExitCode = ERROR_SERVICE_LOGON_FAILED;
    } else if (state == SERVICE_STOPPED && g_serviceExitCode != 0) {
        g_status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
        g_status.dwServiceSpecificExitCode = g_serviceExitCode;
    }
    g_status.dwCheckPoint = checkPoint;
    g_status.dwWaitHint = waitHint;
    if (!SetServiceStatus(g_statusHandle, &g_status)) std::printf("SetServiceStatus failed: %u\n", GetLastError());
}

static void TestCtrlHandler(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
        Report(SERVICE_STOP_PENDING, 1, 5000);
        SetEvent(g_stopEvent);
        break;
    case SERVICE_CONTROL_PAUSE:
        Report(SERVICE_PAUSED, 0, 0);
        break;
    case SERVICE_CONTROL_CONTINUE:
        Report(SERVICE_RUNNING, 0, 0);
        break;
    default:
        Report(g_status.dwCurrentState, 0, 0);
    }
}

static void TestServiceMain(DWORD argc, LPSTR* argv)
{
    std::printf("service main:");
    for (DWORD i = 0; i < argc; ++i) std::printf(" [%s]", argv[i]);
    std::printf("\n");
    g_statusHandle = RegisterServiceCtrlHandlerA(argv[0], TestCtrlHandler);
    if (g_statusHandle == nullptr) return;
    Report(SERVICE_START_PENDING, 1, 3000);
    if (g_failStart) {
        Report(SERVICE_STOPPED, 0, 0);
        return;
    }
    g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Report(SERVICE_RUNNING, 0, 0);
    if (g_dieAfterMs != 0) {
        Sleep(g_dieAfterMs);
        _exit(3);
    }
    WaitForSingleObject(g_stopEvent, INFINITE);
    CloseHandle(g_stopEvent);
    Report(SERVICE_STOPPED, 0, 0);
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the log shows each line even when the process dies
    std::printf("process:");
    for (int i = 0; i < __argc; ++i) std::printf(" [%s]", __argv[i]);
    std::printf("\n");
    for (int i = 2; i < __argc; ++i) {
        if (std::strncmp(__argv[i], "exit-code=", 10) == 0) g_serviceExitCode = static_cast<DWORD>(std::atoi(__argv[i] + 10));
        if (std::strcmp(__argv[i], "fail-start") == 0) g_failStart = TRUE;
        if (std::strncmp(__argv[i], "die-after-ms=", 13) == 0) g_dieAfterMs = static_cast<DWORD>(std::atoi(__argv[i] + 13));
    }
    char name[] = "TestService";
    SERVICE_TABLE_ENTRYA table[] = {{name, TestServiceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherA(table)) {
        std::printf("StartServiceCtrlDispatcherA failed: %u\n", GetLastError());
        return 1;
    }
    std::printf("dispatcher returned\n");
    return 0;
}
