/*
 * Decides from a service's last status report whether a control may reach it, and which states
 * count as started. Both functions are pure; the dispatcher judges controls with the first, and
 * the dependency code checks dependencies with the second.
 */
#include "advapi/service_control_rules.h"

namespace simhost::services {

DWORD control_refusal(const SERVICE_STATUS& last, DWORD control)
{
    // A stopped service refuses every control, INTERROGATE included, before the control is looked
    // at.
    if (last.dwCurrentState == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
    switch (control) {
    case SERVICE_CONTROL_INTERROGATE:
        return ERROR_SUCCESS;
    case SERVICE_CONTROL_STOP:
        return (last.dwControlsAccepted & SERVICE_ACCEPT_STOP) != 0 ? ERROR_SUCCESS : ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
        return (last.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE) != 0 ? ERROR_SUCCESS
                                                                               : ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    default:
        return ERROR_INVALID_SERVICE_CONTROL;
    }
}

bool has_started(DWORD state)
{
    // START_PENDING and STOP_PENDING both count as not started.
    return state == SERVICE_RUNNING || state == SERVICE_PAUSED || state == SERVICE_PAUSE_PENDING ||
           state == SERVICE_CONTINUE_PENDING;
}

}  // namespace simhost::services
