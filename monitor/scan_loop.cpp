#include "scan_loop.h"

#include <algorithm>
#include <cstdio>

#include "alerts.h"
#include "event_description.h"
#include "event_record.h"
#include "print_error.h"
#include "service_action.h"
#include "simhost/locale.h"

namespace {

constexpr DWORD cchText = 256;
constexpr DWORD dwPauseAfterMatch = 5000;

// How the reading of one server's log ended.
enum class ReadEnd { Done, Failed };

// Answers one new event: the alerts, then the service action, then the pause that paces
// the alerts. Returns TRUE when the event matched and was reported.
BOOL FAnswerEvent(const EVENTLOGRECORD* pRecord, ConfigEntry* pConfig, const char* pszServer)
{
    ConfigEntry* pEntry = nullptr;
    if (!FindConfigEntry(pRecord, pConfig, &pEntry)) return FALSE;
    char* pszDescription = nullptr;
    BOOL fReported = GetEventDescription(pRecord, &pszDescription);
    if (fReported) {
        NetSendNotify(pEntry, pszDescription, pszServer);
        MailNotify(pEntry, pszDescription, pszServer);
        ServiceAction(pEntry, pRecord, pszServer);
        delete[] pszDescription;
    }
    Sleep(dwPauseAfterMatch);
    return fReported;
}

// Forgets what earlier passes read: the log was cleared since, so it is read whole.
void ForgetReadRecords(DWORD iServer, ScanState* pState)
{
    pState->rgdwLastRecord[iServer] = 0;
    pState->rgReadBands[iServer].clear();
}

// TRUE when an earlier pass read the record already, in a band above the mark. *piBand is
// the first band the reading has not passed yet, and moves down with it.
BOOL FReadInBand(const EVENTLOGRECORD* pRecord, DWORD iServer, ScanState* pState, size_t* piBand)
{
    const std::vector<ReadBand>& rgBands = pState->rgReadBands[iServer];
    while (*piBand < rgBands.size() && pRecord->RecordNumber < rgBands[*piBand].dwLow) ++*piBand;
    // Past the last band, or past every band once they were forgotten.
    if (*piBand >= rgBands.size() || pRecord->RecordNumber > rgBands[*piBand].dwHigh) return FALSE;
    const ReadBand& band = rgBands[*piBand];
    if (pRecord->RecordNumber != band.dwHigh || pRecord->TimeWritten == band.dwHighTime) return TRUE;
    // The band's newest record was written again: the log was cleared since.
    ForgetReadRecords(iServer, pState);
    return FALSE;
}

// After a reading that failed part-way, the records from dwOldestRead up to the newest of
// this pass have been read: they make one band, which takes in every band above
// dwOldestRead and the one it lies in.
void RememberReadBand(DWORD iServer, DWORD dwOldestRead, ScanState* pState)
{
    std::vector<ReadBand>& rgBands = pState->rgReadBands[iServer];
    ReadBand band{dwOldestRead, pState->rgdwNewest[iServer], pState->rgdwNewestTime[iServer]};
    auto itBelow = std::find_if(rgBands.begin(), rgBands.end(),
                                [&](const ReadBand& older) { return older.dwHigh < dwOldestRead; });
    if (itBelow != rgBands.begin()) band.dwLow = std::min(band.dwLow, std::prev(itBelow)->dwLow);
    rgBands.erase(rgBands.begin(), itBelow);
    rgBands.insert(rgBands.begin(), band);
}

// Reads the log newest first and answers the events newer than the mark that no earlier
// pass read. A log whose newest record lies below what was read before, or whose marked
// record was written at another time, was cleared since: it is read whole. A failed read
// is reported; *pdwOldestRead is then the last record this pass read.
ReadEnd ReadNewEvents(HANDLE hLog, DWORD iServer, ConfigEntry* pConfig, const char* pszServer, ScanState* pState,
                      int* pcReported, DWORD* pdwOldestRead)
{
    std::vector<BYTE>& rgb = pState->rgbRecords;
    size_t iBand = 0;
    for (;;) {
        DWORD cbRead = 0;
        DWORD cbNeeded = 0;
        if (!ReadEventLogA(hLog, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, rgb.data(),
                           static_cast<DWORD>(rgb.size()), &cbRead, &cbNeeded)) {
            if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && cbNeeded > rgb.size()) {
                rgb.resize(cbNeeded);
                continue;
            }
            if (GetLastError() == ERROR_HANDLE_EOF) return ReadEnd::Done;
            char szContext[cchText];
            std::snprintf(szContext, sizeof(szContext), "reading the event log for server %s", pszServer);
            PrintError(szContext);
            return ReadEnd::Failed;
        }
        for (DWORD ib = 0; ib < cbRead;) {
            if (!FCheckEventRecord(rgb.data() + ib, cbRead - ib)) {
                char szContext[cchText];
                std::snprintf(szContext, sizeof(szContext), "reading a malformed record from the event log of server %s",
                              pszServer);
                SetLastError(ERROR_INVALID_DATA);
                PrintError(szContext);
                return ReadEnd::Done;
            }
            const auto* pRecord = reinterpret_cast<const EVENTLOGRECORD*>(rgb.data() + ib);
            ib += pRecord->Length;
            if (pState->rgdwNewest[iServer] == 0) {
                pState->rgdwNewest[iServer] = pRecord->RecordNumber;
                pState->rgdwNewestTime[iServer] = pRecord->TimeWritten;
                const std::vector<ReadBand>& rgBands = pState->rgReadBands[iServer];
                DWORD dwTop = rgBands.empty() ? pState->rgdwLastRecord[iServer] : rgBands.front().dwHigh;
                if (pRecord->RecordNumber < dwTop) ForgetReadRecords(iServer, pState);
            }
            *pdwOldestRead = pRecord->RecordNumber;
            if (FReadInBand(pRecord, iServer, pState, &iBand)) continue;
            DWORD dwMark = pState->rgdwLastRecord[iServer];
            if (pRecord->RecordNumber <= dwMark) {
                if (pRecord->RecordNumber != dwMark || pRecord->TimeWritten == pState->rgdwLastTime[iServer])
                    return ReadEnd::Done;
                ForgetReadRecords(iServer, pState);
            }
            if (pState->rgfFirstPass[iServer]) {
                pState->rgfFirstPass[iServer] = FALSE;
                return ReadEnd::Done;
            }
            if (FAnswerEvent(pRecord, pConfig, pszServer)) ++*pcReported;
        }
    }
}

}  // namespace

