/*
 * Replays the row work of a cleanup run directly on the machine database through SQLite, so its
 * cost can be measured. Connection owns the handle and its settings, and Statement wraps one
 * prepared statement that each bind resets and rebinds. mailboxes lists every "User " store with
 * the three folders to move, and run_raw_cleanup then handles each mailbox in turn. For each
 * mailbox it creates the folders under System Cleanup and moves the old items in one transaction
 * per folder, deletes the old Deleted Items in another, and has Reports write the mailbox's report
 * in a third, with an event logged before and after.
 */
#include "raw_cleanup_moves.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Owns one read-write handle; copying is deleted so only this object's destructor closes it.
class Connection {
public:
    explicit Connection(const std::filesystem::path& file)
    {
        // Without SQLITE_OPEN_CREATE a missing file fails here instead of becoming a new empty
        // database.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        // The machine database's own settings.
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY;");
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db_); }

    // Runs one or more statements with no row callback; any failure throws with the SQL text and
    // SQLite's message.
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// One statement, prepared once and run again and again.
class Statement {
public:
    Statement(const Connection& connection, const char* sql) : db_(connection.handle())
    {
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and run many times.
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    template <typename... Values>
    Statement& bind(const Values&... values)
    {
        // Resetting first lets a statement that is mid-read or finished run again; with no values,
        // bind only resets.
        sqlite3_reset(statement_);
        // The comma fold runs left to right, so the values take parameters 1, 2, 3 in argument
        // order, as SQLite counts from 1.
        int index = 0;
        (bind_one(++index, values), ...);
        return *this;
    }
    // The next row; false at the end.
    bool step()
    {
        int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        // Any other result, such as SQLITE_BUSY or a constraint error, throws.
        if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        return false;
    }
    // Ends a read before its last row, so that it holds nothing while others write.
    void reset() { sqlite3_reset(statement_); }
    int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    bool is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

private:
    void bind_one(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    void bind_one(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporary strings passed to bind may end
        // before step runs.
        sqlite3_bind_text(statement_, index, text.c_str(), -1, SQLITE_TRANSIENT);
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// One user store: its folder ids, and the folders whose old items move, each paired with the name
// its new folder under System Cleanup gets.
struct Mailbox {
    int64_t store = 0;
    int64_t top = 0;
    int64_t inbox = 0;
    int64_t deletedItems = 0;
    std::vector<std::pair<int64_t, std::string>> movedFolders;  // Inbox, Sent Items, Projects
};

// Reads the stores in id order; a store with no Projects folder directly below its IPM subtree
// throws and ends the run.
std::vector<Mailbox> mailboxes(const Connection& connection)
{
    Statement stores(connection,
                     "SELECT s.id, s.ipm_subtree, s.inbox, s.sent_items, s.deleted_items FROM mail_stores s "
                     "JOIN directory_objects o ON s.owner_id = o.id WHERE o.display_name LIKE 'User %' ORDER BY s.id");
    Statement projects(connection, "SELECT id FROM mail_folders WHERE parent_id = ? AND name = 'Projects'");
    std::vector<Mailbox> found;
    stores.bind();
    while (stores.step()) {
        // Columns are 0 store, 1 IPM subtree, 2 Inbox, 3 Sent Items, 4 Deleted Items; Sent Items
        // is kept only in movedFolders.
        Mailbox mailbox{stores.integer(0), stores.integer(1), stores.integer(2), stores.integer(4), {}};
        mailbox.movedFolders = {{stores.integer(2), "Inbox"}, {stores.integer(3), "Sent Items"}};
        projects.bind(mailbox.top);
        if (!projects.step()) throw std::runtime_error("a mailbox without its Projects folder");
        mailbox.movedFolders.emplace_back(projects.integer(0), "Projects");
        found.push_back(mailbox);
    }
    return found;
}

// A report: saved in the Outbox with its recipient, delivered as a copy to the owner's
// Inbox, recorded as sent and taken out of the Outbox, as a submission does.
class Reports {
public:
    // Prepares the five statements once and takes the agent's Outbox from the first row of a store
    // whose owner name does not start with "User ". New messages take the next number across the
    // whole table, not per folder.
    explicit Reports(Connection& connection)
        : connection_(connection),
          message_(connection, "INSERT INTO mail_messages (folder_id, number, sort_time, delivery_time, size) "
                               "VALUES (?, (SELECT COALESCE(MAX(number), 0) + 1 FROM mail_messages), ?, ?, ?)"),
          property_(connection, "INSERT INTO mail_message_properties (message_id, tag, value) VALUES (?, ?, ?)"),
          recipient_(connection, "INSERT INTO mail_recipients (message_id, position, tag, value) VALUES (?, 0, ?, ?)"),
          submission_(connection, "INSERT INTO mail_submissions (time, sender, sender_address, subject, body, "
                                  "recipients, attachments) VALUES (?, 'Tarnwick', '', 'Sorvane Report', ?, ?, '[]')"),
          remove_(connection, "DELETE FROM mail_messages WHERE id = ?")
    {
        Statement outbox(connection, "SELECT s.outbox FROM mail_stores s JOIN directory_objects o ON s.owner_id = o.id "
                                     "WHERE o.display_name NOT LIKE 'User %'");
        outbox.bind();
        if (!outbox.step()) throw std::runtime_error("no store for the agent");
        outbox_ = outbox.integer(0);
    }

    // Runs all four writes in one immediate transaction, so other readers see either the whole
    // report or none of it.
    void send(int64_t inbox, const std::string& owner, int64_t now)
    {
        const std::string body = "The following folders were moved to the System Cleanup folder.\r\n";
        connection_.exec("BEGIN IMMEDIATE");
        // The Outbox copy gets property tags 1 to 4 and recipient tags 5 to 8; the Inbox copy gets
        // properties 1 to 6 and recipients 7 to 10.
        int64_t saved = add_message(outbox_, now, {"IPM.Note", "Sorvane Report", body, "1"}, owner);
        add_message(inbox, now, {"IPM.Note", "Sorvane Report", body, "Tarnwick", "", "now"}, owner);
        // The recipients column is a JSON array holding the one owner, e.g. [{"name":"User 3"}].
        submission_.bind(now, body, "[{\"name\":\"" + owner + "\"}]").step();
        remove_.bind(saved).step();
        connection_.exec("COMMIT");
    }

private:
    // Inserts a 200-byte message stamped now, then its properties and one recipient's four values,
    // with tags numbered on from 1 across both; returns the new rowid.
    int64_t add_message(int64_t folder, int64_t now, const std::vector<std::string>& properties, const std::string& owner)
    {
        message_.bind(folder, now, now, int64_t{200}).step();
        // Read straight after the insert on the same connection, inside the caller's transaction.
        int64_t id = sqlite3_last_insert_rowid(connection_.handle());
        int64_t tag = 0;
        for (const auto& value : properties) property_.bind(id, ++tag, value).step();
        for (const std::string& value : {std::string("1"), owner, std::string("EX"), "/o=Org/cn=" + owner})
            recipient_.bind(id, ++tag, value).step();
        return id;
    }

    Connection& connection_;
    Statement message_, property_, recipient_, submission_, remove_;
    int64_t outbox_ = 0;
};

// An event of the agent in the Application log, in a transaction of its own as each is.
void log_event(Connection& connection, const std::string& text, int64_t now)
{
    connection.exec("BEGIN IMMEDIATE");
    // Inserts one Application record for each computer marked local, numbered one past that
    // computer's highest record in the log; with no local computer nothing is written.
    Statement event(connection,
                    "INSERT INTO event_records (computer_id, log, record_number, time_generated, time_written, "
                    "event_id, event_type, category, source, computer_name, string_count, strings, data) "
                    "SELECT c.id, 'Application', (SELECT COALESCE(MAX(record_number), 0) + 1 FROM event_records "
                    "WHERE computer_id = c.id AND log = 'Application'), ?, ?, 1, 4, 0, 'Tarnwick', c.name, 1, ?, x'' "
                    "FROM computers c WHERE c.is_local = 1");
    event.bind(now, now, text).step();
    connection.exec("COMMIT");
}

}  // namespace

RawCleanupFigures run_raw_cleanup(const std::filesystem::path& database, int64_t oldBefore)
{
    Connection connection(database);
    std::vector<Mailbox> all = mailboxes(connection);

    // The statements of the store: its indexed read of a folder in delivery order, the
    // next message number, a move, a deletion and a new folder.
    Statement oldest(connection,
                     "SELECT id, folder_id, number, delivery_time, size, flags FROM mail_messages "
                     "INDEXED BY mail_messages_by_delivery WHERE folder_id = ? ORDER BY sort_time, number");
    Statement nextNumber(connection, "SELECT COALESCE(MAX(number), 0) + 1 FROM mail_messages");
    // Moves and deletes match on number and folder, so a message changes only in the folder it was
    // listed from.
    Statement move(connection, "UPDATE mail_messages SET folder_id = ?, number = ? WHERE number = ? AND folder_id = ?");
    Statement remove(connection, "DELETE FROM mail_messages WHERE number = ? AND folder_id = ?");
    Statement folder(connection, "INSERT INTO mail_folders (store_id, parent_id, name, comment) "
                                 "VALUES (?, ?, ?, 'System Cleanup folder')");
    auto add_folder = [&](int64_t store, int64_t parent, const std::string& name) {
        folder.bind(store, parent, name).step();
        return sqlite3_last_insert_rowid(connection.handle());
    };
    // The numbers of the folder's items delivered before oldBefore, oldest first.
    std::vector<int64_t> numbers;
    // Rows come in sort_time order and the loop stops at the first one with no delivery time or
    // one at or after oldBefore; e.g. delivery times 5, 7, 12 with oldBefore 10 collect the first
    // two.
    auto collect = [&](int64_t folderId) {
        numbers.clear();
        oldest.bind(folderId);
        while (oldest.step() && !oldest.is_null(3) && oldest.integer(3) < oldBefore) numbers.push_back(oldest.integer(2));
        // Needed because the loop usually stops before the last row, which would leave the
        // statement mid-read.
        oldest.reset();
    };

    Reports reports(connection);
    // The cutoff doubles as the time stamped on reports and events.
    const int64_t now = oldBefore;
    log_event(connection, "Sorvane Agent started processing mailboxes.", now);

    RawCleanupFigures figures;
    for (const Mailbox& mailbox : all) {
        // Zero means this mailbox's System Cleanup folder is not made yet; it is created inside
        // the first folder's transaction.
        int64_t cleanup = 0;
        for (const auto& [source, name] : mailbox.movedFolders) {
            connection.exec("BEGIN IMMEDIATE");
            if (cleanup == 0) cleanup = add_folder(mailbox.store, mailbox.top, "System Cleanup");
            int64_t target = add_folder(mailbox.store, cleanup, name);
            collect(source);
            nextNumber.bind();
            nextNumber.step();
            // One past the highest number in the table, read before any move of this folder; with
            // 40 as the maximum, three moved items get 41, 42 and 43.
            int64_t next = nextNumber.integer(0);
            // Left on its row, the statement would hold a read open through every later
            // commit, and SQLite would never checkpoint until the connection closes.
            nextNumber.reset();
            for (int64_t number : numbers) {
                move.bind(target, next++, number, source).step();
                // Counts rows the update changed, so a listed number no longer in the folder adds
                // nothing.
                figures.moved += sqlite3_changes(connection.handle());
            }
            connection.exec("COMMIT");
        }
        connection.exec("BEGIN IMMEDIATE");
        collect(mailbox.deletedItems);
        for (int64_t number : numbers) {
            remove.bind(number, mailbox.deletedItems).step();
            figures.deleted += sqlite3_changes(connection.handle());
        }
        connection.exec("COMMIT");
        // The owner name comes from the store id, e.g. store 7 gives "User 7".
        reports.send(mailbox.inbox, "User " + std::to_string(mailbox.store), now);
    }
    log_event(connection, "The Sorvane Agent has completed processing mailboxes.", now);
    return figures;
}
