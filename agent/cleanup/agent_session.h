// The agent's MAPI objects while it is logged on: session, address book, default store
// and its Outbox, the MAPI-initialised flag, and the one routine that releases them all.
#pragma once

#include "mapi_folder.h"
#include "simhost/mapi_addressbook.h"
#include "simhost/mapi_session.h"

// Owned here and stored as soon as obtained, before they are opened, so that a release
// also finds what failed to open. Users borrow them for one call; window thread only.
extern LPMAPISESSION g_lpAgentSession;
extern LPADRBOOK g_lpAgentAddrBook;
extern CDefaultStore* g_lpAgentStore;
extern COutboxFolder* g_lpAgentOutbox;
// Set after a successful MAPIInitialize, cleared after its MAPIUninitialize.
extern BOOL g_fMapiInitialized;

// Destroys the default store (logged off), then the Outbox wrapper, releases the
// address book, logs the session off and releases it, and uninitialises MAPI when the
// flag says so; each only for what is set. Returns the Logoff's result, or S_OK.
HRESULT HrReleaseSessionObjects();
