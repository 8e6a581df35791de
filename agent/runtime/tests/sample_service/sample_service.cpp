// A small service program on the agent's service host, for the end-to-end tests and the
// demo: its start-up, shutdown and worker only write lines to the debugger output.
// Started with the word "fail-startup" on its command line, its start-up fails.
#include <cstdio>
#include <cstring>

#include "agent_callbacks.h"
#include "service_entry.h"

namespace {

void LogSample(const char* lpszWhat)
{
    char szServiceName[256];
    HrGetAgentServiceName(szServiceName);
    char szLine[400];
    std::snprintf(szLine, sizeof szLine, "Sample service %s: %s\n", szServiceName, lpszWhat);
    OutputDebugStringA(szLine);
}

}  // namespace

HRESULT HrAgentStartup(HINSTANCE, HINSTANCE, HWND, LPSTR lpszCmdLine)
{
    if (lpszCmdLine != nullptr && std::strstr(lpszCmdLine, "fail-startup") != nullptr) {
        LogSample("start-up fails, as asked");
        RequestAgentStop();
        return E_FAIL;
    }
    LogSample("started");
    return S_OK;
}

HRESULT HrAgentShutdown()
{
    LogSample("shut down");
    return S_OK;
}

DWORD AgentWorkerThreadProc(LPVOID)
{
    WaitForSingleObject(GetAgentStopEvent(), INFINITE);
    LogSample("worker saw the stop and signals done");
    HrSignalWorkerDone();
    return 0;
}
