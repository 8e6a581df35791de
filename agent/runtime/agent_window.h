// The agent window thread: the minimized agent window, the engine's start-up, the
// stop-watch and worker threads, the message loop and the stop sequence.
#pragma once

#include "simhost/kernel.h"
#include "simhost/user.h"

// Thread procedures; each takes the stop event as its parameter.
DWORD AgentWindowThreadProc(LPVOID lpvStopEvent);
DWORD StopWatchThreadProc(LPVOID lpvStopEvent);

ATOM RegisterAgentWindowClass(HINSTANCE hInstance);
BOOL CreateAgentWindow(HINSTANCE hInstance, int nCmdShow);
LRESULT AgentWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Waits for the worker's "done" in slices of half the stop wait hint, telling the
// manager before each slice that the stop goes on. S_OK when done, E_FAIL when the wait failed.
HRESULT HrWaitForWorkerDone();
