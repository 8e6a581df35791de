// Orskel's alerts for a matched event: a net send pop-up to each configured target and
// one mail through Simple MAPI to the configured recipients.
#pragma once

#include "config_file.h"

// Runs "net send" once per target of the entry; a target with a blank or a quote is
// refused with an error line, since it would change the command's words.
void NetSendNotify(const ConfigEntry* pEntry, const char* pszDescription, const char* pszServer);

// Sends one mail to all recipients of the entry; the Simple MAPI session is started at
// the first mail and kept.
void MailNotify(const ConfigEntry* pEntry, const char* pszDescription, const char* pszServer);

// Binds Simple MAPI: 0 when MAPI32.DLL and all twelve entry points were found, 2 when the
// library cannot be loaded, 4 when an entry point is missing.
DWORD LoadMAPI();
