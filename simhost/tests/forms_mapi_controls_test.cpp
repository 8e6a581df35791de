// The MAPI controls as a forms program uses them to mail a file: sign on, compose one
// message with one attachment, and send it through the mail dialog in which the operator
// names the recipients or cancels.
#include <gtest/gtest.h>

#include <fstream>

#include "dialog_places.h"
#include "drawing_person.h"
#include "forms/operator_answers.h"
#include "machine/mail_delivery.h"
#include "org_fixture.h"
#include "screenshots.h"
#include "simhost/faults.h"
#include "simhost/mapi_controls.h"
#include "simhost/testing/mapi_leak_check.h"

namespace {

using simhost::forms::operator_lines;
using simhost::forms::queue_mail_dialog_answer;

constexpr char kImportFile[] = "A Alice Archer\tSMTP:AliceA@org.example\r\n";

class MapiControls : public simhost::testing::MapiLeakCheck {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(simhost::testing::load_example_organisation(machine_, problem)) << problem;
        std::filesystem::create_directories(machine_.directory() / "drive_c" / "Export");
        std::ofstream(machine_.directory() / "drive_c" / "Export" / "import.txt", std::ios::binary) << kImportFile;
        simhost::forms::clear_operator_state();
    }
    void TearDown() override
    {
        simhost::forms::clear_operator_state();
        MapiLeakCheck::TearDown();
    }

    // The steps of a program that mails one file: a one-blank note with the file at its
    // position 0.
    void compose(const std::string& path)
    {
        messages_.SessionID = session_.SessionID();
        messages_.MsgIndex = -1;
        messages_.MsgNoteText = " ";
        messages_.MsgSubject = "DORVAN Utility";
        messages_.SetAttachmentIndex(0);
        messages_.SetAttachmentPosition(static_cast<LONG>(messages_.MsgNoteText.size()) - 1);
        messages_.SetAttachmentPathName(path);
    }
    std::vector<simhost::machine::Submission> sent()
    {
        auto database = simhost::machine::Database::open_machine();
        return simhost::machine::list_submissions(database);
    }
    bool told(const std::string& text)
    {
        for (const auto& line : operator_lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    simhost::testing::TempMachine machine_;
    Form form_{"frm4a", 6000, 4000};
    MapiSessionControl session_{form_, "MapiSession1"};
    MapiMessagesControl messages_{form_, "MAPIMessages1"};
};

TEST_F(MapiControls, SendsTheFileToTheRecipientsTheOperatorNamesOnceTheDialogKnowsThem)
{
    queue_mail_dialog_answer(std::vector<std::string>{"Alice Archer", "Nobody Known"});
    queue_mail_dialog_answer(std::vector<std::string>{"alice archer", "BobB"});
    session_.DownloadMail = TRUE;
    ASSERT_EQ(session_.SignOn(), 0);
    EXPECT_NE(session_.SessionID(), 0u);
    compose("C:\\EXPORT\\IMPORT.TXT");
    ASSERT_EQ(messages_.Send(TRUE), 0);

    auto mail = sent();
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].subject, "DORVAN Utility");
    EXPECT_EQ(mail[0].body, " ");
    ASSERT_EQ(mail[0].recipients.size(), 2u);
    EXPECT_EQ(mail[0].recipients[0].display_name, "Alice Archer");
    EXPECT_EQ(mail[0].recipients[1].display_name, "Bob Baker");
    EXPECT_TRUE(mail[0].recipients[1].delivered);
    ASSERT_EQ(mail[0].attachments.size(), 1u);
    EXPECT_EQ(mail[0].attachments[0].name, "IMPORT.TXT");
    EXPECT_EQ(mail[0].attachments[0].text, kImportFile);
    EXPECT_TRUE(told("Mail dialog: subject \"DORVAN Utility\", attachments: IMPORT.TXT (40 bytes)"));
    EXPECT_TRUE(told("\"Nobody Known\" is not in the address book"));
    EXPECT_TRUE(told("Mail sent to Alice Archer, Bob Baker: \"DORVAN Utility\" with IMPORT.TXT (40 bytes)"));

    // A later sign-on on the same control keeps the session it has.
    auto session = session_.SessionID();
    EXPECT_EQ(session_.SignOn(), 0);
    EXPECT_EQ(session_.SessionID(), session);
}

