/*
 * Registers the process as an event log source and writes entries to it. HrOpenEventSource creates
 * or opens the source's key under the Application log, stores the message-file values and the
 * supported types, then registers the source and keeps its handle in one process-wide variable.
 * HrCloseEventSource deregisters that handle. LogAgentEvent passes its arguments through
 * LogEventCommon to PszReportEntry, which takes the insert strings and error codes off the
 * argument list and reports one entry. Open and close hold the mutex exclusively while reports
 * hold it shared, and a reporting failure only goes to the debugger output.
 */
#include "event_log_writer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

// The one event source of the process. Writers hold the lock shared while they report,
// so closing the source waits for reports in flight instead of pulling the handle away.
HANDLE hEventSource = nullptr;
std::shared_mutex smxEventSource;

// The source name is appended to this path, so the path ends with a backslash. Its 55 characters
// leave 205 for the name within MAX_PATH.
const char szApplicationKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
const char szDefaultParameterFile[] = "%SystemRoot%\\System32\\kernel32.dll";
constexpr DWORD cchKeyPathMax = MAX_PATH;
// 40 bytes per narrow slot and 20 WCHARs per wide one; the longest text, "%%-2147483648", is 13
// characters.
constexpr DWORD cbErrorCodeSlot = 40;
constexpr DWORD cbFailureLine = 100;
constexpr DWORD dwTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

HRESULT HrFromRegError(LONG lError)
{
    // Puts a registry error in the Win32 facility with the failure bit set: 5 gives 0x80070005.
    // Called only with codes other than ERROR_SUCCESS.
    return static_cast<HRESULT>((static_cast<DWORD>(lError) & 0xFFFF) | 0x80070000u);
}

WORD WEventTypeFromId(DWORD dwEventId)
{
    // The top two bits of an event ID are its severity. 0xC0000064 >> 30 is 3, an error; 1 and 0
    // both give information.
    switch (dwEventId >> 30) {
    case 3:
        return EVENTLOG_ERROR_TYPE;
    case 2:
        return EVENTLOG_WARNING_TYPE;
    default:
        return EVENTLOG_INFORMATION_TYPE;
    }
}

// Builds the key path in a buffer of MAX_PATH + 1; FALSE when the name does not fit.
BOOL FBuildSourceKeyPath(LPCSTR pszSourceName, char (&szKeyPath)[cchKeyPathMax + 1])
{
    if (pszSourceName == nullptr) return FALSE;
    size_t cchFixed = sizeof(szApplicationKey) - 1;
    size_t cchSource = std::strlen(pszSourceName);
    // Written as a subtraction so a long name cannot overflow the sum. At most 55 + 205 characters
    // plus the NUL fit MAX_PATH + 1.
    if (cchSource > cchKeyPathMax - cchFixed) return FALSE;
    std::memcpy(szKeyPath, szApplicationKey, cchFixed);
    std::memcpy(szKeyPath + cchFixed, pszSourceName, cchSource + 1);
    return TRUE;
}

HRESULT HrWriteSourceValues(HKEY hKey, LPCSTR pszModulePath, LPCSTR pszEventMessageFile,
                            LPCSTR pszParameterMessageFile, LPCSTR pszCategoryMessageFile)
{
    // Values are written in order and the first failure stops, leaving the earlier ones in the
    // key. A null file argument falls back to the module path, or for parameters to the system
    // file.
    HRESULT hr = HrRegSetString(hKey, "EventMessageFile", pszEventMessageFile ? pszEventMessageFile : pszModulePath);
    if (FAILED(hr)) return hr;
    hr = HrRegSetString(hKey, "ParameterMessageFile",
                        pszParameterMessageFile ? pszParameterMessageFile : szDefaultParameterFile);
    if (FAILED(hr)) return hr;
    hr = HrRegSetString(hKey, "CategoryMessageFile",
                        pszCategoryMessageFile ? pszCategoryMessageFile : pszModulePath);
    if (FAILED(hr)) return hr;
    return HrRegSetDword(hKey, "TypesSupported", dwTypesSupported);
}

