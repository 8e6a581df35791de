// Values from the registry are checked before they go anywhere: each must be REG_SZ,
// is read as a terminated string however it was stored, and must hold no control
// character, since it ends up as a line of MAPISVC.INF.
#include "agent_profile.h"

#include <cstdio>
#include <cstring>

#include "installation_guid.h"
#include "simhost/mutex.h"
#include "simhost/paths.h"
#include "simhost/private_profile.h"

namespace {

// %s is the service name, so the parameters are read from HKLM under that service's Parameters
// key.
const char szParametersKeyFormat[] = "SYSTEM\\CurrentControlSet\\Services\\%s\\Parameters";
const char szMapiSvcInf[] = "MAPISVC.INF";
// Written as the Version row: its four bytes are formatted in host byte order, so on a
// little-endian machine it becomes "01050000".
const ULONG ulAgentServiceVersion = 0x00000501;

// A failed Windows call as an HRESULT. A call can fail without setting a last error;
// that must not read as success.
HRESULT HrFromLastError()
{
    // GetLastError is read first, before any other call can overwrite it.
    DWORD dwError = GetLastError();
    return dwError == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(dwError);
}

// Where a row's value comes from.
enum class RowValue { Fixed, HomeServer, MailboxName, Version };

// One line of MAPISVC.INF: a key and its value within a section.
struct AgentServiceRow {
    LPCSTR lpszSection;
    LPCSTR lpszKey;  // null: the key is the tag in hexadecimal
    ULONG ulTag;
    RowValue rv;
    LPCSTR lpszValue;  // for RowValue::Fixed
};

// The rows are written in this order. Rows marked HomeServer, MailboxName or Version get their
// value when the rows are written; only Fixed rows carry their text here.
const AgentServiceRow rgAgentServiceRows[] = {
    {"Services", "MSEMS_EdkMbAgent", 0, RowValue::Fixed, "Microsoft Exchange Mailbox Agent Profile"},

    {"MSEMS_EdkMbAgent", nullptr, 0x3001001E, RowValue::Fixed, "Microsoft Exchange Mailbox Agent"},
    {"MSEMS_EdkMbAgent", "Providers", 0, RowValue::Fixed,
     "MSEMS_EdkMbAgent_DSA, MSEMS_EdkMbAgent_MDB, MSEMS_EdkMbAgent_Public, MSEMS_EdkMbAgent_MSX"},
    {"MSEMS_EdkMbAgent", "Sections", 0, RowValue::Fixed, "MSEMS_EdkMbAgent_Section"},
    {"MSEMS_EdkMbAgent", nullptr, 0x3D0A001E, RowValue::Fixed, "emsui.dll"},
    {"MSEMS_EdkMbAgent", nullptr, 0x3D0F101E, RowValue::Fixed, "emsui.dll,emsabp.dll,emsmdb.dll,emsuix.dll"},
    {"MSEMS_EdkMbAgent", nullptr, 0x3D0B001E, RowValue::Fixed, "EMSCfg"},
    {"MSEMS_EdkMbAgent", nullptr, 0x30090003, RowValue::Fixed, "SERVICE_SINGLE_COPY"},

    {"MSEMS_EdkMbAgent_DSA", nullptr, 0x3001001E, RowValue::Fixed, "Microsoft Exchange Directory Service"},
    {"MSEMS_EdkMbAgent_DSA", nullptr, 0x3006001E, RowValue::Fixed, "Microsoft Exchange Directory Service"},
    {"MSEMS_EdkMbAgent_DSA", nullptr, 0x6602001E, RowValue::HomeServer, nullptr},
    {"MSEMS_EdkMbAgent_DSA", nullptr, 0x660C001E, RowValue::HomeServer, nullptr},
    {"MSEMS_EdkMbAgent_DSA", nullptr, 0x300A001E, RowValue::Fixed, "emsabp.dll"},
    {"MSEMS_EdkMbAgent_DSA", nullptr, 0x3E030003, RowValue::Fixed, "MAPI_AB_PROVIDER"},

    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x3001001E, RowValue::Fixed, "Private Folders"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x3006001E, RowValue::Fixed, "Microsoft Exchange Message Store"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x300A001E, RowValue::Fixed, "EMSMDB.DLL"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x3E030003, RowValue::Fixed, "MAPI_STORE_PROVIDER"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x30090003, RowValue::Fixed,
     "STATUS_PRIMARY_IDENTITY|STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x66090003, RowValue::Fixed, "0C000000"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x660A0003, RowValue::Fixed, "01000000"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x34140102, RowValue::Fixed, "5494A1C0297F101BA58708002B2A2517"},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x660C001E, RowValue::HomeServer, nullptr},
    {"MSEMS_EdkMbAgent_MDB", nullptr, 0x660B001E, RowValue::MailboxName, nullptr},

    {"MSEMS_EdkMbAgent_MSX", nullptr, 0x3001001E, RowValue::Fixed, "Microsoft Exchange Transport"},
    {"MSEMS_EdkMbAgent_MSX", nullptr, 0x3006001E, RowValue::Fixed, "Microsoft Exchange Transport"},
    {"MSEMS_EdkMbAgent_MSX", nullptr, 0x300A001E, RowValue::Fixed, "EMSMDB.DLL"},
    {"MSEMS_EdkMbAgent_MSX", nullptr, 0x3E030003, RowValue::Fixed, "MAPI_TRANSPORT_PROVIDER"},
    {"MSEMS_EdkMbAgent_MSX", nullptr, 0x66090003, RowValue::Fixed, "00000000"},
    {"MSEMS_EdkMbAgent_MSX", nullptr, 0x660C001E, RowValue::HomeServer, nullptr},
    {"MSEMS_EdkMbAgent_MSX", nullptr, 0x660B001E, RowValue::MailboxName, nullptr},

    {"MSEMS_EdkMbAgent_Public", nullptr, 0x3001001E, RowValue::Fixed, "Public Folders"},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x3006001E, RowValue::Fixed, "Microsoft Exchange Message Store"},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x3E030003, RowValue::Fixed, "MAPI_STORE_PROVIDER"},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x300A001E, RowValue::Fixed, "EMSMDB.DLL"},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x660C001E, RowValue::HomeServer, nullptr},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x30090003, RowValue::Fixed, "STATUS_NO_DEFAULT_STORE"},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x66090003, RowValue::Fixed, "06000000"},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x660A0003, RowValue::Fixed, "03000000"},
    {"MSEMS_EdkMbAgent_Public", nullptr, 0x34140102, RowValue::Fixed, "78b2fa70aff711cd9bc800aa002fc45a"},

    {"MSEMS_EdkMbAgent_Section", "UID", 0, RowValue::Fixed, "13DBB0C8AA05101A9BB000AA002FC45A"},
    {"MSEMS_EdkMbAgent_Section", nullptr, 0x66000003, RowValue::Version, nullptr},
    {"MSEMS_EdkMbAgent_Section", nullptr, 0x66050003, RowValue::Fixed, "00000000"},
    {"MSEMS_EdkMbAgent_Section", nullptr, 0x66040003, RowValue::Fixed, "03000000"},
    {"MSEMS_EdkMbAgent_Section", nullptr, 0x6602001E, RowValue::HomeServer, nullptr},
    {"MSEMS_EdkMbAgent_Section", nullptr, 0x6603001E, RowValue::MailboxName, nullptr},
};

