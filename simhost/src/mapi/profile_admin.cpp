// MAPIAdminProfiles and the profile administration object over the machine's profiles.
#include <string>
#include <vector>

#include "common/utf16.h"
#include "machine/profile_store.h"
#include "mapi/initialize.h"
#include "mapi/machine_call.h"
#include "mapi/object_base.h"
#include "mapi/service_admin.h"
#include "simhost/mapi_admin.h"

namespace simhost::mapi {
namespace {

// Null and "" are treated alike here; CreateProfile rejects both.
bool empty_name(LPCSTR name)
{
    return name == nullptr || *name == '\0';
}

// Holds no state of its own. Every method opens the machine database afresh inside machine_call,
// so a profile created or deleted through one call is seen by the next call on any instance.
class ProfileAdmin final : public ObjectBase<IProfAdmin> {
public:
    HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError) override
    {
        // No extended error is ever reported: the output is cleared and S_OK returned.
        if (lppMAPIError == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppMAPIError = nullptr;
        return S_OK;
    }

    HRESULT GetProfileTable(ULONG ulFlags, LPMAPITABLE* lppTable) override
    {
        if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppTable = nullptr;
        // Only the ANSI table is built; with MAPI_UNICODE the table pointer stays null.
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IProfAdmin::GetProfileTable with MAPI_UNICODE");
        if (auto failure = injected_failure("IProfAdmin::GetProfileTable")) return *failure;
        return machine_call("IProfAdmin::GetProfileTable", [&] {
            auto database = machine::Database::open_machine();
            std::vector<std::string> names;
            for (const std::string& name : machine::list_profiles(database))
                names.push_back(ansi_from_utf8(name).value_or(name));
            std::vector<std::vector<SPropValue>> rows;
            // name.data() points into names. That vector is not resized after this loop, so the
            // pointers in rows stay valid until new_memory_table has run.
            for (std::string& name : names) {
                SPropValue displayName{PR_DISPLAY_NAME, 0, {}};
                displayName.Value.lpszA = name.data();
                SPropValue isDefault{PR_DEFAULT_PROFILE, 0, {}};
                // PR_DEFAULT_PROFILE is FALSE for every row; no profile is reported as the
                // default.
                isDefault.Value.b = FALSE;
                rows.push_back({displayName, isDefault});
            }
            // Column order matches the order of the values in each row.
            const ULONG columns[] = {PR_DISPLAY_NAME, PR_DEFAULT_PROFILE};
            *lppTable = new_memory_table(rows, columns);
            return S_OK;
        });
    }

    HRESULT CreateProfile(LPSTR lpszProfileName, LPSTR, ULONG_PTR, ULONG) override
    {
        if (empty_name(lpszProfileName)) return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IProfAdmin::CreateProfile")) return *failure;
        return machine_call("IProfAdmin::CreateProfile", [&] {
            auto database = machine::Database::open_machine();
            // A false result from create_profile is reported as MAPI_E_NO_ACCESS, whatever the
            // cause.
            return machine::create_profile(database, utf8_from_ansi(lpszProfileName)) ? S_OK : MAPI_E_NO_ACCESS;
        });
    }

    HRESULT DeleteProfile(LPSTR lpszProfileName, ULONG) override
    {
        // Only null is rejected here; an empty name reaches delete_profile and, if nothing
        // matches, yields MAPI_E_NOT_FOUND.
        if (lpszProfileName == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IProfAdmin::DeleteProfile")) return *failure;
        return machine_call("IProfAdmin::DeleteProfile", [&] {
            auto database = machine::Database::open_machine();
            return machine::delete_profile(database, utf8_from_ansi(lpszProfileName)) ? S_OK : MAPI_E_NOT_FOUND;
        });
    }

    HRESULT ChangeProfilePassword(LPSTR, LPSTR, LPSTR, ULONG) override
    {
        return not_built("IProfAdmin::ChangeProfilePassword");
    }
    HRESULT CopyProfile(LPSTR, LPSTR, LPSTR, ULONG_PTR, ULONG) override { return not_built("IProfAdmin::CopyProfile"); }
    HRESULT RenameProfile(LPSTR, LPSTR, LPSTR, ULONG_PTR, ULONG) override
    {
        return not_built("IProfAdmin::RenameProfile");
    }
    HRESULT SetDefaultProfile(LPSTR, ULONG) override { return not_built("IProfAdmin::SetDefaultProfile"); }

    HRESULT AdminServices(LPSTR lpszProfileName, LPSTR, ULONG_PTR, ULONG,
                          LPSERVICEADMIN* lppServiceAdmin) override
    {
        if (lppServiceAdmin == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppServiceAdmin = nullptr;
        // The output is cleared before the name check, so it is null on every failure path.
        if (lpszProfileName == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IProfAdmin::AdminServices")) return *failure;
        return machine_call("IProfAdmin::AdminServices", [&] {
            auto database = machine::Database::open_machine();
            // The ANSI name is converted to UTF-8 for the lookup, the same conversion
            // CreateProfile applies when storing.
            auto stored = machine::find_profile(database, utf8_from_ansi(lpszProfileName));
            if (!stored) return MAPI_E_NOT_FOUND;
            *lppServiceAdmin = new_service_admin(*stored);
            return S_OK;
        });
    }

private:
    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IProfAdmin};
        return ids;
    }
};

}  // namespace
}  // namespace simhost::mapi

// ulFlags is not examined. Initialization is checked before failure injection, so an injected
// failure cannot mask MAPI_E_NOT_INITIALIZED. On success the caller owns the object's one
// reference.
HRESULT MAPIAdminProfiles(ULONG ulFlags, LPPROFADMIN* lppProfAdmin)
{
    if (lppProfAdmin == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppProfAdmin = nullptr;
    if (!simhost::mapi::initialized()) return MAPI_E_NOT_INITIALIZED;
    if (auto failure = simhost::mapi::injected_failure("MAPIAdminProfiles")) return *failure;
    *lppProfAdmin = simhost::mapi::make_object<simhost::mapi::ProfileAdmin>();
    return S_OK;
}
