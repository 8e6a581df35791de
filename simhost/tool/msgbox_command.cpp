// simhost msgbox list: the message boxes programs showed on the machine.
#include <iostream>

#include "machine/iso_time.h"
#include "output.h"
#include "tool_command.h"
#include "user/message_box_records.h"

namespace simhost::tool {
namespace {

void run_msgbox(Arguments& arguments, const std::filesystem::path&)
{
    bool json = arguments.flag("--json");
    auto action = arguments.positional("msgbox action (list)");
    arguments.finish();
    if (action != "list") throw UsageError("unknown msgbox action " + action + " (list)");
    auto database = machine::Database::open_machine();
    auto boxes = user::list_message_box_records(database);
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& box : boxes) {
            // The JSON records carry the icon as null when its text is empty and the time in UTC.
            // The table below shows local time instead and has no icon column.
            array.push_back({{"program", box.program},
                             {"caption", box.caption},
                             {"text", box.text},
                             {"buttons", box.buttons},
                             {"icon", box.icon.empty() ? nlohmann::json(nullptr) : nlohmann::json(box.icon)},
                             {"answer", box.answer},
                             {"time", machine::format_utc_iso(box.time, true)}});
        }
        print_json(array);
        return;
    }
    // Columns, in order: time, program, caption, text, buttons and the answer given.
    Table table({"TIME", "PROGRAM", "CAPTION", "TEXT", "BUTTONS", "ANSWER"});
    for (const auto& box : boxes)
        table.add({machine::format_local_iso(box.time), box.program, box.caption, box.text, box.buttons, box.answer});
    table.print(std::cout);
}

const RegisterCommandGroup registration{{
    "msgbox",
    "  msgbox list [--json]                message boxes shown by programs: caption, text, buttons, answer\n",
    run_msgbox,
}};

}  // namespace
}  // namespace simhost::tool
