// ConfigSectionBlob: the byte format of one configuration section as the directory keeps
// it, and the decoders that turn such a blob into an ordinary MAPI property value array.
#pragma once

#include "simhost/mapi.h"

// The blob: the section name as UTF-16LE with its 0x0000, then three little-endian 32-bit
// fields (marker, version, value count), then the value area. The value area is the
// image of a contiguous property value array of a 32-bit system: 16-byte records (tag,
// pad, 8-byte value) followed by the data, every pointer replaced by the byte offset of
// its target from the start of the value area. Nothing after the name is aligned.
const ULONG ulSectionBlobMarker = 0x10101010;
const ULONG ulSectionBlobVersion = 1;
const ULONG cbSectionBlobRecord = 16;

// HrDecodeSectionBlob: decodes cb bytes at lpb. On success writes the value count and a
// new value array in one MAPI buffer (null when the count is 0) and, when lppwszName is
// given, a copy of the section name in a MAPI buffer of its own. Any blob that is not
// well formed gives E_FAIL; out of memory gives MAPI's error. On failure nothing is
// written and nothing stays allocated.
HRESULT HrDecodeSectionBlob(ULONG cb, const BYTE* lpb, LPWSTR* lppwszName, ULONG* lpcValues, LPSPropValue* lppProps);

// HrDecodeSectionBlobA: HrDecodeSectionBlob with the name, when asked for, in the ANSI
// code page. Writes nothing when any step fails, the name conversion included.
HRESULT HrDecodeSectionBlobA(ULONG cb, const BYTE* lpb, LPSTR* lppszName, ULONG* lpcValues, LPSPropValue* lppProps);

// HrWideCopy: a copy of the NUL-terminated UTF-16 string in a new MAPI buffer.
HRESULT HrWideCopy(LPCWSTR lpwsz, LPWSTR* lppwszCopy);

// HrWideToAnsiCopy: the string converted to the ANSI code page, NUL-terminated, in a new
// MAPI buffer. E_FAIL when a non-empty string converts to nothing.
HRESULT HrWideToAnsiCopy(LPCWSTR lpwsz, LPSTR* lppszCopy);
