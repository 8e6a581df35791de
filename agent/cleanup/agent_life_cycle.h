// The engine's side of the service host: start-up with the logon and the schedule, the
// worker thread that marks the agent's start and stop, and shutdown (agent_callbacks.h).
#pragma once

#include "agent_callbacks.h"

// Fills the agent session objects through a temporary profile that exists only for the
// logon. Logs its own error event on failure; objects obtained before a failing step stay
// in the session objects for the caller to release.
HRESULT HrAgentLogon();
