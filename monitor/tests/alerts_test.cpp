// The alerts of a matched event: one net send per target with the event's text, and one
// mail to all recipients of the entry through Simple MAPI.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "alerts.h"
#include "kernel/process_records.h"
#include "machine/popups.h"
#include "machine/system_programs.h"
#include "machine/mail_delivery.h"
#include "organisation.h"
#include "temp_machine.h"

namespace {

// Every test gets a fresh simulated machine called MONITOR with the net program installed and a
// mail organisation loaded. entry_ is the matched configuration entry that each test fills in
// further before calling the notifier under test.
class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The net program must be present before NetSendNotify runs, because the tests read back
        // the command lines it was started with and the pop-ups it shows.
        simhost::machine::install_net_program(machine_.directory(), SIMHOST_NET_PATH);
        // Each pair is a display name and an alias. An empty result means the load succeeded;
        // otherwise the tool's error text shows in the failure. "Nobody" is not among these names,
        // which the last test relies on.
        ASSERT_EQ(orskel_test::LoadOrganisation(machine_.directory(), {{"Ann", "AnnA"},
                                                                       {"Bob", "BobB"},
                                                                       {"Cy", "CyC"},
                                                                       {"Di", "DiD"},
                                                                       {"Ed", "EdE"},
                                                                       {"Operators", "Ops"}}),
                  "");
        // Together these three fields give the event part of every expected text: "Event 1000 for
        // source SampleService" and "User text follows: Check the service".
        entry_.dwEventID = 1000;
        lstrcpynA(entry_.szSource, "SampleService", sizeof(entry_.szSource));
        lstrcpynA(entry_.szUserText, "Check the service", sizeof(entry_.szUserText));
    }

    // The command lines of the programs started so far.
    std::vector<std::string> Started()
    {
        auto database = simhost::machine::Database::open_machine();
        std::vector<std::string> lines;
        // One command line per process record, in the order the list returns them. The first test
        // compares the whole vector, so that order matters there.
        for (const auto& process : simhost::kernel::list_process_records(database)) lines.push_back(process.command_line);
        return lines;
    }
    // Waits (real time, bounded) until the net programs have shown `count` pop-ups, so none
    // is still at work when the machine goes.
    std::size_t WaitForPopups(std::size_t count)
    {
        auto database = simhost::machine::Database::open_machine();
        // Up to 400 checks 25 ms apart, roughly ten seconds of real time, before giving up.
        for (int attempt = 0; attempt < 400; ++attempt) {
            auto shown = simhost::machine::list_popups(database).size();
            if (shown >= count) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // On timeout it returns the count shown so far, so a failing expectation prints how many
        // pop-ups did arrive.
        return simhost::machine::list_popups(database).size();
    }
    std::vector<simhost::machine::Submission> Mail()
    {
        auto database = simhost::machine::Database::open_machine();
        return simhost::machine::list_submissions(database);
    }

    simhost::testing::TempMachine machine_{"MONITOR"};
    ConfigEntry entry_{};
};

TEST_F(Alerts, EachNetSendTargetGetsOneCommandWithTheEventText)
{
    // The empty name between the commas and the trailing comma start nothing, so only ADMIN1 and
    // ADMIN2 get a command.
    lstrcpynA(entry_.szNetSendTo, "ADMIN1,,ADMIN2,", sizeof(entry_.szNetSendTo));
    // "STOP" in capitals still yields "will be stopped", so the action word is matched without
    // regard to case.
    lstrcpynA(entry_.szAction, "STOP", sizeof(entry_.szAction));
    NetSendNotify(&entry_, "Disk full.", "SRV1");
    // The text begins with a blank that separates it from the target. A line feed ends the
    // description, and a period is added after the user text.
    const std::string text = " Orskel: Event 1000 for source SampleService on server SRV1 encountered: Disk full.\n"
                             "Service(s) will be stopped. User text follows: Check the service.";
    EXPECT_EQ(Started(), (std::vector<std::string>{"net send ADMIN1" + text, "net send ADMIN2" + text}));

    lstrcpynA(entry_.szNetSendTo, "ADMIN3", sizeof(entry_.szNetSendTo));
    // With no action, the action sentence is left out and " User text follows" comes straight
    // after the line feed.
    lstrcpynA(entry_.szAction, "", sizeof(entry_.szAction));
    NetSendNotify(&entry_, "Disk full.", "SRV1");
    EXPECT_TRUE(Started().back().ends_with("Disk full.\n User text follows: Check the service."));
    // Three pop-ups in all: two from the first call and one from the second.
    EXPECT_EQ(WaitForPopups(3), 3u);
}

