// The state of the one running forms program: its windows (for the operator's lookup),
// the front-to-back order of the shown windows, the focus, the mouse pointer, and whether
// the program has ended. Everything runs on the program's one thread.
#pragma once

#include <functional>
#include <vector>

class Control;
class Form;

namespace simhost::forms {

struct ProgramState {
    std::vector<Form*> forms;     // registered by start(), for lookup and timer ticks
    std::vector<Form*> frontToBack;  // shown windows, most recently shown first
    Control* focused = nullptr;
    int mousePointer = 0;
    bool ended = false;
    int eventDepth = 0;           // events running, nested through DoEvents
};

ProgramState& program_state();

// Drops every trace of the window (and of its controls holding the focus).
void forget_form(Form& form);

// Runs one event: the outermost one catches the end of the program (EndProgram) and,
// when it is over, ends the program if no window is loaded any more. An event started
// inside another (DoEvents) lets the end unwind through the outer one.
void run_event(const std::function<void()>& event);

// Ends the program: closes every file and refuses every later action.
void finish_program();

// A drawn dialog lets the program's timers tick while it is open. When a tick ended the
// program, the dialog was closed and nothing of the handler after it may run: this
// unwinds it as EndProgram does. Nothing happens while the program goes on.
void end_if_ended_during_dialog();

}  // namespace simhost::forms
