// Opening files for reading and mapping them into memory: OpenFile, GetFileSize and
// read-only file mappings with their views. Paths go through the machine's drive mapping.
#pragma once

#include "simhost/kernel.h"

using HFILE = int32_t;
inline constexpr HFILE HFILE_ERROR = -1;

inline constexpr DWORD OFS_MAXPATHNAME = 128;
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
using LPOFSTRUCT = OFSTRUCT*;

inline constexpr UINT OF_READ = 0x00000000;

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline constexpr DWORD ERROR_FILE_INVALID = 1006;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;

// OpenFile: opens an existing file for reading (OF_READ) and returns its handle, which
// CloseHandle closes once cast to HANDLE. The OFSTRUCT receives the path as given and the
// error number. HFILE_ERROR with the last error set: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED; ERROR_FILENAME_EXCED_RANGE for a path that
// does not fit szPathName. Any other style is not built (ERROR_CALL_NOT_IMPLEMENTED, loudly).
HFILE OpenFile(LPCSTR fileName, LPOFSTRUCT reOpenBuff, UINT style);

// GetFileSize: the low 32 bits of the file's size, the high ones through fileSizeHigh
// when given. INVALID_FILE_SIZE with ERROR_INVALID_HANDLE for a handle that is no open file.
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);

// CreateFileMappingA: a mapping of the whole file (maximum size 0) for reading
// (PAGE_READONLY). Null with ERROR_INVALID_HANDLE for a handle that is no open file and
// ERROR_FILE_INVALID for an empty file, which cannot be mapped. Named mappings, a given
// maximum size and other protections are not built (ERROR_CALL_NOT_IMPLEMENTED, loudly).
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);

// MapViewOfFile: the address of a read-only view of the whole mapping (FILE_MAP_READ,
// offset 0, 0 bytes meaning all). The view stays valid after the mapping's handle is
// closed, until UnmapViewOfFile. Null with ERROR_INVALID_HANDLE for a handle that is no
// mapping; other access, offsets or sizes are not built (ERROR_CALL_NOT_IMPLEMENTED, loudly).
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     size_t numberOfBytesToMap);

// UnmapViewOfFile: TRUE; FALSE with ERROR_INVALID_ADDRESS for an address that starts no view.
BOOL UnmapViewOfFile(LPCVOID baseAddress);
