// Loading libraries by name: message files, which are loaded as data for their message
// tables and never run, and the libraries simhost builds in (MAPI32.DLL, Simple MAPI).
#pragma once

#include "simhost/kernel.h"

using FARPROC = void (*)();

inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// LoadLibraryA: loads the library the name gives, without expanding anything in it
// (".dll" is added to a name without an extension; a trailing "." means none). A name
// without a directory part is looked for in the program's directory, the system
// directory, C:\WINNT\system, C:\WINNT, the current directory and PATH. A file whose name
// is one of the built-in libraries (MAPI32.DLL) gives that library; any other file must
// be a message file and gives a module with its message table. Loading a library again
// gives the same handle and counts one more load. Null with ERROR_MOD_NOT_FOUND when no
// file is found and ERROR_BAD_EXE_FORMAT for a file that is no message file.
HMODULE LoadLibraryA(LPCSTR fileName);

// GetProcAddress: the entry point of a built-in library by name; null with
// ERROR_PROC_NOT_FOUND for a name it does not export (message files export nothing) and
// ERROR_INVALID_HANDLE for a module that is not loaded.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// FreeLibrary: counts one load off; the module goes when none is left. FALSE with
// ERROR_INVALID_HANDLE for a module that is not loaded.
BOOL FreeLibrary(HMODULE module);
