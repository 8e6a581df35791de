// Report body composition. The text is measured first and then written whole, so any
// folder name and count fit.
#include "report_body.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char szIntroduction[] =
    "Sorvane Agent has performed an automated cleanup of folders in your mailbox. The following items have been "
    "moved because their age is beyond the system age limit.\n\n";
const char szMovedLine[] = "%u items were moved from the %s folder to the %s folder.\n";
const char szDeletedLine[] = "\n%u items were deleted.\n";
const char szClosing[] =
    "\nYou can retrieve moved items except for those that have been deleted. Old items that you want to keep should "
    "be kept in a personal folders file. Otherwise these items will be moved or deleted again the next time the "
    "system cleanup is performed.";

// Writes the body into szBody (cchBody bytes, null to measure) and returns its length.
size_t CchWriteBody(const CleanupStats* lpStats, char* szBody, size_t cchBody)
{
    // The destination stays "System Cleanup" also for folders deeper in that tree.
    LPCSTR pszDestination = lpStats->ulMode == 0 ? "Deleted Items" : "System Cleanup";
    size_t cch = 0;
    auto append = [&](int cchWritten) { cch += static_cast<size_t>(cchWritten > 0 ? cchWritten : 0); };
    auto rest = [&]() { return szBody == nullptr ? 0 : cchBody - cch; };
    auto at = [&]() { return szBody == nullptr ? nullptr : szBody + cch; };

    append(snprintf(at(), rest(), "%s", szIntroduction));
    for (const ReportLine* pLine = lpStats->pReportHead; pLine != nullptr; pLine = pLine->pNext)
        append(snprintf(at(), rest(), szMovedLine, pLine->cItems, pLine->szFolder, pszDestination));
    if (lpStats->cDeletedMailbox != 0) append(snprintf(at(), rest(), szDeletedLine, lpStats->cDeletedMailbox));
    append(snprintf(at(), rest(), "%s", szClosing));
    return cch;
}

}  // namespace

HRESULT HrComposeReportBody(const CleanupStats* lpStats, LPSTR* lppszBody)
{
    *lppszBody = nullptr;
    size_t cchBody = CchWriteBody(lpStats, nullptr, 0) + 1;
    auto pszBody = static_cast<LPSTR>(malloc(cchBody));
    if (pszBody == nullptr) return E_OUTOFMEMORY;
    CchWriteBody(lpStats, pszBody, cchBody);
    *lppszBody = pszBody;
    return S_OK;
}
