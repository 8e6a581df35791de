/*
 * The ANSI registry calls on a simulated machine's registry. Each call first takes any injected
 * fault, then opens the machine database and resolves its handle: a predefined root is looked up,
 * or created on first use, on the local computer, and any other handle is found among the open
 * keys and checked to still exist. A subkey string is split into path components below that key,
 * and the RegistryStore does the lookups, creation and value reads and writes. Handles remember
 * the access asked for, which the value calls check, and an exception from the database becomes
 * ERROR_REGISTRY_IO_FAILED with a line on standard error.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "advapi/registry_store.h"
#include "common/handle_registry.h"
#include "common/unsupported_call.h"
#include "common/utf16.h"
#include "machine/computers.h"
#include "simhost/faults.h"
#include "simhost/registry.h"

namespace simhost::advapi {
namespace {

inline constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;

// What a handle names: the computer, the key's row id, its path as given by the caller and the
// access it was opened with.
struct OpenKey {
    int64_t computer_id = 0;
    int64_t key_id = 0;
    KeyPath path;
    REGSAM access = 0;
};

HandleRegistry<OpenKey>& open_keys()
{
    // Process-wide, created on first use; handles stay until RegCloseKey erases them.
    static HandleRegistry<OpenKey> registry(0x00A00000);
    return registry;
}

// Only the local machine and current user roots are predefined here; any other HKEY goes to the
// open keys.
std::optional<std::string> predefined_root(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE) return std::string(kLocalMachineRoot);
    if (key == HKEY_CURRENT_USER) return std::string(kCurrentUserRoot);
    return std::nullopt;
}

// Runs a call against the machine's database. A machine that cannot be reached is a
// broken set-up, not a registry answer: it is said on standard error as well.
template <typename Work>
LONG with_registry(const char* call, Work&& work)
{
    try {
        // A database is opened for every call, not kept between calls.
        auto database = machine::Database::open_machine();
        return work(database);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simhost: %s: %s\n", call, error.what());
        return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    }
}

// The open key a handle names; the root keys always exist.
LONG resolve(machine::Database& database, HKEY key, OpenKey& open)
{
    // The root key is created the first time a handle to it is used, and a root handle always
    // carries full access.
    if (auto root = predefined_root(key)) {
        auto computer = machine::local_computer(database);
        RegistryStore store(database, computer.id);
        KeyPath path{*root, {}};
        auto found = store.find_key(path);
        bool created = false;
        if (!found) found = store.create_key(path, created);
        open = OpenKey{computer.id, found->id, path, KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    auto found = open_keys().find(reinterpret_cast<uintptr_t>(key));
    if (!found) return ERROR_INVALID_HANDLE;
    // The handle outlives its key when the key was deleted through another path; the stored id
    // then finds no row.
    if (!RegistryStore(database, found->computer_id).key_exists(found->key_id)) return ERROR_KEY_DELETED;
    open = *found;
    return ERROR_SUCCESS;
}

// The components of a subkey below an open key.
LONG append_subkey(KeyPath& path, LPCSTR subKey)
{
    // A null or empty subkey leaves the path as the parent's, so the call acts on the parent key.
    if (subKey == nullptr || *subKey == '\0') return ERROR_SUCCESS;
    std::string_view rest(subKey);
    if (rest.front() == '\\') return ERROR_BAD_PATHNAME;
    // Only one trailing backslash is dropped: "Software\\Vendor\\" gives the components Software
    // and Vendor, but "Software\\\\" leaves an empty part and fails.
    if (rest.back() == '\\') rest.remove_suffix(1);
    while (true) {
        auto end = rest.find('\\');
        auto part = rest.substr(0, end);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        // The limit is checked on the ANSI bytes, before the part is converted to UTF-8.
        if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        // Components are added as they are checked, so on an error the path is left partly
        // extended; callers discard it.
        path.components.push_back(utf8_from_ansi(part));
        if (end == std::string_view::npos) return ERROR_SUCCESS;
        rest.remove_prefix(end + 1);
    }
}

// Names come in the ANSI code page; the database keeps UTF-8.
std::string value_name(LPCSTR name)
{
    return name != nullptr ? utf8_from_ansi(name) : std::string();
}

std::optional<LONG> injected(const char* call)
{
    if (auto fault = faults::take(call)) return static_cast<LONG>(fault->error);
    return std::nullopt;
}

HKEY handle_of(OpenKey open)
{
    return reinterpret_cast<HKEY>(open_keys().insert(std::move(open)));
}

}  // namespace
}  // namespace simhost::advapi

using namespace simhost::advapi;

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition)
{
    if (auto error = injected("RegCreateKeyExA")) return *error;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    // Injected faults and a null result come before this check, so they win over an unsupported
    // option.
    if (options != REG_OPTION_NON_VOLATILE) {
        simhost::report_unsupported("RegCreateKeyExA", "a key option other than REG_OPTION_NON_VOLATILE");
        return static_cast<LONG>(ERROR_CALL_NOT_IMPLEMENTED);
    }
    return with_registry("RegCreateKeyExA", [&](simhost::machine::Database& database) -> LONG {
        OpenKey parent;
        if (LONG error = resolve(database, key, parent); error != ERROR_SUCCESS) return error;
        KeyPath path = parent.path;
        if (LONG error = append_subkey(path, subKey); error != ERROR_SUCCESS) return error;
        bool created = false;
        // Creates every missing key along the path, and opens the key when it already exists.
        auto opened = RegistryStore(database, parent.computer_id).create_key(path, created);
        *result = handle_of(OpenKey{parent.computer_id, opened.id, path, desired});
        if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    if (auto error = injected("RegOpenKeyExA")) return *error;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    return with_registry("RegOpenKeyExA", [&](simhost::machine::Database& database) -> LONG {
        OpenKey parent;
        if (LONG error = resolve(database, key, parent); error != ERROR_SUCCESS) return error;
        KeyPath path = parent.path;
        if (LONG error = append_subkey(path, subKey); error != ERROR_SUCCESS) return error;
        auto found = RegistryStore(database, parent.computer_id).find_key(path);
        // A missing key gives ERROR_FILE_NOT_FOUND; missing parents are not created here.
        if (!found) return ERROR_FILE_NOT_FOUND;
        *result = handle_of(OpenKey{parent.computer_id, found->id, path, desired});
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (auto error = injected("RegSetValueExA")) return *error;
    // A null buffer with size 0 is allowed and stores a value with empty data.
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    return with_registry("RegSetValueExA", [&](simhost::machine::Database& database) -> LONG {
        OpenKey open;
        if (LONG error = resolve(database, key, open); error != ERROR_SUCCESS) return error;
        // Root handles carry full access; other handles carry what was asked at open or create.
        if ((open.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
        RegistryValue value{value_name(valueName), type, {}};
        auto bytes = reinterpret_cast<const std::byte*>(data);
        value.data.assign(bytes, bytes + size);
        RegistryStore(database, open.computer_id).set_value(open.key_id, value);
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, BYTE* data, LPDWORD size)
{
    if (auto error = injected("RegQueryValueExA")) return *error;
    // A size without data asks for the size only; data without a size is refused.
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    return with_registry("RegQueryValueExA", [&](simhost::machine::Database& database) -> LONG {
        OpenKey open;
        if (LONG error = resolve(database, key, open); error != ERROR_SUCCESS) return error;
        if ((open.access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
        auto value = RegistryStore(database, open.computer_id).value(open.key_id, value_name(valueName));
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (type != nullptr) *type = value->type;
        // With no size pointer only the type is returned, and the data buffer is not touched.
        if (size == nullptr) return ERROR_SUCCESS;
        auto needed = static_cast<DWORD>(value->data.size());
        DWORD offered = *size;
        *size = needed;
        if (data == nullptr) return ERROR_SUCCESS;
        // *size is set to the needed size before this check: a 10-byte value offered 4 bytes gives
        // *size 10 and ERROR_MORE_DATA, with nothing copied.
        if (offered < needed) return ERROR_MORE_DATA;
        if (needed > 0) std::memcpy(data, value->data.data(), needed);
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    if (auto error = injected("RegCloseKey")) return *error;
    // Closing a predefined root always succeeds and changes nothing.
    if (predefined_root(key)) return ERROR_SUCCESS;
    return open_keys().erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY key)
{
    if (auto error = injected("RegFlushKey")) return *error;
    // No database work is done: any handle still known, or a root, succeeds.
    if (predefined_root(key) || open_keys().find(reinterpret_cast<uintptr_t>(key))) return ERROR_SUCCESS;
    return ERROR_INVALID_HANDLE;
}
