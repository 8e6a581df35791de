#include "machine/database.h"

#include <sqlite3.h>

#include <limits>
#include <unordered_map>

#include "machine/database_lock_wait.h"
#include "machine/machine_access.h"
#include "machine/machine_directory.h"

namespace simhost::machine {
namespace {

std::string message_of(sqlite3* connection)
{
    return connection != nullptr ? sqlite3_errmsg(connection) : "out of memory";
}

const char* type_name(const Value& value)
{
    switch (value.index()) {
    case 0: return "NULL";
    case 1: return "integer";
    case 2: return "real";
    case 3: return "text";
    default: return "blob";
    }
}

}  // namespace

// The idle prepared statements of one connection, one per SQL text. Compiling a statement
// costs more than running it many times over, so a connection keeps what it has compiled.
class StatementCache {
public:
    explicit StatementCache(sqlite3* connection) : connection_(connection) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache()
    {
        for (auto& [sql, statement] : idle_) sqlite3_finalize(statement);
    }

    // The idle statement of that text, else a newly compiled one.
    sqlite3_stmt* take(std::string_view sql)
    {
        if (auto found = idle_.find(sql); found != idle_.end() && found->second != nullptr)
            return std::exchange(found->second, nullptr);
        sqlite3_stmt* statement = nullptr;
        const char* rest = nullptr;
        if (sqlite3_prepare_v2(connection_, sql.data(), static_cast<int>(sql.size()), &statement, &rest) != SQLITE_OK)
            throw DatabaseError(message_of(connection_) + " in: " + std::string(sql));
        if (statement == nullptr) throw DatabaseError("no statement in: " + std::string(sql));
        return statement;
    }

    // Keeps the statement for the next use of its text; a second idle one of the same text
    // (there was a nested use) is not needed.
    void give_back(sqlite3_stmt* statement)
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        // Looked up by its text as it is: a statement comes back at every use, and a key string
        // made for each would cost an allocation a use.
        std::string_view sql = sqlite3_sql(statement);
        auto found = idle_.find(sql);
        if (found == idle_.end()) found = idle_.emplace(std::string(sql), nullptr).first;
        if (found->second == nullptr) found->second = statement;
        else sqlite3_finalize(statement);
    }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    sqlite3* connection_;
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle_;
};

std::filesystem::path database_file(const std::filesystem::path& machineDirectory)
{
    return machineDirectory / "machine.db";
}

// ---- Row

const Value& Row::at(std::size_t column) const
{
    if (column >= values_.size())
        throw DatabaseError("column " + std::to_string(column) + " is beyond the " + std::to_string(values_.size()) +
                            " columns of the row");
    return values_[column];
}

bool Row::is_null(std::size_t column) const
{
    return std::holds_alternative<std::monostate>(at(column));
}

int64_t Row::integer(std::size_t column) const
{
    const Value& value = at(column);
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const auto* number = std::get_if<int64_t>(&value)) return *number;
    throw DatabaseError("column " + std::to_string(column) + " holds " + type_name(value) + ", not an integer");
}

std::optional<int64_t> Row::optional_integer(std::size_t column) const
{
    if (is_null(column)) return std::nullopt;
    return integer(column);
}

double Row::real(std::size_t column) const
{
    const Value& value = at(column);
    if (std::holds_alternative<std::monostate>(value)) return 0.0;
    if (const auto* number = std::get_if<double>(&value)) return *number;
    if (const auto* number = std::get_if<int64_t>(&value)) return static_cast<double>(*number);
    throw DatabaseError("column " + std::to_string(column) + " holds " + type_name(value) + ", not a number");
}

std::string Row::text(std::size_t column) const
{
    const Value& value = at(column);
    if (std::holds_alternative<std::monostate>(value)) return {};
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    throw DatabaseError("column " + std::to_string(column) + " holds " + type_name(value) + ", not text");
}

std::optional<std::string> Row::optional_text(std::size_t column) const
{
    if (is_null(column)) return std::nullopt;
    return text(column);
}

