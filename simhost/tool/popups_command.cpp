// simhost popups list: the net send pop-ups shown on the machine.
#include <iostream>

#include "machine/iso_time.h"
#include "machine/popups.h"
#include "output.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

void run_popups(Arguments& arguments, const std::filesystem::path&)
{
    bool json = arguments.flag("--json");
    auto action = arguments.positional("popups action (list)");
    arguments.finish();
    // Any action other than "list" is refused.
    if (action != "list") throw UsageError("unknown popups action " + action + " (list)");
    auto database = machine::Database::open_machine();
    auto popups = machine::list_popups(database);
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& popup : popups) {
            // JSON gives the time in UTC; the table below shows local time.
            array.push_back({{"target", popup.target},
                             {"text", popup.text},
                             {"time", machine::format_utc_iso(popup.time)},
                             {"from", popup.sender}});
        }
        print_json(array);
        return;
    }
    Table table({"TIME", "FROM", "TARGET", "TEXT"});
    for (const auto& popup : popups) {
        std::string text = popup.text;
        // Carriage returns and line feeds become spaces, so a multi-line pop-up stays on one table
        // row. The JSON output keeps them as they are.
        for (auto& c : text) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        table.add({machine::format_local_iso(popup.time), popup.sender, popup.target, text});
    }
    table.print(std::cout);
}

const RegisterCommandGroup registration{{
    "popups",
    "  popups list [--json]                net send pop-ups: target, text, time\n",
    run_popups,
}};

}  // namespace
}  // namespace simhost::tool
