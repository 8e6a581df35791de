#include "scan_options.h"

#include <cstdio>
#include <cstring>

#include "list_split.h"

namespace {

constexpr DWORD dwDefaultDelay = 300000;
constexpr DWORD dwShortestDelay = 15000;

BOOL FIsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

// Reads the delay in seconds as an unsigned decimal number and gives it in milliseconds.
// A value whose milliseconds do not fit 32 bits, or a negative one (which would wrap to
// a pause of weeks), is refused rather than turned into a surprising pause.
BOOL FParseDelay(const char* psz, DWORD* pdwDelay)
{
    while (FIsBlank(*psz)) ++psz;
    BOOL fNegative = FALSE;
    if (*psz == '+' || *psz == '-') fNegative = *psz++ == '-';
    uint64_t ullSeconds = 0;
    for (; *psz >= '0' && *psz <= '9'; ++psz) {
        ullSeconds = ullSeconds * 10 + static_cast<uint64_t>(*psz - '0');
        if (ullSeconds * 1000 > 0xFFFFFFFFull) return FALSE;
    }
    if (fNegative && ullSeconds != 0) return FALSE;
    *pdwDelay = static_cast<DWORD>(ullSeconds * 1000);
    return TRUE;
}

// Splits the list argument into the server slots; a list of more than 16 names is refused,
// since the scan state holds 16.
BOOL FSplitServers(char* pszList, ScanOptions* pOptions)
{
    pOptions->cServers = 0;
    char* pszRest = pszList;
    while (char* pszServer = PszNextListItem(&pszRest)) {
        if (pOptions->cServers == cMaxServers) return FALSE;
        pOptions->rgpszServers[pOptions->cServers++] = pszServer;
    }
    return TRUE;
}

}  // namespace

BOOL ParseArgs(int argc, char** argv, ScanOptions* pOptions)
{
    if (argc < 2) return FALSE;
    std::memset(pOptions, 0, sizeof(*pOptions));
    BOOL fFile = FALSE;
    BOOL fList = FALSE;
    for (int iArg = 1; iArg < argc; ++iArg) {
        char* pszArg = argv[iArg];
        if (pszArg[0] != '-' && pszArg[0] != '/') {
            if (!FSplitServers(pszArg, pOptions)) return FALSE;
            fList = TRUE;
            continue;
        }
        char chOption = pszArg[1];
        if (chOption != 'f' && chOption != 'F' && chOption != 't' && chOption != 'T') return FALSE;
        if (iArg + 1 >= argc) return FALSE;
        const char* pszValue = argv[++iArg];
        if (chOption == 'f' || chOption == 'F') {
            // A path that does not fit is refused: a cut path would name another file.
            if (std::strlen(pszValue) >= cchConfigFile) return FALSE;
            std::strcpy(pOptions->szConfigFile, pszValue);
            fFile = TRUE;
        } else if (!FParseDelay(pszValue, &pOptions->dwDelay)) {
            return FALSE;
        }
    }
    if (pOptions->dwDelay == 0) pOptions->dwDelay = dwDefaultDelay;
    if (pOptions->dwDelay <= dwShortestDelay) pOptions->dwDelay = dwShortestDelay;
    return fFile && fList;
}

void PrintUsage()
{
    // Every line on standard error ends as the system's message texts in the failure
    // reports do.
    std::fputs("ORSKEL.EXE\tEvent log monitoring utility.\r\n", stderr);
    std::fputs("Usage: orskel -f <config file> [-t <delay in seconds>] server-list\r\n", stderr);
    std::fputs("Example: orskel -f test1.cfg -t 30 server1,server2,server4\r\n", stderr);
}
