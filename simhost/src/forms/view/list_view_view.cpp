#include <FL/Fl.H>
#include <FL/Fl_Multi_Browser.H>

#include <algorithm>
#include <string>
#include <vector>

#include "forms/view/control_kinds.h"
#include "forms/view/control_view.h"
#include "forms/view/resource_images.h"
#include "simhost/forms.h"
#include "simhost/forms_operator.h"

namespace simhost::forms::view {
namespace {

constexpr int kSmallIconPixels = 16;
// Every row is as high as a small icon and a pixel above and below, with or without an
// icon, so that rows sit where a person (or a test) expects them.
constexpr int kRowPixels = kSmallIconPixels + 2;

// A list view as rows of small icons and texts. A click selects one item, Ctrl+click
// adds or drops one, Shift+click the run of items from the last one clicked; the
// selection goes to the model as the operator's select, and a double-click runs DblClick.
class ListViewView final : public Fl_Multi_Browser, public ControlView {
public:
    explicit ListViewView(const ListView& list) : Fl_Multi_Browser(0, 0, 1, 1), ControlView(list), list_(list)
    {
        format_char('\0');  // item texts are shown as they are, never as formatting codes
    }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE && Fl::event_inside(this)) {
            void* item = find_item(Fl::event_y());
            if (item == nullptr) return Fl_Multi_Browser::handle(event);  // the scroll bar, or below the rows
            take_focus();
            bool doubleClick = Fl::event_clicks() > 0 && !Fl::event_state(FL_SHIFT | FL_CTRL);
            clicked(lineno(item));
            if (doubleClick) act([](const std::string& name) { simhost::forms::double_click(name); });
            return 1;
        }
        // The toolkit's own handling of the mouse and keys selects in its own way, apart
        // from the model; keys go on to the window (Enter for its default button).
        if (event == FL_DRAG || event == FL_RELEASE) return 1;
        if (event == FL_KEYBOARD) return 0;
        int taken = Fl_Multi_Browser::handle(event);
        if (event == FL_FOCUS) took_focus();
        return taken;
    }

protected:
    int item_height(void*) const override { return kRowPixels; }
    int item_quick_height(void*) const override { return kRowPixels; }

private:
    void clicked(int line)
    {
        std::vector<bool> chosen(static_cast<std::size_t>(list_.Count()) + 1, false);
        bool extend = Fl::event_state(FL_SHIFT) != 0, toggle = Fl::event_state(FL_CTRL) != 0;
        if (toggle) {
            for (int position = 1; position <= list_.Count(); ++position) chosen[position] = list_.Item(position).Selected;
        }
        if (extend && anchor_ >= 1 && anchor_ <= list_.Count()) {
            for (int position = std::min(anchor_, line); position <= std::max(anchor_, line); ++position) chosen[position] = true;
        } else {
            chosen[line] = !(toggle && chosen[line]);
            anchor_ = line;
        }
        std::vector<std::string> keys;
        for (int position = 1; position <= list_.Count(); ++position) {
            if (chosen[position]) keys.push_back(list_.Item(position).Key);
        }
        act([&](const std::string& name) { simhost::forms::select(name, keys); });
    }

    bool rows_match_items() const
    {
        if (size() != list_.Count()) return false;
        for (int line = 1; line <= size(); ++line) {
            if (list_.Item(line).Text != text(line)) return false;
        }
        return true;
    }

    Fl_Image* small_icon(int position) const
    {
        const ImageList* icons = list_.SmallIcons();
        if (icons == nullptr || position < 1 || position > icons->Count()) return nullptr;
        return icon_image(icons->Resource(position), kSmallIconPixels);
    }

    void show_own_state() override
    {
        // Rows are remade only when the items changed: this runs in the middle of the
        // browser's own handling of a click, which must find its rows still there.
        if (!rows_match_items()) {
            clear();
            for (int position = 1; position <= list_.Count(); ++position) {
                add(list_.Item(position).Text.c_str());
                if (Fl_Image* icon = small_icon(list_.Item(position).SmallIcon)) this->icon(position, icon);
            }
        }
        for (int line = 1; line <= size(); ++line) select(line, list_.Item(line).Selected ? 1 : 0);
    }

    const ListView& list_;
    int anchor_ = 0;  // the row that Shift+click extends from
};

}  // namespace

ControlView* make_list_view(const ListView& list)
{
    return new ListViewView(list);
}

}  // namespace simhost::forms::view
