// Mutexes: owned by one thread at a time, re-entrant for their owner. A named mutex is
// one object for every process of the machine, so programs can guard what the machine
// shares (a file of the system directory, say) against each other.
#pragma once

#include "simhost/kernel.h"

inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

// CreateMutexA: a handle to a new mutex, owned at once by the caller when initialOwner is
// TRUE. With a name (matched with regard to case, as on the platform) the handle names
// the machine-wide mutex of that name: when any process has it open already, the last
// error is ERROR_ALREADY_EXISTS and initialOwner is not looked at; otherwise it is 0.
// Null with the last error set on failure: ERROR_FILENAME_EXCED_RANGE for a name longer
// than MAX_PATH, ERROR_PATH_NOT_FOUND for a named mutex when no machine is set.
// WaitForSingleObject takes ownership (WAIT_OBJECT_0; re-entrant for the owner, each wait
// counted); WAIT_ABANDONED instead when the previous owner's thread or process ended
// without releasing it, the caller then owning it.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// ReleaseMutex: TRUE and one ownership count given back, the mutex free once every wait
// of its owner is given back; FALSE with ERROR_NOT_OWNER when the caller does not own it,
// ERROR_INVALID_HANDLE when the handle is no mutex.
BOOL ReleaseMutex(HANDLE mutex);
