// Reading event logs: whole records in the platform's layout, newest first or oldest
// first, the end of the log, a buffer too small for a record, and remote computers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "advapi/event_log_store.h"
#include "machine/computers.h"
#include "simhost/clock.h"
#include "simhost/eventlog.h"
#include "simhost/eventlog_reading.h"
#include "temp_machine.h"

namespace {

// One record as parse finds it: the fixed EVENTLOGRECORD header copied out, the NUL-ended source
// and computer that follow the header, the strings found from StringOffset, the data found from
// DataOffset, and the copy of Length kept in the record's last four bytes.
struct ReadRecord {
    EVENTLOGRECORD fixed;
    std::string source, computer;
    std::vector<std::string> strings;
    std::vector<BYTE> data;
    DWORD trailingLength;
};

// Walks the records of one read by their Length, checking the layout as it goes.
std::vector<ReadRecord> parse(const std::vector<BYTE>& buffer, DWORD bytesRead)
{
    std::vector<ReadRecord> records;
    // Each record's Length moves offset to the next record, so the walk ends cleanly only when the
    // lengths add up to bytesRead; a read of 0 bytes gives no records.
    for (DWORD offset = 0; offset < bytesRead;) {
        ReadRecord record;
        std::memcpy(&record.fixed, buffer.data() + offset, sizeof(EVENTLOGRECORD));
        const char* base = reinterpret_cast<const char*>(buffer.data() + offset);
        // The source starts right after the fixed header and the computer right after the source's
        // NUL: for "Store" the computer begins at sizeof(EVENTLOGRECORD) + 6.
        record.source = base + sizeof(EVENTLOGRECORD);
        record.computer = base + sizeof(EVENTLOGRECORD) + record.source.size() + 1;
        const char* text = base + record.fixed.StringOffset;
        // NumStrings NUL-ended texts follow one another from StringOffset; an empty string takes a
        // single byte, its NUL, as in the {"first", ""} record.
        for (WORD i = 0; i < record.fixed.NumStrings; ++i) {
            record.strings.emplace_back(text);
            text += record.strings.back().size() + 1;
        }
        const BYTE* data = buffer.data() + offset + record.fixed.DataOffset;
        record.data.assign(data, data + record.fixed.DataLength);
        // The last four bytes of each record repeat its Length; the tests compare this copy with
        // fixed.Length.
        std::memcpy(&record.trailingLength, base + record.fixed.Length - 4, 4);
        // Every record's length is expected to be a multiple of four bytes.
        EXPECT_EQ(record.fixed.Length % 4, 0u);
        offset += record.fixed.Length;
        records.push_back(std::move(record));
    }
    return records;
}

class EventLogReading : public ::testing::Test {
protected:
    // A manual clock fixed at 10:00 makes TimeWritten known, and SRV1 is added as a remote
    // computer the tests can reach until one of them marks it unreachable.
    void SetUp() override
    {
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 10, 0, 0));
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::add_computer(database, "SRV1");
    }
    // Puts the real clock back so that later tests do not run on the manual one.
    void TearDown() override { simhost::clock::use_real(); }

    // Registers a source on server, reports one error record of category 2 with the given strings
    // and data, and deregisters; the clock then moves one second, so successive records are
    // written one second apart.
    void write(const char* server, const char* source, DWORD id, std::vector<LPCSTR> strings, std::vector<BYTE> data = {})
    {
        HANDLE handle = RegisterEventSourceA(server, source);
        ASSERT_NE(handle, nullptr);
        // The vector's size is the string count and its buffer the array; an empty data vector is
        // passed as a null pointer.
        ASSERT_TRUE(ReportEventA(handle, EVENTLOG_ERROR_TYPE, 2, id, nullptr, static_cast<WORD>(strings.size()),
                                 static_cast<DWORD>(data.size()), strings.data(), data.empty() ? nullptr : data.data()));
        DeregisterEventSource(handle);
        simhost::clock::advance(std::chrono::seconds(1));
    }

    // A member, so it is built before SetUp runs; the local computer is MAILHOST, distinct from
    // SRV1.
    simhost::testing::TempMachine machine_{"MAILHOST"};
};

