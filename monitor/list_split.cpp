/*
 * Skips commas before the piece, then cuts it at the next comma so the rest begins after that
 * comma.
 */
#include "list_split.h"

char* PszNextListItem(char** ppszRest)
{
    char* psz = *ppszRest;
    if (psz == nullptr) return nullptr;
    while (*psz == ',') ++psz;
    if (*psz == '\0') {
        *ppszRest = psz;
        return nullptr;
    }
    char* pszItem = psz;
    while (*psz != '\0' && *psz != ',') ++psz;
    if (*psz == ',') *psz++ = '\0';
    *ppszRest = psz;
    return pszItem;
}
