// The `net` program of a simhost machine. Only `net send TARGET MESSAGE...` is built: it
// records the pop-up the target would have seen, for `simhost popups list`. The message is
// the words after the target joined by single blanks, as the platform's program joins them.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "machine/computers.h"
#include "machine/database.h"
#include "machine/popups.h"
#include "simhost/clock.h"

int main(int argc, char** argv)
{
    if (argc < 2 || strcasecmp(argv[1], "send") != 0) {
        std::fputs("simhost: net: only \"net send TARGET MESSAGE\" is built\n", stderr);
        return 1;
    }
    if (argc < 4) {
        std::fputs("The syntax of this command is:\n\nNET SEND {name | * } message\n", stderr);
        return 1;
    }
    std::string text = argv[3];
    for (int i = 4; i < argc; ++i) text += std::string(" ") + argv[i];
    try {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::Popup popup;
        popup.sender = simhost::machine::local_computer(database).name;
        popup.target = argv[2];
        popup.text = text;
        popup.time = simhost::clock::now();
        simhost::machine::record_popup(database, popup);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simhost: net send: %s\n", error.what());
        return 2;
    }
    std::printf("The message was successfully sent to %s.\n", argv[2]);
    return 0;
}
