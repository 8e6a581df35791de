// The flags and recipient types that Simple MAPI and Extended MAPI share, in one place so
// that a unit may include both.
#pragma once

#include "simhost/wintypes.h"

// Recipient types: MapiRecipDesc::ulRecipClass and PR_RECIPIENT_TYPE.
inline constexpr ULONG MAPI_ORIG = 0;
inline constexpr ULONG MAPI_TO = 1;
inline constexpr ULONG MAPI_CC = 2;
inline constexpr ULONG MAPI_BCC = 3;

// Logon and resolution flags of both libraries.
inline constexpr ULONG MAPI_LOGON_UI = 0x00000001;
inline constexpr ULONG MAPI_NEW_SESSION = 0x00000002;
inline constexpr ULONG MAPI_DIALOG = 0x00000008;
inline constexpr ULONG MAPI_PASSWORD_UI = 0x00020000;
