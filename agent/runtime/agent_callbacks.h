// The three functions the cleanup engine supplies to the service host: start-up and
// shutdown on the window thread, and the worker thread's procedure. Bound at link time.
#pragma once

#include "simhost/wintypes.h"

// Called once on the window thread after the agent window exists. On failure it has
// already released what it opened, stored exit codes of its own and requested the stop.
HRESULT HrAgentStartup(HINSTANCE hInstance, HINSTANCE hPrevInstance, HWND hwndAgent, LPSTR lpszCmdLine);

// Called once on the window thread at the end of the stop sequence, or at once when the
// stop-watch thread could not be started. Releases everything start-up opened.
HRESULT HrAgentShutdown();

// The worker thread, started with the stop event as its parameter: waits for the stop,
// then signals "done" through HrSignalWorkerDone and ends.
DWORD AgentWorkerThreadProc(LPVOID lpvStopEvent);
