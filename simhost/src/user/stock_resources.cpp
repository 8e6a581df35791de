// Icons and cursors: the system's stock ones, and the icon groups a program carries in
// its own module (simhost/resources.h).
#include <cstdint>

#include "simhost/kernel.h"
#include "simhost/resources.h"
#include "simhost/user.h"

namespace {

// Stock objects are never freed, so fixed handle values serve; they lie below every
// window handle and are never dereferenced.
constexpr uintptr_t application_icon_value = 0x0101;
constexpr uintptr_t arrow_cursor_value = 0x0102;
// A module icon's handle is its group identifier above every window handle, so the
// handle names the group for as long as the program runs.
constexpr uintptr_t module_icon_base = uintptr_t{1} << 40;

bool names_resource(LPCSTR name, WORD id) { return reinterpret_cast<uintptr_t>(name) == id; }

// Resource identifiers are passed as pointers below 0x10000; a string name is never one
// the program carries.
bool is_identifier(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// The stock object `value` when `name` is `id` from the system; null with the last error otherwise.
HICON load_stock(HINSTANCE instance, LPCSTR name, WORD id, uintptr_t value)
{
    if (instance != nullptr) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!names_resource(name, id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(value);
}

HICON load_module_icon(LPCSTR name)
{
    if (simhost::resources::program_icon_group() == nullptr) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    if (!is_identifier(name) || simhost::resources::find_icon_group(id) == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(module_icon_base + id);
}

}  // namespace

// LoadIconA: for a null instance, the stock application icon for IDI_APPLICATION, null with
// ERROR_RESOURCE_NAME_NOT_FOUND for any other system icon. For the program's own module, its
// icon group named by MAKEINTRESOURCE; null with ERROR_RESOURCE_TYPE_NOT_FOUND when the
// program carries no icon group, ERROR_RESOURCE_NAME_NOT_FOUND when it carries none of that
// name. Other modules carry no resources: null with ERROR_RESOURCE_TYPE_NOT_FOUND.
HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (instance != nullptr && instance == GetModuleHandleA(nullptr)) return load_module_icon(name);
    return load_stock(instance, name, IDI_APPLICATION_ID, application_icon_value);
}

// LoadCursorA: the stock arrow for a null instance and IDC_ARROW; null with
// ERROR_RESOURCE_NAME_NOT_FOUND for another system cursor, ERROR_RESOURCE_TYPE_NOT_FOUND for
// a module instance, since programs carry no cursors.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return load_stock(instance, name, IDC_ARROW_ID, arrow_cursor_value);
}
