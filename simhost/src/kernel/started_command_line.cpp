// The start-up side of the command-line channel. Only programs whose entry calls
// program_arguments link this file, and with it the note that tells CreateProcessA they
// read the channel.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "kernel/command_line_channel.h"
#include "kernel/command_line_split.h"
#include "simhost/program_arguments.h"
#include "simhost/program_notes.h"

SIMHOST_PROGRAM_NOTE("command-line-channel");

namespace simhost {
namespace {

std::optional<int> descriptor_number(std::string_view text)
{
    int number = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
    return number;
}

// The whole content of the channel, read from its start whatever its offset.
std::optional<std::string> read_channel(int descriptor)
{
    std::string content;
    char chunk[4096];
    for (;;) {
        ssize_t got = pread(descriptor, chunk, sizeof chunk, static_cast<off_t>(content.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

[[noreturn]] void refuse_channel(const char* named, const char* problem)
{
    std::fprintf(stderr, "simhost: the command line of this program cannot be read (%s=%s): %s\n",
                 kernel::kCommandLineChannelVariable, named, problem);
    std::exit(1);
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv)
{
    const char* named = std::getenv(kernel::kCommandLineChannelVariable);
    if (named == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::string number = named;
    // Neither the variable nor the descriptor is left for the programs this one starts.
    unsetenv(kernel::kCommandLineChannelVariable);
    auto descriptor = descriptor_number(number);
    if (!descriptor) refuse_channel(number.c_str(), "not a descriptor number");
    auto commandLine = read_channel(*descriptor);
    int readError = errno;
    close(*descriptor);
    if (!commandLine) refuse_channel(number.c_str(), std::strerror(readError));
    return kernel::split_command_line(*commandLine);
}

}  // namespace simhost
