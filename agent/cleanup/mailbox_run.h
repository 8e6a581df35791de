// One scheduled cleanup run: each configured container entry is read, its address-book
// container opened by a path of display names, and each of its mail users' mailboxes
// cleaned; a summary of the run closes it.
#pragma once

#include <string>

#include "cleanup_stats.h"
#include "simhost/mapi_addressbook.h"

inline constexpr size_t cchContainerPath = 1023 + 1;
inline constexpr size_t cchEntryNumber = 11 + 1;
inline constexpr size_t cchStoreDN = 255 + 1;

// The whole run, start event to summary; nothing is returned to the schedule.
void RunMailboxCleanup();

// Fills szPath (cchContainerPath) with the entry's container path and returns the
// characters of the entry that the name took with its separator; 0 when the name does
// not end with the separator inside the entry or the path does not fit.
size_t CchBuildContainerPath(ULONG iEntry, LPSTR szPath);
// Reads the number field at pszField, which ends at the configured separator, into
// *pulValue (0 becomes 200) and returns the characters it took with its separator; 0
// when the field does not end inside the text or is longer than 11 characters.
// A number above or below the 32-bit range is held at its end of that range.
size_t CchParseEntryNumber(LPCSTR pszField, ULONG* pulValue);
HRESULT HrOpenContainerByPath(LPCSTR pszPath, char chDelimiter, LPABCONT* lppContainer);
HRESULT HrFindContainerEntryId(LPABCONT lpRoot, LPCSTR pszPath, char chDelimiter, ULONG* lpcbEntryId,
                               LPENTRYID* lppEntryId);
HRESULT HrFindChildEntryId(LPABCONT lpContainer, LPCSTR pszName, ULONG* lpcbEntryId, LPENTRYID* lppEntryId);
HRESULT HrProcessContainerMailboxes(LPABCONT lpContainer, LPCSTR pszStoreDN, LPCSTR pszExclusions,
                                    CleanupStats* lpStats);
BOOL FIsNameExcluded(LPCSTR pszList, LPCSTR pszName);
// Copies the text up to the next comma or its end, whole, into *pstrToken and returns
// the characters taken, with the comma when one stopped it.
size_t CchNextListToken(LPCSTR pszText, std::string* pstrToken);
