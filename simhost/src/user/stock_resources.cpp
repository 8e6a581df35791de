// The system's stock icon and cursor. Programs carry no resources of their own, so only
// a null instance (the system's) has anything to load.
#include <cstdint>

#include "simhost/kernel.h"
#include "simhost/user.h"

namespace {

// Stock objects are never freed, so fixed handle values serve; they lie below every
// window handle and are never dereferenced.
constexpr uintptr_t application_icon_value = 0x0101;
constexpr uintptr_t arrow_cursor_value = 0x0102;

bool names_resource(LPCSTR name, WORD id) { return reinterpret_cast<uintptr_t>(name) == id; }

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

}  // namespace

// LoadIconA: the stock application icon for a null instance and IDI_APPLICATION; null with
// ERROR_RESOURCE_NAME_NOT_FOUND for any other system icon, null with
// ERROR_RESOURCE_TYPE_NOT_FOUND for a module instance.
HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return load_stock(instance, name, IDI_APPLICATION_ID, application_icon_value);
}

// LoadCursorA: the stock arrow for a null instance and IDC_ARROW; otherwise as LoadIconA.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return load_stock(instance, name, IDC_ARROW_ID, arrow_cursor_value);
}
