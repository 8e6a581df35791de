// Start-up, logon, worker and shutdown. Start-up, logon and shutdown run on the agent
// window thread, as does every user of the session objects; the worker only logs and
// signals, so no lock is needed.
#include "agent_life_cycle.h"

#include <new>

#include "agent_profile.h"
#include "agent_session.h"
#include "event_log_writer.h"
#include "schedule.h"
#include "service_entry.h"

namespace {

// Not owned: the service host made it and closes it. Stored before the worker thread is
// created, so the worker reads it without a lock.
HANDLE g_hAgentStopEvent = nullptr;

const ULONG cbServiceName = 256;

// Says which lock was not free, so that the administrator looks for the agent that holds it.
static_assert(dwAgentServiceInfWait == 30000, "the event names the wait");
const char szServiceInfBusy[] = "Sorvane Agent failed to create profile.\r\nAnother agent kept MAPISVC.INF "
                                "locked for more than 30 seconds.";

void LogInformation(LPCSTR pszText) { LogAgentEvent(EVENT_AGENT_INFORMATION, 1, pszText, 0); }
void LogError(LPCSTR pszText) { LogAgentEvent(EVENT_AGENT_ERROR, 1, pszText, 0); }

// The failure path of start-up: nothing but the event source stays behind.
HRESULT HrFailStartup(HRESULT hr)
{
    HrReleaseSessionObjects();
    SetAgentExitCodes(ERROR_INTERNAL_ERROR, static_cast<DWORD>(hr));
    RequestAgentStop();
    return hr;
}

}  // namespace

HRESULT HrAgentStartup(HINSTANCE hInstance, HINSTANCE hPrevInstance, HWND hwndAgent, LPSTR lpszCmdLine)
{
    g_hAgentStopEvent = GetAgentStopEvent();

    // Without a source the agent still runs; its events are lost.
    HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, nullptr);
    LogInformation("Sorvane Agent is starting up.\r\nVersion 4,0,1,0.");

    g_lpAgentSession = nullptr;
    g_lpAgentAddrBook = nullptr;
    g_lpAgentStore = nullptr;
    g_lpAgentOutbox = nullptr;

    MAPIINIT_0 mapiInit = {MAPI_INIT_VERSION, MAPI_NT_SERVICE};
    if (FAILED(MAPIInitialize(&mapiInit))) {
        LogError("Sorvane Agent failed to initialize MAPI.");
        return HrFailStartup(E_FAIL);
    }
    g_fMapiInitialized = TRUE;

    HRESULT hr = HrAgentLogon();
    if (FAILED(hr)) return HrFailStartup(hr);

    hr = HrStartSchedule();
    if (FAILED(hr)) {
        LogError("Sorvane Agent's schedule failed to start.");
        return HrFailStartup(E_FAIL);
    }
    return hr;
}

HRESULT HrAgentLogon()
{
    char szServiceName[cbServiceName] = {};
    char szProfileName[cbAgentProfileName] = {};
    char szPassword[] = "";

    HRESULT hr = HrGetAgentServiceName(szServiceName);
    if (FAILED(hr)) {
        LogError("Sorvane Agent failed get service name.");
    } else if (FAILED(hr = HrMakeUniqueProfileName(szServiceName, cbAgentProfileName, szProfileName))) {
        LogError("Sorvane Agent failed to create profile.");
    } else if (hr = HrCreateAgentProfile(szServiceName, szProfileName); FAILED(hr) && hr != E_ACCESSDENIED) {
        // E_ACCESSDENIED: a profile of the name exists, and the logon uses it as it is.
        LogError(hr == hrAgentServiceInfBusy ? szServiceInfBusy : "Sorvane Agent failed to create profile.");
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
        hr = S_OK;
    }

    // The profile was needed for the logon alone: the session keeps what it read.
    HrDeleteAgentProfile(szProfileName);
    return hr;
}

DWORD AgentWorkerThreadProc(LPVOID lpvStopEvent)
{
    LogInformation("Sorvane Agent started.");
    WaitForSingleObject(g_hAgentStopEvent, INFINITE);
    HrSignalWorkerDone();
    LogInformation("Sorvane Agent is stopping.");
    ExitThread(0);
}

HRESULT HrAgentShutdown()
{
    // The timer and the watcher end before anything they use is released.
    StopSchedule();
    HrReleaseSessionObjects();
    // Logged after the release, so that it is the agent's last event.
    LogInformation("Sorvane Agent Shutdown.");
    HrCloseEventSource();
    return S_OK;
}
