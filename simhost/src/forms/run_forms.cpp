#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "display/display.h"
#include "forms/operator_actions.h"
#include "forms/operator_answers.h"
#include "forms/view/window_host.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace {

// The operator host: carries out the script named by SIMHOST_OPERATOR ("-": standard
// input), echoing each action and the screen.
int run_operator_host(const std::vector<Form*>& forms, Form& startup)
{
    simhost::forms::start(forms, startup);
    simhost::forms::tell_operator(simhost::forms::screen());
    std::string scriptPath = std::getenv("SIMHOST_OPERATOR");
    if (scriptPath == "-") return simhost::forms::run_script(std::cin);
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << "operator: cannot read the operator script " << scriptPath << "\n";
        return 3;
    }
    return simhost::forms::run_script(script);
}

}  // namespace

// RunForms: runs the program with the host that simhost's settings choose: an operator
// script, or the windows of the display. 0 after the program ended, 2 when the script's
// actions ran out first, 3 after a failed action or program, an operator file that
// cannot be read, or when neither host is available.
int RunForms(const std::vector<Form*>& forms, Form& startup)
{
    simhost::display::FormsHost host;
    try {
        host = simhost::display::forms_host();
    } catch (const std::runtime_error& error) {
        std::cerr << error.what() << "\n";
        return 3;
    }
    // Both hosts keep the record of what the program showed on standard output.
    simhost::forms::echo_to_standard_output(true);
    if (host == simhost::display::FormsHost::Operator) return run_operator_host(forms, startup);
    return simhost::forms::view::run_window_host(forms, startup);
}
