// Mailing the import file from the what-next page: the message the operator sends, a
// cancelled mail dialog, starting another file, and a file that cannot be written.
#include <functional>

#include "org_fixture.h"
#include "machine/database.h"
#include "machine/mail_delivery.h"
#include "simhost/faults.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

// The fixture loads an example organisation into the simulated machine, and Sent reads back the
// mail submitted to it.
class Mailing : public WizardTest {
protected:
    Mailing()
    {
        std::string problem;
        // If loading fails, problem holds the reason and is printed with the failure.
        EXPECT_TRUE(simhost::testing::load_example_organisation(machine_, problem)) << problem;
    }
    void ReachMailChoice(const std::string& importPath = "C:\\out.csv")
    {
        // Address type 2 is SMTP, as the attachment line shows; Label4 selects the mail choice.
        ReachWhatNextPage(2, importPath);
        op::click("frm4a.Label4");
    }
    static std::vector<simhost::machine::Submission> Sent()
    {
        // The database is opened on every call, so it sees the submissions made since the last
        // one.
        auto database = simhost::machine::Database::open_machine();
        return simhost::machine::list_submissions(database);
    }
};

// After the mail is sent, No to "send another" reports success and ends the program; the one
// message carries the import line as its attachment.
TEST_F(Mailing, SendsTheFileAndNoEndsWithSuccess)
{
    ReachMailChoice();
    op::answer_mail_dialog(std::vector<std::string>{"Alice Archer"});
    simhost::message_boxes::script_answers({IDNO});
    op::click("frm4a.cmdNext");
    EXPECT_TRUE(op::ended());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Do you want to send another file ?",
                                                    "      Process Completed Successfully!"}));
    auto mail = Sent();
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].subject, "DORVAN Utility");
    EXPECT_EQ(mail[0].body, " ");
    ASSERT_EQ(mail[0].attachments.size(), 1u);
    EXPECT_EQ(mail[0].attachments[0].text, "A Ann Archer\tSMTP:ann@example.com\r\n");
    EXPECT_EQ(MousePointer(), vbDefault);
}

// A cancelled mail dialog is reported and the page comes back with the mail option still selected
// and Next on. The import file is already written, but nothing is sent.
TEST_F(Mailing, ACancelledDialogBringsThePageBack)
{
    ReachMailChoice();
    op::answer_mail_dialog(std::nullopt);
    op::click("frm4a.cmdNext");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Sending attachment canceled."});
    EXPECT_TRUE(frm4a().Visible());
    EXPECT_TRUE(frm4a().Option1[1].Value());
    EXPECT_TRUE(frm4a().cmdNext.Enabled());
    EXPECT_EQ(MousePointer(), vbDefault);
    EXPECT_EQ(ReadMachineFile("C:\\out.csv"), "A Ann Archer\tSMTP:ann@example.com\r\n");
    EXPECT_TRUE(Sent().empty());

    // The writer left aliases in the lists; the view choice, clicked again, shows the
    // display names once more.
    op::click("frm4a.cmdBack");
    EXPECT_EQ(ItemTexts(frm4().ListView2), std::vector<std::string>{"AnnA"});
    // Clicking the display-name view option again refills the list from the display names.
    op::click("frm4.Option1(1)");
    EXPECT_EQ(ItemTexts(frm4().ListView2), std::vector<std::string>{"Ann Archer"});
}

// Each injected failure gives a message with its mail system error number. None reports success,
// the program keeps running, and nothing is sent.
TEST_F(Mailing, AFailedMailNamesTheErrorAndNeverReportsSuccess)
{
    struct Case {
        const char* call;
        std::optional<uint64_t> result;
        std::string text;
    };
    const Case cases[] = {
        {"MAPILogon", std::nullopt,
         "The import file could not be mailed: the sign-on failed (mail system error 32003)."},
        {"MAPILogon", MAPI_E_INSUFFICIENT_MEMORY,
         "The import file could not be mailed: the mail system failed (mail system error 32002)."},
        {"MAPISendMail", std::nullopt,
         "The import file could not be mailed: the mail system failed (mail system error 32002)."},
    };
    for (const Case& c : cases) {
        ReachMailChoice();
        // The fault makes the named call fail with the given result.
        simhost::faults::inject(c.call, {.result = c.result});
        op::answer_mail_dialog(std::vector<std::string>{"Alice Archer"});
        op::click("frm4a.cmdNext");
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text}) << c.call;
        EXPECT_EQ(simhost::message_boxes::shown().at(0).caption, "Microsoft Exchange Dorvan Utility");
        EXPECT_FALSE(op::ended());
        EXPECT_TRUE(frm4a().Visible());
        EXPECT_EQ(MousePointer(), vbDefault);
        EXPECT_TRUE(Sent().empty());
        // Faults are cleared and the wizard restarted, so each case starts fresh.
        simhost::faults::clear();
        StopWizard();
        StartWizard();
    }
}

