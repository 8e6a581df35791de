// How CreateProcessA hands a simhost program its command line: in a file open only to the
// program's user, whose descriptor number is in an environment variable, because the
// process's visible arguments can be read by every local user.
#pragma once

#include <string_view>

namespace simhost::kernel {

inline constexpr const char* kCommandLineChannelVariable = "SIMHOST_COMMAND_LINE_FD";

// The note a program carries when its start-up reads the channel (program_arguments).
inline constexpr std::string_view kCommandLineChannelNote = "command-line-channel";
// The note of a secret option, followed by the option's prefix.
inline constexpr std::string_view kSecretOptionNote = "secret-option=";

}  // namespace simhost::kernel
