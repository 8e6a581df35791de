// Initialization files read and written by section and key. Every write goes to the file
// at once (nothing is cached), and each is whole: other processes see the file before or
// after it, never half-written. Paths go through the machine's drive mapping; a name
// without a directory lies in the Windows directory, C:\WINNT.
#pragma once

#include "simhost/wintypes.h"

// WritePrivateProfileStringA:
// - section, key and value: sets the key (replaced in place, or added at the end of its
//   section, the section added at the end of the file), creating the file when missing;
// - value null: removes the key; key null: removes the section with all its keys;
// - section, key and value all null: flushes the file, which has nothing to flush.
// TRUE on success. FALSE with the last error set: ERROR_INVALID_PARAMETER for a null
// section with a key or value, or text the file's lines cannot hold (a line break
// anywhere, "]" in a section name, "=" in a key or a key starting with "[" or ";", "[" in
// a value); ERROR_PATH_NOT_FOUND when the directory does not exist or the path does not
// map; ERROR_ACCESS_DENIED when the file cannot be written. A null file name (WIN.INI)
// is not built: FALSE with ERROR_CALL_NOT_IMPLEMENTED, reported on standard error.
BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName);

// GetPrivateProfileStringA: the key's value without blanks around it (and without
// matching quotes around it) or, when the key or file is missing, the default without
// trailing blanks (null: ""). A null key gives the section's keys, a null section the
// file's sections, as a list of NUL-terminated strings ended by a second NUL. Returns the
// characters copied without the terminating NUL; a value cut to fit gives size - 1, a
// list cut to fit size - 2 (its last string cut and both NULs written). The last error
// is ERROR_FILE_NOT_FOUND when the file does not exist, else left alone. A null file name
// is not built (0, ERROR_CALL_NOT_IMPLEMENTED, reported on standard error).
DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString, DWORD size,
                               LPCSTR fileName);

// GetPrivateProfileSectionA: the section's "key=value" lines (blanks around key and value
// removed) as a list of NUL-terminated strings ended by a second NUL; the return value
// and cutting as for the lists of GetPrivateProfileStringA. An empty list for a missing
// section or file.
DWORD GetPrivateProfileSectionA(LPCSTR appName, LPSTR returnedString, DWORD size, LPCSTR fileName);
