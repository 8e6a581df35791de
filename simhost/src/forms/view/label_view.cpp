#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

// A label: its caption wrapped in its box from the top left, "&" marking an access key
// as on a button; a click on it runs Click.
class LabelView final : public Fl_Box, public ControlView {
public:
    explicit LabelView(const Label& label) : Fl_Box(0, 0, 1, 1), ControlView(label), label_(label)
    {
        align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        // Fl_Widget::SHORTCUT_LABEL: "&" underlines the letter after it, as on a button.
        set_flag(SHORTCUT_LABEL);
    }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH: return 1;  // claims the press, so that the release comes here
        case FL_RELEASE:
            if (Fl::event_inside(this)) act([](const std::string& name) { simhost::forms::click(name); });
            return 1;
        default: return Fl_Box::handle(event);
        }
    }

private:
    void show_own_state() override { copy_label(label_.Caption().c_str()); }

    const Label& label_;
};

}  // namespace

ControlView* make_label_view(const Label& label)
{
    return new LabelView(label);
}

}  // namespace simhost::forms::view
