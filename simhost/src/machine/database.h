// The machine database: one SQLite file per machine, shared by every process of the machine
// (WAL mode, a busy time-out, one IMMEDIATE transaction per change).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "machine/committed_state.h"

namespace simhost::machine {

// Any failure of the database: the message names the statement's error as SQLite gave it.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file of the machine database inside a machine directory.
std::filesystem::path database_file(const std::filesystem::path& machineDirectory);

using Blob = std::vector<std::byte>;
// One column value of a result row.
using Value = std::variant<std::monostate, int64_t, double, std::string, Blob>;

// One result row; the accessors throw DatabaseError when the column holds another type
// (a NULL reads as 0, "" or an empty blob through them, and as nullopt through the optional ones).
class Row {
public:
    explicit Row(std::vector<Value> values) : values_(std::move(values)) {}
    std::size_t size() const { return values_.size(); }
    const Value& at(std::size_t column) const;
    bool is_null(std::size_t column) const;
    int64_t integer(std::size_t column) const;
    std::optional<int64_t> optional_integer(std::size_t column) const;
    double real(std::size_t column) const;
    std::string text(std::size_t column) const;
    std::optional<std::string> optional_text(std::size_t column) const;
    Blob blob(std::size_t column) const;

private:
    std::vector<Value> values_;
};

// The row a statement is on, read in place while a reader visits it (see
// Statement::each_row): nothing is copied out but what the reader takes. The accessors
// read as Row's do. Those a row's columns are read by are defined here, so that a reader
// of many rows pays for the calls into SQLite and for no calls of its own.
class RowView {
public:
    explicit RowView(sqlite3_stmt* statement);
    bool is_null(int column) const { return sqlite3_value_type(value_of(column)) == SQLITE_NULL; }
    int64_t integer(int column) const
    {
        sqlite3_value* value = value_of(column);
        int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) return 0;
        if (type != SQLITE_INTEGER) [[unlikely]]
            wrong_type(column, type, "an integer");
        return sqlite3_value_int64(value);
    }
    std::optional<int64_t> optional_integer(int column) const;
    // The column's bytes where the statement holds them, valid until it moves on.
    std::string_view text(int column) const
    {
        sqlite3_value* value = value_of(column);
        int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) return {};
        if (type != SQLITE_TEXT) [[unlikely]]
            wrong_type(column, type, "text");
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return {bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))};
    }
    std::span<const std::byte> blob(int column) const
    {
        sqlite3_value* value = value_of(column);
        int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) return {};
        if (type != SQLITE_BLOB) [[unlikely]]
            wrong_type(column, type, "a blob");
        const auto* bytes = static_cast<const std::byte*>(sqlite3_value_blob(value));
        return {bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))};
    }
    // The whole row, copied.
    Row row() const;

private:
    // The column's value as the statement holds it: one call into SQLite per column read,
    // where asking for its type and then its contents would make two or three. The
    // message of a column beyond the row is built out of line, so that a read of one that
    // is there costs a comparison.
    sqlite3_value* value_of(int column) const
    {
        if (column < 0 || column >= columns_) [[unlikely]]
            beyond_the_row(column);
        return sqlite3_column_value(statement_, column);
    }
    [[noreturn]] void beyond_the_row(int column) const;
    // What a type accessor throws when the column holds another type.
    [[noreturn]] void wrong_type(int column, int type, std::string_view wanted) const;

    sqlite3_stmt* statement_;
    int columns_;  // asked once per row, not at every column read
};

class StatementCache;
class WriteLockWait;

// A prepared statement of one connection. Parameters are bound by position (1-based, as
// in SQL's ?NNN), or all at once through bind_all. Made by Database::prepare; when it goes,
// the prepared form goes back to its connection's cache for the next use of the same SQL.
class Statement {
public:
    Statement(sqlite3* connection, sqlite3_stmt* statement, StatementCache* cache)
        : connection_(connection), statement_(statement), cache_(cache)
    {
    }
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    void bind(int index, std::nullptr_t);
    void bind(int index, int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text);
    void bind(int index, std::span<const std::byte> bytes);
    template <std::integral Integer>
    void bind(int index, Integer value)
    {
        if constexpr (std::is_same_v<Integer, bool>)
            bind(index, static_cast<int64_t>(value ? 1 : 0));
        else if constexpr (std::is_unsigned_v<Integer> && sizeof(Integer) >= sizeof(int64_t))
            bind(index, checked_unsigned(value));
        else
            bind(index, static_cast<int64_t>(value));
    }
    void bind(int index, const char* text) { bind(index, std::string_view(text)); }
    void bind(int index, const std::string& text) { bind(index, std::string_view(text)); }
    void bind(int index, const Blob& bytes) { bind(index, std::span<const std::byte>(bytes)); }
    // A column value as read from a row, whatever it holds.
    void bind(int index, const Value& value);
    template <typename T>
    void bind(int index, const std::optional<T>& value)
    {
        if (value) bind(index, *value);
        else bind(index, nullptr);
    }