TEST_F(Alerts, TargetsThatWouldChangeTheCommandAreRefused)
{
    // A target holding a blank or a quote is refused with its own report on stderr, and no program
    // is started for it. ADMIN1, which comes after them, is still sent its command.
    lstrcpynA(entry_.szNetSendTo, "two words,quo\"te,ADMIN1", sizeof(entry_.szNetSendTo));
    testing::internal::CaptureStderr();
    NetSendNotify(&entry_, "Disk full.", "SRV1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error sending a pop-up to 'two words', a target with a blank or quote. The parameter is incorrect.\r\n"
              "Error sending a pop-up to 'quo\"te', a target with a blank or quote. The parameter is incorrect.\r\n");
    auto started = Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].starts_with("net send ADMIN1 Orskel:"));
    EXPECT_EQ(WaitForPopups(1), 1u);
}

TEST_F(Alerts, OneMailGoesToAllRecipients)
{
    // Empty names are skipped, leaving five recipients in the order written.
    lstrcpynA(entry_.szMailTo, "Ann,Bob,,Cy,Di,Ed,", sizeof(entry_.szMailTo));
    lstrcpynA(entry_.szAction, "Restart", sizeof(entry_.szAction));
    MailNotify(&entry_, "Disk full.", "SRV1");
    auto mail = Mail();
    ASSERT_EQ(mail.size(), 1u);
    std::vector<std::string> names;
    for (const auto& recipient : mail[0].recipients) names.push_back(recipient.display_name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cy", "Di", "Ed"}));
    EXPECT_EQ(mail[0].subject, "Orskel: Event 1000 for source SampleService on server SRV1 encountered");
    EXPECT_EQ(mail[0].body, "Disk full.\nService(s) will be restarted. User text follows: Check the service.");

    // Names past the 64th are dropped, and a subject that does not fit is cut.
    std::string many;
    // Seventy names ask for more than the 64 recipients one mail takes.
    for (int i = 0; i < 70; ++i) many += "Ann,";
    lstrcpynA(entry_.szMailTo, many.c_str(), sizeof(entry_.szMailTo));
    // A 300-character server name pushes the subject past 255 characters, so it is cut to 255.
    MailNotify(&entry_, "Disk full.", std::string(300, 'S').c_str());
    mail = Mail();
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[1].recipients.size(), 64u);
    EXPECT_EQ(mail[1].subject.size(), 255u);
}

TEST_F(Alerts, NoRecipientsSendNothingAndAnUnknownOneFailsTheMail)
{
    // szMailTo is still empty from the value-initialised entry, so nothing is submitted and
    // nothing is reported.
    MailNotify(&entry_, "Disk full.", "SRV1");
    EXPECT_TRUE(Mail().empty());
    // One unknown name fails the whole mail: Ann does not get it either. The MAPI error is
    // reported with its number and its text.
    lstrcpynA(entry_.szMailTo, "Ann,Nobody", sizeof(entry_.szMailTo));
    testing::internal::CaptureStderr();
    MailNotify(&entry_, "Disk full.", "SRV1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error sending MAPI mail message. MAPI error 14: A recipient is not known.\r\n");
    EXPECT_TRUE(Mail().empty());
}

}  // namespace
