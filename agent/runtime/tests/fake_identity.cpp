/*
 * Gives the fake directory object its two working property calls and the fake session its identity
 * lookup and open, handing every result out in MAPI buffers. GetIDsFromNames maps the two named
 * properties onto kCounterId and kSectionsId. GetProps answers a read of either ID from the
 * object's optional fields. OpenEntry returns the shared identity object only for the entry ID
 * that QueryIdentity hands out. Both object calls hold `guard` throughout, so a test may change
 * the fields under it from another thread.
 */
#include "fake_identity.h"

#include <cstring>

#include "config_watcher.h"

namespace agent_test {
namespace {

// QueryIdentity copies this ID out, and OpenEntry accepts only an exact byte match of it.
constexpr BYTE kEntryId[] = {0, 0, 0, 0, 'm', 'e'};

}  // namespace

HRESULT FakeIdentity::GetProps(LPSPropTagArray lpPropTagArray, ULONG, ULONG* lpcValues, LPSPropValue* lppPropArray)
{
    std::lock_guard held(guard);
    // Only the first requested tag is answered; apart from a counter failure, the result always
    // holds exactly one value.
    ULONG tag = lpPropTagArray->aulPropTag[0];
    // Reads are counted before any failure, so a failed counter read still counts.
    if (PROP_ID(tag) == kCounterId) ++counterReads;
    if (PROP_ID(tag) == kSectionsId) ++sectionReads;
    // Returns before allocating, so the caller gets no buffer and the out-parameters stay
    // untouched.
    if (PROP_ID(tag) == kCounterId && counterFailure) return *counterFailure;

    LPVOID block = nullptr;
    MAPIAllocateBuffer(sizeof(SPropValue), &block);
    auto* value = static_cast<LPSPropValue>(block);
    *value = SPropValue{PROP_TAG(PT_ERROR, PROP_ID(tag)), 0, {}};
    // An unset field, or any ID other than the two, falls through to this PT_ERROR value with
    // MAPI_W_ERRORS_RETURNED.
    value->Value.err = MAPI_E_NOT_FOUND;
    HRESULT hr = MAPI_W_ERRORS_RETURNED;
    // An injected sections error wins even when sections is also set.
    if (PROP_ID(tag) == kSectionsId && sectionsError) {
        value->Value.err = *sectionsError;
    } else if (PROP_ID(tag) == kCounterId && counter) {
        value->ulPropTag = tag;
        value->Value.l = *counter;
        hr = S_OK;
    } else if (PROP_ID(tag) == kSectionsId && sections) {
        value->ulPropTag = tag;
        value->Value.MVbin.cValues = static_cast<ULONG>(sections->size());
        LPVOID array = nullptr;
        // One spare SBinary keeps the allocation nonzero when sections is empty. Chaining it to
        // value lets one MAPIFreeBuffer on the result release the array and every copy.
        MAPIAllocateMore(static_cast<ULONG>(sizeof(SBinary) * (sections->size() + 1)), value, &array);
        value->Value.MVbin.lpbin = static_cast<SBinary*>(array);
        for (std::size_t index = 0; index < sections->size(); ++index) {
            const Bytes& bytes = (*sections)[index];
            LPVOID copy = nullptr;
            MAPIAllocateMore(static_cast<ULONG>(bytes.size()), value, &copy);
            if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
            value->Value.MVbin.lpbin[index] = {static_cast<ULONG>(bytes.size()), static_cast<LPBYTE>(copy)};
        }
        hr = S_OK;
    }
    *lpcValues = 1;
    *lppPropArray = value;
    return hr;
}

HRESULT FakeIdentity::GetIDsFromNames(ULONG cPropNames, LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                                      LPSPropTagArray* lppPropTags)
{
    std::lock_guard held(guard);
    if (ulFlags != 0) return MAPI_E_NO_SUPPORT;  // the watcher never asks to create a name
    LPVOID block = nullptr;
    MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(cPropNames)), &block);
    auto* tags = static_cast<LPSPropTagArray>(block);
    tags->cValues = cPropNames;
    HRESULT hr = S_OK;
    for (ULONG index = 0; index < cPropNames; ++index) {
        const MAPINAMEID& name = *lppPropNames[index];
        // With namesKnown false, another GUID or a string name, the name resolves to PT_ERROR.
        bool ours = namesKnown && *name.lpguid == guidAgentConfiguration && name.ulKind == MNID_ID;
        if (ours && name.Kind.lID == lidChangeCounter) {
            tags->aulPropTag[index] = PROP_TAG(PT_UNSPECIFIED, kCounterId);
        } else if (ours && name.Kind.lID == lidConfigSections) {
            tags->aulPropTag[index] = PROP_TAG(PT_UNSPECIFIED, kSectionsId);
        } else {
            tags->aulPropTag[index] = PROP_TAG(PT_ERROR, 0);
            // For example, a counter name plus a foreign one gives the counter tag, then PT_ERROR,
            // with this warning.
            hr = MAPI_W_ERRORS_RETURNED;
        }
    }
    *lppPropTags = tags;
    return hr;
}

HRESULT FakeSession::QueryIdentity(ULONG* lpcbEntryID, LPENTRYID* lppEntryID)
{
    LPVOID block = nullptr;
    MAPIAllocateBuffer(sizeof kEntryId, &block);
    std::memcpy(block, kEntryId, sizeof kEntryId);
    *lpcbEntryID = sizeof kEntryId;
    *lppEntryID = static_cast<LPENTRYID>(block);
    return S_OK;
}

HRESULT FakeSession::OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                               ULONG* lpulObjType, LPUNKNOWN* lppUnk)
{
    *lppUnk = nullptr;
    // The injected failure is checked before the ID, so it wins over any input.
    if (openFailure) return *openFailure;
    if (cbEntryID != sizeof kEntryId || std::memcmp(lpEntryID, kEntryId, cbEntryID) != 0) return MAPI_E_NOT_FOUND;
    if (lpInterface == nullptr || *lpInterface != IID_IMAPIProp || ulFlags != (MAPI_DEFERRED_ERRORS | MAPI_BEST_ACCESS))
        return MAPI_E_INVALID_PARAMETER;
    // The caller's Release balances this, which lets tests check `references`.
    identity_.AddRef();
    *lpulObjType = MAPI_MAILUSER;
    *lppUnk = &identity_;
    return S_OK;
}

}  // namespace agent_test