    template <typename... Args>
    void bind_all(const Args&... args)
    {
        int index = 0;
        (bind(++index, args), ...);
    }

    // Runs the statement to its end and gives every row; resets it for another run, with
    // its parameters bound as they were (a statement kept for many runs binds them all anew).
    std::vector<Row> rows();
    // Runs the statement to its end and hands each row to `visit` as a RowView, valid only
    // during that visit; resets it for another run, also when a visit throws. A visit that
    // returns a bool ends the run early with false.
    template <typename Visit>
    void each_row(Visit&& visit)
    {
        try {
            while (next_row()) {
                if constexpr (std::is_same_v<std::invoke_result_t<Visit&, RowView>, bool>) {
                    if (!visit(RowView(statement_))) break;
                } else {
                    visit(RowView(statement_));
                }
            }
        } catch (...) {
            reset();
            throw;
        }
        reset();
    }
    // Runs a statement that gives no rows; resets it for another run.
    void run();
    // True when running it changes nothing in the database (BEGIN and COMMIT count as such).
    bool reads_only() const;

private:
    static int64_t checked_unsigned(uint64_t value);
    void reset();
    // Steps to the next row: false at the end; DatabaseError (the statement reset) on a failure.
    bool next_row();
    [[noreturn]] void fail(std::string_view what) const;

    void release();

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    StatementCache* cache_ = nullptr;
};

// One connection to a machine database. Not for use by two threads at once: open one
// connection per thread (or guard it), so their transactions stay apart. A write that
// finds another connection's transaction writing waits for it to end (see WriteLockWait).
class Database {
public:
    // Opens the database of the machine named by SIMHOST_DIR; DatabaseError when no
    // machine is set or it has not been initialised.
    static Database open_machine();
    // Opens the database of the machine in `machineDirectory`; creates the file when asked.
    // DatabaseError, with the reason, for a machine that another user could change (see
    // machine_trust_problem).
    static Database open(const std::filesystem::path& machineDirectory, bool create = false);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs one or more statements without parameters or results.
    void exec(std::string_view sql);
    // The statement of that SQL text, prepared once per connection: a statement given back
    // is kept and handed out again, so a statement run many times is compiled only once.
    // A second use while the first is still held gets a statement of its own.
    Statement prepare(std::string_view sql);

    // One statement with parameters, run once.
    template <typename... Args>
    void run(std::string_view sql, const Args&... args)
    {
        auto statement = prepare(sql);
        statement.bind_all(args...);
        statement.run();
    }
    template <typename... Args>
    std::vector<Row> query(std::string_view sql, const Args&... args)
    {
        auto statement = prepare(sql);
        statement.bind_all(args...);
        return statement.rows();
    }
    // The single row of a query, as query_one gives it, remembered by this connection until
    // anything is committed to the database (by any connection): a look-up that call after
    // call repeats, each call reading on its own, then costs no read transaction. Inside a
    // transaction, a read, or while another statement of this connection is running, it is
    // query_one, so it reads what they read. Parameters are integers and texts.
    template <typename... Args>
    std::optional<Row> remembered_query_one(std::string_view sql, const Args&... args)
    {
        auto readAt = state_to_remember();
        if (!readAt) return query_one(sql, args...);
        std::string key(sql);
        (append_remembered_key(key, args), ...);
        if (auto found = remembered_.find(key); found != remembered_.end()) return found->second;
        auto row = query_one(sql, args...);
        remember(std::move(key), row, *readAt);
        return row;
    }
    // The single row of a query, or nullopt when it gives none.
    template <typename... Args>
    std::optional<Row> query_one(std::string_view sql, const Args&... args)
    {
        auto found = query(sql, args...);
        if (found.empty()) return std::nullopt;
        return std::move(found.front());
    }

    int64_t last_insert_id() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    // Runs `work` inside one IMMEDIATE transaction (the write lock is taken at once, so two
    // writers queue on the busy time-out instead of failing on an upgrade). Commits when it
    // returns, rolls back when it throws. Nested calls join the outer transaction.
    template <typename Work>
    decltype(auto) transaction(Work&& work)
    {
        Scope scope(*this, true);
        return run_to_end(scope, work);
    }