void InitScanState(ScanState* pState)
{
    for (DWORD i = 0; i < cMaxServers; ++i) {
        pState->rgdwLastRecord[i] = 0;
        pState->rgdwLastTime[i] = 0;
        pState->rgReadBands[i].clear();
        pState->rgdwNewest[i] = 0;
        pState->rgdwNewestTime[i] = 0;
        pState->rgfFirstPass[i] = TRUE;
    }
    pState->rgbRecords.assign(cbRecordBuffer, 0);
}

BOOL ScanServer(const ScanOptions* pOptions, DWORD iServer, ConfigEntry* pConfig, ScanState* pState)
{
    char szText[cchText];
    const char* pszServer = pOptions->rgpszServers[iServer];
    HANDLE hLog = OpenEventLogA(pszServer, "Application");
    if (hLog == nullptr) {
        std::snprintf(szText, sizeof(szText), "opening the event log for server %s", pszServer);
        PrintError(szText);
        return FALSE;
    }
    SYSTEMTIME stNow;
    GetLocalTime(&stNow);
    if (GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &stNow, nullptr, szText, sizeof(szText)) == 0) szText[0] = '\0';
    std::printf("Checking event log for server %s at: %s\n", pszServer, szText);

    int cReported = 0;
    DWORD dwOldestRead = 0;
    ReadEnd end = ReadNewEvents(hLog, iServer, pConfig, pszServer, pState, &cReported, &dwOldestRead);
    CloseEventLog(hLog);
    if (end == ReadEnd::Done) {
        pState->rgdwLastRecord[iServer] = pState->rgdwNewest[iServer];
        pState->rgdwLastTime[iServer] = pState->rgdwNewestTime[iServer];
        pState->rgReadBands[iServer].clear();
    } else if (pState->rgdwNewest[iServer] != 0) {
        // A failed read keeps the mark, so a passing fault never has the whole log reported
        // again, and what it did read is not answered a second time.
        RememberReadBand(iServer, dwOldestRead, pState);
    }
    pState->rgdwNewest[iServer] = 0;
    pState->rgdwNewestTime[iServer] = 0;
    std::printf("Reported %d events for server %s.\n", cReported, pszServer);
    return TRUE;
}