TEST_F(MapiControls, ACancelledOrUnansweredDialogSendsNothing)
{
    ASSERT_EQ(session_.SignOn(), 0);
    compose("C:\\Export\\import.txt");
    queue_mail_dialog_answer(std::nullopt);
    EXPECT_EQ(messages_.Send(TRUE), mapErrUserAbort);
    // The dialog refuses a name that fits several recipients; with no answer left it is
    // cancelled as well.
    queue_mail_dialog_answer(std::vector<std::string>{"Al"});
    EXPECT_EQ(messages_.Send(TRUE), mapErrUserAbort);
    EXPECT_TRUE(told("\"Al\" names more than one recipient"));
    EXPECT_TRUE(sent().empty());
}

// The drawn dialog lists the organisation by display name: Alice Archer, All Staff, Bob
// Baker, ... in lines about 16 pixels high from 86 pixels below the window's top.
TEST_F(MapiControls, TheDrawnDialogSendsToTheNamesChosenOrIsCancelled)
{
    simhost::testing::DrawingOnPrivateDisplay drawing;
    const auto& display = drawing.display();
    auto click = [&](const std::string& window, int x, int y, const char* modifier = nullptr) {
        // One connection, and the pointer really there before the button goes down.
        std::vector<std::string> words{"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)};
        if (modifier != nullptr) words.insert(words.end(), {"keydown", modifier});
        words.insert(words.end(), {"click", "1"});
        if (modifier != nullptr) words.insert(words.end(), {"keyup", modifier});
        display.xdotool(words);
    };
    auto line = [](int number) { return simhost::testing::mail_name_line(number).y; };
    // The buttons sit at the foot: Send, then Cancel at the right edge (400 wide, 360 high).
    constexpr int kButtonsY = 360 - 12 - 11;
    ASSERT_EQ(session_.SignOn(), 0);
    compose("C:\\Export\\import.txt");

    simhost::testing::Person cancelling(display, "^Send Mail$", [&](const std::string& window) {
        click(window, 60, line(1));
        click(window, 400 - 12 - 37, kButtonsY);
    });
    EXPECT_EQ(messages_.Send(TRUE), mapErrUserAbort);
    cancelling.finish();
    EXPECT_TRUE(sent().empty());

    simhost::testing::Person choosing(display, "^Send Mail$", [&](const std::string& window) {
        click(window, 60, line(1));
        click(window, 60, line(3), "ctrl");
        EXPECT_GT(simhost::testing::screenshot_colours(display, window, "mail-recipients-dialog", 4), 4);
        click(window, 400 - 12 - 75 - 6 - 37, kButtonsY);
    });
    ASSERT_EQ(messages_.Send(TRUE), 0);
    choosing.finish();
    auto mail = sent();
    ASSERT_EQ(mail.size(), 1u);
    ASSERT_EQ(mail[0].recipients.size(), 2u);
    EXPECT_EQ(mail[0].recipients[0].display_name, "Alice Archer");
    EXPECT_EQ(mail[0].recipients[1].display_name, "Bob Baker");
    EXPECT_TRUE(told("Mail sent to Alice Archer, Bob Baker"));
}

TEST_F(MapiControls, AFailedSignOnLeavesNoSessionToSendThrough)
{
    simhost::faults::inject("MAPILogon");
    EXPECT_EQ(session_.SignOn(), mapErrLoginFail);
    EXPECT_EQ(session_.SessionID(), 0u);
    compose("C:\\Export\\import.txt");
    queue_mail_dialog_answer(std::vector<std::string>{"Alice Archer"});
    EXPECT_EQ(messages_.Send(TRUE), mapErrInvalidSession);
    messages_.SessionID = 12345;
    EXPECT_EQ(messages_.Send(TRUE), mapErrInvalidSession);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MapiControls, AMissingAttachmentIsReportedBeforeTheDialogOpens)
{
    ASSERT_EQ(session_.SignOn(), 0);
    compose("C:\\Export\\gone.txt");
    queue_mail_dialog_answer(std::vector<std::string>{"Alice Archer"});
    EXPECT_EQ(messages_.Send(TRUE), mapErrAttachmentNotFound);
    EXPECT_TRUE(told("the attachment C:\\Export\\gone.txt is not there"));
    EXPECT_FALSE(told("Mail dialog"));
    EXPECT_TRUE(sent().empty());
}

}  // namespace
