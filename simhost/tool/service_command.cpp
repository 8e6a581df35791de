// simhost service ...: the services of the machine's computers and their status history.
#include <charconv>
#include <cmath>
#include <iostream>
#include <thread>

#include "advapi/service_control_manager.h"
#include "machine/iso_time.h"
#include "output.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

using services::ServiceRecord;

// Reads a whole decimal count of milliseconds: "250" gives 250, while "250ms" (characters left
// over), "" or "-5" (no digits an unsigned parse accepts) and anything above 3600000, including
// values too large for uint32_t, all become a UsageError.
uint32_t parse_milliseconds(std::string_view option, const std::string& text)
{
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 3'600'000)
        throw UsageError(std::string(option) + " wants milliseconds from 0 to 3600000, not \"" + text + "\"");
    return value;
}

// Accepts fractional seconds and turns them into whole milliseconds, cutting off the rest: "1.5"
// gives 1500 ms and "0.0004" gives 0. Because from_chars also parses "inf" and "nan", the isfinite
// test is what refuses them.
std::chrono::milliseconds parse_wait(const std::string& text)
{
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 3600)
        throw UsageError("--wait wants seconds from 0 to 3600, not \"" + text + "\"");
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// Splits "A,B" into {"A", "B"}. Looping while start <= size still visits the empty name after a
// trailing comma, so "", "A,", ",A" and "A,,B" are all refused and never yield an empty
// dependency.
std::vector<std::string> split_names(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto comma = list.find(',', start);
        auto name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (name.empty()) throw UsageError("--depends wants names separated by commas, not \"" + list + "\"");
        names.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

// The SERVICE_STATUS fields under fixed keys, with the state given by its name and the rest as
// plain numbers.
nlohmann::json status_json(const SERVICE_STATUS& status)
{
    return {{"state", services::state_name(status.dwCurrentState)},
            {"controls_accepted", status.dwControlsAccepted},
            {"win32_exit_code", status.dwWin32ExitCode},
            {"service_exit_code", status.dwServiceSpecificExitCode},
            {"check_point", status.dwCheckPoint},
            {"wait_hint", status.dwWaitHint}};
}

// The same six values as status_json, in the order of the STATE to WAIT_HINT table columns;
// callers put the row's first cell in front.
std::vector<std::string> status_cells(const SERVICE_STATUS& status)
{
    return {services::state_name(status.dwCurrentState), std::to_string(status.dwControlsAccepted),
            std::to_string(status.dwWin32ExitCode), std::to_string(status.dwServiceSpecificExitCode),
            std::to_string(status.dwCheckPoint), std::to_string(status.dwWaitHint)};
}

// A service with no program gets null for "program". "pid" is also null once the service is
// stopped, even if a pid is still recorded.
nlohmann::json service_json(const ServiceRecord& service)
{
    nlohmann::json json = status_json(service.status);
    json["name"] = service.definition.name;
    json["computer"] = service.computer.name;
    json["program"] = service.definition.program ? nlohmann::json(*service.definition.program) : nlohmann::json();
    json["arguments"] = service.definition.arguments;
    json["depends"] = service.definition.depends;
    json["pid"] = service.pid && service.status.dwCurrentState != SERVICE_STOPPED ? nlohmann::json(*service.pid)
                                                                                   : nlohmann::json();
    return json;
}

// Options are taken before the positional name, as Arguments requires. Options left out keep the
// ServiceDefinition defaults. The program path is made absolute against the current directory, so
// "bin/../svc" run from /home/x is stored as "/home/x/svc".
void create(Arguments& arguments, machine::Database& database, const machine::Computer& computer)
{
    services::ServiceDefinition definition;
    if (auto program = arguments.option("--program"))
        definition.program = std::filesystem::absolute(*program).lexically_normal().string();
    definition.arguments = arguments.repeated_option("--arg");
    if (auto depends = arguments.option("--depends")) definition.depends = split_names(*depends);
    if (auto state = arguments.option("--state")) {
        if (*state == "stopped") definition.initial_state = SERVICE_STOPPED;
        else if (*state == "running") definition.initial_state = SERVICE_RUNNING;
        else throw UsageError("--state wants stopped or running, not \"" + *state + "\"");
    }
    if (auto delay = arguments.option("--start-delay")) definition.start_delay_ms = parse_milliseconds("--start-delay", *delay);
    if (auto delay = arguments.option("--stop-delay")) definition.stop_delay_ms = parse_milliseconds("--stop-delay", *delay);
    definition.name = arguments.positional("service name");
    arguments.finish();
    services::create_service(database, computer, definition);
}

// A start without --wait is still watched until the service has reported RUNNING (or
// another state past its start), for at most this long: a program that ends before then
// (it cannot run, or it fails at once) is no started service. A service still starting
// afterwards is left to start, as the platform does.
constexpr auto kStartWatch = std::chrono::seconds(3);
// How often watch_start reads the service again during kStartWatch.
constexpr auto kStartPoll = std::chrono::milliseconds(10);

// Only reports from index `since` onward count, so statuses from before this start are ignored.
// Any state other than START_PENDING or STOPPED, such as RUNNING or PAUSED, counts as past the
// start.
bool reported_past_start(const std::vector<services::StatusReport>& reports, std::size_t since)
{
    for (std::size_t i = since; i < reports.size(); ++i) {
        DWORD state = reports[i].status.dwCurrentState;
        if (state != SERVICE_START_PENDING && state != SERVICE_STOPPED) return true;
    }
    return false;
}

// Reopens the service on each round to see its latest status. The history is checked before the
// current state, so a service that reached RUNNING and then stopped between two polls is not
// reported as having failed at once.
void watch_start(machine::Database& database, const machine::Computer& computer, const std::filesystem::path& machine,
                 const std::string& name, std::size_t reportsBefore)
{
    auto giveUp = std::chrono::steady_clock::now() + kStartWatch;
    for (;;) {
        auto service = services::open_service(database, computer, name);
        if (reported_past_start(services::status_history(database, service.id), reportsBefore)) return;
        const SERVICE_STATUS& status = service.status;
        if (status.dwCurrentState == SERVICE_STOPPED)
            throw ToolError("the service " + service.definition.name + " stopped as soon as it was started (win32 exit code " +
                            std::to_string(status.dwWin32ExitCode) + ", service exit code " +
                            std::to_string(status.dwServiceSpecificExitCode) + "); its output is in " +
                            services::service_log_file(machine, service).string());
        // Reaching the deadline while the service is still starting is not an error; the command
        // returns.
        if (std::chrono::steady_clock::now() >= giveUp) return;
        std::this_thread::sleep_for(kStartPoll);
    }
}

void control(Arguments& arguments, machine::Database& database, const machine::Computer& computer,
             const std::filesystem::path& machine, const std::string& action)
{
    auto wait = arguments.option("--wait");
    auto limit = wait ? parse_wait(*wait) : std::chrono::milliseconds(0);
    auto name = arguments.positional("service name");
    arguments.finish();
    // "start" waits for RUNNING; every other action sets its own target in the loop below.
    DWORD target = SERVICE_RUNNING;
    if (action == "start") {
        auto service = services::open_service(database, computer, name);
        // The history length before the start, so that watch_start judges only the reports this
        // start produces.
        auto reportsBefore = services::status_history(database, service.id).size();
        services::start_service(database, machine, computer, name);
        // Skipped under --wait, where the wait and its checks below take over, and for services
        // that run no program.
        if (!wait && services::runs_a_program(service)) watch_start(database, computer, machine, name, reportsBefore);
    } else {
        // Maps each action word to its control code and to the state a --wait waits for.
        // Interrogate has target 0, meaning there is nothing to wait for.
        static const std::pair<const char*, std::pair<DWORD, DWORD>> kControls[] = {
            {"stop", {SERVICE_CONTROL_STOP, SERVICE_STOPPED}},
            {"pause", {SERVICE_CONTROL_PAUSE, SERVICE_PAUSED}},
            {"continue", {SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING}},
            {"interrogate", {SERVICE_CONTROL_INTERROGATE, 0}},
        };
        // run_service passes only these four words or "start" here, so exactly one entry matches.
        for (const auto& [word, codes] : kControls) {
            if (action != word) continue;
            services::control_service(database, machine, computer, name, codes.first);
            target = codes.second;
        }
    }
    // No --wait, or interrogate: the control was sent and there is nothing to wait for.
    if (!wait || target == 0) return;
    // The returned record is judged by its state; a wait that ends without reaching the target
    // falls through to the two errors below.
    auto service = services::wait_for_service_state(database, computer, name, target, limit);
    const SERVICE_STATUS& status = service.status;
    if (status.dwCurrentState == target) return;
    // A service that stopped while another state was awaited is reported with its exit codes
    // instead of a timeout message.
    if (status.dwCurrentState == SERVICE_STOPPED)
        throw ToolError("the service " + service.definition.name + " stopped (win32 exit code " +
                        std::to_string(status.dwWin32ExitCode) + ", service exit code " +
                        std::to_string(status.dwServiceSpecificExitCode) + ")");
    // Repeats the --wait text exactly as the user gave it, for example "after 2.5 seconds".
    throw ToolError("the service " + service.definition.name + " is " + services::state_name(status.dwCurrentState) +
                    ", not " + services::state_name(target) + ", after " + *wait + " seconds");
}

void query(Arguments& arguments, machine::Database& database, const machine::Computer& computer)
{
    bool json = arguments.flag("--json");
    auto name = arguments.positional("service name");
    arguments.finish();
    auto service = services::open_service(database, computer, name);
    if (json) {
        print_json(service_json(service));
        return;
    }
    // A one-row table: the name followed by the status cells.
    Table table({"NAME", "STATE", "ACCEPTS", "WIN32_EXIT", "SERVICE_EXIT", "CHECK_POINT", "WAIT_HINT"});
    auto cells = status_cells(service.status);
    cells.insert(cells.begin(), service.definition.name);
    table.add(cells);
    table.print(std::cout);
}

void list(Arguments& arguments, machine::Database& database, const machine::Computer& computer)
{
    bool json = arguments.flag("--json");
    arguments.finish();
    std::vector<ServiceRecord> records;
    // Each listed service is opened again by name, and these reopened records are what gets
    // printed.
    for (const auto& found : services::list_services(database, computer))
        records.push_back(services::open_service(database, computer, found.definition.name));
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& service : records) array.push_back(service_json(service));
        print_json(array);
        return;
    }
    Table table({"NAME", "STATE", "PROGRAM"});
    // "-" stands for a service with no program.
    for (const auto& service : records)
        table.add({service.definition.name, services::state_name(service.status.dwCurrentState),
                   service.definition.program.value_or("-")});
    table.print(std::cout);
}

