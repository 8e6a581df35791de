// Release of the agent's session objects: the store before its Outbox wrapper, then the
// address book, the session and MAPI itself.
#include "agent_session.h"

LPMAPISESSION g_lpAgentSession = nullptr;
LPADRBOOK g_lpAgentAddrBook = nullptr;
CDefaultStore* g_lpAgentStore = nullptr;
COutboxFolder* g_lpAgentOutbox = nullptr;
BOOL g_fMapiInitialized = FALSE;

HRESULT HrReleaseSessionObjects()
{
    HRESULT hr = S_OK;
    delete g_lpAgentStore;
    g_lpAgentStore = nullptr;
    // The Outbox wrapper's destructor does not touch its store wrapper, gone by now.
    delete g_lpAgentOutbox;
    g_lpAgentOutbox = nullptr;
    if (g_lpAgentAddrBook != nullptr) {
        g_lpAgentAddrBook->Release();
        g_lpAgentAddrBook = nullptr;
    }
    if (g_lpAgentSession != nullptr) {
        hr = g_lpAgentSession->Logoff(0, 0, 0);
        g_lpAgentSession->Release();
        g_lpAgentSession = nullptr;
    }
    if (g_fMapiInitialized) {
        MAPIUninitialize();
        g_fMapiInitialized = FALSE;
    }
    return hr;
}
