// What `simhost org load` costs, each load run by the tool as a person would run it on a
// machine of its own, in organisations of mailboxes with 20 items in their Inbox (in
// containers of 100 recipients):
// - replacing N mailboxes (loading the same file again) against loading them, N = 10,000 by
//   default: a replace should cost at most 1.5 times the load;
// - the peak memory of the tool loading 300,000 items: it reads the file as a stream, so
//   the items do not stay in memory;
// - 1,000,000 items loaded by the tool against a raw SQLite program inserting the same rows
//   with kept statements in one transaction into the same kind of machine database.
// Times are the least of 3 runs.
// Run: build/release/bench/org_load_bench [--mailboxes N]
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "single_option.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr int kPerContainer = 100;
constexpr int kItemsPerMailbox = 20;
constexpr int kItemSize = 2000;
constexpr int kRuns = 3;
constexpr uint32_t kMessageClassTag = 0x001A001E;  // PR_MESSAGE_CLASS
constexpr uint32_t kSubjectTag = 0x0037001E;       // PR_SUBJECT
constexpr int64_t kReadFlag = 0x1;                 // MSGFLAG_READ
constexpr int64_t kFileTimeDay = 864000000000;     // 100 ns units in a day

double age_days(int item) { return 10.0 * item; }
std::string item_subject(int item) { return "Item " + std::to_string(item); }

// The organisation "Org" of `mailboxes` mail users, written out as it goes.
void write_organisation(const fs::path& file, int mailboxes)
{
    std::ofstream out(file);
    out << R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "containers": [)";
    for (int first = 0; first < mailboxes; first += kPerContainer) {
        out << (first == 0 ? "" : ",") << R"({"name": "Group )" << first / kPerContainer << R"(", "recipients": [)";
        for (int user = first; user < std::min(mailboxes, first + kPerContainer); ++user) {
            out << (user == first ? "" : ",") << R"({"display_name": "User )" << user << R"(", "alias": "User)" << user
                << R"(", "type": "mailuser", "folders": [{"name": "Inbox", "items": [)";
            for (int item = 0; item < kItemsPerMailbox; ++item)
                out << (item == 0 ? "" : ",") << R"({"subject": ")" << item_subject(item) << R"(", "age_days": )"
                    << age_days(item) << R"(, "size": )" << kItemSize << "}";
            out << "]}]}";
        }
        out << "]}";
    }
    out << "]}";
}

// A new machine, whose database already holds the mail tables (a small organisation of
// another name made them), so that the loads compared start alike.
fs::path fresh_machine()
{
    std::random_device random;
    fs::path machine = fs::temp_directory_path() / ("org-load-bench-" + std::to_string(random()));
    for (auto arguments : {std::vector<std::string>{"init", "--computer", "SRV1"},
                           std::vector<std::string>{"org", "load", (machine / "other.json").string()}}) {
        if (arguments[0] == "org")
            std::ofstream(machine / "other.json")
                << R"({"organisation": "Other", "site": "S", "servers": ["SRV1"], "containers": [{"name": "C",
                      "recipients": [{"display_name": "O", "alias": "O", "type": "mailuser"}]}]})";
        auto result = simhost::testing::run_tool(machine, arguments);
        if (result.exit_code != 0) throw std::runtime_error("simhost " + arguments[0] + ": " + result.err);
    }
    return machine;
}

struct Run {
    double seconds = 0;
    double peak_megabytes = 0;
};

// `simhost org load FILE` on the machine: its time and its peak resident memory.
Run load(const fs::path& machine, const fs::path& file)
{
    auto output = (machine / "load").string();
    auto started = steady_clock::now();
    pid_t child = simhost::testing::spawn_program(
        {SIMHOST_TOOL_PATH, "--dir", machine.string(), "org", "load", file.string()}, {}, output + ".out",
        output + ".err", true);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run{duration<double>(steady_clock::now() - started).count(), usage.ru_maxrss / 1024.0};
    if (simhost::testing::exit_code_of(status) != 0)
        throw std::runtime_error("simhost org load: " + simhost::testing::read_file(output + ".err"));
    return run;
}

