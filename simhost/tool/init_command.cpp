// simhost init [--computer NAME]: makes a new machine.
#include <iostream>

#include "kernel/program_path.h"
#include "machine/machine_init.h"
#include "machine/system_programs.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

// Without --computer the local computer is named SIMHOST. When initialise_machine returns false
// nothing else is done, so a machine that already exists keeps the programs it has.
void run_init(Arguments& arguments, const std::filesystem::path& machine)
{
    auto computer = arguments.option("--computer").value_or("SIMHOST");
    arguments.finish();
    if (!machine::initialise_machine(machine, computer)) {
        std::cout << "a machine exists already at " << machine.string() << "; nothing changed\n";
        return;
    }
    // The net and IMPORT programs are built beside the tool.
    auto programs = kernel::program_native_path().parent_path();
    auto net = programs / "simhost-net";
    // A missing program is only a warning: the machine is still made and reported, and the warning
    // says what will be absent.
    if (std::filesystem::exists(net)) machine::install_net_program(machine, net);
    else std::cerr << "simhost: init: no net program at " << net.string() << "; net send will not be found\n";
    auto importProgram = programs / "simhost-import";
    if (std::filesystem::exists(importProgram)) machine::install_import_program(machine, importProgram);
    else std::cerr << "simhost: init: no IMPORT program at " << importProgram.string() << "; C:\\MAILEXE\\IMPORT.EXE will be missing\n";
    std::cout << "made machine " << machine.string() << " with local computer " << computer << '\n';
}

// The help text gives the default computer name and what a new machine holds.
const RegisterCommandGroup registration{{
    "init",
    "  init [--computer NAME]              make a new machine (local computer NAME, default SIMHOST), with the\n"
    "                                      mail postoffice M:\\MAILDATA and its C:\\MAILEXE\\IMPORT.EXE\n",
    run_init,
}};

}  // namespace
}  // namespace simhost::tool
