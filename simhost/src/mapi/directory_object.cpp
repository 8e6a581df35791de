/*
 * Gives a directory object as an IMAPIProp that also answers IID_IMailUser, holding nothing but
 * the object's id and reading its row from the thread's machine database at each GetProps.
 * GetProps builds the properties every directory object has from that row: entry ID, object and
 * display type, display name, address type "EX" and the DN as e-mail address. It adds the object's
 * own stored properties and passes them, with the asked tags, to answer_props. GetIDsFromNames
 * maps named properties to ids in the same database. Both run inside machine_call, so a database
 * exception becomes MAPI_E_CALL_FAILED with a line on standard error.
 */
#include "mapi/directory_object.h"

#include <string>
#include <vector>

#include "common/utf16.h"
#include "machine/directory.h"
#include "machine/thread_database.h"
#include "mapi/directory_entry_id.h"
#include "mapi/machine_call.h"
#include "mapi/object_base.h"
#include "mapi/prop_object.h"
#include "mapi/recorded_calls.h"
#include "mapi/stored_value.h"
#include "simhost/mapi_admin.h"
#include "simhost/mapi_session.h"
#include "simhost/mapi_util.h"

namespace simhost::mapi {
namespace {

// MAPI tags hold the type in the low 16 bits: 0x0102 is binary, 0x0003 a long and 0x001E an 8-bit
// string.
constexpr ULONG PR_ENTRYID = 0x0FFF0102;
constexpr ULONG PR_OBJECT_TYPE = 0x0FFE0003;
constexpr ULONG PR_DISPLAY_TYPE = 0x39000003;
constexpr ULONG PR_ADDRTYPE = 0x3002001E;
constexpr ULONG PR_EMAIL_ADDRESS = 0x3003001E;

class DirectoryProp final : public ObjectBase<IMAPIProp> {
public:
    explicit DirectoryProp(int64_t objectId) : objectId_(objectId) {}

    // No extended error is ever kept, so any valid call gets a null MAPIERROR and S_OK.
    HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError) override
    {
        if (lppMAPIError == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppMAPIError = nullptr;
        return S_OK;
    }

    HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                     LPSPropValue* lppPropArray) override
    {
        // The outputs are cleared before any other check, so every failing return leaves the
        // caller a count of 0 and a null array.
        if (lpcValues == nullptr || lppPropArray == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lpcValues = 0;
        *lppPropArray = nullptr;
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMAPIProp::GetProps with MAPI_UNICODE");
        if (recording_calls()) record_call("IMAPIProp::GetProps", ulFlags, tags_text(lpPropTagArray));
        if (auto failure = injected_failure("IMAPIProp::GetProps")) return *failure;
        return machine_call("IMAPIProp::GetProps", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            // A row removed since the object was opened gives MAPI_E_OBJECT_DELETED, because
            // nothing is kept from the earlier read.
            auto object = machine::directory_object(database, objectId_);
            if (!object) return MAPI_E_OBJECT_DELETED;
            // The arena and `own` both end with this lambda, so answer_props is the last thing
            // that may use the values built into it.
            PropertyArena arena;
            std::vector<SPropValue> own = properties_of(database, *object, lpPropTagArray, arena);
            return answer_props(own, lpPropTagArray, lpcValues, lppPropArray);
        });
    }

    HRESULT GetIDsFromNames(ULONG cPropNames, LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                            LPSPropTagArray* lppPropTags) override
    {
        if (lppPropTags == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppPropTags = nullptr;
        if (cPropNames == 0 || lppPropNames == nullptr) return not_built("IMAPIProp::GetIDsFromNames of every name");
        for (ULONG index = 0; index < cPropNames; ++index) {
            const MAPINAMEID* name = lppPropNames[index];
            // Every name is checked before any allocation or database work, so a bad one returns
            // MAPI_E_INVALID_PARAMETER with nothing to free; an MNID_STRING name also needs its
            // string.
            if (name == nullptr || name->lpguid == nullptr || (name->ulKind != MNID_ID && name->ulKind != MNID_STRING) ||
                (name->ulKind == MNID_STRING && name->Kind.lpwstrName == nullptr))
                return MAPI_E_INVALID_PARAMETER;
        }
        if (auto failure = injected_failure("IMAPIProp::GetIDsFromNames")) return *failure;
        return machine_call("IMAPIProp::GetIDsFromNames", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            LPVOID block = nullptr;
            // Sized by CbNewSPropTagArray for cPropNames tags, so there is one slot per name in
            // the caller's order.
            if (SCODE sc = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(cPropNames)), &block); FAILED(sc))
                return sc;
            auto* tags = static_cast<LPSPropTagArray>(block);
            tags->cValues = cPropNames;
            bool missing = false;
            try {
                for (ULONG index = 0; index < cPropNames; ++index) {
                    machine::PropertyName name = property_name(*lppPropNames[index]);
                    // With MAPI_CREATE an unknown name gets a new id; without it, a look-up that
                    // finds none gives nullopt.
                    std::optional<uint16_t> id = (ulFlags & MAPI_CREATE) != 0
                                                     ? machine::make_named_property_id(database, name)
                                                     : machine::named_property_id(database, name);
                    // A name without an id keeps its slot as PROP_TAG(PT_ERROR, 0); e.g. three
                    // names of which one is unknown give three tags, one of them an error tag, and
                    // MAPI_W_ERRORS_RETURNED.
                    tags->aulPropTag[index] = id ? PROP_TAG(PT_UNSPECIFIED, *id) : PROP_TAG(PT_ERROR, 0);
                    missing = missing || !id;
                }
            } catch (...) {
                MAPIFreeBuffer(tags);
                throw;
            }
            *lppPropTags = tags;
            return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
        });
    }

    HRESULT SaveChanges(ULONG) override { return not_built("IMAPIProp::SaveChanges of a directory object"); }
    HRESULT GetPropList(ULONG, LPSPropTagArray*) override { return not_built("IMAPIProp::GetPropList"); }
    HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override
    {
        return not_built("IMAPIProp::OpenProperty");
    }
    HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override
    {
        return not_built("IMAPIProp::SetProps of a directory object");
    }
    HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override
    {
        return not_built("IMAPIProp::DeleteProps of a directory object");
    }
    HRESULT CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                   LPSPropProblemArray*) override
    {
        return not_built("IMAPIProp::CopyTo");
    }
    HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG, LPSPropProblemArray*) override
    {
        return not_built("IMAPIProp::CopyProps");
    }
    HRESULT GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG*, LPMAPINAMEID**) override
    {
        return not_built("IMAPIProp::GetNamesFromIDs");
    }

