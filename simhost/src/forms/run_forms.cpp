#include <cstdlib>
#include <fstream>
#include <iostream>

#include "forms/operator_answers.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

// RunForms: shows the start-up window and carries out the operator's script (the file
// named by SIMHOST_OPERATOR, else standard input), echoing each action and the screen.
// 0 after the program ended, 2 when the actions ran out first, 3 after a failed action
// (or an operator file that cannot be read).
int RunForms(const std::vector<Form*>& forms, Form& startup)
{
    simhost::forms::echo_to_standard_output(true);
    simhost::forms::start(forms, startup);
    simhost::forms::tell_operator(simhost::forms::screen());
    const char* scriptPath = std::getenv("SIMHOST_OPERATOR");
    if (scriptPath == nullptr || *scriptPath == '\0') return simhost::forms::run_script(std::cin);
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << "operator: cannot read the operator script " << scriptPath << "\n";
        return 3;
    }
    return simhost::forms::run_script(script);
}