    // Runs `work` inside one read transaction: its statements read one state of the
    // database and take the database's read locks once, where each statement on its own
    // takes and drops them (system calls that cost more than an indexed read). Inside a
    // transaction or another read it joins that. Nothing may be written inside it: a read
    // cannot become a write without failing at once when another connection writes, so a
    // write there (a statement or a transaction) is a DatabaseError, and work that may
    // write runs in transaction() from its first look-up on.
    template <typename Work>
    decltype(auto) reading(Work&& work)
    {
        Scope scope(*this, false);
        return run_to_end(scope, work);
    }

    // Runs `work` as transaction() does, as the outermost transaction, with the references
    // between tables neither checked nor cascaded: for a bulk writer that writes only rows
    // whose references hold and deletes what refers to a row itself, where the per-row work
    // of the references would cost more than the writing. Every reference is checked once
    // before the commit: a row that refers to nothing is a DatabaseError that names it, and
    // nothing is written. Enforced row by row again afterwards.
    template <typename Work>
    decltype(auto) transaction_without_reference_checks(Work&& work)
    {
        ReferenceChecksOff checksOff(*this);
        return transaction([&]() -> decltype(auto) {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                check_references();
            } else {
                decltype(auto) result = work();
                check_references();
                return result;
            }
        });
    }

    // Creates an area's tables (CREATE ... IF NOT EXISTS statements) once per connection,
    // so every area keeps its schema in its own file and makes it on first use. Inside a
    // transaction the area counts as made for the rest of it.
    void ensure_schema(std::string_view area, std::string_view ddl);

private:
    // A transaction (`writes`) or a read for as long as it lives: ended by end(), undone
    // when it goes without it. The outermost scope begins and ends it, inner ones join it.
    class Scope {
    public:
        Scope(Database& database, bool writes);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();
        // Commits the transaction, ends the read.
        void end();

    private:
        void leave();

        Database& database_;
        bool writes_;
        bool outermost_;
        bool done_ = false;
    };

    // Runs `work`, then ends the scope; when `work` throws the scope undoes it.
    template <typename Work>
    static decltype(auto) run_to_end(Scope& scope, Work& work)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            scope.end();
        } else {
            decltype(auto) result = work();
            scope.end();
            return result;
        }
    }

    // Turns the connection's reference checks off for its lifetime (outside a transaction
    // only, where the setting takes effect).
    class ReferenceChecksOff {
    public:
        explicit ReferenceChecksOff(Database& database);
        ReferenceChecksOff(const ReferenceChecksOff&) = delete;
        ReferenceChecksOff& operator=(const ReferenceChecksOff&) = delete;
        ~ReferenceChecksOff();

    private:
        Database& database_;
    };

    explicit Database(sqlite3* connection);
    // The committed state a remembered look-up reads now, with the rows remembered of any other
    // state forgotten; nullopt when it must read as query_one does.
    std::optional<CommittedState::Stamp> state_to_remember();
    // Keeps the row read by a look-up begun at `readAt`, if that is the state it read.
    void remember(std::string key, const std::optional<Row>& row, const CommittedState::Stamp& readAt);
    static void append_remembered_key(std::string& key, int64_t value)
    {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    static void append_remembered_key(std::string& key, std::string_view text)
    {
        append_remembered_key(key, static_cast<int64_t>(text.size()));
        key.append(text);
    }
    // DatabaseError naming the first row whose reference finds no row.
    void check_references();
    void close();
    void begin();
    void roll_back();

    sqlite3* connection_ = nullptr;
    // On the heap so that statements handed out, and SQLite's busy handler, keep them
    // when the Database is moved.
    std::unique_ptr<StatementCache> statements_;
    std::unique_ptr<WriteLockWait> lockWait_;
    std::unique_ptr<CommittedState> committed_;
    // The rows of remembered look-ups, by statement and parameters, as of one committed state.
    CommittedState::Stamp rememberedAt_{};
    std::unordered_map<std::string, std::optional<Row>> remembered_;
    int transactionDepth_ = 0;
    // Read scopes open outside any transaction: no write may start while one is.
    int readDepth_ = 0;
    std::set<std::string, std::less<>> schemas_;
    // Areas made by the open transaction: known once it commits, forgotten if it rolls back.
    std::set<std::string, std::less<>> pendingSchemas_;
};

}  // namespace simhost::machine
