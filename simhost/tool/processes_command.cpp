// simhost processes list: the processes programs started on the machine.
#include <cstdio>
#include <iostream>

#include "kernel/process_records.h"
#include "machine/iso_time.h"
#include "output.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

std::string hex_flags(uint32_t flags)
{
    // Eleven bytes hold "0x", eight hex digits and the NUL: 16 prints as "0x00000010".
    char text[11];
    std::snprintf(text, sizeof(text), "0x%08X", flags);
    return text;
}

void run_processes(Arguments& arguments, const std::filesystem::path&)
{
    bool json = arguments.flag("--json");
    auto action = arguments.positional("processes action (list)");
    arguments.finish();
    if (action != "list") throw UsageError("unknown processes action " + action + " (list)");
    auto database = machine::Database::open_machine();
    auto processes = kernel::list_process_records(database);
    // When show_window or exit_code is missing, it becomes JSON null instead of the key being left
    // out, so every object has the same keys.
    auto optional_json = [](const std::optional<uint32_t>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& process : processes) {
            array.push_back({{"command_line", process.command_line},
                             {"program", process.program},
                             {"started_by", process.started_by},
                             {"creation_flags", process.creation_flags},
                             {"startup_flags", process.startup_flags},
                             {"show_window", optional_json(process.show_window)},
                             {"process_id", process.process_id},
                             {"time", machine::format_utc_iso(process.time, true)},
                             {"exit_code", optional_json(process.exit_code)}});
        }
        print_json(array);
        return;
    }
    // The table drops program, started_by, startup_flags and process_id; only the JSON output
    // carries them.
    Table table({"TIME", "COMMAND LINE", "CREATION FLAGS", "SHOW", "EXIT CODE"});
    for (const auto& process : processes) {
        // A missing show state or exit code is shown as "-".
        table.add({machine::format_local_iso(process.time), process.command_line, hex_flags(process.creation_flags),
                   process.show_window ? std::to_string(*process.show_window) : "-",
                   process.exit_code ? std::to_string(*process.exit_code) : "-"});
    }
    table.print(std::cout);
}

const RegisterCommandGroup registration{{
    "processes",
    "  processes list [--json]             processes started by programs: command line, flags, show state\n",
    run_processes,
}};

}  // namespace
}  // namespace simhost::tool
