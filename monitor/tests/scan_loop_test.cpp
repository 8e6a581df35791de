// One pass over a server, on the manual clock: the first pass only takes the mark, later
// passes answer what is new (newest first, none twice), a cleared log is read whole, a
// failed read keeps the mark and is reported, a read that fails part-way has nothing
// answered twice and nothing skipped, and a record larger than the buffer is still read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "advapi/event_log_store.h"
#include "config_file.h"
#include "machine/computers.h"
#include "manual_clock_runner.h"
#include "machine/mail_delivery.h"
#include "organisation.h"
#include "scan_loop.h"
#include "simhost/clock.h"
#include "simhost/eventlog.h"
#include "simhost/faults.h"
#include "temp_machine.h"

namespace {

class ScanPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 10, 0, 0));
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::add_computer(database, "SRV1");
        ASSERT_EQ(orskel_test::LoadOrganisation(machine_.directory(), {{"Operators", "Ops"}}), "");
        entry_.dwEventID = 1000;
        lstrcpynA(entry_.szSource, "Store", sizeof(entry_.szSource));
        lstrcpynA(entry_.szMailTo, "Ops", sizeof(entry_.szMailTo));
        options_.cServers = 1;
        options_.rgpszServers[0] = server_.data();
        options_.dwDelay = 15000;
        InitScanState(&state_);
    }
    void TearDown() override
    {
        simhost::faults::clear();
        simhost::clock::use_real();
    }

    void Write(const std::string& text, DWORD dwEventID = 1000)
    {
        HANDLE source = RegisterEventSourceA("SRV1", "Store");
        LPCSTR strings[] = {text.c_str()};
        ASSERT_TRUE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, dwEventID, nullptr, 1, 0, strings, nullptr));
        DeregisterEventSource(source);
    }

    // Runs the pass on a thread of its own and lets the clock pass each pause it takes.
    std::string Pass(BOOL* pfOpened = nullptr)
    {
        BOOL fOpened = FALSE;
        testing::internal::CaptureStdout();
        orskel_test::RunOnManualClock([&] { fOpened = ScanServer(&options_, 0, &entry_, &state_); },
                                      std::chrono::seconds(5));
        if (pfOpened != nullptr) *pfOpened = fOpened;
        return testing::internal::GetCapturedStdout();
    }
    // A pass whose reading fails after `readsBefore` reads; what it printed on standard error.
    std::string PassFailingAfter(unsigned readsBefore, std::string* out = nullptr)
    {
        simhost::faults::inject("ReadEventLogA", {RPC_S_SERVER_UNAVAILABLE, std::nullopt}, readsBefore);
        testing::internal::CaptureStderr();
        std::string printed = Pass();
        if (out != nullptr) *out = printed;
        return testing::internal::GetCapturedStderr();
    }

    // The insertion string of each mail sent so far, in order, up to its first full stop or
    // dash: a record written by WriteLarge shows as its name.
    std::vector<std::string> Mailed()
    {
        auto database = simhost::machine::Database::open_machine();
        std::vector<std::string> texts;
        for (const auto& mail : simhost::machine::list_submissions(database)) {
            auto start = mail.body.find("string(s): ") + 11;
            texts.push_back(mail.body.substr(start, mail.body.find_first_of(".-", start) - start));
        }
        return texts;
    }
    // Two such records fill most of a read's 65536 bytes, so a third needs another read.
    void WriteLarge(const std::string& name) { Write(name + std::string(30000, '-')); }

    simhost::testing::TempMachine machine_{"MONITOR"};
    std::string server_ = "SRV1";
    ScanOptions options_{};
    ScanState state_{};
    ConfigEntry entry_{};
};

TEST_F(ScanPass, TheFirstPassTakesTheMarkAndLaterOnesReportNewestFirst)
{
    Write("old");
    EXPECT_EQ(Pass(), "Checking event log for server SRV1 at: 10:00:00 AM\nReported 0 events for server SRV1.\n");
    Write("first");
    Write("second");
    Write("other", 1001);
    EXPECT_NE(Pass().find("Reported 2 events for server SRV1.\n"), std::string::npos);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"second", "first"}));
    EXPECT_NE(Pass().find("Reported 0 events"), std::string::npos);
}

TEST_F(ScanPass, AnEmptyLogKeepsTheFirstPassUntilARecordComes)
{
    EXPECT_NE(Pass().find("Reported 0 events"), std::string::npos);
    Write("takes the mark");
    EXPECT_NE(Pass().find("Reported 0 events"), std::string::npos);
    Write("new");
    EXPECT_NE(Pass().find("Reported 1 events"), std::string::npos);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"new"}));
}

TEST_F(ScanPass, EventsInTheSameSecondAsTheMarkAreReportedOnce)
{
    Write("marked");
    Pass();
    Write("same second");  // the clock has not moved
    EXPECT_NE(Pass().find("Reported 1 events"), std::string::npos);
    EXPECT_NE(Pass().find("Reported 0 events"), std::string::npos);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"same second"}));
}

