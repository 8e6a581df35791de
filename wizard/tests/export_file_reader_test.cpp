// The export file reader: columns found in any order, one list item per row with its
// class icon, the address records of the chosen type, and the files it refuses.
#include "bytes_read.h"
#include "simhost/forms_files.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

using ExportFileReader = WizardTest;

// A 13-column export that begins with "Obj-Class" and holds the other three further on.
std::string ThirteenColumnExport()
{
    auto row = [](std::string cls, std::string display, std::string alias, std::string addresses) {
        return std::vector<std::string>{cls,   "First", "Last", display,  alias, alias, "DOM\\" + alias,
                                        "SRV1", "",     addresses, "",     "Recipients", "FALSE"};
    };
    return Csv({
        {"Obj-Class", "First Name", "Last Name", "Display Name", "Alias Name", "Directory Name",
         "Primary Windows NT Account", "Home-Server", "E-mail Address", "E-mail Addresses", "Members",
         "Obj-Container", "Hide from AL"},
        row("Mailbox", "\"Archer, Ann\"", "AnnA", "SMTP:ann@example.com%MS:ORG/SITE/ANNA"),
        row("dl", "All Staff", "AllStaff", "SMTP:all@example.com"),
        row("Remote", "Ext Partner", "ExtP", "SMTP:ext@partner.com%X400:c=US;a= ;p=Partner"),
        row("mailbox", "Bob Baker", "BobB", "MS:ORG/SITE/BOBB%SMTP:b1@example.com%SMTP:b2@example.com"),
        row("Custom", "Carl Cole", "CarlC", "smtp:carl@example.com"),
    });
}

