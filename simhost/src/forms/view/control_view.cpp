/*
 * Keeps each control's widget in step with the model and routes a person's input back to it.
 * show_state copies the place, visibility, enabled state and then the kind's own state, and
 * redraws. act and took_focus send the widget's events through perform as the operator's actions
 * by the control's full name. make_control_view picks the widget maker by the control's dynamic
 * type.
 */
#include "forms/view/control_view.h"

#include <FL/Fl_Widget.H>

#include "forms/control_names.h"
#include "forms/form_screen.h"
#include "forms/view/control_kinds.h"
#include "forms/view/event_path.h"
#include "forms/view/focus_sync.h"
#include "forms/view/twips.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {

void ControlView::show_state()
{
    // The place is relative to the window, not the container, since widgets are the window's
    // direct children.
    auto [top, left] = top_left_on_window(control_);
    widget().resize(pixels(left), pixels(top), pixels(control_.Width()), pixels(control_.Height()));
    if (shown(control_)) widget().show();
    else widget().hide();
    if (control_.Enabled()) widget().activate();
    else widget().deactivate();
    show_own_state();
    widget().redraw();
}

void ControlView::act(const std::function<void(const std::string& name)>& action) const
{
    // A control the operator could not reach now is not offered to a person either.
    if (why_unreachable(control_)) return;
    std::string name = full_name(control_);
    perform([&] { action(name); });
}

void ControlView::took_focus() const
{
    // Skipped while the program itself moves the focus, or when the model already has it, so the
    // model's focus change never runs twice.
    if (focus_being_synced() || control_.HasFocus() || why_no_focus(control_)) return;
    act([](const std::string& name) { simhost::forms::focus(name); });
}

ControlView* make_control_view(const Control& control)
{
    if (auto* button = dynamic_cast<const CommandButton*>(&control)) return make_button_view(*button);
    if (auto* label = dynamic_cast<const Label*>(&control)) return make_label_view(*label);
    if (auto* box = dynamic_cast<const TextBox*>(&control)) return make_text_box_view(*box);
    if (auto* frame = dynamic_cast<const Frame*>(&control)) return make_frame_view(*frame);
    if (auto* option = dynamic_cast<const OptionButton*>(&control)) return make_option_view(*option);
    if (auto* check = dynamic_cast<const CheckBox*>(&control)) return make_check_box_view(*check);
    if (auto* combo = dynamic_cast<const ComboBox*>(&control)) return make_combo_view(*combo);
    if (auto* picture = dynamic_cast<const PictureBox*>(&control)) return make_picture_view(*picture);
    if (auto* list = dynamic_cast<const ListView*>(&control)) return make_list_view(*list);
    if (auto* progress = dynamic_cast<const ProgressBar*>(&control)) return make_progress_view(*progress);
    // Any other kind of control draws nothing.
    return nullptr;
}

}  // namespace simhost::forms::view
