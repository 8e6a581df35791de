// simhost init [--computer NAME]: makes a new machine.
#include <iostream>

#include "machine/machine_init.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

void run_init(Arguments& arguments, const std::filesystem::path& machine)
{
    auto computer = arguments.option("--computer").value_or("SIMHOST");
    arguments.finish();
    if (!machine::initialise_machine(machine, computer)) {
        std::cout << "a machine exists already at " << machine.string() << "; nothing changed\n";
        return;
    }
    std::cout << "made machine " << machine.string() << " with local computer " << computer << '\n';
}

const RegisterCommandGroup registration{{
    "init",
    "  init [--computer NAME]              make a new machine (local computer NAME, default SIMHOST)\n",
    run_init,
}};

}  // namespace
}  // namespace simhost::tool