// The database of a machine, opened as the machine's programs open it.
class RawDatabase {
public:
    explicit RawDatabase(const fs::path& machine)
    {
        if (sqlite3_open((machine / "machine.db").c_str(), &connection_) != SQLITE_OK) fail("open");
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }
    ~RawDatabase()
    {
        for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
        sqlite3_close(connection_);
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const char* sql)
    {
        if (sqlite3_exec(connection_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(connection_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            fail(sql);
        statements_.push_back(statement);
        return statement;
    }
    // Runs the statement with the values bound (integers, or text for strings); its row id.
    template <typename... Values>
    int64_t run(sqlite3_stmt* statement, const Values&... values)
    {
        int index = 0;
        (bind(statement, ++index, values), ...);
        if (sqlite3_step(statement) != SQLITE_DONE) fail(sqlite3_sql(statement));
        sqlite3_reset(statement);
        return sqlite3_last_insert_rowid(connection_);
    }
    int64_t count(const char* table)
    {
        std::string sql = std::string("SELECT count(*) FROM ") + table;
        sqlite3_stmt* statement = prepare(sql.c_str());
        if (sqlite3_step(statement) != SQLITE_ROW) fail(sql.c_str());
        int64_t rows = sqlite3_column_int64(statement, 0);
        sqlite3_reset(statement);
        return rows;
    }

private:
    static void bind(sqlite3_stmt* statement, int index, int64_t value) { sqlite3_bind_int64(statement, index, value); }
    static void bind(sqlite3_stmt* statement, int index, std::nullptr_t) { sqlite3_bind_null(statement, index); }
    static void bind(sqlite3_stmt* statement, int index, const std::string& text)
    {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    [[noreturn]] void fail(const char* what)
    {
        throw std::runtime_error(std::string("raw SQLite: ") + what + ": " + sqlite3_errmsg(connection_));
    }

    sqlite3* connection_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// The rows the tool writes for the organisation of `mailboxes`, inserted by plain SQLite
// statements in one transaction: its time, from opening the database to closing it (which
// moves the written pages from the write-ahead log into the database, as the tool's does).
double raw_insert(const fs::path& machine, int mailboxes)
{
    auto started = steady_clock::now();
    auto database = std::make_unique<RawDatabase>(machine);
    database->exec("BEGIN IMMEDIATE");
    auto* organisation = database->prepare("INSERT INTO org_organisations (name) VALUES (?)");
    auto* site = database->prepare("INSERT INTO org_sites (organisation_id, name) VALUES (?, ?)");
    auto* server = database->prepare("INSERT INTO org_servers (site_id, name) VALUES (?, ?)");
    auto* object = database->prepare("INSERT INTO directory_objects (site_id, parent_id, dn, display_name, object_class) "
                                    "VALUES (?, ?, ?, ?, ?)");
    auto* store = database->prepare("INSERT INTO mail_stores (owner_id, server) VALUES (?, ?)");
    auto* folder = database->prepare("INSERT INTO mail_folders (store_id, parent_id, name) VALUES (?, ?, ?)");
    auto* specials = database->prepare("UPDATE mail_stores SET root_folder = ?, ipm_subtree = ?, inbox = ?, "
                                      "outbox = ?, sent_items = ?, deleted_items = ? WHERE id = ?");
    auto* message = database->prepare("INSERT INTO mail_messages (folder_id, number, sort_time, delivery_time, size, "
                                     "flags) VALUES (?, ?, ?, ?, ?, ?)");
    auto* property = database->prepare("INSERT INTO mail_message_properties (message_id, tag, value) VALUES (?, ?, ?)");

    int64_t siteId = database->run(site, database->run(organisation, std::string("Org")), std::string("Site"));
    database->run(server, siteId, std::string("SRV1"));
    int64_t now = (duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() +
                   int64_t{11644473600} * 1000000) * 10;
    int64_t number = 1000;  // past the few messages already there
    int64_t container = 0;
    const std::string siteDn = "/o=Org/ou=Site";
    for (int user = 0; user < mailboxes; ++user) {
        std::string group = "Group " + std::to_string(user / kPerContainer);
        if (user % kPerContainer == 0)
            container = database->run(object, siteId, nullptr, siteDn + "/cn=" + group, group, std::string("container"));
        std::string alias = "User" + std::to_string(user);
        int64_t owner = database->run(object, siteId, container, siteDn + "/cn=" + group + "/cn=" + alias,
                                     "User " + std::to_string(user), std::string("mailuser"));
        int64_t storeId = database->run(store, owner, std::string("SRV1"));
        int64_t root = database->run(folder, storeId, nullptr, std::string());
        int64_t top = database->run(folder, storeId, root, std::string("Top of Information Store"));
        int64_t inbox = database->run(folder, storeId, top, std::string("Inbox"));
        for (int item = 0; item < kItemsPerMailbox; ++item) {
            int64_t delivered = now - std::llround(age_days(item) * static_cast<double>(kFileTimeDay));
            int64_t id = database->run(message, inbox, number++, delivered, delivered, int64_t{kItemSize}, kReadFlag);
            database->run(property, id, int64_t{kMessageClassTag}, std::string("IPM.Note"));
            database->run(property, id, int64_t{kSubjectTag}, item_subject(item));
        }
        int64_t outbox = database->run(folder, storeId, top, std::string("Outbox"));
        int64_t sent = database->run(folder, storeId, top, std::string("Sent Items"));
        int64_t deleted = database->run(folder, storeId, top, std::string("Deleted Items"));
        database->run(specials, root, top, inbox, outbox, sent, deleted, storeId);
    }
    database->exec("COMMIT");
    database.reset();
    return duration<double>(steady_clock::now() - started).count();
}

// Fails when the two machines do not hold as many rows of each kind.
void check_same_rows(const fs::path& first, const fs::path& second)
{
    RawDatabase one(first), other(second);
    for (const char* table : {"directory_objects", "mail_stores", "mail_folders", "mail_messages",
                              "mail_message_properties"})
        if (one.count(table) != other.count(table))
            throw std::runtime_error(std::string("the tool and the raw program wrote different rows of ") + table);
}

// A machine made for one measurement, gone afterwards.
class BenchMachine {
public:
    BenchMachine() : directory_(fresh_machine()) {}
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;
    ~BenchMachine()
    {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    const fs::path& directory() const { return directory_; }

private:
    fs::path directory_;
};

}  // namespace

int main(int argc, char** argv)
{
    try {
        int mailboxes = single_option(argc, argv, "--mailboxes", 10000, 100000, "org_load_bench [--mailboxes N]");
        // Each figure is the least of a few runs, the runs compared taking turns, so that what
        // else the machine does at a moment weighs on neither side alone.
        Run loaded{1e9, 0}, replaced{1e9, 0}, full{1e9, 0};
        double raw = 1e9;
        for (int run = 0; run < kRuns; ++run) {
            BenchMachine machine;
            write_organisation(machine.directory() / "org.json", mailboxes);
            loaded.seconds = std::min(loaded.seconds, load(machine.directory(), machine.directory() / "org.json").seconds);
            replaced.seconds =
                std::min(replaced.seconds, load(machine.directory(), machine.directory() / "org.json").seconds);
        }
        std::printf("%d mailboxes of %d items: load %.3f s, replace %.3f s (%.2f times the load)\n", mailboxes,
                    kItemsPerMailbox, loaded.seconds, replaced.seconds, replaced.seconds / loaded.seconds);

        {
            BenchMachine machine;
            write_organisation(machine.directory() / "org.json", 300000 / kItemsPerMailbox);
            Run memory = load(machine.directory(), machine.directory() / "org.json");
            std::printf("300,000 items: load %.3f s, peak memory %.1f MB\n", memory.seconds, memory.peak_megabytes);
        }

        for (int run = 0; run < kRuns; ++run) {
            BenchMachine tool, rawMachine;
            write_organisation(tool.directory() / "org.json", 1000000 / kItemsPerMailbox);
            Run once = load(tool.directory(), tool.directory() / "org.json");
            if (once.seconds < full.seconds) full = once;
            raw = std::min(raw, raw_insert(rawMachine.directory(), 1000000 / kItemsPerMailbox));
            check_same_rows(tool.directory(), rawMachine.directory());
        }
        std::printf("1,000,000 items: simhost org load %.3f s (peak memory %.1f MB), raw SQLite insert of the same "
                    "rows %.3f s (%.2f times raw)\n",
                    full.seconds, full.peak_megabytes, raw, full.seconds / raw);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "org_load_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
