// The runtime library's start-up for a windowed program.
#include <string>
#include <vector>

#include "simhost/kernel.h"
#include "simhost/process_end.h"
#include "simhost/program_arguments.h"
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
    // The words live as long as the process: __argv points into them.
    static std::vector<std::string> words = simhost::program_arguments(argc, argv);
    static std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    __argc = static_cast<int>(words.size());
    __argv = pointers.data();
    std::string commandLine = arguments_after_program(__argc, __argv);
    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    // The platform ends a program's other threads together with the process. Here they would
    // go on running while static objects are destroyed under them (a thread that is just
    // ending runs simhost's exit hooks), so the process ends without those destructors.
    simhost::end_process_now(exitCode);
}
