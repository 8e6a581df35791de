// simhost eventlog list|write|clear: the event logs of a computer of the machine.
#include <iostream>

#include "advapi/event_description.h"
#include "advapi/event_log_store.h"
#include "common/parse_number.h"
#include "machine/computers.h"
#include "machine/iso_time.h"
#include "json_text_writer.h"
#include "output.h"
#include "simhost/eventlog.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

using advapi::EventRecord;

struct TypeName {
    uint16_t type;
    std::string_view name;
};
// One table serves both directions, so the names the list prints are the names --type accepts.
constexpr TypeName kTypeNames[] = {{EVENTLOG_SUCCESS, "success"},
                                   {EVENTLOG_ERROR_TYPE, "error"},
                                   {EVENTLOG_WARNING_TYPE, "warning"},
                                   {EVENTLOG_INFORMATION_TYPE, "information"},
                                   {EVENTLOG_AUDIT_SUCCESS, "audit_success"},
                                   {EVENTLOG_AUDIT_FAILURE, "audit_failure"}};

// A code not in the table, such as 3, is shown as "type 3" rather than refused, so a record of any
// type can be listed.
std::string type_name(uint16_t type)
{
    for (const auto& known : kTypeNames) {
        if (known.type == type) return std::string(known.name);
    }
    return "type " + std::to_string(type);
}

// Matching is exact and case-sensitive, so "Error" is refused.
uint16_t parse_type(const std::string& text)
{
    for (const auto& known : kTypeNames) {
        if (known.name == text) return known.type;
    }
    throw UsageError("--type wants information, warning, error, success, audit_success or audit_failure, not " + text);
}

// The type a writer picks from the identifier's severity bits.
uint16_t type_from_severity(uint32_t eventId)
{
    // The top two bits of the identifier choose the type. 0xC00003E8 >> 30 is 3, an error;
    // 0x800003E8 gives 2, a warning; 0 and 1 both give information.
    switch (eventId >> 30) {
    case 3: return EVENTLOG_ERROR_TYPE;
    case 2: return EVENTLOG_WARNING_TYPE;
    default: return EVENTLOG_INFORMATION_TYPE;
    }
}

uint32_t parse_event_id(const std::string& text)
{
    auto id = simhost::parse_uint32(text);
    if (!id) throw UsageError("--id wants a 32-bit event identifier (0x... or decimal), not \"" + text + "\"");
    return *id;
}

std::string hex_id(uint32_t id)
{
    // "0x", eight hex digits and the terminator fill the 11 bytes exactly, and a 32-bit value
    // never needs more than eight digits; 1000 becomes "0x000003E8".
    char text[11];
    std::snprintf(text, sizeof(text), "0x%08X", id);
    return text;
}

std::string log_name(const std::optional<std::string>& given)
{
    // Without --log the Application log is used. A name canonical_log_name rejects is a ToolError
    // that lists the three logs.
    auto log = advapi::canonical_log_name(given.value_or("Application"));
    if (!log) throw ToolError("unknown log " + *given + " (Application, Security or System)");
    return *log;
}

nlohmann::json record_json(const EventRecord& record, const std::optional<std::string>& message)
{
    // The identifier is written in hex and both times in UTC. message is JSON null when the
    // describer gives none.
    return {{"record", record.record_number},
            {"time_generated", machine::format_utc_iso(record.time_generated)},
            {"time_written", machine::format_utc_iso(record.time_written)},
            {"event_id", hex_id(record.event_id)},
            {"type", type_name(record.event_type)},
            {"category", record.category},
            {"source", record.source},
            {"computer", record.computer},
            {"strings", record.strings},
            {"message", message ? nlohmann::json(*message) : nlohmann::json(nullptr)}};
}

// The table's cells but the message, the last column, which is never padded.
std::vector<std::string> padded_cells(const EventRecord& record)
{
    // The table shows the generated time in local time, where the JSON output uses UTC.
    return {std::to_string(record.record_number), machine::format_local_iso(record.time_generated),
            type_name(record.event_type), record.source, hex_id(record.event_id)};
}

