// How a platform call reports a use that simhost does not build: loudly, on
// standard error, and with ERROR_CALL_NOT_IMPLEMENTED, so it is never mistaken for success.
#pragma once

#include <string_view>

namespace simhost {

void report_unsupported(std::string_view call, std::string_view what);

}  // namespace simhost
