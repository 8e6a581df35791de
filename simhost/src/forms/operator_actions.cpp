/*
 * Carries out the operator's actions on a running forms program by name. Each action first runs
 * the timer ticks that fell due. It then finds the window, or the control from a
 * "window.control(index)" path, checks that the control can be used and is of the needed kind, and
 * changes it inside run_event so the program's handlers run as they would for a person. A bad
 * name, an unusable control or an ended program makes the action throw std::invalid_argument with
 * a message for the operator. start and start_program reset the shared program state and show the
 * startup window; forget drops that state, the queued dialog answers and the open files.
 */
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "display/display.h"
#include "forms/control_names.h"
#include "forms/operator_actions.h"
#include "forms/operator_answers.h"
#include "forms/program_state.h"
#include "forms/timers.h"
#include "simhost/forms_files.h"
#include "simhost/forms_operator.h"

namespace simhost::forms {
namespace {

// Every refusal is a std::invalid_argument; typed_text_as_shown catches exactly this type to stay
// quiet about bad names.
[[noreturn]] void refuse(const std::string& what)
{
    throw std::invalid_argument(what);
}

// What every action does first: the ticks that fell due before it run.
void begin_action()
{
    if (program_state().ended) refuse("the program has ended");
    run_due_ticks();
    // A tick run just above may have ended the program, so the check is repeated and no action
    // ever reaches a finished program.
    if (program_state().ended) refuse("the program ended before the action");
}

Form& find_form(const std::string& name)
{
    for (Form* form : program_state().forms) {
        // Case is ignored, and the first registered window with a matching name wins.
        if (equal_ignoring_case(form->Name(), name)) return *form;
    }
    refuse("there is no window named \"" + name + "\"");
}

// "form.control" or "form.control(index)".
Control& find_control(const std::string& path)
{
    // Only the first dot splits; everything after it is the control name.
    auto dot = path.find('.');
    if (dot == std::string::npos) refuse("\"" + path + "\" does not name a control as window.control");
    Form& form = find_form(path.substr(0, dot));
    std::string name = path.substr(dot + 1);
    int index = -1;
    if (auto open = name.find('('); open != std::string::npos) {
        std::string digits = name.substr(open + 1);
        // The text after "(" must be one to five characters followed by ")". "Text1(3)" passes;
        // "Text1()" and "Text1(3)x" are refused. With at most five digits, stoi cannot overflow.
        if (digits.size() < 2 || digits.size() > 6 || digits.back() != ')') refuse("\"" + path + "\" has a bad index");
        digits.pop_back();
        if (digits.find_first_not_of("0123456789") != std::string::npos) refuse("\"" + path + "\" has a bad index");
        // The index stays -1 when the path gives none, and FindControl receives it as such.
        index = std::stoi(digits);
        // Drops the "(3)" part, leaving the bare name "Text1" for the lookup.
        name.erase(open);
    }
    Control* control = form.FindControl(name, index);
    if (control == nullptr) refuse("there is no control \"" + path + "\"");
    return *control;
}

// The checks run in order: found, then usable, then of the wanted kind. An unusable control of the
// wrong kind is therefore reported as unusable.
template <typename Kind>
Kind& reachable(const std::string& path, const char* kindName)
{
    Control& control = find_control(path);
    if (auto reason = why_unreachable(control)) refuse(full_name(control) + " cannot be used: " + *reason);
    auto* kind = dynamic_cast<Kind*>(&control);
    if (kind == nullptr) refuse(full_name(control) + " is not " + kindName);
    return *kind;
}

// Moves the focus there as a person's click would; false when the control was disabled
// or hidden by the handler of the control that lost the focus, so the click is lost.
bool focus_for_click(Control& control)
{
    if (why_no_focus(control)) return true;  // a label takes no focus
    control.SetFocus();
    if (!why_unreachable(control)) return true;
    tell_operator("(" + full_name(control) + " could no longer be used once the focus reached it; the click did nothing)");
    return false;
}

}  // namespace

void start(const std::vector<Form*>& forms, Form& startup)
{
    // A test in the program's own process answers every dialog itself unless it asks to draw.
    display::set_drawing(false);
    start_program(forms, startup);
}

void start_program(const std::vector<Form*>& forms, Form& startup)
{
    auto& state = program_state();
    // Clears everything a previous run left, including ended and the focus, before the windows are
    // registered.
    state = ProgramState{};
    state.forms = forms;
    // Showing the startup window inside an event means EndProgram in its Load handler ends the
    // program cleanly. A program left with no loaded window ends there too.
    run_event([&] { startup.Show(); });
}

void forget()
{
    program_state() = ProgramState{};
    clear_operator_state();
    CloseAllFiles();
}

void click(const std::string& path)
{
    begin_action();
    Control& control = reachable<Control>(path, "a control");
    // Each kind gets its own click in a single event. Buttons, option buttons and check boxes take
    // the focus first; a label runs Click without it.
    if (auto* button = dynamic_cast<CommandButton*>(&control)) {
        run_event([&] {
            if (focus_for_click(*button) && button->Click) button->Click();
        });
    } else if (auto* label = dynamic_cast<Label*>(&control)) {
        run_event([&] {
            if (label->Click) label->Click();
        });
    } else if (auto* option = dynamic_cast<OptionButton*>(&control)) {
        run_event([&] {
            if (!focus_for_click(*option)) return;
            // A person's click runs Click even on the button already chosen; code that sets
            // Value runs it only on a change.
            bool wasSelected = option->Value() != FALSE;
            option->SetValue(TRUE);
            if (wasSelected && option->Click) option->Click(option->Index());
        });
    } else if (auto* check = dynamic_cast<CheckBox*>(&control)) {
        run_event([&] {
            // Any value other than vbUnchecked, a grayed box included, becomes vbUnchecked, so
            // only an unchecked box becomes checked.
            if (focus_for_click(*check)) check->SetValue(check->Value() == vbUnchecked ? vbChecked : vbUnchecked);
        });
    } else {
        // Refused before any event runs, so nothing of the program changes.
        refuse(full_name(control) + " cannot be clicked");
    }
}

void press(const std::string& path)
{
    begin_action();
    // Unlike click, press does not move the focus, and it refuses anything that is not a
    // CommandButton.
    auto& button = reachable<CommandButton>(path, "a button");
    run_event([&] {
        if (button.Click) button.Click();
    });
}

void double_click(const std::string& path)
{
    begin_action();
    auto& list = reachable<ListView>(path, "a list");
    run_event([&] {
        list.SetFocus();
        if (list.DblClick) list.DblClick();
    });
}

std::string typed_text_as_shown(const std::string& box, const std::string& text)
{
    try {
        auto* textBox = dynamic_cast<TextBox*>(&find_control(box));
        // One mask character per byte typed: "secret" in a box with '*' is shown as "******".
        if (textBox != nullptr && textBox->PasswordChar() != '\0') return std::string(text.size(), textBox->PasswordChar());
    } catch (const std::invalid_argument&) {
        // The action itself says what is wrong with the name.
    }
    return text;
}

void type(const std::string& path, const std::string& text)
{
    // Leaves the caret after the last character with nothing selected: typing "abc" gives start 3
    // and length 0.
    edit(path, text, static_cast<LONG>(text.size()), 0);
}

void edit(const std::string& path, const std::string& text, LONG selStart, LONG selLength)
{
    begin_action();
    auto& box = reachable<TextBox>(path, "a text box");
    run_event([&] {
        box.SetFocus();
        // If the focus change disabled or hid the box, its text stays as it was.
        if (why_unreachable(box)) return;
        // SetText moves the caret to the end and clears the selection, so the start and length
        // must come after it. The length comes last because it is clamped against the start.
        box.SetText(text);
        box.SetSelStart(selStart);
        box.SetSelLength(selLength);
    });
}

void focus(const std::string& path)
{
    begin_action();
    Control& control = reachable<Control>(path, "a control");
    if (auto reason = why_no_focus(control)) refuse(full_name(control) + " cannot take the focus: " + *reason);
    run_event([&] { control.SetFocus(); });
}

void select(const std::string& path, const std::vector<std::string>& keys)
{
    begin_action();
    auto& list = reachable<ListView>(path, "a list");
    // One pass over the items, however many names are chosen: a person's Shift+End in a
    // long list chooses them all.
    std::unordered_set<std::string_view> chosen(keys.begin(), keys.end());
    std::unordered_set<std::string_view> listed;
    for (int position = 1; position <= std::as_const(list).Count(); ++position) {
        const std::string& key = std::as_const(list).Item(position).Key;
        if (chosen.contains(key)) listed.insert(key);
    }
    // Keys match exactly and with case. One missing key refuses the whole action before any item
    // changes.
    for (const auto& key : keys) {
        if (!listed.contains(key)) refuse(full_name(list) + " has no item \"" + key + "\"");
    }
    run_event([&] {
        list.SetFocus();
        for (int position = 1; position <= list.Count(); ++position) {
            auto& item = list.Item(position);
            // Every item not named is deselected, so the selection ends up as exactly the named
            // keys.
            item.Selected = chosen.contains(item.Key) ? TRUE : FALSE;
        }
    });
}

void choose(const std::string& path, const std::string& item)
{
    begin_action();
    auto& combo = reachable<ComboBox>(path, "a drop-down list");
    bool listed = false;
    // Items are numbered from 0 and compared without case.
    for (int index = 0; index < combo.ListCount(); ++index) listed = listed || equal_ignoring_case(combo.List(index), item);
    if (!listed) refuse(full_name(combo) + " has no item \"" + item + "\"");
    run_event([&] {
        combo.SetFocus();
        // The text set is the script's spelling, not the list's: "choose Form1.Combo1 red" on the
        // item "Red" sets "red".
        combo.SetText(item);
    });
}

void close(const std::string& formName)
{
    begin_action();
    Form& form = find_form(formName);
    // A window that is loaded but hidden is refused.
    if (!form.Visible()) refuse("the window " + form.Name() + " is not shown");
    run_event([&] { form.Unload(); });
}

void close_shown_earlier(const std::string& formName)
{
    begin_action();
    Form& form = find_form(formName);
    // Does nothing for a window already unloaded; whether it is visible is not checked.
    if (!form.Loaded()) return;
    run_event([&] { form.Unload(); });
}

void wait(unsigned milliseconds)
{
    // No begin_action here: pass_time runs the due ticks itself as time passes.
    if (program_state().ended) refuse("the program has ended");
    pass_time(milliseconds);
}

void answer_file_dialog(std::optional<std::string> path)
{
    // Answers are taken by the dialogs that open next, in the order given.
    queue_file_dialog_answer(std::move(path));
}

void answer_mail_dialog(std::optional<std::vector<std::string>> recipients)
{
    queue_mail_dialog_answer(std::move(recipients));
}

}  // namespace simhost::forms
