// The folder wrappers: a folder of an open store, found as the store's IPM subtree, one
// of its special folders, or by an entry ID, opened and checked to be a folder.
#pragma once

#include "msg_store.h"

class CMapiFolder : public CMapiObject {
public:
    // lpStore is open and has read its valid-folder mask; it is not owned.
    explicit CMapiFolder(CMsgStore* lpStore) : CMapiObject(lpStore) {}
    // Releases the folder and frees the property buffer; never touches the store.
    ~CMapiFolder() override;

    // Keeps the object when it is a folder; otherwise releases it: E_NOINTERFACE.
    HRESULT HrSetObject(ULONG ulObjType, LPUNKNOWN lpUnknown) override;
    // OpenEntry on the store with ulFlags | UlOpenFlags(), bound by HrSetObject.
    HRESULT HrOpenObject(ULONG ulFlags) override;

    // TRUE when the store says both entry IDs name one object. Both must be known; a
    // comparison that fails counts as different folders.
    BOOL FIsSameFolder(CMapiEntryId* lpOther);

    LPMAPIFOLDER lpFolder = nullptr;
    LPSPropValue lpFolderProps = nullptr;

protected:
    CMsgStore* LpStore() const { return static_cast<CMsgStore*>(lpParent); }
    // The getter of the kinds whose entry ID is a store property: S_AGENT_NOT_AVAILABLE
    // without a MAPI call when the store's mask lacks ulMaskBit.
    HRESULT HrGetEntryIdFromStoreProp(ULONG ulMaskBit, ULONG ulPropTag);
};

// The top of the store's IPM subtree, "Top of Information Store".
class CIpmSubtreeFolder : public CMapiFolder {
public:
    using CMapiFolder::CMapiFolder;
    HRESULT HrGetEntryId() override;
};

// The store's receive folder for the default message class.
class CInboxFolder : public CMapiFolder {
public:
    using CMapiFolder::CMapiFolder;
    HRESULT HrGetEntryId() override;
};

class COutboxFolder : public CMapiFolder {
public:
    using CMapiFolder::CMapiFolder;
    HRESULT HrGetEntryId() override;
};

class CSentItemsFolder : public CMapiFolder {
public:
    using CMapiFolder::CMapiFolder;
    HRESULT HrGetEntryId() override;
};

class CDeletedItemsFolder : public CMapiFolder {
public:
    using CMapiFolder::CMapiFolder;
    HRESULT HrGetEntryId() override;
};

// A folder whose entry ID is given with HrSetEntryId before it is opened.
class CEntryIdFolder : public CMapiFolder {
public:
    using CMapiFolder::CMapiFolder;
    HRESULT HrGetEntryId() override;
};
