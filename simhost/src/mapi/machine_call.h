// How MAPI calls over the machine database report what goes wrong beneath them: a call
// whose database is missing or failing prints why on standard error and gives
// MAPI_E_CALL_FAILED, as a damaged profile store would on the platform. Calls that are
// declared but not built give MAPI_E_NO_SUPPORT, reported the same way. Tests make a
// call fail through simhost::faults under the name "Interface::Method".
#pragma once

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "common/unsupported_call.h"
#include "machine/database.h"
#include "machine/thread_database.h"
#include "simhost/faults.h"
#include "simhost/mapi_codes.h"

namespace simhost::mapi {

template <typename Work>
HRESULT machine_call(std::string_view call, Work&& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simhost: %.*s: %s\n", static_cast<int>(call.size()), call.data(), error.what());
        return MAPI_E_CALL_FAILED;
    }
}

// machine_call for a call that only reads: its look-ups share one read of the machine
// database (see Database::reading), so they see one state of it and lock it once.
template <typename Work>
HRESULT machine_read(std::string_view call, Work&& work)
{
    return machine_call(call, [&]() -> HRESULT { return machine::thread_database().reading(work); });
}

// A failure injected for the call by a test: the fault's result as the HRESULT, else
// MAPI_E_CALL_FAILED. An action a test set to run before the call runs first.
inline std::optional<HRESULT> injected_failure(std::string_view call)
{
    faults::run_before_call(call);
    auto fault = faults::take(call);
    if (!fault) return std::nullopt;
    return fault->result ? static_cast<HRESULT>(*fault->result) : MAPI_E_CALL_FAILED;
}

inline HRESULT not_built(std::string_view call)
{
    report_unsupported(call, "this call");
    return MAPI_E_NO_SUPPORT;
}

}  // namespace simhost::mapi
