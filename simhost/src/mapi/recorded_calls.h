// How the store, folder, message and address-book objects add to the record of calls
// that tests read through simhost/mapi_calls.h.
#pragma once

#include <string_view>

#include "simhost/wintypes.h"

namespace simhost::mapi {

// Adds the call when recording is on; otherwise does nothing.
void record_call(std::string_view call, ULONG flags = 0, std::string_view subject = {});
// Whether calls are being recorded: a call whose subject costs work to write asks first.
bool recording_calls();

}  // namespace simhost::mapi
