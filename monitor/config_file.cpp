#include "config_file.h"

#include <new>

#include "event_record.h"
#include "simhost/file_mapping.h"

namespace {

// A forward reader over the mapped file that never passes its end.
struct ConfigReader {
    const char* pch;
    const char* pchEnd;
};

BOOL FIsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

// Reads a field up to its terminator (consumed) or the end of the file into a buffer of
// cch characters. A longer field is cut, and the rest of it is still skipped, so the
// next field starts where the file says.
void ReadField(ConfigReader* pReader, char* pszField, DWORD cch, BOOL fLineEnds)
{
    DWORD cchUsed = 0;
    while (pReader->pch < pReader->pchEnd) {
        char ch = *pReader->pch;
        if (fLineEnds ? (ch == '\r' || ch == '\n') : ch == ';') break;
        if (cchUsed + 1 < cch) pszField[cchUsed++] = ch;
        ++pReader->pch;
    }
    pszField[cchUsed] = '\0';
    if (!fLineEnds && pReader->pch < pReader->pchEnd) ++pReader->pch;
}

// Converts field 1 as an unsigned decimal number straight from the file, without a work
// buffer of its own: leading white space, an optional sign (minus negates in 32 bits),
// digits up to the first other character, 4294967295 for anything larger. The whole
// field up to its ";" is consumed.
DWORD DwReadEventIdField(ConfigReader* pReader)
{
    const char*& pch = pReader->pch;
    while (pch < pReader->pchEnd && FIsBlank(*pch)) ++pch;
    BOOL fNegative = FALSE;
    if (pch < pReader->pchEnd && (*pch == '+' || *pch == '-')) fNegative = *pch++ == '-';
    uint64_t ullValue = 0;
    for (; pch < pReader->pchEnd && *pch >= '0' && *pch <= '9'; ++pch) {
        if (ullValue <= 0xFFFFFFFFull) ullValue = ullValue * 10 + static_cast<uint64_t>(*pch - '0');
    }
    while (pch < pReader->pchEnd && *pch != ';') ++pch;
    if (pch < pReader->pchEnd) ++pch;
    if (ullValue > 0xFFFFFFFFull) return 0xFFFFFFFF;
    DWORD dwValue = static_cast<DWORD>(ullValue);
    return fNegative ? 0u - dwValue : dwValue;
}

void SkipPastLineFeed(ConfigReader* pReader)
{
    while (pReader->pch < pReader->pchEnd && *pReader->pch != '\n') ++pReader->pch;
    if (pReader->pch < pReader->pchEnd) ++pReader->pch;
}

BOOL FParseConfig(const char* pchView, DWORD cbView, ConfigEntry** ppHead)
{
    ConfigReader reader{pchView, pchView + cbView};
    ConfigEntry** ppTail = ppHead;
    while (reader.pch < reader.pchEnd) {
        if (*reader.pch == ';') {
            SkipPastLineFeed(&reader);
            continue;
        }
        ConfigEntry* pEntry = new (std::nothrow) ConfigEntry{};
        if (pEntry == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        *ppTail = pEntry;
        ppTail = &pEntry->pNext;
        pEntry->dwEventID = DwReadEventIdField(&reader);
        ReadField(&reader, pEntry->szSource, cchSource, FALSE);
        ReadField(&reader, pEntry->szAction, cchAction, FALSE);
        ReadField(&reader, pEntry->szNetSendTo, cchConfigText, FALSE);
        ReadField(&reader, pEntry->szMailTo, cchConfigText, FALSE);
        ReadField(&reader, pEntry->szUserText, cchConfigText, TRUE);
        SkipPastLineFeed(&reader);
    }
    return TRUE;
}

}  // namespace

BOOL ReadConfigFile(const char* pszConfigFile, ConfigEntry** ppHead)
{
    *ppHead = nullptr;
    OFSTRUCT ofs{};
    HFILE hFile = OpenFile(pszConfigFile, &ofs, OF_READ);
    if (hFile == HFILE_ERROR) return FALSE;
    HANDLE hFileHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(hFile));
    BOOL fRead = FALSE;
    HANDLE hMapping = CreateFileMappingA(hFileHandle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (hMapping != nullptr) {
        const void* pvView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0);
        if (pvView != nullptr) {
            DWORD cbFile = GetFileSize(hFileHandle, nullptr);
            fRead = cbFile != INVALID_FILE_SIZE && FParseConfig(static_cast<const char*>(pvView), cbFile, ppHead);
            // Keep the failing call's error across the clean-up.
            DWORD dwError = GetLastError();
            UnmapViewOfFile(pvView);
            SetLastError(dwError);
        }
        DWORD dwError = GetLastError();
        CloseHandle(hMapping);
        SetLastError(dwError);
    }
    DWORD dwError = GetLastError();
    CloseHandle(hFileHandle);
    SetLastError(dwError);
    return fRead;
}

BOOL FindConfigEntry(const EVENTLOGRECORD* pRecord, ConfigEntry* pHead, ConfigEntry** ppEntry)
{
    *ppEntry = nullptr;
    DWORD dwEventID = pRecord->EventID & 0x0FFFFFFF;
    const char* pszSource = PszRecordSource(pRecord);
    for (ConfigEntry* pEntry = pHead; pEntry != nullptr; pEntry = pEntry->pNext) {
        if (pEntry->dwEventID == dwEventID && lstrcmpiA(pEntry->szSource, pszSource) == 0) {
            *ppEntry = pEntry;
            return TRUE;
        }
    }
    return FALSE;
}