// "<system directory>\MAPISVC.INF" into a buffer of MAX_PATH + 1 characters; E_FAIL when
// it does not fit.
HRESULT HrMapiSvcInfPath(LPSTR lpszPath, DWORD cchPath, BOOL fMapLastError)
{
    // One more than MAX_PATH, so that a directory of exactly MAX_PATH characters still fits with
    // its terminator.
    char szSystemDirectory[MAX_PATH + 1];
    // GetSystemDirectoryA returns the size it needs when the buffer is too small, and 0 on
    // failure; either case is caught on the next line.
    UINT cch = GetSystemDirectoryA(szSystemDirectory, sizeof(szSystemDirectory));
    // Only a zero return has a last error behind it, so fMapLastError lets a caller choose between
    // that error and a plain E_FAIL.
    if (cch == 0 || cch > MAX_PATH) return fMapLastError ? HrFromLastError() : E_FAIL;
    int cchPrinted = std::snprintf(lpszPath, cchPath, "%s\\%s", szSystemDirectory, szMapiSvcInf);
    // A result equal to cchPath means the text was cut short, so only a path with room for its
    // terminator succeeds.
    return cchPrinted < 0 || static_cast<DWORD>(cchPrinted) >= cchPath ? E_FAIL : S_OK;
}

// A registry string that may go into MAPISVC.INF: REG_SZ and no control characters.
HRESULT HrReadParameter(HKEY hKey, LPCSTR lpszValueName, LPBYTE* lppbData)
{
    DWORD dwType = 0;
    DWORD cbData = 0;
    // On any return after this read succeeds, *lppbData holds a GlobalAlloc block even when the
    // value is then refused, so the caller always frees it.
    HRESULT hr = HrReadRegistryValue(hKey, lpszValueName, &dwType, &cbData, lppbData);
    if (FAILED(hr)) return hr;
    if (dwType != REG_SZ) return E_FAIL;
    // The scan ends at a zero byte. HrReadRegistryValue allocates one zeroed byte past the data,
    // so a REG_SZ stored without a terminator still ends. A tab, CR or LF would break the INF
    // line.
    for (const BYTE* lpb = *lppbData; *lpb != 0; ++lpb)
        if (*lpb < 0x20 || *lpb == 0x7F) return E_FAIL;
    return S_OK;
}

