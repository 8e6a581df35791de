#include "common/utf16.h"
#include "display/display.h"
#include "display/file_open_window.h"
#include "forms/operator_answers.h"
#include "forms/program_state.h"
#include "simhost/forms.h"

namespace {

// The person's choice in the drawn dialog, or the operator's next file-dialog answer.
std::optional<std::string> chosen_file(const CommonDialog& dialog)
{
    if (!simhost::display::drawing()) return simhost::forms::take_file_dialog_answer();
    auto chosen = simhost::display::choose_file_to_open(
        {simhost::utf8_from_ansi(dialog.DialogTitle), simhost::utf8_from_ansi(dialog.Filter), dialog.InitDir, dialog.FileName});
    if (!chosen) return std::nullopt;
    return simhost::ansi_from_utf8(*chosen).value_or(*chosen);
}

}  // namespace

// CommonDialog::ShowOpen: drawn as a modal window when the program draws, else answered
// by the operator; a chosen path becomes FileName, a cancel (or no answer) leaves FileName
// as it was. The operator is told the dialog and its outcome either way.
void CommonDialog::ShowOpen()
{
    auto answer = chosen_file(*this);
    simhost::forms::tell_operator("[file dialog] \"" + DialogTitle + "\" filter \"" + Filter + "\" in \"" + InitDir +
                                  "\" -> " + (answer ? *answer : std::string("cancel")));
    simhost::forms::end_if_ended_during_dialog();
    if (answer) FileName = *answer;
}

std::string CommonDialog::Render() const
{
    return "";
}
