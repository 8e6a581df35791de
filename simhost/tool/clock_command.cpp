// simhost clock show|set|real: the machine's clock (local time in the machine's TZ).
#include <charconv>
#include <cmath>
#include <iostream>

#include "machine/clock_setting.h"
#include "machine/iso_time.h"
#include "output.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

double parse_rate(const std::string& text)
{
    double rate = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // The whole text must parse, so "60x", "inf" and "nan" are refused; the accepted range is
    // above 0 up to 1000000.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(rate) || rate <= 0 || rate > 1e6)
        throw UsageError("--rate wants a number above 0 and at most 1000000, not \"" + text + "\"");
    return rate;
}

void show(machine::Database& database, bool json)
{
    auto setting = machine::read_clock_setting(database);
    // With a stored setting, the simulated time is derived from that setting and the real current
    // time; without one, it is the real time cast to the clock's duration.
    auto now = setting ? machine::simulated_time(*setting, std::chrono::system_clock::now())
                       : std::chrono::time_point_cast<clock::Duration>(std::chrono::system_clock::now());
    if (json) {
        print_json({{"time", machine::format_local_iso(now)},
                    {"utc", machine::format_utc_iso(now)},
                    {"mode", setting ? "virtual" : "real"},
                    {"rate", setting ? setting->rate : 1.0}});
        return;
    }
    std::cout << machine::format_local_iso(now);
    if (setting)
        std::cout << " (virtual clock, rate " << setting->rate << ")\n";
    else
        std::cout << " (real clock)\n";
}

void run_clock(Arguments& arguments, const std::filesystem::path&)
{
    // Options and the flag are taken first, since a positional skips only "--" words: in "--rate
    // 60 set", "60" would otherwise become the action.
    auto rate = arguments.option("--rate");
    bool json = arguments.flag("--json");
    auto action = arguments.positional("clock action (show, set or real)");
    auto database = machine::Database::open_machine();
    if (action == "show") {
        arguments.finish();
        show(database, json);
    } else if (action == "set") {
        auto text = arguments.positional("the local time to set, as 2024-03-11T23:59:30");
        // Finishing before the store means that extra words throw before the setting changes.
        arguments.finish();
        auto start = machine::parse_local_iso(text);
        if (!start) throw UsageError("\"" + text + "\" is no local time of the form 2024-03-11T23:59:30");
        // The setting pairs the chosen local start with the real moment it was set; without --rate
        // the clock runs at real speed.
        machine::VirtualClockSetting setting{*start, std::chrono::system_clock::now(), rate ? parse_rate(*rate) : 1.0};
        machine::store_clock_setting(database, setting);
        show(database, json);
    } else if (action == "real") {
        arguments.finish();
        machine::clear_clock_setting(database);
        show(database, json);
    } else {
        throw UsageError("unknown clock action " + action + " (show, set or real)");
    }
}

// Built at static initialisation, which adds the group's name, usage text and handler to the
// registry.
const RegisterCommandGroup registration{{
    "clock",
    "  clock show [--json]                 the machine's local time and clock mode\n"
    "  clock set YYYY-MM-DDTHH:MM:SS [--rate R]   virtual clock from that local time, R times real speed\n"
    "  clock real                          back to the real clock\n",
    run_clock,
}};

}  // namespace
}  // namespace simhost::tool
