/*
 * GetSystemDirectoryA gives the fixed platform system directory only when its native counterpart
 * exists as a directory, and fails with ERROR_PATH_NOT_FOUND otherwise. A fault taken under the
 * function's name fails the call first, with that fault's error.
 */
#include <system_error>

#include "kernel/out_string.h"
#include "machine/paths.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/paths.h"

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    if (auto fault = simhost::faults::take("GetSystemDirectoryA")) {
        SetLastError(fault->error);
        return 0;
    }
    auto native = simhost::machine::to_native_path(simhost::machine::kSystemDirectory);
    std::error_code error;
    if (!native || !std::filesystem::is_directory(*native, error)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return simhost::kernel::copy_out_or_needed(simhost::machine::kSystemDirectory, buffer, size);
}
