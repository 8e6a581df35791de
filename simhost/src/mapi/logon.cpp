// MAPILogonEx: reads the profile and the directory object of its mailbox into a session.
#include "common/utf16.h"
#include "machine/directory.h"
#include "machine/profile_store.h"
#include "mapi/initialize.h"
#include "mapi/machine_call.h"
#include "mapi/session.h"
#include "simhost/mapi_admin.h"

namespace simhost::mapi {
namespace {

// Profile section tags, as 8-bit strings, for the mailbox DN and the home server.
constexpr ULONG kMailboxDnTag = 0x660B001E;
constexpr ULONG kHomeServerTag = 0x660C001E;

const machine::StoredProperty* property_of(const machine::ProfileSection& section, ULONG tag)
{
    for (const auto& property : section.properties)
        if (property.tag == tag) return &property;
    return nullptr;
}

// A missing property, or one stored as other than text, reads as empty.
std::string text_of(const machine::StoredProperty* property)
{
    if (property == nullptr) return {};
    const auto* text = std::get_if<std::string>(&property->value);
    return text != nullptr ? *text : std::string();
}

// The default store provider of the profile: a store provider flagged as the default store.
const machine::ProfileSection* default_store(const std::vector<machine::MessageService>& services)
{
    for (const auto& service : services) {
        for (const auto& section : service.sections) {
            const auto* type = property_of(section, PR_RESOURCE_TYPE);
            const auto* flags = property_of(section, PR_RESOURCE_FLAGS);
            // std::get throws for a type or flags value not held as an integer. Inside
            // MAPILogonEx's machine_call, that becomes MAPI_E_CALL_FAILED.
            if (type == nullptr || flags == nullptr || std::get<int64_t>(type->value) != MAPI_STORE_PROVIDER) continue;
            // The first flagged store section, in service and then section order, is the one used.
            if ((std::get<int64_t>(flags->value) & STATUS_DEFAULT_STORE) != 0) return &section;
        }
    }
    return nullptr;
}

}  // namespace
}  // namespace simhost::mapi

HRESULT MAPILogonEx(ULONG_PTR, LPSTR lpszProfileName, LPSTR, ULONG flFlags, LPMAPISESSION* lppSession)
{
    using namespace simhost::mapi;
    if (lppSession == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppSession = nullptr;
    // MAPIInitialize must be in force first.
    if (!initialized()) return MAPI_E_NOT_INITIALIZED;
    if ((flFlags & MAPI_UNICODE) != 0) return not_built("MAPILogonEx with MAPI_UNICODE");
    if ((flFlags & MAPI_USE_DEFAULT) != 0) return not_built("MAPILogonEx with the default profile");
    if (lpszProfileName == nullptr) return MAPI_E_LOGON_FAILED;
    if (auto failure = injected_failure("MAPILogonEx")) return *failure;
    return machine_call("MAPILogonEx", [&]() -> HRESULT {
        // The machine database is opened afresh for each logon rather than taken from the thread.
        auto database = simhost::machine::Database::open_machine();
        // The profile name comes in the ANSI code page and is stored as UTF-8, so it is converted
        // before the look-up.
        auto name = simhost::machine::find_profile(database, simhost::utf8_from_ansi(lpszProfileName));
        if (!name) return MAPI_E_LOGON_FAILED;
        SessionProfile profile{*name, *simhost::machine::profile_services(database, *name), {}, {}, 0};
        const auto* store = default_store(profile.services);
        if (store == nullptr) return MAPI_E_UNCONFIGURED;
        // A store section without the tag gives an empty DN, and the directory look-up below
        // decides whether that logs on.
        profile.mailbox_dn = text_of(property_of(*store, kMailboxDnTag));
        profile.home_server = text_of(property_of(*store, kHomeServerTag));
        auto mailbox = simhost::machine::find_directory_object(database, profile.mailbox_dn);
        if (!mailbox) return MAPI_E_UNCONFIGURED;
        // The session keeps the mailbox's directory object id as its identity.
        profile.identity_object_id = mailbox->id;
        *lppSession = make_object<Session>(std::move(profile));
        return S_OK;
    });
}
