/*
 * Defines the host state and its lock, and clears handle variables before closing them.
 */
#include "service_host_state.h"

ServiceHostState g_shs;
std::recursive_mutex g_mtxServiceHost;

void CloseAgentHandle(HANDLE& hHandle)
{
    HANDLE hClose = hHandle;
    hHandle = nullptr;
    if (hClose != nullptr && hClose != INVALID_HANDLE_VALUE) CloseHandle(hClose);
}
