// Message texts by number: from a loaded module's message table or from the system's
// table of error texts, with inserts filled in from an array of strings.
#pragma once

#include <cstdarg>

#include "simhost/kernel.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// FormatMessageA: the text of message `messageId` from the module `source` (a module from
// LoadLibraryA) with FORMAT_MESSAGE_FROM_HMODULE, from the system's table with
// FORMAT_MESSAGE_FROM_SYSTEM, or from the module and then the system with both. Every
// text ends in "\r\n" unless it ends with %0. With FORMAT_MESSAGE_ARGUMENT_ARRAY,
// `arguments` points at an array of char* and insert %n takes element n - 1: the caller's
// array must reach every insert the message names. With FORMAT_MESSAGE_IGNORE_INSERTS, or
// without arguments, the inserts stay as they stand. Returns the characters written
// without the NUL. 0 with ERROR_MR_MID_NOT_FOUND for an unknown message,
// ERROR_RESOURCE_TYPE_NOT_FOUND for a module without a message table,
// ERROR_INVALID_HANDLE for a module that is not loaded, ERROR_INSUFFICIENT_BUFFER when the
// text and its NUL do not fit `size` characters. Other flags, a language other than 0 and
// arguments without FORMAT_MESSAGE_ARGUMENT_ARRAY are not built (ERROR_CALL_NOT_IMPLEMENTED, loudly).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);
