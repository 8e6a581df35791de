#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>

#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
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
        int taken = Widget::handle(event);
        if (event == FL_FOCUS) took_focus();
        return taken;
    }

private:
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
