#include <FL/Fl_Choice.H>

#include <string>

#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

// An item's text as a menu entry: the toolkit reads "/" as a submenu, "&" as a shortcut
// and "\" as an escape, so each is escaped to stand for itself.
std::string menu_text(const std::string& item)
{
    std::string text;
    for (char c : item) {
        if (c == '/' || c == '\\') text += '\\';
        else if (c == '&') text += '&';
        text += c;
    }
    return text;
}

// A drop-down list; a person's choice goes to the model as the operator's choose.
class ComboView final : public Fl_Choice, public ControlView {
public:
    explicit ComboView(const ComboBox& combo) : Fl_Choice(0, 0, 1, 1), ControlView(combo), combo_(combo)
    {
        callback([](Fl_Widget*, void* view) {
            auto& self = *static_cast<ComboView*>(view);
            int chosen = self.value();
            self.act([&](const std::string& name) { simhost::forms::choose(name, self.combo_.List(chosen)); });
        }, this);
    }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        int taken = Fl_Choice::handle(event);
        if (event == FL_FOCUS) took_focus();
        return taken;
    }

private:
    void show_own_state() override
    {
        clear();
        for (int index = 0; index < combo_.ListCount(); ++index) add(menu_text(combo_.List(index)).c_str());
        value(combo_.ListIndex());
    }

    const ComboBox& combo_;
};

}  // namespace

ControlView* make_combo_view(const ComboBox& combo)
{
    return new ComboView(combo);
}

}  // namespace simhost::forms::view
