// simhost computer add|set|list: the simulated computers of the machine.
#include <iostream>

#include "machine/computers.h"
#include "output.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

// Only the exact lowercase words are taken: "Yes", "true" or "1" is a UsageError that names the
// option.
bool parse_yes_no(const std::string& text)
{
    if (text == "yes") return true;
    if (text == "no") return false;
    throw UsageError("--reachable wants yes or no, not \"" + text + "\"");
}

// The computers are read once. JSON gives each one as an object with boolean local and reachable
// fields, and the table shows those two as yes or no.
void list(machine::Database& database, bool json)
{
    auto computers = machine::list_computers(database);
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& computer : computers)
            array.push_back({{"name", computer.name}, {"local", computer.local}, {"reachable", computer.reachable}});
        print_json(array);
        return;
    }
    Table table({"NAME", "LOCAL", "REACHABLE"});
    for (const auto& computer : computers)
        table.add({computer.name, computer.local ? "yes" : "no", computer.reachable ? "yes" : "no"});
    table.print(std::cout);
}

// The options and the flag are taken before the positional words. finish is called only after each
// action has taken every positional it wants. The machine database is opened before the action is
// checked.
void run_computer(Arguments& arguments, const std::filesystem::path&)
{
    auto reachable = arguments.option("--reachable");
    bool json = arguments.flag("--json");
    auto action = arguments.positional("computer action (add, set or list)");
    auto database = machine::Database::open_machine();
    if (action == "list") {
        arguments.finish();
        list(database, json);
    } else if (action == "add") {
        auto name = arguments.positional("computer name");
        arguments.finish();
        auto computer = machine::add_computer(database, name);
        // On add, --reachable is optional and is applied once the computer exists, by the name
        // add_computer returns.
        if (reachable) machine::set_computer_reachable(database, computer.name, parse_yes_no(*reachable));
    } else if (action == "set") {
        auto name = arguments.positional("computer name");
        arguments.finish();
        // set changes only reachability, so without --reachable there is nothing to set and the
        // command is a usage error.
        if (!reachable) throw UsageError("computer set wants --reachable yes|no");
        machine::set_computer_reachable(database, name, parse_yes_no(*reachable));
    } else {
        throw UsageError("unknown computer action " + action + " (add, set or list)");
    }
}

const RegisterCommandGroup registration{{
    "computer",
    "  computer add NAME                   add a simulated remote computer\n"
    "  computer set NAME --reachable yes|no\n"
    "  computer list [--json]\n",
    run_computer,
}};

}  // namespace
}  // namespace simhost::tool