private:
    std::span<const IID> interface_ids() const override
    {
        // The interfaces QueryInterface answers for this object.
        static constexpr IID ids[] = {IID_IMAPIProp, IID_IMailUser};
        return ids;
    }

    // The GUID's bytes are the set. A numeric name keeps lID; a string name is stored as UTF-8
    // with id left at 0.
    static machine::PropertyName property_name(const MAPINAMEID& name)
    {
        const auto* set = reinterpret_cast<const std::byte*>(name.lpguid);
        machine::PropertyName stored{machine::Blob(set, set + sizeof(GUID)), name.ulKind == MNID_ID, 0, {}};
        if (stored.numeric)
            stored.id = name.Kind.lID;
        else
            stored.name = utf8_from_utf16(name.Kind.lpwstrName);
        return stored;
    }

    // Those every directory object has, and of the object's own those asked for (null: all).
    // The agent's configuration sections are one of its own, many megabytes on a big site:
    // a read of its change counter alone must not copy them.
    static std::vector<SPropValue> properties_of(machine::Database& database, const machine::DirectoryObject& object,
                                                 const SPropTagArray* asked, PropertyArena& arena)
    {
        // The fixed properties come first, in this order, and the object's stored ones after them.
        std::vector<SPropValue> values;
        auto text = [&](ULONG tag, const std::string& value) {
            values.push_back(from_column(tag, value, arena));
        };
        auto number = [&](ULONG tag, ULONG value) {
            // The ULONG goes through LONG so a value above 0x7FFFFFFF keeps the bits of a signed
            // PT_LONG; e.g. 0x80000000 is stored as -2147483648.
            values.push_back(from_column(tag, int64_t{static_cast<LONG>(value)}, arena));
        };
        // The display type is worked out once and used both inside the entry ID and as
        // PR_DISPLAY_TYPE.
        ULONG displayType = display_type_of(object.object_class);
        auto entryId = directory_entry_id(object.dn, displayType);
        values.push_back(from_column(PR_ENTRYID, machine::Blob(reinterpret_cast<const std::byte*>(entryId.data()),
                                                               reinterpret_cast<const std::byte*>(entryId.data() + entryId.size())),
                                     arena));
        number(PR_OBJECT_TYPE, object_type_of(object.object_class));
        number(PR_DISPLAY_TYPE, displayType);
        text(PR_DISPLAY_NAME, object.display_name);
        text(PR_ADDRTYPE, "EX");
        text(PR_EMAIL_ADDRESS, object.dn);
        // A null tag array asks for all properties, so every stored property of the object is
        // added.
        if (asked == nullptr) {
            for (const auto& property : machine::object_properties(database, object.id))
                values.push_back(from_column(property.tag, property.value, arena));
            return values;
        }
        for (ULONG index = 0; index < asked->cValues; ++index) {
            // Looked up by property id alone, so a tag asked with another type still finds the
            // stored value under its stored tag. An id with no stored value adds nothing here.
            auto property = machine::object_property(database, object.id, PROP_ID(asked->aulPropTag[index]));
            if (property) values.push_back(from_column(property->tag, property->value, arena));
        }
        return values;
    }

    const int64_t objectId_;
};

}  // namespace

IMAPIProp* new_directory_object(int64_t objectId)
{
    return make_object<DirectoryProp>(objectId);
}

}  // namespace simhost::mapi
