// What the model tells the host that draws its windows: which window or control changed
// what it shows. The host gathers the notices and redraws what they name once the event
// is over, so it never polls and never shows a state older than the last event. The
// operator host does not listen; nothing is told then.
#pragma once

class Control;
class Form;

namespace simhost::forms {

class ChangeListener {
public:
    // The window's caption, place, visibility or pointer changed.
    virtual void window_changed(const Form& form) = 0;
    // Something the control shows changed (its text, state, items, place or focus).
    virtual void control_changed(const Control& control) = 0;
    // The program asks for its windows to be drawn now, in the middle of a handler.
    virtual void redraw_now() = 0;

protected:
    ~ChangeListener() = default;
};

// The one listener, or nullptr for none; the caller keeps it alive while it is set.
void listen_to_changes(ChangeListener* listener);

void notify_changed(const Form& form);
void notify_changed(const Control& control);
void notify_redraw_now();

}  // namespace simhost::forms
