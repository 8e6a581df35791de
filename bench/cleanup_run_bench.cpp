// What one cleanup run costs. A generated organisation: M mailboxes on the agent's server,
// each with an Inbox, Sent Items, Deleted Items and a folder of its own, and in each of
// those folders O items past the age limit and Y young ones. A run reads each folder
// oldest first and stops at its first young item, so its time should follow the old items
// it moves and not the young items it leaves: --compare runs again with ten times Y and
// prints how much longer that took. --properties N gives every item N properties besides
// its header, as mail on a real site carries (none unless given). --raw writes the same
// rows as the run with plain SQLite statements (the moves, the mirror folders, the report
// mail, the events) on a copy of the machine database taken before the run, P times
// (--pairs, 5 unless given), each pair on a machine of its own and the two sides of a pair
// one after the other, which goes first taking turns: a busy machine slows both sides of a
// pair alike, so the ratios of the pairs hold where single times do not. It prints each
// pair and the least and median ratio.
// Run: build/release/bench/cleanup_run_bench [--mailboxes M] [--old O] [--young Y] [--properties N] [--compare]
//      [--raw [--pairs P]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent_life_cycle.h"
#include "agent_session.h"
#include "event_log_writer.h"
#include "machine/database.h"
#include "mailbox_run.h"
#include "raw_cleanup_moves.h"
#include "schedule.h"
#include "service_host_state.h"
#include "simhost/clock.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

struct Shape {
    int mailboxes = 10;
    int old_items = 100;    // per folder, past every age limit
    int young_items = 1000; // per folder, within every age limit
    int properties = 0;     // per item
};

const std::vector<std::string> kFolders{"Inbox", "Sent Items", "Deleted Items", "Projects"};
constexpr int kAgeLimitDays = 30;

// The night of the run; the items' ages count from it.
const simhost::clock::TimePoint kRunTime = sys_days(year(2024) / March / 11) + minutes(5);

struct RunFigures {
    int64_t held = 0;
    int64_t examined = 0;
    int64_t moved = 0;
    int64_t deleted = 0;
    double seconds = 0;
    double cpu_seconds = 0;
    double raw_seconds = 0;  // the same moves in plain SQLite, when asked
    double raw_cpu_seconds = 0;
};

void run_tool_or_throw(const fs::path& machine, const std::vector<std::string>& arguments)
{
    auto result = simhost::testing::run_tool(machine, arguments);
    if (result.exit_code != 0) throw std::runtime_error("simhost " + arguments.front() + ": " + result.err);
}

nlohmann::json organisation(const Shape& shape)
{
    auto recipients = nlohmann::json::array();
    for (int i = 0; i < shape.mailboxes; ++i) {
        recipients.push_back({{"display_name", "User " + std::to_string(i)},
                              {"alias", "User" + std::to_string(i)},
                              {"type", "mailuser"},
                              {"server", "SRV1"},
                              {"folders", {{{"name", "Projects"}, {"items", nlohmann::json::array()}}}}});
    }
    return {{"organisation", "Org"},
            {"site", "Site"},
            {"servers", {"SRV1"}},
            {"agent",
             {{"service", "Tarnwick"},
              {"server", "SRV1"},
              {"common_name", "Tarnwick"},
              {"object_guid", "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3"}}},
            {"containers", {{{"name", "Recipients"}, {"recipients", recipients}}}}};
}

// Every folder gets the same age limit and no item limit (a negative one), so the run
// moves every old item; mode "s" moves them into the "System Cleanup" tree, and the purge
// deletes the old items of Deleted Items.
nlohmann::json kestdata()
{
    std::string limit = std::to_string(kAgeLimitDays);
    return {"Daily", 1, 1, false, false, false, false, false, false, false, true, 1, 1, 0, 0, 1, "SRV1", "Org",
            "Site", "/", ";", 1, "",
            "Recipients;s;" + limit + ";" + limit + ";" + limit + ";" + limit + ";-1;x;"};
}

int64_t file_time(simhost::clock::TimePoint time)
{
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
    return kTicksFrom1601To1970 + duration_cast<microseconds>(time.time_since_epoch()).count() * 10;
}

// A folder's delivery times, oldest first: mail arrives in the order it is delivered.
std::vector<int64_t> delivery_times(const Shape& shape, std::mt19937& random)
{
    std::uniform_int_distribution<int> young_minutes(0, (kAgeLimitDays - 1) * 24 * 60);
    std::uniform_int_distribution<int> old_minutes((kAgeLimitDays + 1) * 24 * 60, 3 * 365 * 24 * 60);
    std::vector<int64_t> times;
    for (int i = 0; i < shape.old_items; ++i) times.push_back(file_time(kRunTime - minutes(old_minutes(random))));
    for (int i = 0; i < shape.young_items; ++i) times.push_back(file_time(kRunTime - minutes(young_minutes(random))));
    std::ranges::sort(times);
    return times;
}