Blob Row::blob(std::size_t column) const
{
    const Value& value = at(column);
    if (std::holds_alternative<std::monostate>(value)) return {};
    if (const auto* bytes = std::get_if<Blob>(&value)) return *bytes;
    throw DatabaseError("column " + std::to_string(column) + " holds " + type_name(value) + ", not a blob");
}

// ---- RowView

RowView::RowView(sqlite3_stmt* statement) : statement_(statement), columns_(sqlite3_column_count(statement)) {}

void RowView::beyond_the_row(int column) const
{
    throw DatabaseError("column " + std::to_string(column) + " is beyond the " + std::to_string(columns_) +
                        " columns of the row");
}

void RowView::wrong_type(int column, int type, std::string_view wanted) const
{
    throw DatabaseError("column " + std::to_string(column) + " holds " +
                        (type == SQLITE_FLOAT     ? "real"
                         : type == SQLITE_INTEGER ? "integer"
                         : type == SQLITE_TEXT    ? "text"
                                                  : "blob") +
                        ", not " + std::string(wanted));
}

std::optional<int64_t> RowView::optional_integer(int column) const
{
    if (is_null(column)) return std::nullopt;
    return integer(column);
}

Row RowView::row() const
{
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(columns_));
    for (int column = 0; column < columns_; ++column) {
        switch (sqlite3_column_type(statement_, column)) {
        case SQLITE_INTEGER:
            values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(statement_, column)));
            break;
        case SQLITE_FLOAT:
            values.emplace_back(sqlite3_column_double(statement_, column));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
            values.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))));
            break;
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::byte*>(sqlite3_column_blob(statement_, column));
            values.emplace_back(Blob(bytes, bytes + sqlite3_column_bytes(statement_, column)));
            break;
        }
        default:
            values.emplace_back(std::monostate{});
        }
    }
    return Row(std::move(values));
}

// ---- Statement

Statement::Statement(Statement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)),
      cache_(std::exchange(other.cache_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        release();
        connection_ = std::exchange(other.connection_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
        cache_ = std::exchange(other.cache_, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    if (statement_ != nullptr) cache_->give_back(std::exchange(statement_, nullptr));
}

void Statement::fail(std::string_view what) const
{
    throw DatabaseError(std::string(what) + ": " + message_of(connection_) + " in: " + sqlite3_sql(statement_));
}

int64_t Statement::checked_unsigned(uint64_t value)
{
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        throw DatabaseError("the value " + std::to_string(value) + " does not fit a database integer");
    return static_cast<int64_t>(value);
}

void Statement::bind(int index, std::nullptr_t)
{
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail("cannot bind parameter " + std::to_string(index));
}

void Statement::bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
        fail("cannot bind parameter " + std::to_string(index));
}

void Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK)
        fail("cannot bind parameter " + std::to_string(index));
}

void Statement::bind(int index, std::string_view text)
{
    if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail("cannot bind parameter " + std::to_string(index));
}

