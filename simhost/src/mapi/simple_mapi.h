// Simple MAPI as the built-in library MAPI32.DLL exports it.
#pragma once

#include <span>

#include "kernel/loaded_modules.h"

namespace simhost::mapi {

// The twelve Simple MAPI entry points by name. MAPILogon, MAPISendMail, MAPILogoff and
// MAPIFreeBuffer are built; the others report that they are not and return
// MAPI_E_NOT_SUPPORTED.
std::span<const kernel::BuiltinExport> simple_mapi_exports();

// True while the session that MAPILogon handed out is not logged off.
bool is_simple_session_open(ULONG_PTR session);

}  // namespace simhost::mapi
