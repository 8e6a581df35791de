// One pass of Orskel over a watched server: its Application log is read newest first back
// to the mark left by the previous pass, and every new event that matches the
// configuration is answered with the alerts and the service action.
#pragma once

#include <vector>

#include "config_file.h"
#include "scan_options.h"

inline constexpr DWORD cbRecordBuffer = 65536;

// Records read above the mark by passes whose reading failed part-way, so that the next
// pass answers none of them again: the record numbers from dwLow to dwHigh, and the written
// time of dwHigh, which tells a log that was cleared and filled again since.
struct ReadBand {
    DWORD dwLow;
    DWORD dwHigh;
    DWORD dwHighTime;
};

// What main keeps per server for the life of the process, indexed like rgpszServers.
struct ScanState {
    // The mark: the newest record number read by the last pass that read the log to its
    // end or to the mark, 0 when that pass read none; and that record's written time,
    // which tells a log that was cleared and filled again past the mark.
    DWORD rgdwLastRecord[cMaxServers];
    DWORD rgdwLastTime[cMaxServers];
    // The bands read above the mark, newest first; the records between them and below
    // them down to the mark are still to be read.
    std::vector<ReadBand> rgReadBands[cMaxServers];
    // The first (newest) record read in the current pass, 0 until one is read.
    DWORD rgdwNewest[cMaxServers];
    DWORD rgdwNewestTime[cMaxServers];
    BOOL rgfFirstPass[cMaxServers];
    // 65536 bytes, grown for a record that does not fit.
    std::vector<BYTE> rgbRecords;
};

// Clears the marks and sets every server in its first pass.
void InitScanState(ScanState* pState);

// Runs one pass over server iServer; FALSE when its log cannot be opened (reported).
BOOL ScanServer(const ScanOptions* pOptions, DWORD iServer, ConfigEntry* pConfig, ScanState* pState);