// The items go straight into the machine database through one prepared statement in one
// transaction: the organisation file, or a message at a time, would take minutes at these
// sizes.
int64_t fill_folders(const Shape& shape)
{
    auto database = simhost::machine::Database::open_machine();
    std::mt19937 random(42);
    std::uniform_int_distribution<int> size(500, 50000);
    int64_t held = 0;
    database.transaction([&] {
        auto folders = database.prepare(
            "SELECT f.id FROM mail_folders f JOIN mail_stores s ON f.store_id = s.id "
            "JOIN directory_objects o ON s.owner_id = o.id WHERE f.name = ? AND o.display_name LIKE 'User %'");
        auto insert = database.prepare(
            "INSERT INTO mail_messages (folder_id, number, sort_time, delivery_time, size) VALUES (?, ?, ?, ?, ?)");
        auto property =
            database.prepare("INSERT INTO mail_message_properties (message_id, tag, value) VALUES (?, ?, ?)");
        const std::string text = "a line of text that an item carries";
        int64_t number = database.prepare("SELECT COALESCE(MAX(number), 0) FROM mail_messages").rows().at(0).integer(0);
        for (const auto& name : kFolders) {
            folders.bind_all(name);
            for (const auto& folder : folders.rows()) {
                for (int64_t delivered : delivery_times(shape, random)) {
                    insert.bind_all(folder.integer(0), ++number, delivered, delivered, int64_t{size(random)});
                    insert.run();
                    int64_t item = database.last_insert_id();
                    // String properties of identifiers from 0x0037 on (the subject's and those after it).
                    for (int64_t index = 0; index < shape.properties; ++index) {
                        property.bind_all(item, (int64_t{0x0037} + index) << 16 | 0x001E, text);
                        property.run();
                    }
                    ++held;
                }
            }
        }
    });
    // Into the database file now, so that the run does not pay for writing the generated
    // items back from the log.
    database.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return held;
}

fs::path make_machine(const Shape& shape, int64_t* held)
{
    std::random_device random;
    fs::path machine = fs::temp_directory_path() / ("cleanup-bench-" + std::to_string(random()));
    run_tool_or_throw(machine, {"init", "--computer", "SRV1"});
    std::ofstream(machine / "organisation.json") << organisation(shape).dump();
    std::ofstream(machine / "kestdata.json") << kestdata().dump();
    run_tool_or_throw(machine, {"org", "load", (machine / "organisation.json").string()});
    run_tool_or_throw(machine, {"kestdata", "set", (machine / "kestdata.json").string()});
    setenv("SIMHOST_DIR", machine.c_str(), 1);
    *held = fill_folders(shape);
    return machine;
}

int64_t count_rows(std::string_view sql)
{
    auto database = simhost::machine::Database::open_machine();
    return database.prepare(sql).rows().at(0).integer(0);
}

int64_t moved_items(const Shape& shape)
{
    return static_cast<int64_t>(shape.mailboxes) * shape.old_items * (std::ssize(kFolders) - 1);
}

// The rows of the run written with plain SQLite statements on `copy`, the machine
// database as it was before the run; sets the time they took.
void time_raw_rows(const Shape& shape, const fs::path& copy, RunFigures* figures)
{
    auto started = steady_clock::now();
    std::clock_t cpu_started = std::clock();
    auto raw = run_raw_cleanup(copy, file_time(kRunTime - days(kAgeLimitDays)));
    figures->raw_cpu_seconds = static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC;
    figures->raw_seconds = duration<double>(steady_clock::now() - started).count();
    if (raw.moved != moved_items(shape) || raw.deleted != static_cast<int64_t>(shape.mailboxes) * shape.old_items)
        throw std::runtime_error("the plain SQLite moves did not move every old item");
}

// Logs the agent on as its start-up does, reads its configuration and times one run; with
// `raw`, also the plain SQLite rows, before the run or after it as `rawFirst` says.
RunFigures run_once(const Shape& shape, bool raw, bool rawFirst)
{
    RunFigures figures;
    fs::path machine = make_machine(shape, &figures.held);
    simhost::clock::use_manual(kRunTime);
    lstrcpynA(g_shs.szServiceName, "Tarnwick", sizeof(g_shs.szServiceName));
    HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, nullptr);
    MAPIINIT_0 init = {MAPI_INIT_VERSION, MAPI_NT_SERVICE};
    if (FAILED(MAPIInitialize(&init))) throw std::runtime_error("MAPIInitialize failed");
    g_fMapiInitialized = TRUE;
    if (FAILED(HrAgentLogon()) || FAILED(HrStartSchedule())) throw std::runtime_error("the agent's logon failed");
    fs::path copy = machine / "raw-copy.db";
    if (raw) {
        // The database as the run finds it, the logon's writes included, all in the file.
        simhost::machine::Database::open_machine().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        fs::copy_file(simhost::machine::database_file(machine), copy);
        if (rawFirst) time_raw_rows(shape, copy, &figures);
    }

    auto in_system_cleanup = [] {
        return count_rows(
            "SELECT count(*) FROM mail_messages m JOIN mail_folders f ON m.folder_id = f.id "
            "JOIN mail_folders p ON f.parent_id = p.id WHERE p.name = 'System Cleanup'");
    };
    auto in_deleted_items = [] {
        return count_rows(
            "SELECT count(*) FROM mail_messages m JOIN mail_folders f ON m.folder_id = f.id "
            "WHERE f.name = 'Deleted Items'");
    };
    int64_t cleaned_before = in_system_cleanup();
    int64_t deleted_items_before = in_deleted_items();
    auto started = steady_clock::now();
    std::clock_t cpu_started = std::clock();
    RunMailboxCleanup();
    figures.cpu_seconds = static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC;
    figures.seconds = duration<double>(steady_clock::now() - started).count();

    figures.moved = in_system_cleanup() - cleaned_before;
    figures.deleted = deleted_items_before - in_deleted_items();
    // Figures of a run that stopped early would flatter it.
    if (figures.moved != moved_items(shape) || figures.deleted != static_cast<int64_t>(shape.mailboxes) * shape.old_items)
        throw std::runtime_error("the run did not clean every folder (see `simhost eventlog list` on " +
                                 machine.string() + ")");
    // The scan of a folder looks at each old item and at the first young one, which ends it.
    figures.examined = figures.moved + figures.deleted +
                       (shape.young_items > 0 ? static_cast<int64_t>(shape.mailboxes) * kFolders.size() : 0);

    StopSchedule();
    HrReleaseSessionObjects();
    HrCloseEventSource();
    simhost::clock::use_real();
    unsetenv("SIMHOST_DIR");
    if (raw && !rawFirst) time_raw_rows(shape, copy, &figures);
    fs::remove_all(machine);
    return figures;
}

