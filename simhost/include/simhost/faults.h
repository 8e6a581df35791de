// Fault injection for tests: a platform call that is told to fail does so the way the
// platform reports that failure (null or FALSE result, the given last error).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "simhost/wintypes.h"

namespace simhost::faults {

struct Fault {
    DWORD error = ERROR_NOT_ENOUGH_MEMORY;  // the last error the failing call sets
    std::optional<uint64_t> result{};       // a specific result, where a call has several (WAIT_ABANDONED)
};

// The call named `call` fails `times` times after `skip` successful calls.
void inject(std::string call, Fault fault = {}, unsigned skip = 0, unsigned times = 1);
// Forgets every injected fault.
void clear();
// Used by platform calls: the fault to apply to this call, if one is due.
std::optional<Fault> take(std::string_view call);

// Runs `action` once, when the call named `call` next begins and before it does its work:
// for tests that change the machine at that moment, as another program could (an owner
// deleting an item while the agent moves it). clear() forgets it too.
void before_call(std::string call, std::function<void()> action);
// Used by platform calls that offer injected faults: runs the action due for this call.
void run_before_call(std::string_view call);

}  // namespace simhost::faults
