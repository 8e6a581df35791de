/*
 * Checks an event log record in place and reads its source name and insertion strings.
 * FCheckEventRecord bounds each text it looks at inside the record's own Length. The two readers
 * rely on that check, using fixed offsets and strlen with no bounds of their own.
 */
#include "event_record.h"

#include <cstring>

namespace {

// The end of the NUL-terminated text at pch, or null when no NUL comes before pchEnd.
const char* PchTextEnd(const char* pch, const char* pchEnd)
{
    // memchr looks no further than pchEnd, so an unterminated text gives null, not a read past the
    // record.
    const void* pvNul = std::memchr(pch, '\0', static_cast<size_t>(pchEnd - pch));
    return static_cast<const char*>(pvNul);
}

}  // namespace

BOOL FCheckEventRecord(const BYTE* pbRecord, DWORD cbAvailable)
{
    if (cbAvailable < sizeof(EVENTLOGRECORD)) return FALSE;
    const auto* pRecord = reinterpret_cast<const EVENTLOGRECORD*>(pbRecord);
    DWORD cbRecord = pRecord->Length;
    if (cbRecord < sizeof(EVENTLOGRECORD) || cbRecord > cbAvailable || cbRecord % 4 != 0) return FALSE;
    const char* pchRecord = reinterpret_cast<const char*>(pbRecord);
    const char* pchEnd = pchRecord + cbRecord;
    const char* pchSourceEnd = PchTextEnd(pchRecord + sizeof(EVENTLOGRECORD), pchEnd);
    // The computer name, right after the source, must also end inside the record.
    if (pchSourceEnd == nullptr || PchTextEnd(pchSourceEnd + 1, pchEnd) == nullptr) return FALSE;
    if (pRecord->StringOffset < sizeof(EVENTLOGRECORD) || pRecord->StringOffset > cbRecord) return FALSE;
    const char* pch = pchRecord + pRecord->StringOffset;
    for (WORD iString = 0; iString < pRecord->NumStrings; ++iString) {
        // A string that would start exactly at the end, e.g. when StringOffset equals Length,
        // counts as unterminated.
        const char* pchStringEnd = pch < pchEnd ? PchTextEnd(pch, pchEnd) : nullptr;
        if (pchStringEnd == nullptr) return FALSE;
        pch = pchStringEnd + 1;
    }
    return TRUE;
}

const char* PszRecordSource(const EVENTLOGRECORD* pRecord)
{
    return reinterpret_cast<const char*>(pRecord) + sizeof(EVENTLOGRECORD);
}

DWORD CollectRecordStrings(const EVENTLOGRECORD* pRecord, const char** rgpsz, DWORD cMax)
{
    const char* psz = reinterpret_cast<const char*>(pRecord) + pRecord->StringOffset;
    DWORD cStrings = 0;
    // Stops at cMax even when NumStrings is larger, so the caller's array is never overrun.
    for (; cStrings < pRecord->NumStrings && cStrings < cMax; ++cStrings) {
        rgpsz[cStrings] = psz;
        psz += std::strlen(psz) + 1;
    }
    return cStrings;
}