TEST_F(EventLogReading, ABackwardsReadGivesWholeRecordsNewestFirstInThePlatformsLayout)
{
    // Three records go to SRV1, under both \\SRV1 and the bare name, and one to the local
    // computer; only the three SRV1 records should be read back below.
    write("\\\\SRV1", "Store", 0xC00003E8, {"first", ""}, {0xAB, 0xCD, 0xEF});
    write("SRV1", "Directory", 1000, {});
    write("SRV1", "Store", 7, {"third"});
    write(nullptr, "LocalOnly", 1, {"local"});

    // Opened as lower-case \\srv1, so the server name's backslashes and case do not decide which
    // computer is read.
    HANDLE log = OpenEventLogA("\\\\srv1", "Application");
    ASSERT_NE(log, nullptr);
    std::vector<BYTE> buffer(65536);
    DWORD read = 0, needed = 0;
    ASSERT_TRUE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), 65536, &read,
                              &needed));
    auto records = parse(buffer, read);
    ASSERT_EQ(records.size(), 3u);
    // Backwards means newest first: record 3 comes first and record 1 last.
    EXPECT_EQ(records[0].fixed.RecordNumber, 3u);
    EXPECT_EQ(records[2].fixed.RecordNumber, 1u);
    const auto& first = records[2];
    EXPECT_EQ(first.fixed.Reserved, ELF_LOG_SIGNATURE);
    EXPECT_EQ(first.fixed.EventID, 0xC00003E8u);
    EXPECT_EQ(first.fixed.EventType, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(first.fixed.EventCategory, 2);
    // Record 1 was written at the starting time and each write then moved the clock one second, so
    // record 2 is one second later.
    auto written = simhost::clock::from_local(2024, 3, 11, 10, 0, 0);
    EXPECT_EQ(first.fixed.TimeWritten,
              static_cast<DWORD>(std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count()));
    EXPECT_EQ(records[1].fixed.TimeWritten, first.fixed.TimeWritten + 1);
    EXPECT_EQ(first.source, "Store");
    EXPECT_EQ(first.computer, "SRV1");
    EXPECT_EQ(first.strings, (std::vector<std::string>{"first", ""}));
    EXPECT_EQ(first.data, (std::vector<BYTE>{0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(first.trailingLength, first.fixed.Length);
    // The Directory record was written with no strings.
    EXPECT_EQ(records[1].fixed.NumStrings, 0);

    // All three records were read, so the next read in the same direction reaches the end of the
    // log.
    EXPECT_FALSE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), 65536, &read,
                               &needed));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    EXPECT_TRUE(CloseEventLog(log));
    // A second close of the same handle is refused.
    EXPECT_FALSE(CloseEventLog(log));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(EventLogReading, ARecordThatDoesNotFitSaysHowBigItIsAndStaysNext)
{
    write("SRV1", "Store", 1, {"short"});
    // The 300-character string makes record 2 larger than the 200 bytes offered to the first read.
    write("SRV1", "Store", 2, {std::string(300, 'x').c_str()});
    HANDLE log = OpenEventLogA("SRV1", "Application");
    std::vector<BYTE> buffer(400);
    DWORD read = 0, needed = 0;
    // Record 2 is newest, so it is the next record backwards; it does not fit, nothing is copied,
    // and needed gives its size.
    EXPECT_FALSE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), 200, &read,
                               &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(needed, 300u);
    EXPECT_EQ(read, 0u);
    // With room for the big record only, a read gives it alone; the next gives the short one.
    ASSERT_TRUE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), needed, &read,
                              &needed));
    auto records = parse(buffer, read);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fixed.RecordNumber, 2u);
    // The failed read did not skip record 2, and this read moves on to record 1.
    ASSERT_TRUE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), 400, &read,
                              &needed));
    EXPECT_EQ(parse(buffer, read).at(0).fixed.RecordNumber, 1u);
    CloseEventLog(log);
}

