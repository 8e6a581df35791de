// The machine database: typed round trips, transactions, several writers on one machine,
// computers by name without regard to case, and the clock setting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "advapi/event_log_store.h"
#include "machine/clock_setting.h"
#include "machine/computers.h"
#include "machine/database.h"
#include "machine/database_lock_wait.h"
#include "simhost/eventlog.h"
#include "machine/iso_time.h"
#include "temp_machine.h"

namespace {

using simhost::machine::Blob;
using simhost::machine::Database;
using simhost::machine::DatabaseError;
using simhost::testing::TempMachine;

// Each bound C++ type comes back unchanged: the uint32 maximum stays positive, a string keeps an
// embedded NUL, and an empty optional binds NULL.
TEST(MachineDatabase, ValuesComeBackAsBound)
{
    TempMachine machine;
    auto database = Database::open_machine();
    database.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n INTEGER)");
    Blob bytes{std::byte{0}, std::byte{0xFF}, std::byte{7}};
    // The explicit length 3 keeps the NUL and the b after it.
    std::string withNul("a\0b", 3);
    database.run("INSERT INTO t VALUES (?, ?, ?, ?, ?)", uint32_t{0xFFFFFFFF}, 2.5, withNul, bytes,
                 std::optional<int>{});
    // An empty string and an empty Blob are bound as values, not as NULL.
    database.run("INSERT INTO t VALUES (?, ?, ?, ?, ?)", int64_t{-5}, 0.0, "", Blob{}, std::optional<int>{3});

    auto rows = database.query("SELECT i, r, s, b, n FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].integer(0), 0xFFFFFFFF);
    EXPECT_EQ(rows[0].real(1), 2.5);
    EXPECT_EQ(rows[0].text(2), withNul);
    EXPECT_EQ(rows[0].blob(3), bytes);
    EXPECT_FALSE(rows[0].optional_integer(4).has_value());
    EXPECT_EQ(rows[1].integer(0), -5);
    EXPECT_FALSE(rows[1].is_null(3));  // an empty blob stays a blob, not NULL
    EXPECT_EQ(rows[1].optional_integer(4), 3);
    // Reading a text column as an integer throws instead of converting, and so does a column
    // number past the last one.
    EXPECT_THROW(rows[0].integer(2), DatabaseError);
    EXPECT_THROW(rows[0].text(9), DatabaseError);
    // 1 << 63 is 9223372036854775808, one more than the largest int64, so binding it throws
    // instead of wrapping to a negative number.
    EXPECT_THROW(database.run("INSERT INTO t (i) VALUES (?)", uint64_t{1} << 63), DatabaseError);
}

// The RowView given to each_row reads values, NULLs and errors in the same way as the copied rows
// of query do.
TEST(MachineDatabase, RowsReadInPlaceReadAsCopiedRowsDo)
{
    TempMachine machine;
    auto database = Database::open_machine();
    database.exec("CREATE TABLE t (i INTEGER, s TEXT, n INTEGER)");
    database.run("INSERT INTO t VALUES (?, ?, ?)", int64_t{-7}, "text", std::optional<int>{});
    database.run("INSERT INTO t VALUES (?, ?, ?)", int64_t{1} << 40, "", std::optional<int>{3});
    auto statement = database.prepare("SELECT i, s, n FROM t ORDER BY rowid");
    std::vector<std::optional<int64_t>> read;
    statement.each_row([&](const simhost::machine::RowView& row) {
        read.push_back(row.integer(0));
        read.push_back(row.optional_integer(2));
        EXPECT_EQ(row.is_null(2), !row.optional_integer(2).has_value());
        // Column 3 is past the three selected, so this throws like reading a text column as an
        // integer.
        EXPECT_THROW(row.integer(1), DatabaseError);
        EXPECT_THROW(row.integer(3), DatabaseError);
    });
    // Two entries per row: the integer of column 0 then the optional of column 2.
    EXPECT_EQ(read, (std::vector<std::optional<int64_t>>{-7, std::nullopt, int64_t{1} << 40, 3}));
    // A visit that throws ends the read; the statement runs again from its first row.
    EXPECT_THROW(statement.each_row([](const simhost::machine::RowView&) { throw DatabaseError("stop"); }),
                 DatabaseError);
    int rows = 0;
    statement.each_row([&](const simhost::machine::RowView&) { ++rows; });
    EXPECT_EQ(rows, 2);
}

// The nested transaction joins the outer one instead of committing on its own, so the failing
// insert undoes both earlier inserts and the count stays 0.
TEST(MachineDatabase, ATransactionThatThrowsLeavesNothing)
{
    TempMachine machine;
    auto database = Database::open_machine();
    database.exec("CREATE TABLE t (v INTEGER)");
    EXPECT_THROW(database.transaction([&] {
        database.run("INSERT INTO t VALUES (1)");
        database.transaction([&] { database.run("INSERT INTO t VALUES (2)"); });
        database.run("INSERT INTO no_such_table VALUES (3)");
    }),
                 DatabaseError);
    EXPECT_EQ(database.query_one("SELECT count(*) FROM t")->integer(0), 0);

    // transaction returns whatever its function returns; the sum sees the uncommitted 4 inside it.
    int sum = database.transaction([&] {
        database.run("INSERT INTO t VALUES (4)");
        return static_cast<int>(database.query_one("SELECT sum(v) FROM t")->integer(0));
    });
    EXPECT_EQ(sum, 4);
    // Malformed SQL throws instead of being ignored.
    EXPECT_THROW(database.exec("SELEKT 1"), DatabaseError);
}

// reading gives one consistent view: commits of another connection made during it stay unseen
// until it ends.
TEST(MachineDatabase, AReadSeesOneStateRefusesEveryWriteAndLeavesTheConnectionFree)
{
    TempMachine machine;
    auto database = Database::open_machine();
    auto other = Database::open_machine();
    database.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);");
    auto count = [&] { return database.query_one("SELECT count(*) FROM t")->integer(0); };

