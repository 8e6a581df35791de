/*
 * Gives IMsgServiceAdmin for one named profile: GetMsgServiceTable lists the profile's services as
 * a memory table, and CreateMsgService reads a service description and adds it to the profile.
 * Each of the other methods reports itself as not built. Only the profile name is stored, and each
 * call opens the machine database inside machine_call, so every call sees the database as it is at
 * that moment. new_service_admin builds instances through make_object.
 */
#include "mapi/service_admin.h"

#include <variant>
#include <vector>

#include "common/utf16.h"
#include "machine/profile_store.h"
#include "mapi/machine_call.h"
#include "mapi/object_base.h"
#include "mapi/service_description.h"

namespace simhost::mapi {
namespace {

class ServiceAdmin final : public ObjectBase<IMsgServiceAdmin> {
public:
    explicit ServiceAdmin(std::string profileName) : profileName_(std::move(profileName)) {}

    // There is never extended error information, so the answer is null with S_OK.
    HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR* lppMAPIError) override
    {
        if (lppMAPIError == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppMAPIError = nullptr;
        return S_OK;
    }

    HRESULT GetMsgServiceTable(ULONG ulFlags, LPMAPITABLE* lppTable) override
    {
        if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppTable = nullptr;
        // A Unicode request is refused before the database is opened.
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMsgServiceAdmin::GetMsgServiceTable with MAPI_UNICODE");
        return machine_call("IMsgServiceAdmin::GetMsgServiceTable", [&] {
            // The database is opened per call from the machine, not taken from the thread
            // database.
            auto database = machine::Database::open_machine();
            auto services = machine::profile_services(database, profileName_);
            // nullopt means the profile was not found.
            if (!services) return MAPI_E_NOT_FOUND;
            std::vector<std::vector<SPropValue>> rows;
            for (machine::MessageService& service : *services) {
                // The names are converted in place, so each row's string values point at the ANSI
                // text held in `services`, not at copies. When a conversion gives nullopt, the
                // UTF-8 text stays.
                service.name = ansi_from_utf8(service.name).value_or(service.name);
                service.display_name = ansi_from_utf8(service.display_name).value_or(service.display_name);
                SPropValue name{PR_SERVICE_NAME, 0, {}};
                name.Value.lpszA = service.name.data();
                SPropValue displayName{PR_DISPLAY_NAME, 0, {}};
                displayName.Value.lpszA = service.display_name.data();
                SPropValue uid{PR_SERVICE_UID, 0, {}};
                uid.Value.bin = {static_cast<ULONG>(service.uid.size()), reinterpret_cast<LPBYTE>(service.uid.data())};
                std::vector<SPropValue> row{name, displayName, uid};
                // Only the first section's properties are searched. A row gets PR_RESOURCE_FLAGS
                // only when that section has it, so rows have three or more values.
                for (const auto& property : service.sections.front().properties) {
                    if (property.tag != PR_RESOURCE_FLAGS) continue;
                    SPropValue flags{PR_RESOURCE_FLAGS, 0, {}};
                    // std::get throws std::bad_variant_access if the stored value is not an
                    // int64_t. The number is narrowed to LONG.
                    flags.Value.l = static_cast<LONG>(std::get<int64_t>(property.value));
                    row.push_back(flags);
                }
                rows.push_back(std::move(row));
            }
            // Each row's values are matched to these four columns.
            const ULONG columns[] = {PR_SERVICE_NAME, PR_DISPLAY_NAME, PR_SERVICE_UID, PR_RESOURCE_FLAGS};
            *lppTable = new_memory_table(rows, columns);
            return S_OK;
        });
    }

    HRESULT CreateMsgService(LPSTR lpszService, LPSTR lpszDisplayName, ULONG_PTR, ULONG) override
    {
        // A null or empty service name is refused before the injected failure and before any
        // database work.
        if (lpszService == nullptr || *lpszService == '\0') return MAPI_E_INVALID_PARAMETER;
        if (auto failure = injected_failure("IMsgServiceAdmin::CreateMsgService")) return *failure;
        return machine_call("IMsgServiceAdmin::CreateMsgService", [&] {
            // A null display name is passed on as an empty string. The result holds either an
            // SCODE failure or the service to add.
            auto description = read_service_description(lpszService, lpszDisplayName != nullptr ? lpszDisplayName : "");
            if (const auto* error = std::get_if<SCODE>(&description)) return *error;
            auto database = machine::Database::open_machine();
            // A false result from add_message_service is reported as MAPI_E_NOT_FOUND.
            return machine::add_message_service(database, profileName_, std::get<machine::MessageService>(description))
                       ? S_OK
                       : MAPI_E_NOT_FOUND;
        });
    }

    HRESULT DeleteMsgService(LPMAPIUID) override { return not_built("IMsgServiceAdmin::DeleteMsgService"); }
    HRESULT CopyMsgService(LPMAPIUID, LPSTR, LPCIID, LPCIID, LPVOID, ULONG_PTR, ULONG) override
    {
        return not_built("IMsgServiceAdmin::CopyMsgService");
    }
    HRESULT RenameMsgService(LPMAPIUID, ULONG, LPSTR) override { return not_built("IMsgServiceAdmin::RenameMsgService"); }
    HRESULT ConfigureMsgService(LPMAPIUID, ULONG_PTR, ULONG, ULONG, LPSPropValue) override
    {
        return not_built("IMsgServiceAdmin::ConfigureMsgService");
    }
    HRESULT OpenProfileSection(LPMAPIUID, LPCIID, ULONG, LPPROFSECT*) override
    {
        return not_built("IMsgServiceAdmin::OpenProfileSection");
    }
    HRESULT MsgServiceTransportOrder(ULONG, LPMAPIUID, ULONG) override
    {
        return not_built("IMsgServiceAdmin::MsgServiceTransportOrder");
    }
    HRESULT AdminProviders(LPMAPIUID, ULONG, LPPROVIDERADMIN*) override
    {
        return not_built("IMsgServiceAdmin::AdminProviders");
    }
    HRESULT SetPrimaryIdentity(LPMAPIUID, ULONG) override { return not_built("IMsgServiceAdmin::SetPrimaryIdentity"); }
    HRESULT GetProviderTable(ULONG, LPMAPITABLE*) override { return not_built("IMsgServiceAdmin::GetProviderTable"); }

private:
    // IID_IMsgServiceAdmin is the only interface listed here.
    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IMsgServiceAdmin};
        return ids;
    }

    const std::string profileName_;
};

}  // namespace

// The profile name is moved into the new object, which keeps it for its whole life.
IMsgServiceAdmin* new_service_admin(std::string profileName)
{
    return make_object<ServiceAdmin>(std::move(profileName));
}

}  // namespace simhost::mapi