// The import file has been written once (for a mail that was then cancelled, or not yet)
// when the operator makes it a link to the export file read, or to the file an editor saved
// over it since. Done refuses it and leaves the export whole.
TEST_F(Mailing, DoneNeverOverwritesTheExportThroughALinkMadeAfterTheRead)
{
    namespace fs = std::filesystem;
    using Link = std::function<void(const fs::path& exportFile, const fs::path& importFile)>;
    // Each Link makes the import path reach the export data by a different route: a symbolic link,
    // or a hard link.
    const Link symlink = [](const fs::path& exportFile, const fs::path& importFile) {
        fs::remove(importFile);
        fs::create_symlink(exportFile, importFile);
    };
    const Link hardLink = [](const fs::path& exportFile, const fs::path& importFile) {
        fs::remove(importFile);
        fs::create_hard_link(exportFile, importFile);
    };
    // The export file is moved to the import name, then linked back under its own name, so both
    // names share one file.
    const Link renameAndLink = [](const fs::path& exportFile, const fs::path& importFile) {
        fs::rename(exportFile, importFile);
        fs::create_hard_link(importFile, exportFile);
    };
    // The export is written anew and renamed into place, as an editor's save would, then
    // hard-linked; the file now named differs from the one read.
    const Link saveAnewAndLink = [hardLink](const fs::path& exportFile, const fs::path& importFile) {
        fs::path saved = exportFile.string() + ".new";
        std::ofstream(saved, std::ios::binary) << Csv({kHeader, {"Mailbox", "Bo Bell", "BoB", "SMTP:bo@example.com"}});
        fs::rename(saved, exportFile);
        hardLink(exportFile, importFile);
    };
    struct Case {
        const char* name;
        bool mailCancelled;
        Link link;
    };
    const Case cases[] = {
        {"symbolic link after a cancelled mail", true, symlink},
        {"hard link after a cancelled mail", true, hardLink},
        {"renamed and linked after a cancelled mail", true, renameAndLink},
        {"saved anew and linked after a cancelled mail", true, saveAnewAndLink},
        {"saved anew and linked", false, saveAnewAndLink},
    };
    const std::string refusal = "The import file C:\\out.txt could not be created or written. It is the export file "
                                "itself, which must not be overwritten. Nothing was exported.";
    for (const Case& c : cases) {
        ReachMailChoice("C:\\out.txt");
        std::vector<std::string> expected = {refusal};
        // In the cancelled cases the import file was already written once, for the mail, before
        // the link is made.
        if (c.mailCancelled) {
            op::answer_mail_dialog(std::nullopt);
            op::click("frm4a.cmdNext");
            expected.insert(expected.begin(), "Sending attachment canceled.");
        }
        c.link(Native("C:\\export.csv"), Native("C:\\out.txt"));
        // The export text is read after linking, so the check compares with what is there now.
        const std::string exportText = ReadMachineFile("C:\\export.csv");
        // Label2 followed by Cancel is the Done route, which writes the import file again.
        op::click("frm4a.Label2");
        op::click("frm4a.cmdCancel");
        EXPECT_EQ(BoxTexts(), expected) << c.name;
        EXPECT_EQ(ReadMachineFile("C:\\export.csv"), exportText) << c.name;
        EXPECT_FALSE(op::ended()) << c.name;
        // Only the link is removed; the export file stays for the next case.
        fs::remove(Native("C:\\out.txt"));
        StopWizard();
        StartWizard();
    }
}

// Yes starts afresh: both lists and all counts are zero, and passing the first pages again reads
// the export anew, giving row a1 once more.
TEST_F(Mailing, YesStartsAnotherFileWithEmptyLists)
{
    ReachMailChoice();
    op::answer_mail_dialog(std::vector<std::string>{"Alice Archer"});
    simhost::message_boxes::script_answers({IDYES});
    op::click("frm4a.cmdNext");
    EXPECT_TRUE(frm2().Visible());
    EXPECT_EQ(frm4().ListView1.Count() + frm4().ListView2.Count(), 0);
    EXPECT_EQ(g_exportRun.AliasCount + g_exportRun.AddressCount + g_exportRun.DisplayNameCount +
                  g_exportRun.FieldCount,
              0);
    op::click("frm2.cmdNext");
    op::click("frm3.cmdnext");
    EXPECT_EQ(ItemKeys(frm4().ListView1), std::vector<std::string>{"a1"});
}

// An import path that cannot be written stops before any mail is sent: one message, the page
// stays, and the pointer is back to default.
TEST_F(Mailing, AFileThatCannotBeWrittenIsNotMailed)
{
    ReachMailChoice("C:\\no such folder\\out.csv");
    op::click("frm4a.cmdNext");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("could not be created or written"), std::string::npos);
    EXPECT_TRUE(frm4a().Visible());
    EXPECT_EQ(MousePointer(), vbDefault);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace wizard_testing