TEST_F(EventLogReading, AForwardsReadStartsAtTheOldestAndMeetsNewRecords)
{
    write("SRV1", "Store", 1, {});
    HANDLE log = OpenEventLogA("SRV1", "Application");
    std::vector<BYTE> buffer(65536);
    DWORD read = 0, needed = 0;
    // Forwards starts at the oldest record.
    ASSERT_TRUE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(), 65536, &read,
                              &needed));
    EXPECT_EQ(parse(buffer, read).size(), 1u);
    EXPECT_FALSE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(), 65536, &read,
                               &needed));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    // A record written after the end was reached is found by the same handle on its next read.
    write("SRV1", "Store", 2, {});
    ASSERT_TRUE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(), 65536, &read,
                              &needed));
    EXPECT_EQ(parse(buffer, read).at(0).fixed.RecordNumber, 2u);
    // Backwards without EVENTLOG_SEQUENTIAL_READ, and with offset 0, is refused with
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(ReadEventLogA(log, EVENTLOG_BACKWARDS_READ, 0, buffer.data(), 65536, &read, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseEventLog(log);
}

// Reads of a few records at a time go on where the last stopped, in either direction,
// over more records than any one read holds.
TEST_F(EventLogReading, SmallReadsGoOnWhereTheLastStopped)
{
    // 150 records of one string each, far more than a 1000-byte buffer holds, so each read returns
    // only a few.
    for (DWORD id = 1; id <= 150; ++id) write("SRV1", "Store", id, {"a string of the record"});
    for (DWORD direction : {EVENTLOG_BACKWARDS_READ, EVENTLOG_FORWARDS_READ}) {
        HANDLE log = OpenEventLogA("SRV1", "Application");
        std::vector<BYTE> buffer(1000);
        std::vector<DWORD> numbers;
        DWORD read = 0, needed = 0;
        // Reads until one fails; that failure must be the end of the log, not some other error.
        while (ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | direction, 0, buffer.data(), 1000, &read, &needed))
            for (const auto& record : parse(buffer, read)) numbers.push_back(record.fixed.RecordNumber);
        EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
        ASSERT_EQ(numbers.size(), 150u);
        for (DWORD index = 0; index < 150; ++index)
            EXPECT_EQ(numbers[index], direction == EVENTLOG_BACKWARDS_READ ? 150 - index : index + 1);
        CloseEventLog(log);
    }
}

// Texts are kept in UTF-8 and read in the ANSI code page; what it lacks reads as "?".
TEST_F(EventLogReading, TextsComeInTheAnsiCodePage)
{
    struct Case {
        std::string stored;
        std::string read;
    };
    // The character beyond ASCII at each place a text's bytes are checked from: alone, in
    // the last of a few bytes (a stray byte as well), in the last of many.
    const std::vector<Case> cases = {{"plain", "plain"},
                                     {"caf\u00e9", "caf\xe9"},
                                     {"\u20ac 5", "\x80 5"},
                                     {"\u4e2d!", "?!"},
                                     {"", ""},
                                     {"\u00e9", "\xe9"},
                                     {"ab\xff", "ab?"},
                                     {"a \u00e9", "a \xe9"},
                                     {"a longer plain text \u00e9", "a longer plain text \xe9"}};
    // Each text in one of the source, the computer and the strings at a time, the others
    // plain, so that each is converted for what it holds itself.
    enum Field { kSource, kComputer, kStrings, kFields };
    // Gives text for the field under test and plain for the others: with holder kComputer the
    // source stays "Store", the strings are "y", "x", "y", and the computer is "SRV1" followed by
    // the text.
    auto made = [](Field field, Field holder, const std::string& text, const std::string& plain) {
        return field == holder ? text : plain;
    };
    {
        // Records are appended straight to SRV1's store, so the stored texts, a stray byte among
        // them, go in as they are without passing through ReportEventA; the scope closes the
        // database before the log is opened.
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = simhost::machine::computer_of_server_name(database, "SRV1");
        simhost::advapi::EventLogStore store(database, srv1->id, "Application");
        for (const Case& text : cases) {
            for (int holder = kSource; holder < kFields; ++holder) {
                simhost::advapi::EventRecord record;
                record.source = made(kSource, Field(holder), text.stored, "Store");
                record.computer = "SRV1" + made(kComputer, Field(holder), text.stored, "");
                // The text goes first and last among the strings, with "x" between, so a
                // conversion at either end of the string area shows up.
                record.strings = {made(kStrings, Field(holder), text.stored, "y"), "x",
                                  made(kStrings, Field(holder), text.stored, "y")};
                store.append(record);
            }
        }
    }
    HANDLE log = OpenEventLogA("SRV1", "Application");
    std::vector<BYTE> buffer(65536);
    DWORD read = 0, needed = 0;
    ASSERT_TRUE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(), 65536, &read,
                              &needed));
    auto records = parse(buffer, read);
    // Each case gives kFields records, one per holder, read forwards in the order they were
    // appended.
    ASSERT_EQ(records.size(), cases.size() * kFields);
    for (std::size_t index = 0; index < records.size(); ++index) {
        // index / kFields picks the case and index % kFields the holder: index 7 is the third case
        // with the computer holding its text.
        const Case& text = cases[index / kFields];
        auto holder = Field(index % kFields);
        SCOPED_TRACE(text.stored + " in field " + std::to_string(holder));
        EXPECT_EQ(records[index].source, made(kSource, holder, text.read, "Store"));
        EXPECT_EQ(records[index].computer, "SRV1" + made(kComputer, holder, text.read, ""));
        std::string string = made(kStrings, holder, text.read, "y");
        EXPECT_EQ(records[index].strings, (std::vector<std::string>{string, "x", string}));
        EXPECT_EQ(records[index].trailingLength, records[index].fixed.Length);
    }
    CloseEventLog(log);
}

