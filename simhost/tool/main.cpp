// The `simhost` tool: administers one machine directory (--dir DIR, else SIMHOST_DIR).
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "machine/machine_access.h"
#include "tool_command.h"

namespace {

using simhost::tool::Arguments;
using simhost::tool::command_groups;

void print_usage(std::ostream& out)
{
    out << "usage: simhost [--dir DIR] COMMAND ...\n"
           "The machine directory is DIR, else the variable SIMHOST_DIR.\n"
           "Listings print JSON with --json. Commands:\n";
    // Usage lines are printed in the order command_groups() returns them.
    for (const auto& group : command_groups()) out << group.usage;
}

// --dir wins over SIMHOST_DIR. The variable is read only when --dir is absent, and an empty
// variable counts as unset. An empty --dir value is refused too.
std::filesystem::path machine_directory(std::optional<std::string> given)
{
    if (!given) {
        const char* fromEnvironment = std::getenv("SIMHOST_DIR");
        if (fromEnvironment != nullptr && *fromEnvironment != '\0') given = fromEnvironment;
    }
    if (!given || given->empty())
        throw simhost::tool::UsageError("no machine directory: give --dir DIR or set SIMHOST_DIR");
    // A relative path is resolved against the current directory and then normalised. For example,
    // "m/../box" run from /work becomes /work/box.
    auto directory = std::filesystem::weakly_canonical(std::filesystem::absolute(*given));
    // Everything below (the database, the clock, spawned services) finds the machine here.
    setenv("SIMHOST_DIR", directory.c_str(), 1);
    return directory;
}

int run(int argc, char** argv)
{
    Arguments arguments(std::vector<std::string>(argv + 1, argv + argc));
    auto directoryOption = arguments.option("--dir");
    // Help is recognised only as the very first argument or as the command "help". It is answered
    // before a machine directory is needed, so help works with none set.
    std::string_view first = argc > 1 ? argv[1] : "";
    bool help = first == "--help" || first == "-h";
    auto command = arguments.optional_positional();
    if (help || command == "help") {
        print_usage(std::cout);
        return 0;
    }
    if (!command) throw simhost::tool::UsageError("missing command (see simhost --help)");
    auto machine = machine_directory(std::move(directoryOption));
    // Refused before any command, `init` too, so that nothing is made in or read from it.
    if (auto problem = simhost::machine::machine_trust_problem(machine)) throw std::runtime_error(*problem);
    if (auto warning = simhost::machine::machine_access_warning(machine))
        std::cerr << "simhost: warning: " << *warning << '\n';
    // The first group with a matching name runs, and success is reported as 0. Failures leave as
    // exceptions for main to map to an exit status.
    for (const auto& group : command_groups()) {
        if (group.name == command) {
            group.run(arguments, machine);
            return 0;
        }
    }
    throw simhost::tool::UsageError("unknown command " + *command + " (see simhost --help)");
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const simhost::tool::UsageError& error) {
        std::cerr << "simhost: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "simhost: " << error.what() << '\n';
        return 1;
    }
}
