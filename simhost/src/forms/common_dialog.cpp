#include "forms/operator_answers.h"
#include "simhost/forms.h"

// CommonDialog::ShowOpen: takes the operator's next file-dialog answer; a chosen path
// becomes FileName, a cancel (or no answer) leaves FileName as it was.
void CommonDialog::ShowOpen()
{
    auto answer = simhost::forms::take_file_dialog_answer();
    simhost::forms::tell_operator("[file dialog] \"" + DialogTitle + "\" filter \"" + Filter + "\" in \"" + InitDir +
                                  "\" -> " + (answer ? *answer : std::string("cancel")));
    if (answer) FileName = *answer;
}

std::string CommonDialog::Render() const
{
    return "";
}
