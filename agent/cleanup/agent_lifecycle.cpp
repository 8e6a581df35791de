// The engine's side of the service host: start-up with the logon and the schedule,
// the worker thread that marks the agent's start and stop, and shutdown.
#include "agent_callbacks.h"

#include <new>

#include "agent_lifecycle.h"
#include "agent_profile.h"
#include "agent_session.h"
#include "event_log_writer.h"
#include "schedule.h"
#include "service_entry.h"

namespace {

// Not owned: it comes from the service host. It is stored first thing in start-up and read by the
// worker thread, which only waits on it.
HANDLE g_hAgentStopEvent = nullptr;

// Each log call passes one insertion string, the given text.
void LogInformation(LPCSTR pszText) { LogAgentEvent(EVENT_AGENT_INFORMATION, 1, pszText, 0); }
void LogError(LPCSTR pszText) { LogAgentEvent(EVENT_AGENT_ERROR, 1, pszText, 0); }

}  // namespace

HRESULT HrAgentStartup(HINSTANCE hInstance, HINSTANCE hPrevInstance, HWND hwndAgent, LPSTR lpszCmdLine)
{
    g_hAgentStopEvent = GetAgentStopEvent();
    // Without a source the agent runs on and its events are lost.
    HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, nullptr);
    LogInformation("Sorvane Agent is starting up.\r\nVersion 4,0,1,0.");

    // These are cleared before any step, so the shared failure path below releases only what this
    // start-up obtained.
    g_lpAgentSession = nullptr;
    g_lpAgentAddrBook = nullptr;
    g_lpAgentStore = nullptr;
    g_lpAgentOutbox = nullptr;

    HRESULT hr = S_OK;
    // MAPI is initialised for use from a service.
    MAPIINIT_0 mapiInit{MAPI_INIT_VERSION, MAPI_NT_SERVICE};
    if (FAILED(MAPIInitialize(&mapiInit))) {
        LogError("Sorvane Agent failed to initialize MAPI.");
        hr = E_FAIL;
    } else {
        // The flag is set only after a successful MAPIInitialize, so the release routine
        // uninitialises MAPI only when this call did initialise it.
        g_fMapiInitialized = TRUE;
        // The logon logs its own error event, so a failure here adds no event and keeps the
        // logon's code in hr.
        hr = HrAgentLogon();
        if (SUCCEEDED(hr)) {
            hr = HrStartSchedule();
            // Success returns at once; every failure falls through to the shared cleanup below.
            if (SUCCEEDED(hr)) return hr;
            LogError("Sorvane Agent's schedule failed to start.");
            hr = E_FAIL;
        }
    }

    // For example, when MAPIInitialize fails, hr is E_FAIL and no session object is set. The
    // release then only clears pointers, the exit codes carry E_FAIL, and the agent is asked to
    // stop.
    HrReleaseSessionObjects();
    SetAgentExitCodes(ERROR_INTERNAL_ERROR, static_cast<DWORD>(hr));
    RequestAgentStop();
    return hr;
}

HRESULT HrAgentLogon()
{
    char szServiceName[256] = {};
    char szProfileName[cbAgentProfileName] = {};
    char szPassword[] = "";
    // Each step runs only if all before it succeeded. The first failure logs its event and leaves
    // its code in hr; the address book, store and Outbox failures report E_FAIL.
    HRESULT hr = HrGetAgentServiceName(szServiceName);
    if (FAILED(hr)) {
        LogError("Sorvane Agent failed get service name.");
    } else if (FAILED(hr = HrMakeUniqueProfileName(szServiceName, cbAgentProfileName, szProfileName))) {
        LogError("Sorvane Agent failed to create profile.");
    } else if (hr = HrCreateAgentProfile(szServiceName, szProfileName); FAILED(hr) && hr != E_ACCESSDENIED) {
        // A profile of the name exists already: the logon uses it as it is.
        LogError("Sorvane Agent failed to create profile.");
    } else if (FAILED(hr = MAPILogonEx(0, szProfileName, szPassword,
                                       MAPI_NT_SERVICE | MAPI_NO_MAIL | MAPI_EXTENDED | MAPI_NEW_SESSION,
                                       &g_lpAgentSession))) {
        LogError("Sorvane Agent failed to logon.");
    } else if (FAILED(g_lpAgentSession->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &g_lpAgentAddrBook))) {
        LogError("Sorvane Agent failed to open address book.");
        hr = E_FAIL;
    } else if (g_lpAgentStore = new (std::nothrow) CDefaultStore(g_lpAgentSession);
               g_lpAgentStore == nullptr || FAILED(g_lpAgentStore->HrOpenStore(MAPI_BEST_ACCESS))) {
        LogError("Sorvane Agent failed to open default msg store.");
        hr = E_FAIL;
    } else if (g_lpAgentOutbox = new (std::nothrow) COutboxFolder(g_lpAgentStore);
               g_lpAgentOutbox == nullptr || FAILED(g_lpAgentOutbox->HrOpen(MAPI_BEST_ACCESS))) {
        LogError("Sorvane Agent failed to open outbox folder.");
        hr = E_FAIL;
    } else {
        // A success from MAPILogonEx may still be a warning; the caller gets plain S_OK.
        hr = S_OK;
    }
    // The profile is needed only for the logon itself; the session outlives it.
    HrDeleteAgentProfile(szProfileName);
    return hr;
}

DWORD AgentWorkerThreadProc(LPVOID lpvStopEvent)
{
    LogInformation("Sorvane Agent started.");
    // The worker blocks here until the stop event is set.
    WaitForSingleObject(g_hAgentStopEvent, INFINITE);
    HrSignalWorkerDone();
    LogInformation("Sorvane Agent is stopping.");
    // ExitThread ends the thread here, so the return below is never reached.
    ExitThread(0);
    return 0;
}

HRESULT HrAgentShutdown()
{
    // The schedule stops before the session objects are released, so nothing it runs can use a
    // released object.
    StopSchedule();
    HrReleaseSessionObjects();
    // This is logged after the release and before the source is closed, so it is the agent's last
    // event.
    LogInformation("Sorvane Agent Shutdown.");
    HrCloseEventSource();
    return S_OK;
}
