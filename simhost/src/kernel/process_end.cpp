#include "simhost/process_end.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer reports as it goes but sets the exit code of a process with reports only
// in its exit handler, which std::_Exit skips: a report ends the process there and then.
// TSAN_OPTIONS still overrides this.
extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1";
}
#endif

namespace simhost {

void end_process_now(int exitCode)
{
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kLeakCheckerExitCode = 23;
    if (__lsan_do_recoverable_leak_check() != 0 && exitCode == 0) exitCode = kLeakCheckerExitCode;
    std::fflush(nullptr);
#endif
    std::_Exit(exitCode);
}

}  // namespace simhost
