#include "event_description.h"

#include <cstdio>
#include <new>
#include <string>

#include "event_record.h"
#include "simhost/format_message.h"
#include "simhost/library.h"
#include "simhost/registry.h"

namespace {

constexpr char szEventLogKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr DWORD cchKeyPath = 256;
constexpr DWORD cbMessageFile = 260;
// A message can name inserts up to %99, so the argument array reaches that far; the
// slots past the record's own strings hold empty texts.
constexpr DWORD cMaxInserts = 99;

// Loads the source's message file as the local registry names it; null when any step fails.
HMODULE HLoadMessageFile(const char* pszSource)
{
    char szKeyPath[cchKeyPath];
    // A source name that does not fit would name another source's key when cut.
    if (std::snprintf(szKeyPath, sizeof(szKeyPath), "%s%s", szEventLogKey, pszSource) >=
        static_cast<int>(sizeof(szKeyPath)))
        return nullptr;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, szKeyPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return nullptr;
    char szMessageFile[cbMessageFile];
    // One byte is kept back for a terminator, since the value need not carry one.
    DWORD cbData = sizeof(szMessageFile) - 1;
    LONG lResult = RegQueryValueExA(hKey, "EventMessageFile", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(szMessageFile), &cbData);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS) return nullptr;
    szMessageFile[cbData] = '\0';
    return LoadLibraryA(szMessageFile);
}

void FormatFallback(const EVENTLOGRECORD* pRecord, const char* const* rgpszStrings, DWORD cStrings, char* pszText)
{
    std::string list;
    for (DWORD iString = 0; iString < cStrings; ++iString) list += std::string(" ") + rgpszStrings[iString];
    char szEventID[16];
    std::snprintf(szEventID, sizeof(szEventID), "%d", static_cast<int>(pRecord->EventID & 0x0FFFFFFF));
    std::string text = std::string("The description for Event ID (") + szEventID + ") in Source (" +
                       PszRecordSource(pRecord) +
                       ") could not be found.It contains the following insertion string(s):" + list + ".";
    lstrcpynA(pszText, text.c_str(), cchDescription);
}

}  // namespace

BOOL GetEventDescription(const EVENTLOGRECORD* pRecord, char** ppszText)
{
    const char* rgpszStrings[cMaxInserts];
    DWORD cStrings = CollectRecordStrings(pRecord, rgpszStrings, cMaxInserts);
    for (DWORD iString = cStrings; iString < cMaxInserts; ++iString) rgpszStrings[iString] = "";

    char* pszText = new (std::nothrow) char[cchDescription];
    if (pszText == nullptr) return FALSE;
    HMODULE hModule = HLoadMessageFile(PszRecordSource(pRecord));
    BOOL fFormatted = hModule != nullptr &&
                      FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, hModule,
                                     pRecord->EventID, 0, pszText, cchDescription,
                                     reinterpret_cast<va_list*>(const_cast<char**>(rgpszStrings))) != 0;
    if (!fFormatted) FormatFallback(pRecord, rgpszStrings, cStrings, pszText);
    *ppszText = pszText;
    return TRUE;
}
