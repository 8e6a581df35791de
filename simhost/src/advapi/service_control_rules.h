// Which controls the service control manager passes to a service: STOP, PAUSE and CONTINUE
// only while the service's last report accepts them, INTERROGATE always, nothing once stopped;
// and when a service counts as started for the services that depend on it.
#pragma once

#include "simhost/services.h"

namespace simhost::services {

// ERROR_SUCCESS when `control` may be delivered to a service whose last report is `last`,
// else ERROR_SERVICE_NOT_ACTIVE (stopped), ERROR_SERVICE_CANNOT_ACCEPT_CTRL (not accepted)
// or ERROR_INVALID_SERVICE_CONTROL (no control this manager knows).
DWORD control_refusal(const SERVICE_STATUS& last, DWORD control);

// True for a service that has started and is not stopping: running, or paused, or moving
// between the two.
bool has_started(DWORD state);

}  // namespace simhost::services
