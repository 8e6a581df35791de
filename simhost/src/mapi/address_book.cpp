// IAddrBook over the machine's directory, and opening a directory entry by entry ID.
#include <algorithm>

#include "common/utf16.h"
#include "machine/organisation.h"
#include "machine/recipient_directory.h"
#include "mapi/address_book_objects.h"
#include "mapi/directory_entry_id.h"
#include "mapi/directory_object.h"
#include "mapi/prop_object.h"
#include "mapi/recipient_values.h"
#include "mapi/store_entry_id.h"
#include "simhost/mapi_util.h"

namespace simhost::mapi {
namespace {

// Scans the entry's values in order and returns the first whose full tag, type included, equals
// the one asked for. It returns nullptr when there is none, including when cValues is 0.
const SPropValue* value_of(const ADRENTRY& entry, ULONG tag)
{
    for (ULONG index = 0; index < entry.cValues; ++index)
        if (entry.rgPropVals[index].ulPropTag == tag) return &entry.rgPropVals[index];
    return nullptr;
}

// Resolves one entry without an entry ID by its display name; see IAddrBook::ResolveName.
HRESULT resolve_entry(machine::Database& database, ADRENTRY& entry)
{
    // Only an 8-bit display name is read, which is why ResolveName refuses MAPI_UNICODE. An entry
    // without one, or with a null string, is not found.
    const SPropValue* name = value_of(entry, PR_DISPLAY_NAME);
    if (name == nullptr || name->Value.lpszA == nullptr) return MAPI_E_NOT_FOUND;
    auto matches = machine::recipients_named(database, utf8_from_ansi(name->Value.lpszA));
    // The entry is left untouched unless exactly one recipient has the name. None gives
    // MAPI_E_NOT_FOUND, and two or more give MAPI_E_AMBIGUOUS_RECIP.
    if (matches.empty()) return MAPI_E_NOT_FOUND;
    if (matches.size() > 1) return MAPI_E_AMBIGUOUS_RECIP;
    // The arena holds the resolved values' buffers only until this function returns, so they are
    // duplicated into a MAPI block before the entry takes them.
    PropertyArena arena;
    std::vector<SPropValue> resolved = recipient_values(database, matches.front(), arena);
    std::vector<SPropValue> values;
    // The caller's own values are kept unless a resolved value has the same property ID, whatever
    // its type. For example, three own values of which one shares an ID with a resolved value
    // leave two, and then the resolved ones are appended after them.
    for (ULONG index = 0; index < entry.cValues; ++index) {
        const SPropValue& own = entry.rgPropVals[index];
        bool replaced = std::ranges::any_of(
            resolved, [&](const SPropValue& value) { return PROP_ID(value.ulPropTag) == PROP_ID(own.ulPropTag); });
        if (!replaced) values.push_back(own);
    }
    values.insert(values.end(), resolved.begin(), resolved.end());
    LPSPropValue copy = nullptr;
    // Everything is copied into one MAPIAllocateBuffer block. If the copy fails, the entry keeps
    // its old array.
    if (SCODE sc = ScDupPropset(static_cast<int>(values.size()), values.data(), MAPIAllocateBuffer, &copy); FAILED(sc))
        return sc;
    // The old array is released with MAPIFreeBuffer, so it must have come from MAPIAllocateBuffer.
    // It is freed only after the copy has succeeded.
    MAPIFreeBuffer(entry.rgPropVals);
    entry.rgPropVals = copy;
    entry.cValues = static_cast<ULONG>(values.size());
    return S_OK;
}

class AddressBook final : public PropObject<IAddrBook> {
public:
    AddressBook() : PropObject("IAddrBook") {}

    // See simhost/mapi_addressbook.h for the contracts.
    HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                      LPUNKNOWN* lppUnk) override
    {
        // The same routine opens entries for the containers, so both open a DN in the same way.
        return open_directory_entry("IAddrBook::OpenEntry", cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType,
                                    lppUnk);
    }

    HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                            ULONG ulFlags, ULONG* lpulResult) override
    {
        // The result is set to FALSE before either ID is decoded, so a call that fails still
        // leaves a defined answer.
        record_call("IAddrBook::CompareEntryIDs", ulFlags);
        if (lpulResult == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lpulResult = FALSE;
        auto first = directory_dn_of(entry_id_bytes(cbEntryID1, lpEntryID1));
        auto second = directory_dn_of(entry_id_bytes(cbEntryID2, lpEntryID2));
        // Both IDs must decode as directory entry IDs. Only their DNs are compared, so two IDs
        // with the same DN and different display types compare equal.
        if (!first || !second) return MAPI_E_UNKNOWN_ENTRYID;
        *lpulResult = machine::same_name(*first, *second) ? TRUE : FALSE;
        return S_OK;
    }

    HRESULT ResolveName(ULONG_PTR, ULONG ulFlags, LPSTR, LPADRLIST lpAdrList) override
    {
        record_call("IAddrBook::ResolveName", ulFlags);
        // Entries are resolved in order, and the first failure is returned at once. Entries before
        // it stay resolved, and later ones are not touched.
        if (lpAdrList == nullptr) return MAPI_E_INVALID_PARAMETER;
        if ((ulFlags & MAPI_DIALOG) != 0) return not_built("IAddrBook::ResolveName with MAPI_DIALOG");
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IAddrBook::ResolveName with MAPI_UNICODE");
        // The injected failure is checked before any entry changes.
        if (auto failure = injected_failure("IAddrBook::ResolveName")) return *failure;
        return machine_call("IAddrBook::ResolveName", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            for (ULONG index = 0; index < lpAdrList->cEntries; ++index) {
                ADRENTRY& entry = lpAdrList->aEntries[index];
                // A null array with a zero count passes this check. It has no display name, so
                // resolve_entry answers MAPI_E_NOT_FOUND for it.
                if (entry.rgPropVals == nullptr && entry.cValues != 0) return MAPI_E_INVALID_PARAMETER;
                // An entry that already carries an entry ID counts as resolved and keeps its
                // values as they are.
                if (const SPropValue* entryId = value_of(entry, PR_ENTRYID); entryId != nullptr) continue;
                if (HRESULT hr = resolve_entry(database, entry); FAILED(hr)) return hr;
            }
            return S_OK;
        });
    }

    HRESULT Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG*) override { return not_built("IAddrBook::Advise"); }
    HRESULT Unadvise(ULONG) override { return not_built("IAddrBook::Unadvise"); }
    HRESULT CreateOneOff(LPSTR, LPSTR, LPSTR, ULONG, ULONG*, LPENTRYID*) override
    {
        return not_built("IAddrBook::CreateOneOff");
    }
    HRESULT NewEntry(ULONG_PTR, ULONG, ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG*, LPENTRYID*) override
    {
        return not_built("IAddrBook::NewEntry");
    }
    HRESULT Address(ULONG_PTR*, LPADRPARM, LPADRLIST*) override { return not_built("IAddrBook::Address"); }
    HRESULT Details(ULONG_PTR*, LPFNDISMISS, LPVOID, ULONG, LPENTRYID, LPFNBUTTON, LPVOID, LPSTR, ULONG) override
    {
        return not_built("IAddrBook::Details");
    }
    HRESULT RecipOptions(ULONG_PTR, ULONG, LPADRENTRY) override { return not_built("IAddrBook::RecipOptions"); }
    HRESULT QueryDefaultRecipOpt(LPSTR, ULONG, ULONG*, LPSPropValue*) override
    {
        return not_built("IAddrBook::QueryDefaultRecipOpt");
    }
    HRESULT GetPAB(ULONG*, LPENTRYID*) override { return not_built("IAddrBook::GetPAB"); }
    HRESULT SetPAB(ULONG, LPENTRYID) override { return not_built("IAddrBook::SetPAB"); }
    HRESULT GetDefaultDir(ULONG*, LPENTRYID*) override { return not_built("IAddrBook::GetDefaultDir"); }
    HRESULT SetDefaultDir(ULONG, LPENTRYID) override { return not_built("IAddrBook::SetDefaultDir"); }
    HRESULT GetSearchPath(ULONG, LPSRowSet*) override { return not_built("IAddrBook::GetSearchPath"); }
    HRESULT SetSearchPath(ULONG, LPSRowSet) override { return not_built("IAddrBook::SetSearchPath"); }
    HRESULT PrepareRecips(ULONG, LPSPropTagArray, LPADRLIST) override { return not_built("IAddrBook::PrepareRecips"); }

    HRESULT GetProps(LPSPropTagArray, ULONG, ULONG* lpcValues, LPSPropValue* lppPropArray) override
    {
        if (lpcValues != nullptr) *lpcValues = 0;
        if (lppPropArray != nullptr) *lppPropArray = nullptr;
        return not_built("IAddrBook::GetProps");
    }