void Statement::bind(int index, std::span<const std::byte> bytes)
{
    // A zero-length blob needs a non-null pointer, or SQLite stores NULL.
    static const std::byte empty{};
    const void* data = bytes.empty() ? &empty : bytes.data();
    if (sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        fail("cannot bind parameter " + std::to_string(index));
}

void Statement::bind(int index, const Value& value)
{
    std::visit(
        [&](const auto& held) {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                bind(index, nullptr);
            else
                bind(index, held);
        },
        value);
}

bool Statement::reads_only() const
{
    return sqlite3_stmt_readonly(statement_) != 0;
}

void Statement::reset()
{
    // The bindings stay: clearing them at every run costs a good part of what binding does, and
    // the statement's next user binds its own (a statement goes back to the cache cleared).
    sqlite3_reset(statement_);
}

bool Statement::next_row()
{
    int step = sqlite3_step(statement_);
    if (step == SQLITE_ROW) return true;
    if (step == SQLITE_DONE) return false;
    std::string message = message_of(connection_);
    std::string sql = sqlite3_sql(statement_);
    reset();
    throw DatabaseError(message + " in: " + sql);
}

std::vector<Row> Statement::rows()
{
    std::vector<Row> result;
    while (next_row()) result.push_back(RowView(statement_).row());
    reset();
    return result;
}

void Statement::run()
{
    // A statement that gives rows anyway has them stepped over, not copied.
    while (next_row()) {
    }
    reset();
}

// ---- Database

Database Database::open_machine()
{
    auto directory = machine::directory();
    if (!directory) throw DatabaseError("no machine: SIMHOST_DIR is not set");
    return open(*directory);
}

Database Database::open(const std::filesystem::path& machineDirectory, bool create)
{
    if (auto problem = machine_trust_problem(machineDirectory)) throw DatabaseError(*problem);
    auto file = database_file(machineDirectory);
    if (!create && !std::filesystem::exists(file))
        throw DatabaseError("no machine at " + machineDirectory.string() + " (run `simhost init` there)");
    sqlite3* connection = nullptr;
    // A connection serves one thread at a time (see Database), as its statement cache
    // needs anyway: SQLite's own lock around every call on it would guard nothing.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int opened = sqlite3_open_v2(file.c_str(), &connection, flags, nullptr);
    Database database(connection);  // owns the connection even when the open failed
    if (opened != SQLITE_OK)
        throw DatabaseError("cannot open " + file.string() + ": " + message_of(connection));
    database.lockWait_ = std::make_unique<WriteLockWait>(connection, writer_mark_file(machineDirectory));
    sqlite3_extended_result_codes(connection, 1);
    // A statement that may fail half-way keeps the pages it changes in a statement journal;
    // past 64 KiB SQLite moves that journal into a temporary file and from then on writes
    // every page of every later statement of the transaction there, which doubled the time
    // of a folder's moves. In memory it holds no more than one statement's pages.
    database.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                  "PRAGMA temp_store=MEMORY;");
    // After the first statement, which mapped the log index.
    database.committed_ = std::make_unique<CommittedState>(connection);
    return database;
}

Database::Database(sqlite3* connection)
    : connection_(connection), statements_(std::make_unique<StatementCache>(connection))
{
}

Database::Database(Database&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      statements_(std::move(other.statements_)),
      lockWait_(std::move(other.lockWait_)),
      committed_(std::move(other.committed_)),
      rememberedAt_(other.rememberedAt_),
      remembered_(std::move(other.remembered_)),
      transactionDepth_(std::exchange(other.transactionDepth_, 0)),
      readDepth_(std::exchange(other.readDepth_, 0)),
      schemas_(std::move(other.schemas_)),
      pendingSchemas_(std::move(other.pendingSchemas_))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        close();
        connection_ = std::exchange(other.connection_, nullptr);
        statements_ = std::move(other.statements_);
        lockWait_ = std::move(other.lockWait_);
        committed_ = std::move(other.committed_);
        rememberedAt_ = other.rememberedAt_;
        remembered_ = std::move(other.remembered_);
        transactionDepth_ = std::exchange(other.transactionDepth_, 0);
        readDepth_ = std::exchange(other.readDepth_, 0);
        schemas_ = std::move(other.schemas_);
        pendingSchemas_ = std::move(other.pendingSchemas_);
    }
    return *this;
}

Database::~Database()
{
    close();
}

void Database::close()
{
    committed_.reset();  // reads the connection's mapping
    statements_.reset();
    sqlite3_close_v2(std::exchange(connection_, nullptr));
    lockWait_.reset();
}