// Reports one entry under the shared lock; null on success, else the debugger line that
// names the failure. Everything lives on this call's stack, so writers share nothing.
LPCSTR PszReportEntry(BOOL fWide, DWORD dwEventId, DWORD cStrings, va_list vaArgs)
{
    LPCSTR rgpszInserts[cEventInsertsMax];
    LPCWSTR rgpwszInserts[cEventInsertsMax];
    char rgszCodes[cEventInsertsMax][cbErrorCodeSlot];
    WCHAR rgwszCodes[cEventInsertsMax][cbErrorCodeSlot / sizeof(WCHAR)];

    // Held until ReportEvent returns, so HrCloseEventSource cannot deregister the handle during a
    // report.
    std::shared_lock slkSource(smxEventSource);
    if (hEventSource == nullptr) return "Event log is not open in LogEventCommon()\n";
    if (cStrings > cEventInsertsMax) return "Too many string parameters in LogEventCommon()\n";

    // The arguments come in order: cStrings string pointers, then a DWORD count of codes, then
    // that many LONG codes.
    for (DWORD i = 0; i < cStrings; i++) {
        if (fWide) {
            rgpwszInserts[i] = va_arg(vaArgs, LPCWSTR);
            if (rgpwszInserts[i] == nullptr) return "Invalid string parameter in LogEventCommon()\n";
        } else {
            rgpszInserts[i] = va_arg(vaArgs, LPCSTR);
            if (rgpszInserts[i] == nullptr) return "Invalid string parameter in LogEventCommon()\n";
        }
    }

    DWORD cCodes = va_arg(vaArgs, DWORD);
    // cStrings is already at most cEventInsertsMax, so this subtraction cannot wrap.
    if (cCodes > cEventInsertsMax - cStrings) return "Too many error code parameters in LogEventCommon()\n";

    // Codes fill the slots after the strings: with 2 strings and 1 code, the code is at index 2.
    for (DWORD i = cStrings; i < cStrings + cCodes; i++) {
        LONG lCode = va_arg(vaArgs, LONG);
        // "%%<code>": the viewer replaces it with the system's text for the code.
        std::snprintf(rgszCodes[i], cbErrorCodeSlot, "%%%%%" PRId32, lCode);
        if (fWide) {
            size_t ich = 0;
            // The code text is ASCII only, so widening each char gives the same string.
            for (; rgszCodes[i][ich] != '\0'; ich++) rgwszCodes[i][ich] = static_cast<WCHAR>(rgszCodes[i][ich]);
            rgwszCodes[i][ich] = u'\0';
            rgpwszInserts[i] = rgwszCodes[i];
        } else {
            rgpszInserts[i] = rgszCodes[i];
        }
    }

    WORD wType = WEventTypeFromId(dwEventId);
    WORD cInserts = static_cast<WORD>(cStrings + cCodes);
    // A null insert array is passed when there are no inserts.
    BOOL fReported = fWide ? ReportEventW(hEventSource, wType, 0, dwEventId, nullptr, cInserts, 0,
                                          cInserts ? rgpwszInserts : nullptr, nullptr)
                           : ReportEventA(hEventSource, wType, 0, dwEventId, nullptr, cInserts, 0,
                                          cInserts ? rgpszInserts : nullptr, nullptr);
    if (!fReported) return "ReportEvent() failed in LogEventCommon()\n";
    return nullptr;
}

}  // namespace

HRESULT HrRegSetString(HKEY hKey, LPCSTR pszValueName, LPCSTR pszValue)
{
    // String values are stored with their terminating NUL.
    LONG lError = RegSetValueExA(hKey, pszValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                                 static_cast<DWORD>(std::strlen(pszValue) + 1));
    return lError == ERROR_SUCCESS ? S_OK : HrFromRegError(lError);
}

