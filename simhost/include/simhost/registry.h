// The registry of the local computer, kept in the machine database: keys under
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER with typed values. Every call returns a Win32
// error number (ERROR_SUCCESS on success) and leaves the last error alone.
#pragma once

#include "simhost/kernel.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x00000000;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Key paths: components separated by '\', at most 255 characters each, matched without
// regard to case. A path starting with '\' or holding an empty component gives
// ERROR_BAD_PATHNAME. A handle whose key was deleted meanwhile gives ERROR_KEY_DELETED;
// an unknown or closed handle ERROR_INVALID_HANDLE. The predefined keys are always open.
// When the machine's database cannot be used (no machine set, say) a call gives
// ERROR_REGISTRY_IO_FAILED and says why on standard error.

// RegCreateKeyExA: opens the subkey, creating it and any missing keys above it; the
// disposition says which. Only REG_OPTION_NON_VOLATILE is built (else
// ERROR_CALL_NOT_IMPLEMENTED, loudly); the class and security attributes are not kept.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// RegOpenKeyExA: opens an existing subkey (a null or empty subkey opens the key itself
// again); ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// RegSetValueExA: creates or replaces the value (a null or empty name is the key's
// default value) with `size` bytes of data, kept exactly as given. ERROR_ACCESS_DENIED
// without KEY_SET_VALUE.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// RegQueryValueExA: the value's type and data. Without a data buffer, *size receives the
// data's size; with one that is too small, ERROR_MORE_DATA and *size the size needed.
// ERROR_FILE_NOT_FOUND for a missing value, ERROR_INVALID_PARAMETER for data without a
// size, ERROR_ACCESS_DENIED without KEY_QUERY_VALUE.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size);
// RegCloseKey: forgets the handle (the predefined keys stay open).
LONG RegCloseKey(HKEY key);
// RegFlushKey: every change is a committed transaction already, so it only checks the handle.
LONG RegFlushKey(HKEY key);
