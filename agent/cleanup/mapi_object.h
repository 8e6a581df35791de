// The root of the engine's MAPI wrappers: the owner of one entry-ID copy, and the
// openable object that finds its entry ID and opens itself through its parent.
#pragma once

#include "simhost/mapi.h"
#include "simhost/mapi_prop.h"

// One entry ID, a MAPI buffer owned by the object; it is set at most once.
class CMapiEntryId {
public:
    CMapiEntryId() = default;
    CMapiEntryId(const CMapiEntryId&) = delete;
    CMapiEntryId& operator=(const CMapiEntryId&) = delete;
    virtual ~CMapiEntryId();

    // Copies cb bytes into a new MAPI buffer. The byte count is recorded only with the
    // copy: after a failed allocation the object holds no entry ID at all.
    HRESULT HrSetEntryId(ULONG cb, LPBYTE lpb);
    // HrSetEntryId from a PT_BINARY value. Any other value, such as the PT_ERROR of a
    // property the object lacks, is no entry ID: S_AGENT_NOT_AVAILABLE, nothing copied.
    HRESULT HrSetEntryIdFromProp(LPSPropValue lpProp);

    LPENTRYID lpEntryId = nullptr;
    ULONG cbEntryId = 0;
};

// An object that can be opened: a store through the session, a folder through its store.
class CMapiObject : public CMapiEntryId {
public:
    // lpParent is not owned: the session for a store, the store wrapper for a folder.
    explicit CMapiObject(LPVOID lpParent) : lpParent(lpParent) {}

    // S_OK when the entry ID is known, S_AGENT_NOT_AVAILABLE when the object does not
    // exist where it is looked for, or a failure.
    virtual HRESULT HrGetEntryId() = 0;
    // Keeps the object that the open step gave, when it is of the right kind.
    virtual HRESULT HrSetObject(ULONG ulObjType, LPUNKNOWN lpUnknown) = 0;
    // Opens the object by its entry ID, adding UlOpenFlags to ulFlags; S_OK at once when open.
    virtual HRESULT HrOpenObject(ULONG ulFlags) = 0;
    // Flags the class always opens with.
    virtual ULONG UlOpenFlags();

    // Finds the entry ID, then opens. A non-negative result means the object is open;
    // an object that is not available opens nothing and gives MAPI_E_NOT_FOUND.
    HRESULT HrOpen(ULONG ulFlags);

    LPVOID lpParent;
};
