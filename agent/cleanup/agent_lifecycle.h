// The agent's logon: a temporary profile made for the logon alone, the session, its
// address book, and the default store with its Outbox in the agent's session objects.
#pragma once

#include "simhost/wintypes.h"

// Logs its own error event on failure; the profile is deleted on every path.
HRESULT HrAgentLogon();
