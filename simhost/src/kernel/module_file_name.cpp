/*
 * Fills a caller's buffer with the running program's platform path for the null or program module
 * handle, refusing any other module; a simulated fault is checked first.
 */
#include <algorithm>
#include <cstring>

#include "kernel/program_path.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/paths.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (auto fault = simhost::faults::take("GetModuleFileNameA")) {
        SetLastError(fault->error);
        return 0;
    }
    if (module != nullptr && module != GetModuleHandleA(nullptr)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    auto path = simhost::kernel::program_platform_path();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (size == 0 || fileName == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // path.size() < size leaves room for the NUL. A 10-character path fits in size 11, copying 11
    // bytes and returning 10; with size 10 the cut branch copies 9 characters and returns 10.
    if (path.size() < size) {
        std::memcpy(fileName, path.data(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    // Cut to the buffer, still terminated; the full size tells the caller it was cut.
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