// Nulling the pointer after freeing lets the cleanup path free every block unconditionally,
// including ones a failed read left null.
void FreeGlobalBlock(LPBYTE* lppb)
{
    if (*lppb != nullptr) GlobalFree(*lppb);
    *lppb = nullptr;
}

// Writes the rows, adds the service to the profile and takes the [Services] row out
// again, with the other agents of the machine kept out of MAPISVC.INF meanwhile.
HRESULT HrAddAgentService(LPPROFADMIN lpProfAdmin, LPCSTR lpszProfileName, LPCSTR lpszHomeServer, LPCSTR lpszSiteName,
                          LPCSTR lpszCommonName)
{
    // The named mutex is shared by every agent on the machine, so only one of them writes
    // MAPISVC.INF and creates its service at a time.
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, szAgentServiceInfMutex);
    if (hMutex == nullptr) return HrFromLastError();
    DWORD dwWait = WaitForSingleObject(hMutex, dwAgentServiceInfWait);
    // An abandoned mutex is ours all the same: every row is written afresh below.
    if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED) {
        // A timeout gets its own code, hrAgentServiceInfBusy; any other wait failure becomes the
        // last error.
        HRESULT hr = dwWait == WAIT_TIMEOUT ? hrAgentServiceInfBusy : HrFromLastError();
        CloseHandle(hMutex);
        return hr;
    }

    LPSERVICEADMIN lpServiceAdmin = nullptr;
    // The rows must be in MAPISVC.INF before CreateMsgService runs, and the mutex is held until
    // the [Services] row is removed again.
    HRESULT hr = HrWriteAgentServiceInf(lpszHomeServer, lpszSiteName, lpszCommonName);
    if (SUCCEEDED(hr))
        hr = lpProfAdmin->AdminServices(const_cast<LPSTR>(lpszProfileName), const_cast<LPSTR>(""), 0, 0, &lpServiceAdmin);
    if (SUCCEEDED(hr))
        hr = lpServiceAdmin->CreateMsgService(const_cast<LPSTR>(szAgentServiceName),
                                              const_cast<LPSTR>(szAgentServiceDisplayName), 0, 0);
    if (SUCCEEDED(hr)) {
        char szPath[MAX_PATH + 1];
        hr = HrMapiSvcInfPath(szPath, sizeof(szPath), FALSE);
        // A null value deletes the key, so [Services] loses this agent's entry once the service
        // exists in the profile.
        if (SUCCEEDED(hr) && !WritePrivateProfileStringA("Services", szAgentServiceName, nullptr, szPath))
            hr = HrFromLastError();
    }
    // UlRelease runs even when AdminServices failed and lpServiceAdmin is still null; the mutex is
    // released on every path that took it.
    UlRelease(lpServiceAdmin);
    ReleaseMutex(hMutex);
    CloseHandle(hMutex);
    return hr;
}

}  // namespace

