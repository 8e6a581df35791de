// The runtime library's start-up for a windowed program.
#include <string>

#include "simhost/kernel.h"
#include "simhost/process_end.h"
#include "simhost/user.h"
#include "simhost/winmain.h"

namespace {

// WinMain's command line is the arguments after the program name; an argument with a
// blank or a quote is quoted so that the platform's splitting rules give it back whole.
std::string arguments_after_program(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        std::string argument = argv[i];
        if (argument.find_first_of(" \t\"") == std::string::npos && !argument.empty()) {
            line += argument;
            continue;
        }
        line += '"';
        for (char c : argument) {
            if (c == '"') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    __argc = argc;
    __argv = argv;
    std::string commandLine = arguments_after_program(argc, argv);
    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    // The platform ends a program's other threads together with the process. Here they would
    // go on running while static objects are destroyed under them (a thread that is just
    // ending runs simhost's exit hooks), so the process ends without those destructors.
    simhost::end_process_now(exitCode);
}