TEST_F(ScanPass, AClearedLogIsReadWhole)
{
    Write("a");
    Write("b");
    Pass();
    {
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = *simhost::machine::find_computer(database, "SRV1");
        simhost::advapi::EventLogStore(database, srv1.id, "Application").clear();
    }
    simhost::clock::advance(std::chrono::seconds(1));
    Write("c");
    EXPECT_NE(Pass().find("Reported 1 events"), std::string::npos);  // below the old mark of 2

    {
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = *simhost::machine::find_computer(database, "SRV1");
        simhost::advapi::EventLogStore(database, srv1.id, "Application").clear();
    }
    simhost::clock::advance(std::chrono::seconds(1));
    Write("d");
    Write("e");
    Write("f");  // past the old mark of 1, whose record is another now
    EXPECT_NE(Pass().find("Reported 3 events"), std::string::npos);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"c", "f", "e", "d"}));
}

TEST_F(ScanPass, AFailedReadKeepsTheMarkAndIsReported)
{
    Write("marked");
    Pass();
    Write("new");
    std::string out;
    EXPECT_EQ(PassFailingAfter(0, &out), "Error reading the event log for server SRV1. The RPC server is unavailable.\r\n");
    EXPECT_NE(out.find("Reported 0 events"), std::string::npos);
    EXPECT_NE(Pass().find("Reported 1 events"), std::string::npos);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"new"}));
}

TEST_F(ScanPass, AReadThatFailsPartWayHasNothingAnsweredTwiceAndNothingSkipped)
{
    Write("marked");
    Pass();
    for (const char* name : {"a", "b", "c", "d", "e"}) WriteLarge(name);
    std::string out;
    EXPECT_EQ(PassFailingAfter(1, &out), "Error reading the event log for server SRV1. The RPC server is unavailable.\r\n");
    EXPECT_NE(out.find("Reported 2 events"), std::string::npos) << out;
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"e", "d"}));

    // Newer records come, and the next reading fails part-way through them: two bands read.
    WriteLarge("f");
    WriteLarge("g");
    PassFailingAfter(1);
    // A reading that fails among what was read already takes nothing more in.
    PassFailingAfter(1);
    PassFailingAfter(2);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"e", "d", "g", "f"}));

    Write("h");
    EXPECT_NE(Pass().find("Reported 4 events"), std::string::npos);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"e", "d", "g", "f", "h", "c", "b", "a"}));
    EXPECT_NE(Pass().find("Reported 0 events"), std::string::npos);
}

TEST_F(ScanPass, ALogClearedAfterAReadThatFailedPartWayIsReadWhole)
{
    Write("marked");
    Pass();
    for (const char* name : {"a", "b", "c"}) WriteLarge(name);
    PassFailingAfter(1);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"c", "b"}));
    {
        auto database = simhost::machine::Database::open_machine();
        auto srv1 = *simhost::machine::find_computer(database, "SRV1");
        simhost::advapi::EventLogStore(database, srv1.id, "Application").clear();
    }
    simhost::clock::advance(std::chrono::seconds(1));
    // Numbered 1 to 5 again: 3 and 4 were read before the log was cleared, in other records.
    for (const char* name : {"p", "q", "r", "s", "t"}) Write(name);
    EXPECT_NE(Pass().find("Reported 5 events"), std::string::npos);
    EXPECT_EQ(Mailed(), (std::vector<std::string>{"c", "b", "t", "s", "r", "q", "p"}));
}

TEST_F(ScanPass, ARecordLargerThanTheBufferIsReadWithABiggerOne)
{
    Write("marked");
    Pass();
    Write(std::string(70000, 'x'));
    EXPECT_NE(Pass().find("Reported 1 events"), std::string::npos);
    auto mailed = Mailed();
    ASSERT_EQ(mailed.size(), 1u);
    EXPECT_TRUE(mailed[0].starts_with("xxxx"));
}

TEST_F(ScanPass, AServerThatCannotBeReachedIsReportedAndKeepsItsState)
{
    Write("marked");
    Pass();
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::set_computer_reachable(database, "SRV1", false);
    }
    testing::internal::CaptureStderr();
    BOOL fOpened = TRUE;
    EXPECT_EQ(Pass(&fOpened), "");
    EXPECT_FALSE(fOpened);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error opening the event log for server SRV1. The RPC server is unavailable.\r\n");
    {
        auto database = simhost::machine::Database::open_machine();
        simhost::machine::set_computer_reachable(database, "SRV1", true);
    }
    Write("new");
    EXPECT_NE(Pass().find("Reported 1 events"), std::string::npos);
}

TEST_F(ScanPass, AFailedTimeFormatGivesAnEmptyTime)
{
    simhost::faults::inject("GetTimeFormatA", {ERROR_INVALID_PARAMETER, std::nullopt});
    EXPECT_EQ(Pass(), "Checking event log for server SRV1 at: \nReported 0 events for server SRV1.\n");
}

}  // namespace