HRESULT HrMakeUniqueProfileName(LPCSTR lpszPrefix, ULONG cbBuffer, LPSTR lpszBuffer)
{
    // The buffer is cleared before the prefix is checked, so every failure after this line leaves
    // an empty string behind.
    if (lpszBuffer == nullptr) return E_INVALIDARG;
    std::memset(lpszBuffer, 0, cbBuffer);
    if (lpszPrefix == nullptr) return E_INVALIDARG;
    SYSTEMTIME st;
    FILETIME ft;
    GetSystemTime(&st);
    if (!SystemTimeToFileTime(&st, &ft)) {
        HRESULT hr = HrFromLastError();
        std::memset(lpszBuffer, 0, cbBuffer);
        return hr;
    }
    // The name is the prefix, a space and 24 hex digits (process ID, then the two halves of the
    // current time); with prefix "Agent" it needs 5 + 1 + 24 + 1 = 31 bytes.
    int cchPrinted = std::snprintf(lpszBuffer, cbBuffer, "%s %08x%08x%08x", lpszPrefix, GetCurrentProcessId(),
                                   ft.dwHighDateTime, ft.dwLowDateTime);
    // A result equal to cbBuffer means the name was cut short, so it is wiped and E_FAIL is
    // returned rather than passing a truncated name on.
    if (cchPrinted < 0 || static_cast<ULONG>(cchPrinted) >= cbBuffer) {
        std::memset(lpszBuffer, 0, cbBuffer);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT HrReadRegistryValue(HKEY hKey, LPCSTR lpszValueName, DWORD* lpdwType, DWORD* lpcbData, LPBYTE* lppbData)
{
    *lppbData = nullptr;
    DWORD dwType = 0;
    DWORD cbData = 0;
    // The first query only asks for the size. *lppbData is already null, so it is null on every
    // failure path.
    LONG lResult = RegQueryValueExA(hKey, lpszValueName, nullptr, &dwType, nullptr, &cbData);
    if (lResult != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));
    // GPTR gives zeroed memory, and the one byte more keeps a terminator after the data even when
    // the stored string has none.
    auto* lpbData = static_cast<LPBYTE>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cbData) + 1));
    if (lpbData == nullptr) return HrFromLastError();
    // cbData still holds the size from the first query, so a value that grew in between fails
    // here; the block is then freed.
    lResult = RegQueryValueExA(hKey, lpszValueName, nullptr, &dwType, lpbData, &cbData);
    if (lResult != ERROR_SUCCESS) {
        GlobalFree(lpbData);
        return HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));
    }
    *lpdwType = dwType;
    *lpcbData = cbData;
    *lppbData = lpbData;
    return S_OK;
}

