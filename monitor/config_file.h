// Orskel's alert configuration: which events to answer and how, read once at start from
// a file of ";"-separated entries into a list that lives as long as the process.
#pragma once

#include "simhost/eventlog_reading.h"

inline constexpr DWORD cchAction = 32;
inline constexpr DWORD cchSource = 64;
inline constexpr DWORD cchConfigText = 256;

struct ConfigEntry {
    DWORD dwEventID;                   // matched against EventID AND 0x0FFFFFFF
    char szAction[cchAction];          // "stop", "restart" or anything else (no action)
    char szSource[cchSource];          // the event source, also the service to act on
    char szNetSendTo[cchConfigText];   // net send targets, comma-separated
    char szMailTo[cchConfigText];      // mail recipient names, comma-separated
    char szUserText[cchConfigText];
    ConfigEntry* pNext;
};

// Reads the whole file into a list in file order (entries made with new); *ppHead is set
// to null first. FALSE, with the last error of the failing call, when the file cannot be
// opened, mapped or viewed or an entry cannot be allocated; entries read before an
// allocation failure stay in the list.
BOOL ReadConfigFile(const char* pszConfigFile, ConfigEntry** ppHead);

// Finds the first entry for the record's event identifier and source; *ppEntry is set to
// null first. The record must have passed FCheckEventRecord.
BOOL FindConfigEntry(const EVENTLOGRECORD* pRecord, ConfigEntry* pHead, ConfigEntry** ppEntry);