protected:
    std::optional<std::vector<SPropValue>> own_properties(machine::Database&, PropertyArena&, const SPropTagArray*) override
    {
        return std::nullopt;  // GetProps is not built
    }

private:
    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IMAPIProp, IID_IAddrBook};
        return ids;
    }
};

}  // namespace

// The caller receives the object holding the reference that make_object gives it.
IAddrBook* new_address_book() { return make_object<AddressBook>(); }

HRESULT open_directory_entry(std::string_view call, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                             ULONG ulFlags, ULONG* lpulObjType, LPUNKNOWN* lppUnk)
{
    auto bytes = entry_id_bytes(cbEntryID, lpEntryID);
    // An empty entry ID opens the root, since find_container maps "" to it. An ID that does not
    // decode gives nullopt and is recorded as "unknown".
    auto dn = bytes.empty() ? std::optional<std::string>("") : directory_dn_of(bytes);
    record_call(call, ulFlags, dn.value_or("unknown"));
    // The call is recorded before its arguments are checked, so even a rejected call appears in
    // the record.
    if (lpulObjType == nullptr || lppUnk == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulObjType = 0;
    *lppUnk = nullptr;
    if ((ulFlags & MAPI_UNICODE) != 0) return not_built(std::string(call) + " with MAPI_UNICODE");
    if (auto failure = injected_failure(call)) return *failure;
    // The checks run in a fixed order: the Unicode flag, then an injected failure, then the
    // decoding of the ID.
    if (!dn) return MAPI_E_UNKNOWN_ENTRYID;
    return machine_call(call, [&]() -> HRESULT {
        auto& database = machine::thread_database();
        // Containers are looked up first, so a DN naming a container always opens as an
        // address-book container, never as a directory object.
        if (auto container = find_container(database, *dn)) {
            if (!offered(lpInterface, {IID_IMAPIProp, IID_IMAPIContainer, IID_IABContainer, IID_IUnknown}))
                return MAPI_E_INTERFACE_NOT_SUPPORTED;
            *lpulObjType = MAPI_ABCONT;
            *lppUnk = new_ab_container(std::move(*container));
            return S_OK;
        }
        auto object = machine::find_directory_object(database, *dn);
        // Any other object must exist and be of a recipient class; otherwise the call answers
        // MAPI_E_NOT_FOUND.
        if (!object || !machine::is_recipient_class(object->object_class)) return MAPI_E_NOT_FOUND;
        IMAPIProp* entry = new_directory_object(object->id);
        LPUNKNOWN answer = entry;
        if (lpInterface != nullptr) {
            LPVOID asked = nullptr;
            // After QueryInterface the object's first reference is dropped. On success the caller
            // holds only the reference QueryInterface added, and on failure the object is released
            // and nothing is handed out.
            HRESULT hr = entry->QueryInterface(*lpInterface, &asked);
            entry->Release();
            if (FAILED(hr)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
            answer = static_cast<LPUNKNOWN>(asked);
        }
        *lpulObjType = object_type_of(object->object_class);
        *lppUnk = answer;
        return S_OK;
    });
}

}  // namespace simhost::mapi
