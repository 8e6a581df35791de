// Writing event records: numbering, times, strings, handles and several writers at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "advapi/event_log_store.h"
#include "machine/computers.h"
#include "simhost/clock.h"
#include "simhost/eventlog.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

class EventLogWriting : public ::testing::Test {
protected:
    // The manual clock starts 30 seconds before midnight, so a 90-second advance moves the next
    // record into the following day.
    void SetUp() override { simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 23, 59, 30)); }
    void TearDown() override { simhost::clock::use_real(); }

    // Reads the Application log of the named computer straight from the store rather than through
    // the read calls; the empty default is the local computer.
    std::vector<simhost::advapi::EventRecord> application_log(const std::string& computer = "")
    {
        auto database = simhost::machine::Database::open_machine();
        auto id = simhost::machine::computer_or_local(database, computer).id;
        return simhost::advapi::EventLogStore(database, id, "Application").list();
    }

    // The local computer is MAILHOST, the name records written locally carry.
    simhost::testing::TempMachine machine_{"MAILHOST"};
};

TEST_F(EventLogWriting, RecordsAreNumberedAndCarryTheClocksTime)
{
    HANDLE source = RegisterEventSourceA(nullptr, "Tarnwick");
    ASSERT_NE(source, nullptr);
    LPCSTR first[] = {"started"};
    // The first record is written at the starting time, 23:59:30, and gets number 1.
    ASSERT_TRUE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0x60000000, nullptr, 1, 0, first, nullptr));
    // 23:59:30 plus 90 seconds is 00:01:00 on the 12th, the time written of the second record.
    simhost::clock::advance(std::chrono::seconds(90));
    LPCSTR second[] = {"one", "", "three"};
    std::byte raw[] = {std::byte{1}, std::byte{2}};
    // Three strings, the middle one empty, and two bytes of data.
    ASSERT_TRUE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 3, 0xE0000002, nullptr, 3, 2, second, raw));
    EXPECT_TRUE(DeregisterEventSource(source));

    auto records = application_log();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].record_number, 1u);
    EXPECT_EQ(records[1].record_number, 2u);
    EXPECT_EQ(records[0].time_generated, simhost::clock::from_local(2024, 3, 11, 23, 59, 30));
    EXPECT_EQ(records[1].time_written, simhost::clock::from_local(2024, 3, 12, 0, 1, 0));
    EXPECT_EQ(records[1].event_id, 0xE0000002u);
    EXPECT_EQ(records[1].event_type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(records[1].category, 3);
    EXPECT_EQ(records[1].source, "Tarnwick");
    EXPECT_EQ(records[1].computer, "MAILHOST");
    EXPECT_EQ(records[1].strings, (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(records[1].data.size(), 2u);
}

TEST_F(EventLogWriting, AnsiAndWideStringsAreKeptAsUtf8)
{
    HANDLE source = RegisterEventSourceA(nullptr, "Tarnwick");
    // The emoji is a UTF-16 surrogate pair and must be stored as one four-byte UTF-8 sequence.
    LPCWSTR wide[] = {u"caf\u00e9 \U0001F600", u"%%5"};
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 0xA0000001, nullptr, 2, 0, wide, nullptr));
    LPCSTR ansi[] = {"caf\xe9 \x80"};  // code page 1252: e acute and the euro sign
    ASSERT_TRUE(ReportEventA(source, EVENTLOG_WARNING_TYPE, 0, 0xA0000001, nullptr, 1, 0, ansi, nullptr));
    DeregisterEventSource(source);
    auto records = application_log();
    ASSERT_EQ(records.size(), 2u);
    // "%%5" is kept as it was given, with no insertion made.
    EXPECT_EQ(records[0].strings, (std::vector<std::string>{"caf\xc3\xa9 \xf0\x9f\x98\x80", "%%5"}));
    EXPECT_EQ(records[1].strings, (std::vector<std::string>{"caf\xc3\xa9 \xe2\x82\xac"}));
}

TEST_F(EventLogWriting, SeveralThreadsOnOneHandleGetEveryRecordNumberOnce)
{
    HANDLE source = RegisterEventSourceA(nullptr, "Tarnwick");
    // Four threads of 25 writes each share one handle; the log must then hold 100 records numbered
    // 1 to 100 with none repeated or missing.
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string text = std::to_string(t) + ":" + std::to_string(i);
                LPCSTR strings[] = {text.c_str()};
                EXPECT_TRUE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0x60000000, nullptr, 1, 0, strings, nullptr));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    DeregisterEventSource(source);

    auto records = application_log();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kThreads * kEach));
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].record_number, i + 1);
}

TEST_F(EventLogWriting, BadHandlesAndArgumentsAreRefused)
{
    HANDLE source = RegisterEventSourceA(nullptr, "Tarnwick");
    // A null among the counted strings is refused.
    LPCSTR withNull[] = {"a", nullptr};
    SetLastError(0);
    EXPECT_FALSE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 2, 0, withNull, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ReportEventA(source, 3 /* no such type */, 0, 1, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // One string is counted but no array is given.
    EXPECT_FALSE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 1, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // After deregistering, the handle is refused by both a second deregister and a report.
    EXPECT_TRUE(DeregisterEventSource(source));
    EXPECT_FALSE(DeregisterEventSource(source));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // None of the refused calls wrote a record.
    EXPECT_TRUE(application_log().empty());

    // An empty source name is refused.
    EXPECT_EQ(RegisterEventSourceA(nullptr, ""), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(EventLogWriting, SourcesOnOtherComputersNeedThemReachable)
{
    // Runs the command-line tool against this machine's directory and fails the test on any
    // nonzero exit, showing its error output.
    auto tool = [&](std::vector<std::string> words) {
        auto result = simhost::testing::run_tool(machine_.directory(), words);
        ASSERT_EQ(result.exit_code, 0) << result.err;
    };
    tool({"computer", "add", "SRV2"});
    // Lower-case \\srv2 finds SRV2, which was added in upper case.
    HANDLE remote = RegisterEventSourceA("\\\\srv2", "Probe");
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(ReportEventA(remote, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(remote);
    EXPECT_EQ(application_log("SRV2").size(), 1u);
    // The record carries the remote computer's name and none of it reaches the local log.
    EXPECT_EQ(application_log("SRV2")[0].computer, "SRV2");
    EXPECT_TRUE(application_log().empty());
    // The local computer by name is the local computer.
    HANDLE local = RegisterEventSourceA("MAILHOST", "Probe");
    EXPECT_NE(local, nullptr);
    DeregisterEventSource(local);

    tool({"computer", "set", "SRV2", "--reachable", "no"});
    SetLastError(0);
    // Once SRV2 is unreachable, registering a source on it fails with RPC_S_SERVER_UNAVAILABLE.
    EXPECT_EQ(RegisterEventSourceA("\\\\SRV2", "Probe"), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    // A computer never added fails the same way as an unreachable one.
    EXPECT_EQ(RegisterEventSourceA("\\\\NOWHERE", "Probe"), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(EventLogWriting, NumbersStartAgainAfterTheLogIsCleared)
{
    HANDLE source = RegisterEventSourceA(nullptr, "Tarnwick");
    for (int i = 0; i < 3; ++i) ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr);
    // Clears the log through the tool while the source handle stays registered.
    auto result = simhost::testing::run_tool(machine_.directory(), {"eventlog", "clear"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The first record after the clear is numbered 1 again, even through a handle registered
    // before it.
    ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr);
    DeregisterEventSource(source);
    auto records = application_log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].record_number, 1u);
}

}  // namespace