void history(Arguments& arguments, machine::Database& database, const machine::Computer& computer)
{
    bool json = arguments.flag("--json");
    auto name = arguments.positional("service name");
    arguments.finish();
    auto service = services::open_service(database, computer, name);
    auto reports = services::status_history(database, service.id);
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& report : reports) {
            auto entry = status_json(report.status);
            // JSON times are in UTC, while the table below shows local time.
            entry["time"] = machine::format_utc_iso(report.time, true);
            array.push_back(entry);
        }
        print_json(array);
        return;
    }
    Table table({"TIME", "STATE", "ACCEPTS", "WIN32_EXIT", "SERVICE_EXIT", "CHECK_POINT", "WAIT_HINT"});
    for (const auto& report : reports) {
        auto cells = status_cells(report.status);
        cells.insert(cells.begin(), machine::format_local_iso(report.time));
        table.add(cells);
    }
    table.print(std::cout);
}

void run_service(Arguments& arguments, const std::filesystem::path& machine)
{
    // --computer is taken before the action word, so it may appear anywhere on the line. Without
    // it, an empty name is passed to computer_or_local.
    auto computerName = arguments.option("--computer").value_or("");
    auto action = arguments.positional("service action (see simhost --help)");
    auto database = machine::Database::open_machine();
    auto computer = machine::computer_or_local(database, computerName);
    // Each branch reads its own options and positional words and then calls finish, so any word
    // left over is refused there.
    if (action == "create") {
        create(arguments, database, computer);
    } else if (action == "start" || action == "stop" || action == "pause" || action == "continue" ||
               action == "interrogate") {
        control(arguments, database, computer, machine, action);
    } else if (action == "query") {
        query(arguments, database, computer);
    } else if (action == "history") {
        history(arguments, database, computer);
    } else if (action == "list") {
        list(arguments, database, computer);
    } else if (action == "delete") {
        auto name = arguments.positional("service name");
        arguments.finish();
        services::delete_service(database, computer, name);
    } else {
        throw UsageError("unknown service action " + action + " (see simhost --help)");
    }
}

// This static instance adds the "service" group to command_groups when the program starts. The
// usage text is what `simhost help` shows.
const RegisterCommandGroup registration{{
    "service",
    "  service create NAME [--program PATH] [--arg A]... [--computer C] [--depends A,B]\n"
    "                 [--state stopped|running] [--start-delay MS] [--stop-delay MS]\n"
    "  service start|stop|pause|continue|interrogate NAME [--computer C] [--wait SECONDS]\n"
    "  service query NAME [--computer C] [--json]     the current status\n"
    "  service history NAME [--computer C] [--json]   every status report, in order\n"
    "  service list [--computer C] [--json]\n"
    "  service delete NAME [--computer C]\n",
    run_service,
}};

}  // namespace
}  // namespace simhost::tool
