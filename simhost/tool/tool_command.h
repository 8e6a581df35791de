// The frame of the `simhost` tool: command groups (one file each) register themselves
// here, read their words through Arguments and fail by throwing ToolError.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace simhost::tool {

// A failure the tool reports as one line on standard error, with exit code 1.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A malformed command line: reported like ToolError, with exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of one command. Options with values are taken first, then flags, then the
// positional words; finish() refuses whatever is left.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}

    // "--name VALUE" or "--name=VALUE"; the last one given wins. UsageError when the value is missing.
    std::optional<std::string> option(std::string_view name);
    // Every "--name VALUE" in order.
    std::vector<std::string> repeated_option(std::string_view name);
    // "--name" without a value.
    bool flag(std::string_view name);
    // The next positional word; UsageError naming `what` when there is none.
    std::string positional(std::string_view what);
    std::optional<std::string> optional_positional();
    // UsageError for any word not taken.
    void finish();

private:
    std::vector<std::string> words_;
};

struct CommandGroup {
    std::string_view name;
    std::string_view usage;  // one or more lines, shown by `simhost help`
    // Runs a command of the group; `machine` is the machine directory (absolute).
    void (*run)(Arguments& arguments, const std::filesystem::path& machine);
};

// Adds a group; each group's file holds one static instance.
class RegisterCommandGroup {
public:
    explicit RegisterCommandGroup(CommandGroup group);
};

const std::vector<CommandGroup>& command_groups();

}  // namespace simhost::tool
