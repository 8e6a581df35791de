#include "agent_window.h"

#include "agent_callbacks.h"
#include "service_entry.h"
#include "service_host_state.h"

namespace {

constexpr char szAgentWindowClass[] = "Sorvane Agent";
constexpr char szAgentWindowTitle[] = "Sorvane Agent";
constexpr DWORD dwWorkerEndTimeout = 120000;

// Written only by the window thread; the stop-watch thread reads the window, which is
// written before that thread is started.
HWND g_hwndAgent = nullptr;
HANDLE g_hStopWatchThread = nullptr;
HANDLE g_hWorkerThread = nullptr;
BOOL g_fStopSequenceRun = FALSE;

// The worker, then the engine's shutdown; once, however the loop ends.
void RunStopSequence()
{
    if (g_fStopSequenceRun) return;
    g_fStopSequenceRun = TRUE;
    // Without a worker nobody would ever signal "done".
    if (g_hWorkerThread != nullptr) {
        HrWaitForWorkerDone();
        WaitForSingleObject(g_hWorkerThread, dwWorkerEndTimeout);
        CloseAgentHandle(g_hWorkerThread);
    }
    HrAgentShutdown();
}

// The queue itself failed (GetMessageA gave -1): no WM_DESTROY will ever be taken from
// it, so the stop is requested and the stop sequence runs here, as a stop would run it.
// The stop-watch thread wakes at the request; it is waited for, so that nothing of the
// agent runs on after the window thread.
HRESULT HrStopAfterFailedQueue()
{
    RequestAgentStop();
    WaitForSingleObject(g_hStopWatchThread, INFINITE);
    RunStopSequence();
    return E_FAIL;
}

// Window class, window, start-up and the two threads, then the message loop.
HRESULT HrRunAgentWindow(HANDLE hStopEvent)
{
    HINSTANCE hInstance = g_shs.hInstance;
    HINSTANCE hPrevInstance = g_shs.hPrevInstance;
    LPSTR lpszCmdLine = g_shs.lpszCmdLine;
    int nCmdShow = g_shs.nCmdShow;

    if (hPrevInstance == nullptr && RegisterAgentWindowClass(hInstance) == 0) {
        RequestAgentStop();
        return E_FAIL;
    }
    if (!CreateAgentWindow(hInstance, nCmdShow)) {
        RequestAgentStop();
        return E_FAIL;
    }
    HRESULT hr = HrAgentStartup(hInstance, hPrevInstance, g_hwndAgent, lpszCmdLine);
    if (FAILED(hr)) {
        RequestAgentStop();
        return hr;
    }

    g_hStopWatchThread = CreateThread(nullptr, 0, StopWatchThreadProc, hStopEvent, 0, nullptr);
    if (g_hStopWatchThread == nullptr) {
        RequestAgentStop();
        HrAgentShutdown();
        return E_FAIL;
    }
    g_hWorkerThread = CreateThread(nullptr, 0, AgentWorkerThreadProc, hStopEvent, 0, nullptr);
    if (g_hWorkerThread == nullptr) {
        // The agent cannot work without its worker: it stops through the loop, and the
        // manager learns that the start failed.
        RequestAgentStop();
        SetAgentExitCodes(ERROR_SERVICE_LOGON_FAILED, 0);
    }

    MSG msg;
    BOOL fGot;
    while ((fGot = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // -1: waiting on the queue again would spin forever.
    return fGot == 0 ? S_OK : HrStopAfterFailedQueue();
}

}  // namespace

DWORD AgentWindowThreadProc(LPVOID lpvStopEvent)
{
    HRESULT hr = HrRunAgentWindow(static_cast<HANDLE>(lpvStopEvent));
    // Replaces whatever codes a failed start-up stored; a failed message loop says so too.
    if (FAILED(hr)) SetAgentExitCodes(ERROR_SERVICE_LOGON_FAILED, 0);
    CloseAgentHandle(g_hStopWatchThread);
    ExitThread(0);
}

ATOM RegisterAgentWindowClass(HINSTANCE hInstance)
{
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = AgentWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    // The program carries no icon of its own; the system's stands in.
    wc.hIcon = LoadIconA(hInstance, IDI_APPLICATION);
    if (wc.hIcon == nullptr) wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = szAgentWindowClass;
    return RegisterClassA(&wc);
}

BOOL CreateAgentWindow(HINSTANCE hInstance, int nCmdShow)
{
    g_hwndAgent = CreateWindowExA(0, szAgentWindowClass, szAgentWindowTitle,
                                  WS_POPUP | WS_VISIBLE | WS_MINIMIZE | WS_SYSMENU, CW_USEDEFAULT, 0,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, hInstance, nullptr);
    if (g_hwndAgent == nullptr) return FALSE;
    // A service's window stays as created, minimized on the service desktop.
    if (!g_shs.fServiceMode) {
        ShowWindow(g_hwndAgent, nCmdShow);
        UpdateWindow(g_hwndAgent);
    }
    return TRUE;
}

DWORD StopWatchThreadProc(LPVOID lpvStopEvent)
{
    if (g_hwndAgent == nullptr) return 0;
    WaitForSingleObject(static_cast<HANDLE>(lpvStopEvent), INFINITE);
    // Posted, not sent: a timer tick that is running finishes before the stop sequence.
    if (g_hwndAgent != nullptr) PostMessageA(g_hwndAgent, WM_DESTROY, 0, 0);
    ExitThread(0);
}

LRESULT AgentWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_DESTROY:
        RunStopSequence();
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        // The window goes with its thread at the end of the stop sequence.
        RequestAgentStop();
        return 0;
    case WM_QUERYOPEN:
        // Refuses to be restored: the agent stays an icon.
        return 0;
    case WM_ICONERASEBKGND:
        DefWindowProcA(hwnd, uMsg, wParam, lParam);
        PostMessageA(hwnd, WM_PAINTICON, 0, 0);
        return 0;
    default:
        return DefWindowProcA(hwnd, uMsg, wParam, lParam);
    }
}

HRESULT HrWaitForWorkerDone()
{
    const DWORD dwSlice = dwStopWaitHint / 2;
    HANDLE hDoneEvent;
    {
        // AgentServiceMain closes the event only after this thread has ended.
        std::lock_guard<std::recursive_mutex> lock(g_mtxServiceHost);
        hDoneEvent = g_shs.hDoneEvent;
    }
    for (;;) {
        if (g_shs.fServiceMode) ReportAgentProgress(SERVICE_STOP_PENDING, g_shs.dwStopCheckPoint, dwStopWaitHint);
        DWORD dwWait = WaitForSingleObject(hDoneEvent, dwSlice);
        if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED) return S_OK;
        if (dwWait != WAIT_TIMEOUT) return E_FAIL;
    }
}
