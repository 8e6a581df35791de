#include <FL/Fl.H>
#include <FL/Fl_Choice.H>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "display/list_keys.h"
#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "forms/view/drop_down_list.h"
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

// A drop-down list. Closed, it shows the chosen item as the toolkit's choice widget does;
// a click, Space, F4 or Alt+Down opens its list (drop_down_list.h). With the focus, Up and
// Down choose the item before or after, Home and End the first and the last, and a letter
// the next item that starts with it. Every choice goes to the model as the operator's
// choose.
class ComboView final : public Fl_Choice, public ControlView {
public:
    explicit ComboView(const ComboBox& combo) : Fl_Choice(0, 0, 1, 1), ControlView(combo), combo_(combo) {}
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        if (event == FL_PUSH) {
            take_focus();
            if (Fl::event_button() == FL_LEFT_MOUSE) open_list();
            return 1;
        }
        if (event == FL_KEYBOARD && key_pressed()) return 1;
        int taken = Fl_Choice::handle(event);
        if (event == FL_FOCUS) took_focus();
        return taken;
    }

private:
    bool key_pressed()
    {
        int key = Fl::event_key();
        bool alt = Fl::event_state(FL_ALT) != 0;
        if (Fl::event_state(FL_CTRL | FL_META)) return false;
        if (key == ' ' || key == FL_F + 4 || (alt && (key == FL_Down || key == FL_Up))) {
            open_list();
            return true;
        }
        if (alt) return false;  // access keys belong to the window
        int last = combo_.ListCount() - 1, current = combo_.ListIndex();
        switch (key) {
        case FL_Up: choose(std::max(0, current - 1)); return true;
        case FL_Down: choose(std::min(last, current + 1)); return true;
        case FL_Home: choose(0); return true;
        case FL_End: choose(last); return true;
        default: break;
        }
        const char* text = Fl::event_text();
        if (Fl::event_length() != 1 || !std::isalnum(static_cast<unsigned char>(text[0]))) return false;
        choose(display::next_item_starting_with(items(), text[0], current));
        return true;
    }

    std::vector<std::string> items() const
    {
        std::vector<std::string> all;
        for (int index = 0; index < combo_.ListCount(); ++index) all.push_back(combo_.List(index));
        return all;
    }

    void open_list()
    {
        if (combo_.ListCount() == 0) return;
        if (!list_) list_ = std::make_unique<DropDownList>([this](int item) { choose(item); });
        list_->open(*this, items(), combo_.ListIndex());
    }

    // The item (from 0) to the model; nothing for none, or for the item already chosen.
    void choose(int item)
    {
        if (item < 0 || item >= combo_.ListCount() || item == combo_.ListIndex()) return;
        act([&](const std::string& name) { simhost::forms::choose(name, combo_.List(item)); });
    }

    void show_own_state() override
    {
        clear();
        for (int index = 0; index < combo_.ListCount(); ++index) add(menu_text(combo_.List(index)).c_str());
        value(combo_.ListIndex());
        // A list whose control a person can no longer use does not stay open over the page.
        if (list_ && list_->opened() && (!visible_r() || !active_r())) list_->close();
    }

    const ComboBox& combo_;
    std::unique_ptr<DropDownList> list_;  // made when first opened
};

}  // namespace

ControlView* make_combo_view(const ComboBox& combo)
{
    return new ComboView(combo);
}

}  // namespace simhost::forms::view
