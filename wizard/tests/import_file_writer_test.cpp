// The import file writer over a run record set up by hand: the order of the lines, which
// row each name stands for, the line format, and the files it leaves open.
#include <functional>

#include "simhost/forms_files.h"
#include "wizard_fixture.h"

namespace wizard_testing {
namespace {

struct Row {
    std::string display, alias, record;
};

class ImportFileWriter : public WizardTest {
protected:
    // Rows 1 to n of a read with the address type (0 PCM, 1 X400, 2 SMTP), the export file
    // open under number 1 as the reader leaves it.
    void SetRows(const std::vector<Row>& rows, int addressType)
    {
        std::vector<std::string>* arrays[] = {&g_exportRun.PcmAddresses, &g_exportRun.X400Addresses,
                                              &g_exportRun.SmtpAddresses};
        g_exportRun.DisplayNames = {" : "};
        g_exportRun.Aliases = {" : "};
        *arrays[addressType] = {" : "};
        for (const Row& row : rows) {
            g_exportRun.DisplayNames.push_back(row.display);
            g_exportRun.Aliases.push_back(row.alias);
            arrays[addressType]->push_back(row.record);
        }
        g_exportRun.DisplayNameCount = g_exportRun.AliasCount = g_exportRun.AddressCount =
            static_cast<int16_t>(rows.size());
        frm3().Option1[addressType].SetValue(TRUE);
        WriteMachineFile("C:\\export.csv", "x");
        CloseFile(1);  // as each read closes the file of the last
        ASSERT_EQ(OpenForInput(1, "C:\\export.csv"), 0);
        g_exportRun.InputFileNumber = 1;
        g_exportRun.OutputFileNumber = 2;
        g_exportRun.OutputPath = "C:\\out.csv";
    }
    static void ChooseRows(const std::vector<int>& rows)
    {
        for (int n : rows) frm4().ListView2.Add("a" + std::to_string(n), "display text", 3);
    }
};

TEST_F(ImportFileWriter, WritesTheChosenNamesLastFirstWithThePrefixOfTheType)
{
    const std::vector<Row> rows = {{"Ann Archer", "AnnA", "AnnA:ORG/SITE/ANNA"},
                                   {"Bob Baker", "BobB", "BobB:"},
                                   {"Cy Cole", "CyC", "CyC:a:b"}};
    const char* prefixes[] = {"PCM:", "X400:", "SMTP:"};
    for (int type = 0; type < 3; ++type) {
        frm4().ListView2.Clear();
        SetRows(rows, type);
        ChooseRows({1, 2, 3});
        ASSERT_EQ(WriteImportFile(), 0);
        const std::string prefix = prefixes[type];
        EXPECT_EQ(ReadMachineFile("C:\\out.csv"), "A Cy Cole\t" + prefix + "a:b\r\nA Bob Baker\t" + prefix +
                                                      "\r\nA Ann Archer\t" + prefix + "ORG/SITE/ANNA\r\n");
        EXPECT_EQ(FreeFile(), 2);  // the import file closed, the export file kept open
    }
}

TEST_F(ImportFileWriter, EachChosenNameWritesTheLineOfItsOwnRowOnce)
{
    SetRows({{"One", "Dup", "Dup:one@x"},
             {"Small", "dup", "dup:small@x"},
             {"Two", "Dup", "Dup:two@x"},
             {"Colon", "Co:lon", "Co:lon:c@x"},
             {"Blank", " ", " :b@x"},
             {"Left out", "Dup", "Dup:out@x"}},
            2);
    ChooseRows({1, 4, 2, 3, 5});
    ASSERT_EQ(WriteImportFile(), 0);
    EXPECT_EQ(ReadMachineFile("C:\\out.csv"), "A Blank\tSMTP:b@x\r\nA Two\tSMTP:two@x\r\nA Small\tSMTP:small@x\r\n"
                                              "A Colon\tSMTP:c@x\r\nA One\tSMTP:one@x\r\n");
    EXPECT_EQ(ItemTexts(frm4().ListView2), (std::vector<std::string>{"Dup", "Co:lon", "dup", "Dup", " "}));
}

TEST_F(ImportFileWriter, AnEmptyChoiceCreatesAnEmptyFile)
{
    SetRows({{"Ann Archer", "AnnA", "AnnA:x"}}, 0);
    WriteMachineFile("C:\\out.csv", "an earlier file");
    ASSERT_EQ(WriteImportFile(), 0);
    EXPECT_EQ(ReadMachineFile("C:\\out.csv"), "");
    EXPECT_EQ(FreeFile(), 2);
}

TEST_F(ImportFileWriter, AFileThatCannotBeCreatedIsReportedAndTheExportFileKeptOpen)
{
    SetRows({{"Ann Archer", "AnnA", "AnnA:x"}}, 0);
    ChooseRows({1});
    g_exportRun.OutputPath = "C:\\no such folder\\out.csv";
    EXPECT_EQ(WriteImportFile(), errPathNotFound);
    EXPECT_EQ(FreeFile(), 2);
}

// The import path names no file at the file page's check and is made a link to the export
// file before the write. Every write the pages offer, and every retry, refuses it and
// leaves the export file whole.
TEST_F(ImportFileWriter, AnImportPathLinkedToTheExportFileIsRefusedAtEveryTry)
{
    auto done = [] {
        op::click("frm4a.Label2");
        op::click("frm4a.cmdCancel");
    };
    auto mail = [] {
        op::click("frm4a.Label4");
        op::click("frm4a.cmdNext");
    };
    auto finish = [] { op::click("frm6.cmdNext"); };
    auto toFinish = [] {
        op::click("frm4a.Label3");
        op::click("frm4a.cmdNext");
        op::type("frm5.txtimportfile", "C:\\MAILEXE\\IMPORT.EXE");
        op::wait(50);
        op::click("frm5.cmdNext");
        op::click("Frm5a.cmdNext");
        op::type("frm6.txtadminname", "admin");
        op::wait(50);
    };
    struct Case {
        const char* name;
        std::function<void()> arrive;
        std::function<void()> first, retry;
    };
    const Case cases[] = {
        {"Done, then Done", [] {}, done, done},
        {"mail, then Done", [] {}, mail, done},
        {"Finish, then Finish", toFinish, finish, finish},
    };
    const std::string refusal = "The import file C:\\out.txt could not be created or written. It is the export file "
                                "itself, which must not be overwritten. Nothing was exported.";
    for (const Case& c : cases) {
        WriteMachineFile("C:\\MAILEXE\\IMPORT.EXE", "x");
        ReachWhatNextPage(2, "C:\\out.txt");
        const std::string exportText = ReadMachineFile("C:\\export.csv");
        std::filesystem::create_symlink(Native("C:\\export.csv"), Native("C:\\out.txt"));
        c.arrive();
        c.first();
        c.retry();
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{refusal, refusal})) << c.name;
        EXPECT_EQ(ReadMachineFile("C:\\export.csv"), exportText) << c.name;
        EXPECT_FALSE(op::ended()) << c.name;
        std::filesystem::remove(Native("C:\\out.txt"));
        StopWizard();
        StartWizard();
    }
}

}  // namespace
}  // namespace wizard_testing
