// The IMAPIProp part shared by the objects of the message stores and the address book:
// GetProps answered from the values an object gives for itself, and the property calls
// that none of them builds, reported as such under the object's own interface name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/database.h"
#include "mapi/machine_call.h"
#include "mapi/object_base.h"
#include "mapi/recorded_calls.h"
#include "mapi/stored_value.h"
#include "machine/thread_database.h"
#include "simhost/mapi_prop.h"

namespace simhost::mapi {

// The values of `tags` from `own` (null tags: all of them) in one new MAPI buffer; a tag
// that `own` lacks gives PT_ERROR with MAPI_E_NOT_FOUND and MAPI_W_ERRORS_RETURNED. A tag
// of type PT_UNSPECIFIED takes the value's own type.
HRESULT answer_props(std::span<const SPropValue> own, const SPropTagArray* tags, ULONG* lpcValues,
                     LPSPropValue* lppPropArray);
// Values whose data live in `arena`, for objects that give their properties. A string is
// given as the database keeps it (UTF-8) and handed out in the ANSI code page.
SPropValue string_value(ULONG tag, std::string_view utf8, PropertyArena& arena);
SPropValue binary_value(ULONG tag, std::span<const BYTE> bytes, PropertyArena& arena);
SPropValue long_value(ULONG tag, ULONG number);
SPropValue boolean_value(ULONG tag, bool truth);
// A PT_SYSTIME value from a file time (100 ns units since 1601, UTC).
SPropValue time_value(ULONG tag, int64_t fileTime);

// True when `asked` is null (every property) or holds the tag's identifier.
bool asks_for(const SPropTagArray* asked, ULONG tag);
// The tags as text for the record of calls: "0x35DF0003 0x35E00102".
std::string tags_text(const SPropTagArray* tags);

template <typename Interface>
class PropObject : public ObjectBase<Interface> {
public:
    // `interfaceName` ("IMsgStore", "IMAPIFolder", ...) names the calls in reports and in
    // the record of calls.
    explicit PropObject(std::string_view interfaceName) : interfaceName_(interfaceName) {}

    HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError) override
    {
        if (lppMAPIError == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppMAPIError = nullptr;
        return S_OK;
    }

    // See simhost/mapi_store.h for the contract.
    HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                     LPSPropValue* lppPropArray) override
    {
        std::string call = name("GetProps");
        if (lpcValues == nullptr || lppPropArray == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lpcValues = 0;
        *lppPropArray = nullptr;
        if (recording_calls()) record_call(call, ulFlags, tags_text(lpPropTagArray));
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built(call + " with MAPI_UNICODE");
        if (auto failure = injected_failure(call)) return *failure;
        return machine_call(call, [&]() -> HRESULT {
            PropertyArena arena;
            auto own = own_properties(machine::thread_database(), arena, lpPropTagArray);
            if (!own) return MAPI_E_OBJECT_DELETED;
            return answer_props(*own, lpPropTagArray, lpcValues, lppPropArray);
        });
    }

    HRESULT SaveChanges(ULONG) override { return not_built(name("SaveChanges")); }
    HRESULT GetPropList(ULONG, LPSPropTagArray*) override { return not_built(name("GetPropList")); }
    HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return not_built(name("OpenProperty")); }
    HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override { return not_built(name("SetProps")); }
    HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override { return not_built(name("DeleteProps")); }
    HRESULT CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                   LPSPropProblemArray*) override
    {
        return not_built(name("CopyTo"));
    }
    HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG, LPSPropProblemArray*) override
    {
        return not_built(name("CopyProps"));
    }
    HRESULT GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG*, LPMAPINAMEID**) override
    {
        return not_built(name("GetNamesFromIDs"));
    }
    HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override
    {
        return not_built(name("GetIDsFromNames"));
    }

protected:
    ~PropObject() override { record_call(name("Release")); }

    // The object's values as they are now, their data in `arena`; nullopt when the object
    // is gone. `asked` (null: all) lets it leave out costly values nobody asked for. May
    // throw (the call then fails with MAPI_E_CALL_FAILED).
    virtual std::optional<std::vector<SPropValue>> own_properties(machine::Database& database, PropertyArena& arena,
                                                                  const SPropTagArray* asked) = 0;

    std::string name(std::string_view method) const
    {
        return std::string(interfaceName_) + "::" + std::string(method);
    }

private:
    std::string_view interfaceName_;
};

}  // namespace simhost::mapi
