/*
 * Implements unnamed events as kernel objects in the handle table. Waits read signalled() and call
 * acquired(), so an auto-reset event clears itself after the wait it satisfied, while a
 * manual-reset one stays set until ResetEvent. SetEvent and ResetEvent share set_event_state.
 */
#include "common/unsupported_call.h"
#include "kernel/handle_table.h"
#include "kernel/scheduler.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"

namespace {

class EventObject final : public simhost::kernel::KernelObject {
public:
    EventObject(bool manualReset, bool initialState) : manualReset(manualReset), state(initialState) {}
    bool signalled() const override { return state; }
    void acquired() override
    {
        if (!manualReset) state = false;
    }
    bool waitable() const override { return true; }

    const bool manualReset;
    bool state;  // guarded by kernel::lock()
};

BOOL set_event_state(HANDLE event, bool state)
{
    auto object = simhost::kernel::find_handle_as<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard held(simhost::kernel::lock());
    object->state = state;
    // Waiters are woken only when the state turns signalled, because a reset cannot satisfy any
    // wait.
    if (state) simhost::kernel::notify_all();
    return TRUE;
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    // A pending injected fault fails creation before any argument is looked at.
    if (auto fault = simhost::faults::take("CreateEventA")) {
        SetLastError(fault->error);
        return nullptr;
    }
    if (name != nullptr) {
        simhost::report_unsupported("CreateEventA", "a named event");
        return nullptr;
    }
    return simhost::kernel::insert_handle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    if (auto fault = simhost::faults::take("SetEvent")) {
        SetLastError(fault->error);
        return FALSE;
    }
    return set_event_state(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    // Unlike SetEvent, this takes no injected fault.
    return set_event_state(event, false);
}
