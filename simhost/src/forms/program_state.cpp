#include "forms/program_state.h"

#include <algorithm>

#include "simhost/forms.h"
#include "simhost/forms_files.h"
#include "simhost/forms_operator.h"

namespace simhost::forms {
namespace {

// Thrown by EndProgram and caught only by the outermost event, so that no handler code
// after the call runs. Not a std::exception, so the program's own catches pass it on.
struct ProgramEnd {};

}  // namespace

ProgramState& program_state()
{
    // Never destroyed: windows that a program keeps in static storage go after it would,
    // and they still take themselves off its lists.
    static ProgramState& state = *new ProgramState;
    return state;
}

void forget_form(Form& form)
{
    auto& state = program_state();
    std::erase(state.forms, &form);
    std::erase(state.frontToBack, &form);
    if (state.focused != nullptr && &state.focused->Parent() == &form) state.focused = nullptr;
}

void finish_program()
{
    auto& state = program_state();
    state.ended = true;
    state.focused = nullptr;
    CloseAllFiles();
}

void run_event(const std::function<void()>& event)
{
    auto& state = program_state();
    if (state.eventDepth > 0) {
        event();
        return;
    }
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(state.eventDepth);
    try {
        event();
    } catch (const ProgramEnd&) {
        finish_program();
        return;
    }
    bool anyLoaded = std::ranges::any_of(state.forms, [](const Form* form) { return form->Loaded() != FALSE; });
    if (!state.forms.empty() && !anyLoaded) finish_program();
}

void end_if_ended_during_dialog()
{
    if (program_state().ended) throw ProgramEnd{};
}

bool ended()
{
    return program_state().ended;
}

}  // namespace simhost::forms

// EndProgram: closes every file and unwinds to the runtime, which ends the program.
void EndProgram()
{
    simhost::forms::finish_program();
    throw simhost::forms::ProgramEnd{};
}
