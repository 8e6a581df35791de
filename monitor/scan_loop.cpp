#include "scan_loop.h"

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

// Reads the log newest first and answers the events newer than the mark. A log whose
// newest record lies below the mark, or whose marked record was written at another time,
// was cleared since: it is read whole.
ReadEnd ReadNewEvents(HANDLE hLog, DWORD iServer, ConfigEntry* pConfig, const char* pszServer, ScanState* pState,
                      int* pcReported)
{
    DWORD dwMark = pState->rgdwLastRecord[iServer];
    std::vector<BYTE>& rgb = pState->rgbRecords;
    for (;;) {
        DWORD cbRead = 0;
        DWORD cbNeeded = 0;
        if (!ReadEventLogA(hLog, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, rgb.data(),
                           static_cast<DWORD>(rgb.size()), &cbRead, &cbNeeded)) {
            if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && cbNeeded > rgb.size()) {
                rgb.resize(cbNeeded);
                continue;
            }
            return GetLastError() == ERROR_HANDLE_EOF ? ReadEnd::Done : ReadEnd::Failed;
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
                if (pRecord->RecordNumber < dwMark) dwMark = 0;
            }
            if (pRecord->RecordNumber <= dwMark) {
                if (pRecord->RecordNumber != dwMark || pRecord->TimeWritten == pState->rgdwLastTime[iServer])
                    return ReadEnd::Done;
                dwMark = 0;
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
    ReadEnd end = ReadNewEvents(hLog, iServer, pConfig, pszServer, pState, &cReported);
    CloseEventLog(hLog);
    // A failed read keeps the mark, so a passing fault never has the whole log reported again.
    if (end == ReadEnd::Done) {
        pState->rgdwLastRecord[iServer] = pState->rgdwNewest[iServer];
        pState->rgdwLastTime[iServer] = pState->rgdwNewestTime[iServer];
    }
    pState->rgdwNewest[iServer] = 0;
    pState->rgdwNewestTime[iServer] = 0;
    std::printf("Reported %d events for server %s.\n", cReported, pszServer);
    return TRUE;
}
