// ConfigWatcher: keeps the agent's view of the configuration sections on its own
// directory object current, calling each watched section's callback when its bytes change.
#pragma once

#include "simhost/kernel.h"
#include "simhost/mapi.h"
#include "simhost/mapi_session.h"

// The property set of the two named properties on the agent's directory object.
const GUID guidAgentConfiguration = {0x48862A08, 0xF786, 0x0114, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
const LONG lidChangeCounter = 0x10078;
const LONG lidConfigSections = 0x26481;

// Called with the decoded values of a section, or with 0 and null when the section is
// absent or empty. On a non-negative result it owns lpProps (MAPIFreeBuffer); on a
// failure the watcher frees them and offers the same data again at the next refresh.
// The context is the caller's, pointer-sized so that it can carry a pointer.
using ConfigSectionCallback = HRESULT (*)(ULONG_PTR ulContext, LPCWSTR lpwszSection, ULONG cValues,
                                          LPSPropValue lpProps);

// One watched section: one MAPI buffer with its two names chained to it.
struct ConfigSection {
    ConfigSection* lpNext;
    LPSTR lpszName;
    LPWSTR lpwszName;
    LPBYTE lpbLastSeen;  // into the watcher's snapshot; null while the section is absent
    ULONG cbLastSeen;
    ConfigSectionCallback lpfnCallback;
    ULONG_PTR ulContext;
    BOOL fForce;  // set while registering: the next dispatch calls back even when unchanged
};

// The watcher: one zero-filled MAPI buffer.
struct ConfigWatcher {
    LPMAPISESSION lpSession;  // not owned
    LPMAPIPROP lpIdentity;    // owned
    ULONG ulPollInterval;     // ms; 0: no poll thread
    ULONG ulCounterTag;
    ULONG ulSectionsTag;
    CRITICAL_SECTION csLock;
    HANDLE hPollStopEvent;
    HANDLE hPollThread;
    DWORD dwPollThreadId;
    ULONG ulLastCounter;
    LPSPropValue lpSnapshot;  // one PT_MV_BINARY value with its data, or null
    ConfigSection* lpSectionList;  // newest first
    BOOL fStopRequested;  // under csLock: the poll thread ends at its next wake-up
};

// HrOpenConfigWatcher: opens the session's identity object, finds the two named
// properties and refreshes once; with a poll interval, starts the poll thread. Nothing is
// handed out on failure.
HRESULT HrOpenConfigWatcher(LPMAPISESSION lpSession, ULONG ulPollInterval, ConfigWatcher** lppWatcher);

// HrWatchConfigSection: registers the section and calls its callback once now; the
// result is that call's. A refused section is not watched.
HRESULT HrWatchConfigSection(ConfigWatcher* lpWatcher, LPCSTR lpszSection, ConfigSectionCallback lpfnCallback,
                             ULONG_PTR ulContext);

// HrRefreshConfigWatcher: S_OK when nothing changed or every section was dispatched;
// MAPI_W_ERRORS_RETURNED when the sections could only partly be read (nothing done); a
// failure of the counter, the sections, a decode or a callback, with the watcher as before.
HRESULT HrRefreshConfigWatcher(ConfigWatcher* lpWatcher);

// HrCloseConfigWatcher: ends the poll thread and frees everything; S_OK for null, E_FAIL
// when signalling or joining the poll thread failed. After a failed signal the poll
// thread still ends at its next wake-up, so the close waits at most one poll interval.
HRESULT HrCloseConfigWatcher(ConfigWatcher* lpWatcher);

// The poll thread: refreshes every poll interval until stopped or a refresh fails.
DWORD ConfigPollThreadProc(LPVOID lpParameter);

// The steps of the watcher, each usable alone.
HRESULT HrDispatchConfigSection(LPSPropValue lpSnapshot, ConfigSection* lpSection);
HRESULT HrPopSectionRecord(ConfigSection** lppSectionList);
HRESULT HrOpenSessionIdentity(LPMAPISESSION lpSession, LPMAPIPROP* lppIdentity);
// The tag as GetIDsFromNames gives it; MAPI_E_NOT_FOUND when the name has none.
HRESULT HrGetNamedPropTag(LPMAPIPROP lpObject, LONG lid, ULONG* lpulTag);
// MAPI_E_NOT_FOUND when the object lacks the property; E_FAIL for any other failure or a
// value that is not a PT_LONG. *lplValue is 0 unless the read succeeded.
HRESULT HrGetLongProp(LPMAPIPROP lpObject, ULONG ulPropTag, LONG* lplValue);
