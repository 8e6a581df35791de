// The process's handle table. Handle values are never reused, so a closed handle stays
// invalid instead of naming a later object.
#pragma once

#include <memory>
#include <optional>

#include "simhost/wintypes.h"

namespace simhost::kernel {

// A kernel object that a handle can name. Waitable objects override the two hooks,
// which are called with scheduler lock() held.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual bool signalled() const { return false; }
    // Called once a wait has been satisfied by this object (an auto-reset event resets).
    virtual void acquired() {}
    virtual bool waitable() const { return false; }
    // An object whose state lives partly outside the process (a mutex shared by the
    // machine's processes) waits by itself, without lock() held, and gives the wait's
    // result; nullopt leaves the wait to signalled() and acquired().
    virtual std::optional<DWORD> wait_by_itself(DWORD milliseconds) { return std::nullopt; }
};

HANDLE insert_handle(std::shared_ptr<KernelObject> object);
// The object of a live handle, or null (the caller sets ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> find_handle(HANDLE handle);
// Forgets the handle; false when it was not live.
bool close_handle(HANDLE handle);

template <typename T>
std::shared_ptr<T> find_handle_as(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(find_handle(handle));
}

}  // namespace simhost::kernel
