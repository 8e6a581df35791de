// The `net` program of a simhost machine. Only `net send TARGET MESSAGE...` is built: it
// records the pop-up the target would have seen, for `simhost popups list`. The message is
// the words after the target joined by single blanks, as the platform's program joins them.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "machine/computers.h"
#include "machine/database.h"
#include "machine/popups.h"
#include "simhost/clock.h"
#include "simhost/program_arguments.h"

int main(int argc, char** argv)
{
    std::vector<std::string> words = simhost::program_arguments(argc, argv);
    if (words.size() < 2 || strcasecmp(words[1].c_str(), "send") != 0) {
        std::fputs("simhost: net: only \"net send TARGET MESSAGE\" is built\n", stderr);
        return 1;
    }
    if (words.size() < 4) {
        std::fputs("The syntax of this command is:\n\nNET SEND {name | * } message\n", stderr);
        return 1;
    }
    std::string text = words[3];
    for (std::size_t i = 4; i < words.size(); ++i) text += " " + words[i];
    try {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::Popup popup;
        popup.sender = simhost::machine::local_computer(database).name;
        popup.target = words[2];
        popup.text = text;
        popup.time = simhost::clock::now();
        simhost::machine::record_popup(database, popup);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simhost: net send: %s\n", error.what());
        return 2;
    }
    std::printf("The message was successfully sent to %s.\n", words[2].c_str());
    return 0;
}
