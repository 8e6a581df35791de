// The widget of each kind of control, made in the toolkit's current group, which owns it.
#pragma once

class CommandButton;
class Label;
class TextBox;
class Frame;
class OptionButton;
class CheckBox;
class ComboBox;
class PictureBox;
class ListView;
class ProgressBar;

namespace simhost::forms::view {

class ControlView;

ControlView* make_button_view(const CommandButton& button);
ControlView* make_label_view(const Label& label);
ControlView* make_text_box_view(const TextBox& box);
ControlView* make_frame_view(const Frame& frame);
ControlView* make_option_view(const OptionButton& option);
ControlView* make_check_box_view(const CheckBox& check);
ControlView* make_combo_view(const ComboBox& combo);
ControlView* make_picture_view(const PictureBox& picture);
ControlView* make_list_view(const ListView& list);
ControlView* make_progress_view(const ProgressBar& progress);

}  // namespace simhost::forms::view