TEST_F(ExportFileReader, ReadsEveryRowOfAThirteenColumnExport)
{
    ReachNamePage(ThirteenColumnExport(), 2);

    EXPECT_TRUE(frm4().Visible());
    EXPECT_FALSE(frm3().Visible());
    EXPECT_FALSE(frm3_5().Visible());
    EXPECT_EQ(frm3_5().Label1.Caption(), "Complete");
    EXPECT_EQ(frm3_5().Label2.Caption(), "Input File: C:\\export.csv");
    EXPECT_EQ(frm3().RowWidth, 13);
    EXPECT_EQ(frm3_5().ProgressBar1.Max(), 78);
    EXPECT_EQ(frm3_5().ProgressBar1.Value(), 78);
    EXPECT_FALSE(frm4().cmdnext.Enabled());
    EXPECT_TRUE(frm4().Option1[1]->Value());

    const ListView& names = frm4().ListView1;
    EXPECT_EQ(names.View(), lvwSmallIcon);
    EXPECT_EQ(ItemKeys(names), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(ItemTexts(names),
              (std::vector<std::string>{"Archer, Ann", "All Staff", "Ext Partner", "Bob Baker", "Carl Cole"}));
    std::vector<int> icons;
    for (int i = 1; i <= names.Count(); ++i) icons.push_back(names.Item(i).SmallIcon);
    EXPECT_EQ(icons, (std::vector<int>{3, 2, 1, 3, 3}));

    EXPECT_EQ(g_exportRun.DisplayNameCount, 5);
    EXPECT_EQ(g_exportRun.AliasCount, 5);
    EXPECT_EQ(g_exportRun.AddressCount, 5);
    EXPECT_EQ(g_exportRun.Aliases, (std::vector<std::string>{" : ", "AnnA", "AllStaff", "ExtP", "BobB", "CarlC"}));
    EXPECT_EQ(g_exportRun.DisplayNames.at(0), " : ");
    EXPECT_EQ(g_exportRun.SmtpAddresses,
              (std::vector<std::string>{" : ", "AnnA:ann@example.com", "AllStaff:all@example.com",
                                        "ExtP:ext@partner.com", "BobB:b2@example.com", "CarlC:"}));
    EXPECT_TRUE(g_exportRun.PcmAddresses.empty());
    EXPECT_EQ(g_exportRun.InputPath, "C:\\export.csv");
    EXPECT_EQ(g_exportRun.OutputPath, "C:\\out.csv");
    EXPECT_EQ(g_exportRun.InputFileNumber, 1);
    EXPECT_EQ(g_exportRun.OutputFileNumber, 2);
    EXPECT_EQ(FreeFile(), 2);  // the export file stays open, guarded against the writer
}

TEST_F(ExportFileReader, AddsEachItemAtTheLaterOfDisplayNameAndClass)
{
    ReachNamePage(Csv({{"Display Name", "Alias Name", "Obj-Class", "E-mail Addresses"},
                       {"All Staff", "AllStaff", "dl", "MS:ORG/SITE/ALL"},
                       {"Ext Partner", "ExtP", "Remote", "X400:c=US"},
                       {"Ann Archer", "AnnA", "Mailbox", "MS:ORG/SITE/ANNA"}}),
                  0);
    const ListView& names = frm4().ListView1;
    EXPECT_EQ(ItemTexts(names), (std::vector<std::string>{"All Staff", "Ext Partner", "Ann Archer"}));
    EXPECT_EQ(names.Item(1).SmallIcon, 2);
    EXPECT_EQ(names.Item(2).SmallIcon, 1);
    EXPECT_EQ(names.Item(3).SmallIcon, 3);
    EXPECT_EQ(g_exportRun.PcmAddresses,
              (std::vector<std::string>{" : ", "AllStaff:ORG/SITE/ALL", "ExtP:", "AnnA:ORG/SITE/ANNA"}));
}

TEST_F(ExportFileReader, ReadsFieldsAsTheExportWritesThem)
{
    struct Case {
        std::string csv;
        std::vector<std::string> displayNames, records;
    };
    const std::string header = "Obj-Class,Display Name,Alias Name,E-mail Addresses\r\n";
    const std::string withComment = "Obj-Class,Display Name,Alias Name,E-mail Addresses,Comment\r\n";
    const Case cases[] = {
        // An empty last field is a field, at the end of a line and at the end of the file.
        {header + "Mailbox,Ann,AnnA,SMTP:a@x\r\nMailbox,Bob,BobB,\r\n", {"Ann", "Bob"}, {"AnnA:a@x", "BobB:"}},
        {header + "Mailbox,Ann,AnnA,\r\nMailbox,Bob,BobB,", {"Ann", "Bob"}, {"AnnA:", "BobB:"}},
        {withComment + "Mailbox,Ann,AnnA,SMTP:a@x,\r\nMailbox,Bob,BobB,SMTP:b@x,\r\n\r\n", {"Ann", "Bob"},
         {"AnnA:a@x", "BobB:b@x"}},
        // Two quotes inside quotes are one; quotes keep commas and line ends in their field.
        {header + "Mailbox,\"Pat \"\"The Boss\"\" O'Brien\",PatO,SMTP:p@x\r\n", {"Pat \"The Boss\" O'Brien"},
         {"PatO:p@x"}},
        {header + "Mailbox,\"\"\"\",Q,\"SMTP:q@x%MS:A,B\"\r\n", {"\""}, {"Q:q@x"}},
        {withComment + "Mailbox,Ann,AnnA,SMTP:a@x,\"Room 1,\r\nground floor\"\r\nMailbox,Bob,BobB,SMTP:b@x,x\r\n",
         {"Ann", "Bob"}, {"AnnA:a@x", "BobB:b@x"}},
        // Blanks around a field without quotes are not part of it.
        {header + " Mailbox ,  Ann Archer ,AnnA,SMTP:a@x\r\n", {"Ann Archer"}, {"AnnA:a@x"}},
        // Blank last lines and a final end-of-file mark are passed over; CR CR LF ends a line.
        {header + "Mailbox,Ann,AnnA,SMTP:a@x\r\n   \r\n", {"Ann"}, {"AnnA:a@x"}},
        {header + "Mailbox,Ann,AnnA,SMTP:a@x\r\n\r\n \t\r\n \t", {"Ann"}, {"AnnA:a@x"}},
        {header + "Mailbox,Ann,AnnA,SMTP:a@x\r\n\x1a", {"Ann"}, {"AnnA:a@x"}},
        {"Obj-Class,Display Name,Alias Name,E-mail Addresses\r\r\nMailbox,Ann,AnnA,SMTP:a@x\r\r\n"
         "Mailbox,Bob,BobB,SMTP:b@x\r\r\n  \r\r\n\x1a",
         {"Ann", "Bob"}, {"AnnA:a@x", "BobB:b@x"}},
    };
    for (const Case& c : cases) {
        ReachNamePage(c.csv, 2);
        ASSERT_TRUE(frm4().Visible()) << c.csv << (BoxTexts().empty() ? "" : BoxTexts().front());
        std::vector<std::string> displayNames(g_exportRun.DisplayNames.begin() + 1,
                                              g_exportRun.DisplayNames.begin() + 1 + g_exportRun.DisplayNameCount);
        std::vector<std::string> records(g_exportRun.SmtpAddresses.begin() + 1,
                                         g_exportRun.SmtpAddresses.begin() + 1 + g_exportRun.AddressCount);
        EXPECT_EQ(displayNames, c.displayNames) << c.csv;
        EXPECT_EQ(records, c.records) << c.csv;
        StopWizard();
        StartWizard();
    }
}

TEST_F(ExportFileReader, ReadingAgainClosesTheEarlierFileAndStartsTheBarAtZero)
{
    ReachNamePage(ThirteenColumnExport(), 2);
    // More reads than there are file numbers.
    for (int read = 0; read < 600; ++read) {
        op::click("frm4.cmdback");
        op::click("frm3.cmdnext");
    }
    EXPECT_EQ(g_exportRun.InputFileNumber, 1);
    EXPECT_EQ(FreeFile(), 2);
    EXPECT_EQ(ItemKeys(frm4().ListView1), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5"}));

    // A read refused in its first pass shows where it began: at 0, not at the end of the last read.
    op::click("frm4.cmdback");
    WriteMachineFile("C:\\export.csv", Csv({{"Obj-Class"}, {"Mailbox"}}));
    op::click("frm3.cmdnext");
    EXPECT_EQ(simhost::message_boxes::shown().size(), 1u);
    EXPECT_EQ(frm3_5().ProgressBar1.Value(), 0);
}

TEST_F(ExportFileReader, ReadsAgainAfterBackWithAnotherAddressType)
{
    ReachNamePage(ThirteenColumnExport(), 1);
    EXPECT_EQ(g_exportRun.X400Addresses.at(3), "ExtP:c=US;a= ;p=Partner");
    Choose({"a2"});
    op::click("frm4.cmdback");
    EXPECT_EQ(g_exportRun.FieldCount, 0);
    EXPECT_EQ(g_exportRun.DisplayNameCount, 0);

    op::click("frm3.Option1(2)");
    op::click("frm3.cmdnext");
    EXPECT_FALSE(frm4().cmdnext.Enabled());
    EXPECT_EQ(ItemKeys(frm4().ListView1), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(frm4().ListView2.Count(), 0);
    EXPECT_EQ(g_exportRun.SmtpAddresses.at(1), "AnnA:ann@example.com");
    EXPECT_EQ(g_exportRun.X400Addresses.at(3), "ExtP:c=US;a= ;p=Partner");  // the first read's, unread
}

TEST_F(ExportFileReader, RefusesFilesItCannotReadRowByRow)
{
    const std::string header = "must name each of the columns";
    const std::string firstRow = "the row after the column names";
    std::string tooMany = Csv({kHeader});
    for (int row = 0; row < 8192; ++row) tooMany += "Mailbox,N,n,SMTP:n@x\r\n";
    struct Case {
        std::string csv;
        std::string reason;
    } const cases[] = {
        {Csv({{"Obj-Class", "Display Name", "Alias Name", "Addresses"}, {"Mailbox", "A", "a", "SMTP:a@x"}}), header},
        {Csv({{"Obj-Class", "Obj-Class", "Display Name", "Alias Name", "E-mail Addresses"},
              {"Mailbox", "Mailbox", "A", "a", "SMTP:a@x"}}),
         header},
        {Csv({{"Obj-Class", "Display Name", "Alias Name", "E-mail Addresses", "Alias Name"},
              {"Mailbox", "A", "a", "SMTP:a@x", "a"}}),
         header},
        {Csv({kHeader, {"mailbox", "A", "a", "SMTP:a@x"}, {"Mailbox", "B", "b", "SMTP:b@x"},
              {"Mailbox", "C", "c", "SMTP:c@x"}}),
         firstRow},
        {Csv({{"Display Name", "Alias Name", "Obj-Class", "E-mail Addresses"}, {"dl", "a", "Mailbox", "SMTP:a@x"}}),
         firstRow},
        {Csv({kHeader}), firstRow},
        {Csv({{"Obj-Class", "Display Name", "E-mail Addresses", "Alias Name"}, {"Mailbox", "A", "SMTP:a@x", "a"}}),
         "\"Alias Name\" must come before \"E-mail Addresses\""},
        {Csv({kHeader, {"Mailbox", "A", "a", "SMTP:a@x"}, {"Mailbox", "B", "b", "SMTP:b@x", "extra"}}),
         "row 3 has 5 fields, but the row of column names has 4."},
        // A field too many and then one too few add up to whole rows, but each row counts.
        {Csv({kHeader, {"Mailbox", "A", "a", "SMTP:a@x", "B"}, {"Mailbox", "b", "SMTP:b@x"}}),
         "row 2 has 5 fields, but"},
        {Csv({kHeader, {"Mailbox", "A", "a", "SMTP:a@x"}}) + "\r\n" + Csv({{"Mailbox", "B", "b", "SMTP:b@x"}}),
         "row 3 has 0 fields, but"},
        // Blank lines count as rows when a row follows them.
        {Csv({kHeader, {"Mailbox", "A", "a", "SMTP:a@x"}}) + "  \r\n\t\r\n" + Csv({{"Mailbox", "B", "b", "SMTP:b@x"}}),
         "row 3 has 0 fields, but"},
        {"", "The export file cannot be used: it is empty."},
        {"\r\n\r\n\x1a", "The export file cannot be used: it is empty."},
        // Tabs and line breaks, legal inside quotes, could add a line to the import file.
        {Csv({kHeader, {"Mailbox", "A", "a", "SMTP:a@x"},
              {"Mailbox", "\"Ext Partner\tSMTP:partner@partner.example\r\nA Alice Archer\"", "ExtP", "SMTP:e@x"}}),
         "the \"Display Name\" field of row 3 holds a tab or a line break"},
        {Csv({kHeader, {"Mailbox", "A", "a\tb", "SMTP:a@x"}}), "the \"Alias Name\" field of row 2"},
        {Csv({kHeader, {"Mailbox", "A", "a", "\"SMTP:a@x\nSMTP:b@x\""}}), "the \"E-mail Addresses\" field of row 2"},
        {Csv({kHeader, {"Mailbox", "A", "a", "\"SMTP:a@x\r\""}}), "the \"E-mail Addresses\" field of row 2"},
        {tooMany, "more than 32767 fields"},
    };
    WriteMachineFile("C:\\export.csv", "x");
    ReachAddressPage("C:\\export.csv");
    for (const Case& c : cases) {
        simhost::message_boxes::clear();
        WriteMachineFile("C:\\export.csv", c.csv);
        op::click("frm3.cmdnext");
        ASSERT_EQ(simhost::message_boxes::shown().size(), 1u) << c.reason;
        EXPECT_NE(BoxTexts().at(0).find(c.reason), std::string::npos) << BoxTexts().at(0);
        EXPECT_EQ(simhost::message_boxes::shown().at(0).caption, "Microsoft Exchange Dorvan Utility");
        EXPECT_TRUE(frm3().Visible());
        EXPECT_FALSE(frm3_5().Visible());
        EXPECT_FALSE(frm4().Visible());
        EXPECT_EQ(frm4().ListView1.Count(), 0);
        EXPECT_EQ(g_exportRun.FieldCount + g_exportRun.DisplayNameCount + g_exportRun.AliasCount +
                      g_exportRun.AddressCount,
                  0);
        EXPECT_EQ(FreeFile(), 1);
    }

    // An export file that went away after the file page's check cannot be opened.
    simhost::message_boxes::clear();
    std::filesystem::remove(Native("C:\\export.csv"));
    op::click("frm3.cmdnext");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The export file C:\\export.csv cannot be opened or read."});
    EXPECT_TRUE(frm3().Visible());

    // Once mended, the same page reads it.
    WriteMachineFile("C:\\export.csv", Csv({kHeader, {"Mailbox", "A", "a", "SMTP:a@x"}}));
    op::click("frm3.cmdnext");
    EXPECT_TRUE(frm4().Visible());
    EXPECT_EQ(ItemTexts(frm4().ListView1), std::vector<std::string>{"A"});
}

// The limit of fields is reached early in a long export: the refusal comes then, and the
// rest of the file is never read.
TEST_F(ExportFileReader, RefusesTooManyFieldsWithoutReadingTheRestOfTheFile)
{
    WriteMachineFile("C:\\export.csv", "x");
    ReachAddressPage("C:\\export.csv");
    {
        std::ofstream csv(Native("C:\\export.csv"), std::ios::binary);
        csv << Csv({kHeader});
        for (int row = 0; row < 400000; ++row) csv << "Mailbox,N,n,SMTP:n@x\r\n";
    }
    uint64_t before = bytes_read();
    op::click("frm3.cmdnext");
    EXPECT_NE(BoxTexts().at(0).find("more than 32767 fields"), std::string::npos) << BoxTexts().at(0);
    EXPECT_LT(bytes_read() - before, 2u << 20);  // of 8.8 MB; the limit is reached in the first 0.8 MB
}

}  // namespace
}  // namespace wizard_testing