void Database::exec(std::string_view sql)
{
    std::string statements(sql);
    char* error = nullptr;
    if (sqlite3_exec(connection_, statements.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error != nullptr ? error : message_of(connection_);
        sqlite3_free(error);
        throw DatabaseError(message + " in: " + statements);
    }
}

Statement Database::prepare(std::string_view sql)
{
    Statement statement(connection_, statements_->take(sql), statements_.get());
    if (readDepth_ > 0 && !statement.reads_only())
        throw DatabaseError("a write inside a read: " + std::string(sql));
    return statement;
}

int64_t Database::last_insert_id() const
{
    return sqlite3_last_insert_rowid(connection_);
}

int Database::changes() const
{
    return sqlite3_changes(connection_);
}

void Database::ensure_schema(std::string_view area, std::string_view ddl)
{
    if (schemas_.contains(area) || pendingSchemas_.contains(area)) return;
    // Outside a transaction each statement runs on its own: CREATE ... IF NOT EXISTS of a
    // table that exists only reads, so a process can make sure of its tables while another
    // connection (of any process, this one included) holds the write lock.
    exec(ddl);
    // Inside an outer transaction the tables exist for good only once it commits.
    if (transactionDepth_ == 0) schemas_.emplace(area);
    else pendingSchemas_.emplace(area);
}

Database::Scope::Scope(Database& database, bool writes)
    : database_(database), writes_(writes),
      outermost_(database.transactionDepth_ == 0 && (writes || database.readDepth_ == 0))
{
    if (writes_) {
        if (database_.readDepth_ > 0) throw DatabaseError("a write transaction cannot begin inside a read");
        if (outermost_) database_.begin();
        ++database_.transactionDepth_;
    } else {
        if (outermost_) database_.prepare("BEGIN").run();
        if (database_.transactionDepth_ == 0) ++database_.readDepth_;
    }
}

void Database::Scope::leave()
{
    if (writes_) --database_.transactionDepth_;
    else if (database_.transactionDepth_ == 0) --database_.readDepth_;
}

void Database::Scope::end()
{
    done_ = true;
    leave();
    if (!outermost_) return;
    try {
        database_.prepare("COMMIT").run();
    } catch (...) {
        database_.roll_back();
        throw;
    }
    if (!writes_) return;
    database_.lockWait_->transaction_ended();
    database_.schemas_.merge(database_.pendingSchemas_);
}

Database::Scope::~Scope()
{
    if (done_) return;
    leave();
    // A failure inside a nested scope spoils the whole transaction: the outermost one rolls
    // back when the exception reaches it.
    if (outermost_) database_.roll_back();
}

Database::ReferenceChecksOff::ReferenceChecksOff(Database& database) : database_(database)
{
    // SQLite ignores the setting inside a transaction, so a nested use would check anyway.
    if (database.transactionDepth_ != 0)
        throw DatabaseError("reference checks can be turned off outside a transaction only");
    database.exec("PRAGMA foreign_keys=OFF");
}

Database::ReferenceChecksOff::~ReferenceChecksOff()
{
    sqlite3_exec(database_.connection_, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
}

std::optional<CommittedState::Stamp> Database::state_to_remember()
{
    // A running statement holds a read of an earlier state, which a look-up joins.
    if (transactionDepth_ != 0 || readDepth_ != 0 || committed_ == nullptr ||
        sqlite3_txn_state(connection_, nullptr) != SQLITE_TXN_NONE)
        return std::nullopt;
    auto now = committed_->stamp();
    if (now && *now != rememberedAt_) {
        remembered_.clear();
        rememberedAt_ = *now;
    }
    return now;
}

void Database::remember(std::string key, const std::optional<Row>& row, const CommittedState::Stamp& readAt)
{
    // The look-up read the state of `readAt` only if nothing was committed while it began.
    if (committed_->stamp() != readAt) return;
    // Many look-ups with no commit between them (a long scan) are not all kept.
    constexpr std::size_t kMostRemembered = 4096;
    if (remembered_.size() >= kMostRemembered) remembered_.clear();
    remembered_.emplace(std::move(key), row);
}

void Database::check_references()
{
    // One violation is enough to refuse the whole transaction: the first is named.
    auto violation = query_one("PRAGMA foreign_key_check");
    if (!violation) return;
    auto row = violation->optional_integer(1);  // none in a table without row ids
    throw DatabaseError("a row of " + violation->text(0) + (row ? " (row " + std::to_string(*row) + ")" : "") +
                        " refers to a row of " + violation->text(2) + " that is not there; nothing was written");
}

void Database::begin()
{
    prepare("BEGIN IMMEDIATE").run();
    lockWait_->transaction_began();
}

void Database::roll_back()
{
    sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
    lockWait_->transaction_ended();
    pendingSchemas_.clear();
}

}  // namespace simhost::machine
