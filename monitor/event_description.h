// The description of an event as an event viewer shows it: the message of the event's
// source with the record's insertion strings filled in, or a fixed text listing them.
#pragma once

#include "simhost/eventlog_reading.h"

inline constexpr DWORD cchDescription = 1024;

// Sets *ppszText to a new text of at most 1023 characters (free it with delete[]) and
// returns TRUE; FALSE only when the text cannot be allocated. The message file comes from
// the local registry's EventMessageFile of the record's source; when it cannot be used,
// the fallback text lists the insertion strings. The record must have passed
// FCheckEventRecord.
BOOL GetEventDescription(const EVENTLOGRECORD* pRecord, char** ppszText);