    // Another connection's commit between two look-ups of one read is not seen by the second.
    auto seen = database.reading([&] {
        int64_t first = count();
        other.run("INSERT INTO t VALUES (2)");
        return std::pair(first, count());
    });
    EXPECT_EQ(seen, std::pair(int64_t{1}, int64_t{1}));
    // Once the read has ended, the other connection's row is seen: 2.
    EXPECT_EQ(count(), 2);

    // Neither a statement that writes nor a transaction may start inside a read; what was
    // refused wrote nothing, and a read that fails lets go of the database.
    database.reading([&] {
        EXPECT_THROW(database.run("INSERT INTO t VALUES (3)"), DatabaseError);
        EXPECT_THROW(database.transaction([&] { database.run("INSERT INTO t VALUES (4)"); }), DatabaseError);
        // A read nested inside a read is allowed and sees the same state.
        database.reading([&] { EXPECT_EQ(count(), 2); });
    });
    // The query fails inside the read; the insert and count of 3 that follow show the connection
    // no longer holds the old view.
    EXPECT_THROW(database.reading([&] { database.query("SELECT * FROM no_such_table"); }), DatabaseError);
    other.run("INSERT INTO t VALUES (5)");
    EXPECT_EQ(count(), 3);
    database.transaction([&] { database.run("INSERT INTO t VALUES (6)"); });
    // Rows 1, 2, 5 and 6 have been committed: 4 as seen from the other connection.
    EXPECT_EQ(other.query_one("SELECT count(*) FROM t")->integer(0), 4);

    // Inside a transaction a read joins it and sees what it wrote.
    database.transaction([&] {
        database.run("INSERT INTO t VALUES (7)");
        // A read inside the transaction counts the uncommitted 7 as well: 5 rows.
        EXPECT_EQ(database.reading(count), 5);
    });
}

