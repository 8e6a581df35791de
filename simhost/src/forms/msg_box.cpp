#include "forms/operator_answers.h"
#include "forms/program_state.h"
#include "simhost/forms.h"
#include "simhost/message_box.h"

namespace {

std::string button_name(int button)
{
    switch (button) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "none";
    }
}

}  // namespace

// MsgBox: MessageBoxA without an owner (scripted answers apply); the operator is told
// the box and the button that closed it.
int MsgBox(const std::string& text, UINT type, const std::string& title)
{
    int answer = MessageBoxA(nullptr, text.c_str(), title.c_str(), type);
    simhost::forms::tell_operator("[message box] \"" + title + "\": " + text + " -> " + button_name(answer));
    simhost::forms::end_if_ended_during_dialog();
    return answer;
}
