// The service action of a matched event: stopping, or restarting, the service that logged
// it together with its running dependents, through the service control manager of the
// server whose log held the event.
#pragma once

#include "config_file.h"
#include "simhost/service_control.h"

// Carries out the entry's action ("stop" or "restart", in any case) on the service named
// by the record's source; any other action does nothing. Failures are reported, not returned.
void ServiceAction(const ConfigEntry* pEntry, const EVENTLOGRECORD* pRecord, const char* pszServer);

// Appends the running dependents of the service, deepest first, and then the service
// itself to the action's list, each name once. FALSE when a service cannot be opened,
// queried or enumerated, or the list would hold more than 16 names; a chain of dependents
// more than 16 deep fails before it is walked deeper.
BOOL CollectDependents(SC_HANDLE hManager, const char* pszService);

// TRUE when the service ended up stopped.
BOOL StopRemoteService(SC_HANDLE hManager, const char* pszServer, const char* pszService);

// TRUE when the service ended up running, or was not stopped to begin with.
BOOL StartRemoteService(SC_HANDLE hManager, const char* pszServer, const char* pszService);
