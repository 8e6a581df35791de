/*
 * Turns a failed kernel close_handle into FALSE with ERROR_INVALID_HANDLE, and a successful one
 * into TRUE.
 */
#include "kernel/handle_table.h"
#include "simhost/kernel.h"

BOOL CloseHandle(HANDLE handle)
{
    if (!simhost::kernel::close_handle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
