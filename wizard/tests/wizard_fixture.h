// A fresh wizard on a fresh machine for each test, on the manual clock, with the steps
// that lead an operator from the welcome page to the later pages.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export_run.h"
#include "frm2.h"
#include "frm3.h"
#include "frm3_5.h"
#include "frm4.h"
#include "frm4a.h"
#include "frm5.h"
#include "frm5a.h"
#include "frm6.h"
#include "frmmain.h"
#include "machine/paths.h"
#include "mod_shared.h"
#include "simhost/clock.h"
#include "simhost/forms_operator.h"
#include "simhost/message_box.h"
#include "temp_machine.h"
#include "wizard_forms.h"

namespace wizard_testing {

namespace op = simhost::forms;

// Four columns, in the order given, then rows of the same width.
inline std::string Csv(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) text += (i == 0 ? "" : ",") + row[i];
        text += "\r\n";
    }
    return text;
}

inline const std::vector<std::string> kHeader = {"Obj-Class", "Display Name", "Alias Name", "E-mail Addresses"};

class WizardTest : public ::testing::Test {
protected:
    WizardTest()
    {
        simhost::clock::use_manual(simhost::clock::from_local(2024, 3, 11, 9, 0, 0));
        StartWizard();
    }
    ~WizardTest() override { StopWizard(); }

    void StartWizard()
    {
        std::vector<Form*> forms = CreateWizardForms();
        op::start(forms, frmmain());
    }
    void StopWizard()
    {
        op::forget();
        DestroyWizardForms();
        simhost::message_boxes::clear();
    }

    static std::filesystem::path Native(const std::string& platformPath)
    {
        return *simhost::machine::to_native_path(platformPath);
    }
    static void WriteMachineFile(const std::string& platformPath, const std::string& text)
    {
        auto native = Native(platformPath);
        std::filesystem::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary) << text;
    }
    static std::string ReadMachineFile(const std::string& platformPath)
    {
        std::ifstream in(Native(platformPath), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const auto& box : simhost::message_boxes::shown()) texts.push_back(box.text);
        return texts;
    }

    // From the welcome page to the address-type page, with both paths typed.
    void ReachAddressPage(const std::string& exportPath, const std::string& importPath = "C:\\out.csv")
    {
        op::click("frmmain.cmdnext");
        op::type("frm2.txtinputfile", exportPath);
        op::type("frm2.txtoutputfile", importPath);
        op::wait(50);
        op::click("frm2.cmdNext");
    }
    // Reads the export file text with the address type (0 PCM, 1 X400, 2 SMTP).
    void ReachNamePage(const std::string& csv, int addressType = 0, const std::string& importPath = "C:\\out.csv")
    {
        WriteMachineFile("C:\\export.csv", csv);
        ReachAddressPage("C:\\export.csv", importPath);
        op::click("frm3.Option1(" + std::to_string(addressType) + ")");
        op::click("frm3.cmdnext");
        op::wait(50);  // the name page's timer enables Add
    }
    // On to the what-next page with Ann Archer, the one row of the export, chosen.
    void ReachWhatNextPage(int addressType = 2, const std::string& importPath = "C:\\out.csv")
    {
        ReachNamePage(Csv({kHeader, {"Mailbox", "Ann Archer", "AnnA", "MS:ORG/SITE/ANNA%SMTP:ann@example.com"}}),
                      addressType, importPath);
        Choose({"a1"});
        op::wait(50);
        op::click("frm4.cmdnext");
    }
    // Moves the names of those keys to the chosen list, in that order.
    void Choose(const std::vector<std::string>& keys)
    {
        for (const auto& key : keys) {
            op::select("frm4.ListView1", {key});
            op::click("frm4.cmdaddmailbox(0)");
        }
    }
    static std::vector<std::string> ItemTexts(const ListView& list)
    {
        std::vector<std::string> texts;
        for (int i = 1; i <= list.Count(); ++i) texts.push_back(list.Item(i).Text);
        return texts;
    }
    static std::vector<std::string> ItemKeys(const ListView& list)
    {
        std::vector<std::string> keys;
        for (int i = 1; i <= list.Count(); ++i) keys.push_back(list.Item(i).Key);
        return keys;
    }

    simhost::testing::TempMachine machine_;
};

}  // namespace wizard_testing