TEST_F(EventLogReading, UnknownAndUnreachableComputersAreUnavailable)
{
    write("SRV1", "Store", 1, {});
    // NOSUCH was never added, so it fails like an unreachable computer.
    EXPECT_EQ(OpenEventLogA("NOSUCH", "Application"), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);

    // The handle is opened while SRV1 is reachable; marking it unreachable afterwards fails reads
    // on the open handle as well as new opens.
    HANDLE log = OpenEventLogA("SRV1", "Application");
    ASSERT_NE(log, nullptr);
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::set_computer_reachable(database, "SRV1", false);
    }
    std::vector<BYTE> buffer(1024);
    DWORD read = 0, needed = 0;
    EXPECT_FALSE(ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(), 1024, &read,
                               &needed));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    CloseEventLog(log);
    EXPECT_EQ(OpenEventLogA("\\\\SRV1", "Application"), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
}

// Each open log asks after its own computer only: with two remote computers, the one made
// unreachable fails its reads and the other reads on.
TEST_F(EventLogReading, AReadAsksAfterItsOwnComputerAmongSeveral)
{
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::add_computer(database, "SRV2");
    }
    write("SRV1", "Store", 1, {});
    write("SRV2", "Store", 2, {});
    HANDLE srv1 = OpenEventLogA("SRV1", "Application");
    HANDLE srv2 = OpenEventLogA("SRV2", "Application");
    ASSERT_NE(srv1, nullptr);
    ASSERT_NE(srv2, nullptr);
    struct Case {
        const char* unreachable;
        HANDLE reads;
        HANDLE fails;
    };
    // Each case makes one computer unreachable and the other reachable, then reads both handles:
    // first SRV1 reads while SRV2 fails, then the reverse.
    for (const Case& test : {Case{"SRV2", srv1, srv2}, Case{"SRV1", srv2, srv1}}) {
        {
            auto database = simhost::machine::Database::open_machine();
            for (const char* name : {"SRV1", "SRV2"})
                simhost::machine::set_computer_reachable(database, name, std::string(name) != test.unreachable);
        }
        std::vector<BYTE> buffer(1024);
        DWORD read = 0, needed = 0;
        // Each handle succeeds in one case only, so each of these reads is that handle's first and
        // finds its single record.
        EXPECT_TRUE(ReadEventLogA(test.reads, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(), 1024,
                                  &read, &needed))
            << test.unreachable << " unreachable";
        EXPECT_EQ(parse(buffer, read).size(), 1u);
        // Cleared so that the error checked next can only come from the failing read.
        SetLastError(0);
        EXPECT_FALSE(ReadEventLogA(test.fails, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(), 1024,
                                   &read, &needed));
        EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE) << test.unreachable << " unreachable";
    }
    CloseEventLog(srv1);
    CloseEventLog(srv2);
}

}  // namespace