HRESULT HrWriteAgentServiceInf(LPCSTR lpszHomeServer, LPCSTR lpszSiteName, LPCSTR lpszCommonName)
{
    BYTE rgbVersion[sizeof(ULONG)];
    std::memcpy(rgbVersion, &ulAgentServiceVersion, sizeof(rgbVersion));
    char szVersion[9];
    // Exactly eight hex digits are expected, two for each byte of ulAgentServiceVersion.
    if (std::snprintf(szVersion, sizeof(szVersion), "%02x%02x%02x%02x", rgbVersion[0], rgbVersion[1], rgbVersion[2],
                      rgbVersion[3]) != 8)
        return E_FAIL;

    // The mailbox name is the site name followed directly by the common name; the + 1 is for the
    // terminator.
    SIZE_T cbMailboxName = static_cast<SIZE_T>(lstrlenA(lpszSiteName)) + lstrlenA(lpszCommonName) + 1;
    auto* lpszMailboxName = static_cast<LPSTR>(GlobalAlloc(GMEM_FIXED, cbMailboxName));
    if (lpszMailboxName == nullptr) return HrFromLastError();
    HRESULT hr = S_OK;
    int cchPrinted = std::snprintf(lpszMailboxName, cbMailboxName, "%s%s", lpszSiteName, lpszCommonName);
    if (cchPrinted < 0 || static_cast<SIZE_T>(cchPrinted) >= cbMailboxName) hr = E_FAIL;

    char szPath[MAX_PATH + 1];
    // If building the name failed, the path is never built and the loop below writes nothing.
    if (SUCCEEDED(hr)) hr = HrMapiSvcInfPath(szPath, sizeof(szPath), TRUE);
    for (const AgentServiceRow& row : rgAgentServiceRows) {
        // hr is checked at the top of each pass, so the first failed write ends the loop and the
        // rows after it stay unwritten.
        if (FAILED(hr)) break;
        char szKey[9];
        LPCSTR lpszKey = row.lpszKey;
        if (lpszKey == nullptr) {
            // With no key name, the key is the tag in lowercase hex without leading zeros; eight
            // digits and a terminator fit in szKey.
            std::snprintf(szKey, sizeof(szKey), "%x", row.ulTag);
            lpszKey = szKey;
        }
        LPCSTR lpszValue = row.rv == RowValue::HomeServer    ? lpszHomeServer
                           : row.rv == RowValue::MailboxName ? lpszMailboxName
                           : row.rv == RowValue::Version     ? szVersion
                                                             : row.lpszValue;
        if (!WritePrivateProfileStringA(row.lpszSection, lpszKey, lpszValue, szPath)) hr = HrFromLastError();
    }
    // Every write is on disk at once here, but the flush is what the file's contract asks for.
    if (SUCCEEDED(hr)) WritePrivateProfileStringA(nullptr, nullptr, nullptr, szPath);
    // The mailbox name is freed on every path that allocated it, after the last write that uses
    // it.
    GlobalFree(lpszMailboxName);
    return hr;
}

HRESULT HrCheckProfileExists(LPPROFADMIN lpProfAdmin, LPCSTR lpszProfileName)
{
    LPMAPITABLE lpTable = nullptr;
    HRESULT hr = lpProfAdmin->GetProfileTable(0, &lpTable);
    if (FAILED(hr)) return hr;
    SizedSPropTagArray<1> sptaDisplayName = {1, {PR_DISPLAY_NAME}};
    LPSRowSet lpRows = nullptr;
    hr = HrQueryAllRows(lpTable, sptaDisplayName.get(), nullptr, nullptr, 0, &lpRows);
    if (SUCCEEDED(hr)) {
        // Rows whose first column is missing or not an 8-bit string are skipped; a name found
        // case-insensitively gives E_ACCESSDENIED, otherwise S_OK.
        hr = S_OK;
        for (ULONG iRow = 0; iRow < lpRows->cRows; ++iRow) {
            const SRow& row = lpRows->aRow[iRow];
            if (row.cValues < 1 || PROP_TYPE(row.lpProps[0].ulPropTag) != PT_STRING8) continue;
            if (lstrcmpiA(row.lpProps[0].Value.lpszA, lpszProfileName) == 0) {
                hr = E_ACCESSDENIED;
                break;
            }
        }
    }
    FreeProws(lpRows);
    UlRelease(lpTable);
    return hr;
}