// remembered_query_one may keep its result, but each look-up must still match what a plain query
// would return at that moment.
TEST(MachineDatabase, ARememberedLookUpReadsWhatAQueryWouldReadAtThatMoment)
{
    TempMachine machine;
    auto database = Database::open_machine();
    auto other = Database::open_machine();
    database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'one');");
    auto value = [&](int64_t id) -> std::string {
        auto row = database.remembered_query_one("SELECT v FROM t WHERE id = ?", id);
        return row ? row->text(0) : "(none)";
    };
    auto named = [&](std::string_view v) {
        auto row = database.remembered_query_one("SELECT id FROM t WHERE v = ?", v);
        return row ? row->integer(0) : int64_t{0};
    };

    // Each commit, of another connection or of this one, is seen by the next look-up: a row
    // changed, one that was missing, one deleted; so is a state that was looked up before.
    struct Change {
        Database* by;
        const char* sql;
        int64_t id;
        const char* seen;
    };
    const Change changes[] = {
        {&other, "UPDATE t SET v = 'uno' WHERE id = 1", 1, "uno"},
        {&other, "INSERT INTO t VALUES (2, 'two')", 2, "two"},
        {&database, "UPDATE t SET v = 'dos' WHERE id = 2", 2, "dos"},
        {&other, "DELETE FROM t WHERE id = 2", 2, "(none)"},
        {&other, "UPDATE t SET v = 'one' WHERE id = 1", 1, "one"},
    };
    EXPECT_EQ(value(2), "(none)");
    for (const auto& change : changes) {
        // Looking up twice before a change must agree, so the second look-up is the one that may
        // come from what was kept.
        EXPECT_EQ(value(change.id), value(change.id));
        change.by->exec(change.sql);
        EXPECT_EQ(value(change.id), change.seen) << change.sql;
    }
    // The match is on the whole value: "on" finds no row and gives the 0 default.
    EXPECT_EQ(named("one"), 1);
    EXPECT_EQ(named("on"), 0);

    // What another connection has not committed yet is not seen.
    other.transaction([&] {
        other.run("UPDATE t SET v = 'pending' WHERE id = 1");
        // The other connection has not committed yet, so 'one' is still seen.
        EXPECT_EQ(value(1), "one");
    });
    EXPECT_EQ(value(1), "pending");

    // Inside its own transaction a connection sees what it wrote, and nothing of it once
    // the transaction is undone.
    EXPECT_THROW(database.transaction([&] {
        database.run("UPDATE t SET v = 'undone' WHERE id = 1");
        EXPECT_EQ(value(1), "undone");
        throw DatabaseError("given up");
    }),
                 DatabaseError);
    // The undone transaction leaves the value committed before it: 'pending'.
    EXPECT_EQ(value(1), "pending");

    // While a statement of its own still runs, a look-up reads the state that statement
    // reads, and afterwards the state committed since.
    database.prepare("SELECT id FROM t").each_row([&](const simhost::machine::RowView&) {
        other.run("UPDATE t SET v = 'later' WHERE id = 1");
        EXPECT_EQ(value(1), "pending");
    });
    EXPECT_EQ(value(1), "later");
    database.reading([&] {
        EXPECT_EQ(value(1), "later");
        other.run("UPDATE t SET v = 'last' WHERE id = 1");
        // Inside a read, the commit of 'last' stays unseen until the read ends.
        EXPECT_EQ(value(1), "later");
    });
    EXPECT_EQ(value(1), "last");
}