std::string message_cell(const EventRecord& record, const std::optional<std::string>& message)
{
    // Without a message the cell lists the record's strings instead: strings "disk" and "C:" give
    // "(no message; strings: disk, C:)", and no strings give "(no message; strings: )".
    std::string text = message.value_or("(no message; strings: ");
    if (!message) {
        for (std::size_t i = 0; i < record.strings.size(); ++i) text += (i ? ", " : "") + record.strings[i];
        text += ")";
    }
    // Line breaks become spaces so that each record stays on one table row.
    for (auto& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

// The records are printed as they are read, never held: a log of any length is listed in
// the memory of one record.
void list(machine::Database& database, const machine::Computer& computer, const std::string& log,
          const std::optional<std::string>& source, bool json)
{
    advapi::EventLogStore store(database, computer.id, log);
    advapi::EventDescriber describer(database, computer.id, log);
    // A damaged record is reported on stderr with its number and the damage, and the listing goes
    // on.
    auto passOver = [&](uint32_t number, const std::string& damage) {
        std::cerr << "simhost: record " << number << " of the " << log << " log of " << computer.name
                  << " is damaged (" << damage << ") and is passed over\n";
    };
    if (json) {
        // Each record is written as the store yields it, indented by two, inside the one array the
        // writer opens and closes here.
        JsonTextWriter text(&std::cout, 2);
        text.begin_array();
        store.each(
            source, [&](EventRecord&& record) { text.value(record_json(record, describer.describe(record))); },
            passOver);
        text.end_array();
        std::cout << '\n';
        return;
    }
    // A first pass measures the columns; the second prints the records the first measured.
    Table table({"RECORD", "TIME", "TYPE", "SOURCE", "EVENT ID", "MESSAGE"});
    // The second pass skips any record numbered above the last one the first pass measured, so no
    // row is printed with cells the widths never counted; with nothing measured, last stays 0.
    uint32_t last = 0;
    store.each(
        source,
        [&](EventRecord&& record) {
            table.measure(padded_cells(record));
            last = record.record_number;
        },
        passOver);
    // The headings are printed only after every row's padded cells are measured, so they use the
    // final widths.
    table.print_headings(std::cout);
    store.each(source, [&](EventRecord&& record) {
        if (record.record_number > last) return;
        auto cells = padded_cells(record);
        // The message is appended after measuring and is never measured itself, since the last
        // column is not padded.
        cells.push_back(message_cell(record, describer.describe(record)));
        table.print_row(std::cout, cells);
    });
}

// Every option is taken and finish is called before the machine database is opened, so the command
// line is checked first.
void run_eventlog(Arguments& arguments, const std::filesystem::path&)
{
    // A missing --computer passes the empty name to computer_or_local.
    auto computerName = arguments.option("--computer").value_or("");
    auto log = arguments.option("--log");
    auto source = arguments.option("--source");
    auto id = arguments.option("--id");
    auto type = arguments.option("--type");
    auto time = arguments.option("--time");
    auto strings = arguments.repeated_option("--string");
    bool json = arguments.flag("--json");
    auto action = arguments.positional("eventlog action (list, write or clear)");
    arguments.finish();

    auto database = machine::Database::open_machine();
    auto computer = machine::computer_or_local(database, computerName);
    // The log name is resolved for every action, so an unknown --log is refused even for clear.
    auto logName = log_name(log);
    if (action == "list") {
        list(database, computer, logName, source, json);
    } else if (action == "write") {
        // write needs a non-empty source and an identifier; the type, the strings and the time may
        // be left out.
        if (!source || source->empty()) throw UsageError("eventlog write wants --source NAME");
        if (!id) throw UsageError("eventlog write wants --id IDENTIFIER");
        EventRecord record;
        record.event_id = parse_event_id(*id);
        // An explicit --type wins; otherwise the severity bits decide, so --id 0xC00003E8 alone
        // writes an error.
        record.event_type = type ? parse_type(*type) : type_from_severity(record.event_id);
        record.source = *source;
        record.computer = computer.name;
        record.strings = strings;
        if (time) {
            // --time is read as local time; without it, the record is stamped with the clock's
            // current time.
            auto at = machine::parse_local_iso(*time);
            if (!at) throw UsageError("--time wants a local date and time like 2024-03-11T23:59:30, not " + *time);
            record.time_generated = *at;
        } else {
            record.time_generated = clock::now();
        }
        record.time_written = record.time_generated;
        auto number = advapi::EventLogStore(database, computer.id, logName).append(std::move(record));
        std::cout << "wrote record " << number << " to the " << logName << " log of " << computer.name << '\n';
    } else if (action == "clear") {
        // clear prints nothing when it succeeds.
        advapi::EventLogStore(database, computer.id, logName).clear();
    } else {
        throw UsageError("unknown eventlog action " + action + " (list, write or clear)");
    }
}

const RegisterCommandGroup registration{{
    "eventlog",
    "  eventlog list [--computer C] [--log Application] [--source S] [--json]\n"
    "                                      the log's records, newest last, with their message texts\n"
    "                                      (printed as they are read: memory does not grow with them)\n"
    "  eventlog write --source S --id 0xC00003E8 [--type error] [--string TEXT]... [--computer C]\n"
    "                 [--log Application] [--time 2024-03-11T23:59:30]\n"
    "  eventlog clear [--computer C] [--log Application]\n",
    run_eventlog,
}};

}  // namespace
}  // namespace simhost::tool
