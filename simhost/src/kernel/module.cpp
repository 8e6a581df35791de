#include "simhost/kernel.h"

namespace {
// The running program's image, at the address a 32-bit program would be loaded.
HMODULE const g_programModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));
}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName == nullptr) return g_programModule;
    SetLastError(ERROR_MOD_NOT_FOUND);  // no named modules are loaded yet
    return nullptr;
}
