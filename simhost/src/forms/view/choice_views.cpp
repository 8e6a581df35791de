#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>

#include <type_traits>

#include "forms/control_names.h"
#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "forms/view/event_path.h"
#include "forms/view/option_groups.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

// An option button or a check box. The toolkit's own toggling is undone at once: the
// click goes to the model as the operator's does, and the widget shows the model's value.
template <typename Widget, typename Model>
class ChoiceView final : public Widget, public ControlView {
public:
    explicit ChoiceView(const Model& model) : Widget(0, 0, 1, 1), ControlView(model), model_(model)
    {
        this->callback([](Fl_Widget*, void* view) {
            auto& self = *static_cast<ChoiceView*>(view);
            self.show_own_state();
            self.act([](const std::string& name) { simhost::forms::click(name); });
        }, this);
    }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        if constexpr (std::is_same_v<Model, OptionButton>) {
            if (event == FL_KEYBOARD && arrow_moved_choice()) return 1;
        }
        int taken = Widget::handle(event);
        if (event == FL_FOCUS) took_focus();
        return taken;
    }

private:
    // An arrow key chooses the next option of the group (Down and Right) or the one before
    // (Up and Left), as a click on it would, rather than only moving the focus.
    bool arrow_moved_choice()
    {
        if (Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) return false;
        int key = Fl::event_key();
        if (key != FL_Up && key != FL_Down && key != FL_Left && key != FL_Right) return false;
        std::string name = full_name(next_in_group(model_, key == FL_Up || key == FL_Left));
        perform([&] { simhost::forms::click(name); });
        return true;
    }

    void show_own_state() override
    {
        this->copy_label(model_.Caption().c_str());
        this->value(model_.Value() != 0 ? 1 : 0);
    }

    const Model& model_;
};

}  // namespace

ControlView* make_option_view(const OptionButton& option)
{
    // The toolkit's radio behaviour stays off (a plain toggle): the model decides which
    // option of a container is chosen.
    return new ChoiceView<Fl_Round_Button, OptionButton>(option);
}

ControlView* make_check_box_view(const CheckBox& check)
{
    return new ChoiceView<Fl_Check_Button, CheckBox>(check);
}

}  // namespace simhost::forms::view
