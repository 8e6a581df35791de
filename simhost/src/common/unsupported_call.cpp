/*
 * Reports an unsupported platform call on stderr and sets ERROR_CALL_NOT_IMPLEMENTED.
 */
#include "common/unsupported_call.h"

#include <cstdio>

#include "simhost/kernel.h"

namespace simhost {

void report_unsupported(std::string_view call, std::string_view what)
{
    // %.*s bounds the output, since string_views need not end in a null.
    std::fprintf(stderr, "simhost: %.*s: %.*s is not supported\n", static_cast<int>(call.size()), call.data(),
                 static_cast<int>(what.size()), what.data());
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace simhost
