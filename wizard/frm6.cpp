// Page 8: the MS Mail administrator account; Finish writes the import file and runs
// IMPORT.EXE with the chosen options, waiting for it.
#include "frm6.h"

#include "export_run.h"
#include "frm2.h"
#include "frm3.h"
#include "frm5.h"
#include "frm5a.h"
#include "mod_shared.h"
#include "simhost/format_message.h"
#include "simhost/message_box.h"
#include "simhost/process.h"
#include "wizard_forms.h"

namespace {

// IMPORT.EXE splits its command line by the platform's rules, so a value with a blank,
// a tab or a double quote is quoted by those rules: it arrives as one word, unchanged,
// and cannot add options of its own.
std::string QuoteArgument(const std::string& szValue)
{
    if (szValue.find_first_of(" \t\"") == std::string::npos) return szValue;
    std::string szQuoted = "\"";
    std::size_t cBackslashes = 0;
    for (char ch : szValue) {
        if (ch == '\\') {
            ++cBackslashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote.
        szQuoted.append(ch == '"' ? 2 * cBackslashes + 1 : cBackslashes, '\\');
        cBackslashes = 0;
        szQuoted += ch;
    }
    szQuoted.append(2 * cBackslashes, '\\');
    szQuoted += '"';
    return szQuoted;
}

// The platform's text for the error, with the program's path for its insert.
std::string SystemErrorText(DWORD dwError, const std::string& szProgram)
{
    char szText[512];
    const char* rgpszInserts[] = {szProgram.c_str()};
    DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, dwError, 0, szText,
                               sizeof(szText), reinterpret_cast<va_list*>(const_cast<char**>(rgpszInserts)));
    std::string szMessage(szText, cch);
    while (!szMessage.empty() && (szMessage.back() == '\r' || szMessage.back() == '\n')) szMessage.pop_back();
    if (szMessage.empty()) return "Error " + std::to_string(dwError) + ".";
    return szMessage + " (error " + std::to_string(dwError) + ")";
}

// IMPORT.EXE reads a word of its own that starts with "-" as one of its options, so such
// an account could delete addresses (-c) or turn the import elsewhere.
BOOL FLooksLikeOption(const std::string& szValue)
{
    std::size_t ich = szValue.find_first_not_of(" \t");
    return ich != std::string::npos && szValue[ich] == '-';
}

}  // namespace

Frm6::Frm6() : Form("frm6", 6450, 4380)
{
    SetCaption(szWizardTitle);
    Label1.SetCaption("Enter the MS Mail administrator account:");
    Label1.Move(2160, 180, 4095, 255);
    txtadminname.Move(2160, 540, 4095, 315);
    Label2.SetCaption("Enter the password:");
    Label2.Move(2160, 1080, 4095, 255);
    txtpassword.Move(2160, 1440, 4095, 315);
    txtpassword.SetPasswordChar('*');
    Timer1.SetInterval(50);
    cmdBack.SetCaption("< &Back");
    cmdBack.Move(2700, 3780, 1095, 375);
    cmdNext.SetCaption("&Finish");
    cmdNext.SetDefault(TRUE);
    cmdNext.Move(3840, 3780, 1095, 375);
    cmdCancel.SetCaption("Cancel");
    cmdCancel.SetCancel(TRUE);
    cmdCancel.Move(5100, 3780, 1215, 375);
    Frame1.Move(120, 3480, 6195, 75);
    Picture1.SetPicture(szWizardPicture, IDB_WIZARD);
    Picture1.Move(180, 180, 1755, 3255);

    Timer1.Tick = [this] { Timer1_Timer(); };
    cmdNext.Click = [this] { cmdNext_Click(); };
    cmdBack.Click = [this] { cmdBack_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
}

std::optional<std::string> Frm6::ImportCommandLine() const
{
    const Frm3& addressPage = frm3();
    std::string szAddressType;
    if (addressPage.Option1[0].Value()) szAddressType = "";
    else if (addressPage.Option1[1].Value()) szAddressType = " -gx400";
    else if (addressPage.Option1[2].Value()) szAddressType = " -gsmtp";
    else return std::nullopt;

    const Frm5a& options = frm5a();
    std::string szOptions;
    if (options.Check1.Value() == vbChecked) szOptions += " -a";
    if (options.Check2.Value() == vbChecked) szOptions += " -c";
    if (options.Check3.Value() == vbChecked) szOptions += " -v";
    if (options.Check4.Value() == vbChecked) szOptions += " -l";

    std::string szCmdLine = QuoteArgument(frm5().txtimportfile.Text());
    if (std::string szDrive = frm5().Combo1.Text(); szDrive != "M") szCmdLine += " -d" + QuoteArgument(szDrive);
    szCmdLine += " " + QuoteArgument(txtadminname.Text());
    szCmdLine += " -p" + QuoteArgument(txtpassword.Text());
    szCmdLine += szAddressType;
    szCmdLine += " -f" + QuoteArgument(g_exportRun.OutputPath);
    return szCmdLine + szOptions;
}

void Frm6::ExecCmd(const std::string& cmdline)
{
    STARTUPINFOA start{};
    start.cb = 68;
    PROCESS_INFORMATION proc{};
    std::string szCommandLine = cmdline;  // CreateProcessA may write into its command line
    const std::string& szProgram = frm5().txtimportfile.Text();
    if (!CreateProcessA(nullptr, szCommandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &start, &proc)) {
        MsgBox("The program " + szProgram + " could not be started. " + SystemErrorText(GetLastError(), szProgram) +
                   " Nothing was imported.",
               MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
        return;
    }
    WaitForSingleObject(proc.hProcess, INFINITE);
    DWORD dwExitCode = 0;
    GetExitCodeProcess(proc.hProcess, &dwExitCode);
    CloseHandle(proc.hProcess);
    CloseHandle(proc.hThread);
    if (dwExitCode != 0) {
        MsgBox("The program " + szProgram + " ended with exit code " + std::to_string(dwExitCode) +
                   ": the names may not all have been imported.",
               MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
    }
}

void Frm6::Timer1_Timer()
{
    cmdNext.SetEnabled(!txtadminname.Text().empty());
}

void Frm6::cmdNext_Click()
{
    if (FLooksLikeOption(txtadminname.Text())) {
        MsgBox("The administrator account cannot begin with \"-\": IMPORT.EXE would take it for one of its "
               "options. Enter the account without the \"-\".",
               MB_OK | MB_ICONEXCLAMATION, szWizardTitle);
        HighlightText(txtadminname);
        return;
    }
    Hide();
    if (int err = WriteImportFile(); err != 0) {
        ShowImportFileError(err);
        Show();
        return;
    }
    if (std::optional<std::string> szCmdLine = ImportCommandLine()) ExecCmd(*szCmdLine);
    int answer = MsgBox("Do you want to export another file ?", MB_YESNO | MB_ICONQUESTION, szWizardTitle);
    DoEvents();
    if (answer == IDNO) EndProgram();
    ResetNameLists();
    txtadminname.SetText("");
    txtpassword.SetText("");
    SwitchForm(*this, frm2());
}

void Frm6::cmdBack_Click()
{
    SwitchForm(*this, frm5a());
}

void Frm6::cmdCancel_Click()
{
    EndProgram();
}