HRESULT HrCreateAgentProfile(LPCSTR lpszServiceName, LPCSTR lpszProfileName)
{
    char szSubKey[MAX_PATH + 1];
    int cchPrinted = std::snprintf(szSubKey, sizeof(szSubKey), szParametersKeyFormat, lpszServiceName);
    // A service name too long for the key path fails with E_FAIL before the registry is touched.
    if (cchPrinted < 0 || static_cast<size_t>(cchPrinted) >= sizeof(szSubKey)) return E_FAIL;

    HKEY hKey = nullptr;
    LONG lResult = RegOpenKeyExA(HKEY_LOCAL_MACHINE, szSubKey, 0, KEY_ALL_ACCESS, &hKey);
    if (lResult != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));

    LPBYTE lpbHomeServer = nullptr;
    LPBYTE lpbSiteName = nullptr;
    LPBYTE lpbObjectGuid = nullptr;
    LPBYTE lpbCommonName = nullptr;
    LPPROFADMIN lpProfAdmin = nullptr;

    // Each read runs only if the one before it succeeded, and the rest are skipped after the first
    // failure, but every buffer is freed below in any case.
    HRESULT hr = HrReadParameter(hKey, "HomeDSA", &lpbHomeServer);
    if (SUCCEEDED(hr)) hr = HrReadParameter(hKey, "SiteDN", &lpbSiteName);
    if (SUCCEEDED(hr)) hr = HrReadParameter(hKey, "ObjectGUID", &lpbObjectGuid);
    // The ObjectGUID parameter must match szInstallationGuid case-insensitively; a mismatch stops
    // before any profile is made.
    if (SUCCEEDED(hr) && lstrcmpiA(reinterpret_cast<LPCSTR>(lpbObjectGuid), szInstallationGuid) != 0) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = HrReadParameter(hKey, "CommonName", &lpbCommonName);
    if (SUCCEEDED(hr)) hr = MAPIAdminProfiles(0, &lpProfAdmin);
    if (SUCCEEDED(hr) && FAILED(lpProfAdmin->CreateProfile(const_cast<LPSTR>(lpszProfileName), nullptr, 0, 0)))
        hr = HrCheckProfileExists(lpProfAdmin, lpszProfileName) == E_ACCESSDENIED ? E_ACCESSDENIED : E_FAIL;
    if (SUCCEEDED(hr))
        hr = HrAddAgentService(lpProfAdmin, lpszProfileName, reinterpret_cast<LPCSTR>(lpbHomeServer),
                               reinterpret_cast<LPCSTR>(lpbSiteName), reinterpret_cast<LPCSTR>(lpbCommonName));

    // The cleanup runs whatever hr is; a profile already created stays in place even when adding
    // the service failed.
    FreeGlobalBlock(&lpbHomeServer);
    FreeGlobalBlock(&lpbSiteName);
    FreeGlobalBlock(&lpbObjectGuid);
    FreeGlobalBlock(&lpbCommonName);
    RegCloseKey(hKey);
    UlRelease(lpProfAdmin);
    // Both hives are flushed, so the profile changes reach disk before the function returns.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RegFlushKey(HKEY_CURRENT_USER);
    return hr;
}

HRESULT HrDeleteAgentProfile(LPCSTR lpszProfileName)
{
    LPPROFADMIN lpProfAdmin = nullptr;
    HRESULT hr = MAPIAdminProfiles(0, &lpProfAdmin);
    // DeleteProfile runs only when the profile administration object was obtained; its result is
    // what the caller gets.
    if (SUCCEEDED(hr)) hr = lpProfAdmin->DeleteProfile(const_cast<LPSTR>(lpszProfileName), 0);
    UlRelease(lpProfAdmin);
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RegFlushKey(HKEY_CURRENT_USER);
    return hr;
}
