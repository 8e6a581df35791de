/*
 * Counts MAPIInitialize calls in a process-wide atomic, so initialized() holds while any call is
 * not yet matched by MAPIUninitialize.
 */
#include "mapi/initialize.h"

#include <atomic>

#include "simhost/faults.h"
#include "simhost/mapi_admin.h"

namespace {
std::atomic<int> g_initializations{0};
}

bool simhost::mapi::initialized()
{
    return g_initializations > 0;
}

HRESULT MAPIInitialize(LPVOID lpMapiInit)
{
    if (auto fault = simhost::faults::take("MAPIInitialize"))
        return static_cast<HRESULT>(fault->result.value_or(MAPI_E_CALL_FAILED));
    // A null MAPIINIT_0 is accepted; a given one must carry MAPI_INIT_VERSION.
    if (lpMapiInit != nullptr && static_cast<const MAPIINIT_0*>(lpMapiInit)->ulVersion != MAPI_INIT_VERSION)
        return MAPI_E_VERSION;
    ++g_initializations;
    return S_OK;
}

void MAPIUninitialize()
{
    int current = g_initializations;
    // On failure the exchange reloads `current`, so the count never goes below zero and an
    // unmatched MAPIUninitialize does nothing.
    while (current > 0 && !g_initializations.compare_exchange_weak(current, current - 1)) {
    }
}
