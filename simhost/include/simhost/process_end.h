// Ending a process at once, for programs whose threads would otherwise run on while static
// objects are destroyed under them.
#pragma once

namespace simhost {

// Ends the process with `exitCode` as std::_Exit does (no exit handlers, no static
// destructors), once the standard streams are flushed. A sanitizer's own exit handler is
// skipped with the others, so whatever it would have reported there is not lost: a build
// with the leak checker looks for leaks first (found, they make the exit code 23, the
// checker's own), and a ThreadSanitizer build ends a process at its first report.
[[noreturn]] void end_process_now(int exitCode);

}  // namespace simhost
