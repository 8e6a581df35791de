// The parts of an event log record that Orskel reads, and the check every record from a
// server passes before any of them is read, so a malformed record is never read past its end.
#pragma once

#include "simhost/eventlog_reading.h"

// TRUE when the record at pbRecord, with cbAvailable bytes read from there on, is whole
// and sound: its Length a multiple of four within the bytes read and at least the fixed
// part, its source and computer names terminated inside it, and its NumStrings strings
// starting at StringOffset inside it, each terminated there.
BOOL FCheckEventRecord(const BYTE* pbRecord, DWORD cbAvailable);

// The source name, which follows the fixed part.
const char* PszRecordSource(const EVENTLOGRECORD* pRecord);

// The insertion strings in record order: fills up to cMax pointers into the record and
// returns how many were filled.
DWORD CollectRecordStrings(const EVENTLOGRECORD* pRecord, const char** rgpsz, DWORD cMax);