HRESULT HrRegSetDword(HKEY hKey, LPCSTR pszValueName, DWORD dwValue)
{
    LONG lError = RegSetValueExA(hKey, pszValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                                 sizeof(dwValue));
    return lError == ERROR_SUCCESS ? S_OK : HrFromRegError(lError);
}

HRESULT HrOpenEventSource(LPCSTR pszSourceName, LPCSTR pszModulePath, LPCSTR pszEventMessageFile,
                          LPCSTR pszParameterMessageFile, LPCSTR pszCategoryMessageFile, HANDLE* phEventSource)
{
    std::unique_lock ulkSource(smxEventSource);
    // Only one source per process: a second open fails without touching the registry.
    if (hEventSource != nullptr) return E_FAIL;

    char szModulePath[MAX_PATH + 1];
    if (pszModulePath == nullptr) {
        HMODULE hModule = GetModuleHandleA(nullptr);
        if (hModule == nullptr) return E_FAIL;
        // A result of the full buffer size means the path was cut.
        DWORD cchModulePath = GetModuleFileNameA(hModule, szModulePath, MAX_PATH);
        if (cchModulePath == 0 || cchModulePath >= MAX_PATH) return E_FAIL;
        pszModulePath = szModulePath;
    }

    char szKeyPath[cchKeyPathMax + 1];
    if (!FBuildSourceKeyPath(pszSourceName, szKeyPath)) return E_FAIL;

    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    // Creates the key under HKEY_LOCAL_MACHINE, or opens it when it already exists.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, szKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &hKey, &dwDisposition) != ERROR_SUCCESS) {
        return E_FAIL;
    }

    HRESULT hr = HrWriteSourceValues(hKey, pszModulePath, pszEventMessageFile, pszParameterMessageFile,
                                     pszCategoryMessageFile);
    if (SUCCEEDED(hr)) {
        // The handle is published only after every value was written.
        HANDLE hSource = RegisterEventSourceA(nullptr, pszSourceName);
        if (hSource == nullptr) {
            hr = E_FAIL;
        } else {
            hEventSource = hSource;
            if (phEventSource != nullptr) *phEventSource = hSource;
        }
    }

    // A failed close turns the result into E_FAIL even when the source was registered, and the
    // handle stays set.
    if (RegCloseKey(hKey) != ERROR_SUCCESS) hr = E_FAIL;
    return hr;
}

void LogEventCommon(BOOL fWide, DWORD dwEventId, DWORD cStrings, va_list vaArgs)
{
    // Null means the entry was written. Otherwise two debugger lines name the failure and the
    // event ID.
    LPCSTR pszFailure = PszReportEntry(fWide, dwEventId, cStrings, vaArgs);
    if (pszFailure == nullptr) return;
    OutputDebugStringA(pszFailure);
    char szLine[cbFailureLine];
    std::snprintf(szLine, sizeof(szLine), "Unable to log event 0x%08" PRIx32 "\n", dwEventId);
    OutputDebugStringA(szLine);
}

void LogAgentEvent(DWORD dwEventId, DWORD cStrings, ...)
{
    // The last-error value is saved and restored, so logging does not change what the caller's
    // GetLastError reads.
    DWORD dwLastError = GetLastError();
    va_list vaArgs;
    va_start(vaArgs, cStrings);
    LogEventCommon(FALSE, dwEventId, cStrings, vaArgs);
    va_end(vaArgs);
    SetLastError(dwLastError);
}

HRESULT HrCloseEventSource()
{
    std::unique_lock ulkSource(smxEventSource);
    if (hEventSource == nullptr) return S_OK;
    // Cleared under the exclusive lock before deregistering, so later reports see no source
    // instead of a stale handle.
    HANDLE hSource = hEventSource;
    hEventSource = nullptr;
    return DeregisterEventSource(hSource) ? S_OK : E_FAIL;
}