// Four threads each add 1 fifty times, each on its own connection, by reading and then writing
// inside a transaction; any lost update would leave the total below 200.
TEST(MachineDatabase, ConcurrentWritersOnSeparateConnectionsLoseNothing)
{
    TempMachine machine;
    Database::open_machine().exec("CREATE TABLE counter (v INTEGER); INSERT INTO counter VALUES (0);");
    constexpr int kWriters = 4, kIncrements = 50;
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([] {
            auto database = Database::open_machine();
            for (int i = 0; i < kIncrements; ++i) {
                database.transaction([&] {
                    auto value = database.query_one("SELECT v FROM counter")->integer(0);
                    database.run("UPDATE counter SET v = ?", value + 1);
                });
            }
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(Database::open_machine().query_one("SELECT v FROM counter")->integer(0), kWriters * kIncrements);
}

// The reader is on the same thread as the writer's open transaction, so any wait for that writer
// would stall here; ensure_schema and the clock look-up must go through without it.
TEST(MachineDatabase, MakingSureOfExistingTablesWaitsForNoWriter)
{
    TempMachine machine;
    auto writer = Database::open_machine();
    constexpr std::string_view kSchema = "CREATE TABLE IF NOT EXISTS t (v INTEGER);";
    writer.ensure_schema("test", kSchema);
    writer.transaction([&] {
        writer.run("INSERT INTO t VALUES (1)");
        auto reader = Database::open_machine();
        reader.ensure_schema("test", kSchema);
        EXPECT_EQ(reader.query_one("SELECT count(*) FROM t")->integer(0), 0);  // not yet committed
        // No clock setting was stored, so the look-up reports none.
        EXPECT_FALSE(simhost::machine::read_clock_setting(reader));
    });
}

// Two statements of the same text kept at once are separate: bound to 1, v > 1 counts 2 and 3,
// giving 2; bound to 2 it counts only 3, giving 1.
TEST(MachineDatabase, AStatementOfOneTextCanBeHeldTwiceAndOutlivesASchemaChange)
{
    TempMachine machine;
    auto database = Database::open_machine();
    database.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    constexpr std::string_view kAbove = "SELECT count(*) FROM t WHERE v > ?";
    auto outer = database.prepare(kAbove);
    outer.bind_all(1);
    {
        auto inner = database.prepare(kAbove);  // the first is still held: a statement of its own
        inner.bind_all(2);
        EXPECT_EQ(inner.rows().at(0).integer(0), 1);
    }
    EXPECT_EQ(outer.rows().at(0).integer(0), 2);
    // A statement kept across a change of the table it reads is compiled again for it.
    database.exec("DROP TABLE t; CREATE TABLE t (w TEXT, v INTEGER); INSERT INTO t VALUES ('a', 5);");
    // After the table is made again with v in the second column, v > 4 counts the single row with
    // 5: 1.
    EXPECT_EQ(database.query_one(kAbove, 4)->integer(0), 1);
}

// Binding one parameter keeps the other: the second row gets a = 2 with b still 10, while the
// statement compiled again after being given back starts with b cleared to NULL.
TEST(MachineDatabase, AKeptStatementKeepsItsBindingsAndOneGivenBackComesBackCleared)
{
    TempMachine machine;
    auto database = Database::open_machine();
    database.exec("CREATE TABLE t (a INTEGER, b INTEGER)");
    constexpr std::string_view kInsert = "INSERT INTO t VALUES (?, ?)";
    {
        auto insert = database.prepare(kInsert);
        insert.bind_all(1, 10);
        insert.run();
        insert.bind(1, 2);
        insert.run();
    }
    auto again = database.prepare(kInsert);  // the one compiled above
    again.bind(1, 3);
    again.run();
    auto rows = database.query("SELECT a, b FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].integer(0), 2);
    EXPECT_EQ(rows[1].optional_integer(1), 10);
    EXPECT_EQ(rows[2].integer(0), 3);
    EXPECT_FALSE(rows[2].optional_integer(1).has_value());
}

// ensure_schema runs an area's statements once for the rest of a transaction: three calls, one
// inserted row.
TEST(MachineDatabase, AnAreaMadeInsideATransactionIsMadeOnceForTheRestOfIt)
{
    TempMachine machine;
    auto database = Database::open_machine();
    // The second statement shows each time the area's statements run.
    constexpr std::string_view kArea = "CREATE TABLE IF NOT EXISTS made (v INTEGER); INSERT INTO made VALUES (1);";
    database.transaction([&] {
        database.ensure_schema("area", kArea);
        database.ensure_schema("area", kArea);
    });
    database.ensure_schema("area", kArea);
    EXPECT_EQ(database.query_one("SELECT count(*) FROM made")->integer(0), 1);

    // Made in a transaction that rolls back, the area is made again afterwards.
    constexpr std::string_view kOther = "CREATE TABLE IF NOT EXISTS other (v INTEGER);";
    EXPECT_THROW(database.transaction([&] {
        database.ensure_schema("other", kOther);
        throw DatabaseError("given up");
    }),
                 DatabaseError);
    // The first making was undone by the rollback, so this call makes the table again and the
    // count below can run.
    database.ensure_schema("other", kOther);
    EXPECT_EQ(database.query_one("SELECT count(*) FROM other")->integer(0), 0);
}

// The bounded wait shortened for one test, so that a transaction can outlast it quickly.
class ShortBoundedWait {
public:
    // Shortens the bounded wait to 50 ms for the life of this object.
    ShortBoundedWait() { simhost::machine::WriteLockWait::set_bounded_wait(std::chrono::milliseconds(50)); }
    // Sets the wait back to 15000 ms when the test ends, even when it fails.
    ~ShortBoundedWait() { simhost::machine::WriteLockWait::set_bounded_wait(std::chrono::milliseconds(15000)); }
};

// The reporting thread has to wait 400 ms, eight times the bounded wait, for the loader's
// transaction, and it must still succeed and store its event.
TEST(MachineDatabase, AWriterWaitsForAnotherConnectionsTransactionHoweverLongItRuns)
{
    TempMachine machine;
    ShortBoundedWait shortWait;
    HANDLE source = RegisterEventSourceA(nullptr, "Tarnwick");
    ASSERT_NE(source, nullptr);
    auto loader = Database::open_machine();
    std::atomic<bool> reporting = false;
    BOOL reported = FALSE;
    std::thread writer;
    loader.transaction([&] {
        // Inserting into computers keeps the loader's write transaction open while the reporting
        // thread runs.
        loader.run("INSERT INTO computers (name) VALUES ('LOADED')");
        writer = std::thread([&] {
            // The flag lets the main thread know the reporting thread has started before it sleeps
            // with the transaction held.
            reporting = true;
            LPCSTR strings[] = {"written behind a long load"};
            reported = ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0x40000400, nullptr, 1, 0, strings, nullptr);
        });
        while (!reporting) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // eight times the bounded wait
    });
    // Joined only after the transaction has committed, so the reporting thread's wait can end.
    writer.join();
    DeregisterEventSource(source);
    EXPECT_TRUE(reported);
    auto local = simhost::machine::local_computer(loader);
    auto events = simhost::advapi::EventLogStore(loader, local.id, "Application").list();
    // Exactly one event is stored in the local computer's Application log.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].strings, std::vector<std::string>{"written behind a long load"});
}

// A second connection on the thread that holds the first one's transaction cannot see that
// transaction end, so it gives up after the 50 ms wait and throws.
TEST(MachineDatabase, AThreadWaitingForItsOwnTransactionGivesUpAfterTheBoundedWait)
{
    TempMachine machine;
    ShortBoundedWait shortWait;
    auto first = Database::open_machine();
    first.exec("CREATE TABLE t (v INTEGER)");
    first.transaction([&] {
        first.run("INSERT INTO t VALUES (1)");
        auto second = Database::open_machine();
        EXPECT_THROW(second.run("INSERT INTO t VALUES (2)"), DatabaseError);
    });
    // The refused insert wrote nothing, so only the first row is there.
    EXPECT_EQ(first.query_one("SELECT count(*) FROM t")->integer(0), 1);
}

TEST(MachineDatabase, OpeningAMachineThatWasNeverMadeFails)
{
    TempMachine machine;
    EXPECT_THROW(Database::open(machine.directory() / "elsewhere"), DatabaseError);
    unsetenv("SIMHOST_DIR");
    // With SIMHOST_DIR unset, open_machine throws instead of opening a machine.
    EXPECT_THROW(Database::open_machine(), DatabaseError);
}

// Names match without regard to case, but the name keeps the spelling it was added with ("Srv2").
TEST(Computers, AreFoundWithoutRegardToCase)
{
    TempMachine machine("SRV1");
    auto database = Database::open_machine();
    EXPECT_EQ(simhost::machine::local_computer(database).name, "SRV1");
    simhost::machine::add_computer(database, "Srv2");
    EXPECT_THROW(simhost::machine::add_computer(database, "SRV2"), DatabaseError);
    simhost::machine::set_computer_reachable(database, "srv2", false);
    auto found = simhost::machine::find_computer(database, "SRV2");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Srv2");
    EXPECT_FALSE(found->reachable);
    EXPECT_FALSE(found->local);
    // An empty name means the local computer, while an unknown name throws.
    EXPECT_EQ(simhost::machine::computer_or_local(database, "").name, "SRV1");
    EXPECT_THROW(simhost::machine::computer_or_local(database, "SRV3"), DatabaseError);
    EXPECT_THROW(simhost::machine::set_computer_reachable(database, "SRV3", true), DatabaseError);
    // Refused names: empty, with a space, a backslash, a leading \\, a colon, and one of 64
    // characters.
    for (const char* bad : {"", "A B", "A\\B", "\\\\SRV", "A:B", "1234567890123456789012345678901234567890123456789012345678901234"})
        EXPECT_FALSE(simhost::machine::computer_name_problem(bad).empty()) << bad;
}

TEST(ClockSetting, RoundTripsAndFeedsTheProcessClock)
{
    TempMachine machine;
    auto database = Database::open_machine();
    // virtual_clock_setting reads the machine itself; before anything is stored it reports none.
    EXPECT_FALSE(simhost::machine::virtual_clock_setting());
    simhost::machine::VirtualClockSetting setting{simhost::machine::from_unix_micros(1'710'201'570'000'000),
                                                  std::chrono::system_clock::now(), 60.0};
    simhost::machine::store_clock_setting(database, setting);
    auto read = simhost::machine::virtual_clock_setting();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->simulated_at_anchor, setting.simulated_at_anchor);
    EXPECT_EQ(read->rate, 60.0);
    // The real anchor comes back within a microsecond of what was stored.
    EXPECT_LT(read->real_anchor - setting.real_anchor, std::chrono::microseconds(1));
    setting.rate = 0;
    // A rate of 0 is refused when storing.
    EXPECT_THROW(simhost::machine::store_clock_setting(database, setting), DatabaseError);
    simhost::machine::clear_clock_setting(database);
    EXPECT_FALSE(simhost::machine::virtual_clock_setting());
}

TEST(IsoTime, ReadsLocalTimesAndRefusesMalformedOnes)
{
    // With TZ set to UTC, local and UTC times agree, so the "Z" form below shows the same clock
    // reading.
    setenv("TZ", "UTC", 1);
    tzset();
    auto parsed = simhost::machine::parse_local_iso("2024-02-29T23:59:30.5");
    ASSERT_TRUE(parsed);
    // In the UTC form printed here the half second shows as .500; the local form below has no
    // fraction.
    EXPECT_EQ(simhost::machine::format_utc_iso(*parsed, true), "2024-02-29T23:59:30.500Z");
    EXPECT_EQ(simhost::machine::format_local_iso(*parsed), "2024-02-29T23:59:30");
    // Refused: Feb 29 of the non-leap 2023, month 13, hour 24, a date without a time, trailing
    // text, a dot with no digits, and a letter in the year.
    for (const char* bad : {"2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-03-11T24:00:00", "2024-03-11",
                            "2024-03-11T23:59:30x", "2024-03-11T23:59:30.", "20x4-03-11T23:59:30"})
        EXPECT_FALSE(simhost::machine::parse_local_iso(bad)) << bad;
}

}  // namespace