void print(const Shape& shape, const RunFigures& figures)
{
    std::printf("%d mailboxes x %zu folders, %d old and %d young items per folder, %d properties per item: "
                "%lld items held\n",
                shape.mailboxes, kFolders.size(), shape.old_items, shape.young_items, shape.properties,
                static_cast<long long>(figures.held));
    std::printf("  items examined %lld, items moved %lld, items deleted %lld\n",
                static_cast<long long>(figures.examined), static_cast<long long>(figures.moved),
                static_cast<long long>(figures.deleted));
    std::printf("  run %.3f s (cpu %.3f s), %.0f moves per second\n", figures.seconds, figures.cpu_seconds,
                figures.seconds > 0 ? static_cast<double>(figures.moved) / figures.seconds : 0.0);
    if (figures.raw_seconds > 0)
        std::printf("  the same rows in plain SQLite %.3f s (cpu %.3f s): the run takes %.2f times as long (cpu %.2f)\n",
                    figures.raw_seconds, figures.raw_cpu_seconds, figures.seconds / figures.raw_seconds,
                    figures.cpu_seconds / figures.raw_cpu_seconds);
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Pairs of the run and its plain SQLite rows, which goes first taking turns.
void run_pairs(const Shape& shape, int pairs)
{
    std::vector<double> ratios, cpuRatios;
    for (int pair = 0; pair < pairs; ++pair) {
        auto figures = run_once(shape, true, pair % 2 == 1);
        std::printf("pair %d (%s first): ", pair + 1, pair % 2 == 1 ? "plain SQLite" : "run");
        print(shape, figures);
        ratios.push_back(figures.seconds / figures.raw_seconds);
        cpuRatios.push_back(figures.cpu_seconds / figures.raw_cpu_seconds);
    }
    std::printf("%d interleaved pairs: the run takes %.2f (least) / %.2f (median) times as long as plain SQLite "
                "(cpu %.2f / %.2f)\n",
                pairs, std::ranges::min(ratios), median(ratios), std::ranges::min(cpuRatios), median(cpuRatios));
}

int parse_count(std::string_view option, const char* text)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000)
        throw std::invalid_argument(std::string(option) + " takes a number from 0 to 1000000");
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv)
{
    Shape shape;
    bool compare = false;
    bool raw = false;
    int pairs = 5;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view option(argv[i]);
            if (option == "--compare" || option == "--raw") {
                (option == "--raw" ? raw : compare) = true;
                continue;
            }
            if (i + 1 >= argc)
                throw std::invalid_argument("usage: cleanup_run_bench [--mailboxes M] [--old O] [--young Y] "
                                            "[--properties N] [--compare] [--raw [--pairs P]]");
            int value = parse_count(option, argv[++i]);
            if (option == "--mailboxes") shape.mailboxes = value;
            else if (option == "--old") shape.old_items = value;
            else if (option == "--young") shape.young_items = value;
            else if (option == "--properties") shape.properties = value;
            else if (option == "--pairs") pairs = std::max(value, 1);
            else throw std::invalid_argument("unknown option " + std::string(option));
        }
        if (raw) {
            run_pairs(shape, pairs);
            if (!compare) return 0;
        }
        auto figures = run_once(shape, false, false);
        print(shape, figures);
        if (compare) {
            Shape larger = shape;
            larger.young_items *= 10;
            auto larger_figures = run_once(larger, false, false);
            print(larger, larger_figures);
            std::printf("ten times the young items: %.2f times the run time (cpu %.2f times)\n",
                        larger_figures.seconds / figures.seconds, larger_figures.cpu_seconds / figures.cpu_seconds);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cleanup_run_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
