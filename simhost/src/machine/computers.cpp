/*
 * Keeps the machine's computers in one table, with at most one row marked local, and reads them
 * into Computer values through a shared column list and computer_from. Each function that reads or
 * writes first makes sure of the schema. That schema also creates the clock_setting table. Names
 * compare without regard to case through the column's NOCASE collation.
 */
#include "machine/computers.h"

namespace simhost::machine {
namespace {

// The partial unique index allows any number of rows with is_local 0 but refuses a second row with
// is_local 1.
constexpr std::string_view kMachineSchema = R"sql(
CREATE TABLE IF NOT EXISTS computers (
    id        INTEGER PRIMARY KEY,
    name      TEXT NOT NULL UNIQUE COLLATE NOCASE,
    is_local  INTEGER NOT NULL DEFAULT 0,
    reachable INTEGER NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX IF NOT EXISTS computers_one_local ON computers(is_local) WHERE is_local = 1;
CREATE TABLE IF NOT EXISTS clock_setting (
    id                  INTEGER PRIMARY KEY CHECK (id = 1),
    simulated_anchor_us INTEGER NOT NULL,
    real_anchor_us      INTEGER NOT NULL,
    rate                REAL NOT NULL CHECK (rate > 0)
);
)sql";

// The trailing space lets a WHERE or ORDER BY clause be appended directly. The column order is the
// one computer_from reads.
constexpr std::string_view kComputerColumns = "SELECT id, name, is_local, reachable FROM computers ";

Computer computer_from(const Row& row)
{
    return Computer{row.integer(0), row.text(1), row.integer(2) != 0, row.integer(3) != 0};
}

}  // namespace

void ensure_machine_schema(Database& database)
{
    database.ensure_schema("machine", kMachineSchema);
}

std::string computer_name_problem(std::string_view name)
{
    if (name.empty()) return "a computer name cannot be empty";
    // The size counts bytes, so a name of multi-byte UTF-8 characters can be refused below 63
    // characters.
    if (name.size() > 63) return "the computer name is longer than 63 characters";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes up to 0x20 cover control characters and the space; bytes from 0x80 up pass.
        if (byte <= 0x20 || byte == 0x7F || std::string_view("\\/:*?\"<>|,").find(c) != std::string_view::npos)
            return "the computer name \"" + std::string(name) + "\" holds a character that names cannot hold";
    }
    return {};
}

std::optional<Computer> find_computer(Database& database, std::string_view name)
{
    ensure_machine_schema(database);
    auto row = database.query_one(std::string(kComputerColumns) + "WHERE name = ?", name);
    if (!row) return std::nullopt;
    return computer_from(*row);
}

std::optional<Computer> computer_by_id(Database& database, int64_t id)
{
    ensure_machine_schema(database);
    // Built once per process, since the text never changes.
    static const std::string sql = std::string(kComputerColumns) + "WHERE id = ?";
    auto row = database.query_one(sql, id);
    if (!row) return std::nullopt;
    return computer_from(*row);
}

Computer local_computer(Database& database)
{
    ensure_machine_schema(database);
    auto row = database.query_one(std::string(kComputerColumns) + "WHERE is_local = 1");
    if (!row) throw DatabaseError("the machine has no local computer (run `simhost init`)");
    return computer_from(*row);
}

Computer computer_or_local(Database& database, std::string_view name)
{
    if (name.empty()) return local_computer(database);
    auto found = find_computer(database, name);
    if (!found) throw DatabaseError("unknown computer " + std::string(name));
    return *found;
}

std::vector<Computer> list_computers(Database& database)
{
    ensure_machine_schema(database);
    std::vector<Computer> computers;
    for (const auto& row : database.query(std::string(kComputerColumns) + "ORDER BY is_local DESC, name"))
        computers.push_back(computer_from(row));
    return computers;
}

std::optional<Computer> computer_of_server_name(Database& database, const char* serverName)
{
    std::string_view name = serverName != nullptr ? serverName : "";
    while (name.starts_with('\\')) name.remove_prefix(1);
    // A server name of backslashes only, such as "\\", names the local computer too.
    if (name.empty()) return local_computer(database);
    return find_computer(database, name);
}

Computer add_computer(Database& database, std::string_view name, bool local)
{
    if (auto problem = computer_name_problem(name); !problem.empty()) throw DatabaseError(problem);
    ensure_machine_schema(database);
    return database.transaction([&] {
        // The check runs inside the transaction with the insert. Under NOCASE, "srv1" is refused
        // when "SRV1" exists, and the message names the stored spelling.
        if (auto existing = find_computer(database, name))
            throw DatabaseError("the computer " + existing->name + " exists already");
        database.run("INSERT INTO computers (name, is_local, reachable) VALUES (?, ?, 1)", name, local);
        return Computer{database.last_insert_id(), std::string(name), local, true};
    });
}

void set_computer_reachable(Database& database, std::string_view name, bool reachable)
{
    ensure_machine_schema(database);
    database.transaction([&] {
        database.run("UPDATE computers SET reachable = ? WHERE name = ?", reachable, name);
        // SQLite counts a matched row even when its value does not change, so 0 means no computer
        // has that name.
        if (database.changes() == 0) throw DatabaseError("unknown computer " + std::string(name));
    });
}

}  // namespace simhost::machine
