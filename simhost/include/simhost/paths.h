// Platform paths: the running program's own path, the system directory and the file
// search. Paths are in the platform's form; the machine's drive mapping finds the files.
#pragma once

#include "simhost/wintypes.h"

// GetModuleFileNameA: the full path of the running program for a null module or the
// program's own module (C:\... for a program on a machine drive, else its native path).
// Returns the length copied without the NUL. When the buffer is too small the path is cut
// to size - 1 characters and a NUL, size is returned and the last error is
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for any other module.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// GetSystemDirectoryA: "C:\WINNT\system32". Returns its length without the NUL, or, when
// the buffer holds fewer than length + 1 characters, that size with nothing copied.
// 0 with ERROR_PATH_NOT_FOUND when the machine has no system directory (no machine set,
// or its drive_c/WINNT/system32 is missing).
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// SearchPathA: looks for fileName (with the extension added when the name has none) in
// the directories of `path` (separated by ';') or, for a null path, in the platform's
// order: the program's directory, the system directory, C:\WINNT\system, C:\WINNT, the
// current directory, then each directory of PATH. A name with a directory part is looked
// up where it says. Names are matched without regard to case on machine drives.
// Returns the length of the full path found without the NUL, with *filePart (when given)
// pointing at its file name; the size needed with the NUL when the buffer is too small;
// 0 with ERROR_FILE_NOT_FOUND when nothing is found.
DWORD SearchPathA(LPCSTR path, LPCSTR fileName, LPCSTR extension, DWORD bufferLength, LPSTR buffer,
                  LPSTR* filePart);
