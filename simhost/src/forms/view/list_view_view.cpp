#include <FL/Fl.H>
#include <FL/Fl_Multi_Browser.H>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "display/list_keys.h"
#include "display/whole_rows.h"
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

// A list view as rows of small icons and texts. A click on a row selects it, Ctrl+click
// adds or drops one, Shift+click the run of rows from the anchor; the keys move the focused
// row as those clicks would. Every selection goes to the model as the operator's select,
// and a double-click on a row runs DblClick. The scroll bar is the toolkit's own: what is
// done on it scrolls and never selects. Its rows are shown whole (display/whole_rows.h).
class ListViewView final : public display::WholeRows<Fl_Multi_Browser>, public ControlView {
public:
    explicit ListViewView(const ListView& list) : WholeRows(0, 0, 1, 1), ControlView(list), list_(list)
    {
        format_char('\0');  // item texts are shown as they are, never as formatting codes
    }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override
    {
        keep_top_row_whole();
        switch (event) {
        case FL_PUSH: return pushed();
        // A drag that began on a row selects nothing more; one that began on the scroll bar
        // goes to the scroll bar, which the toolkit made the pushed widget.
        case FL_DRAG:
        case FL_RELEASE: return 1;
        case FL_KEYBOARD: return key_pressed();
        default: break;
        }
        int taken = WholeRows::handle(event);
        if (event == FL_FOCUS) took_focus();
        return taken;
    }

protected:
    int row_pixels() const override { return kRowPixels; }

private:
    int pushed()
    {
        int left, top, width, height;
        bbox(left, top, width, height);  // the rows' area, without border and scroll bars
        // Fl_Group::handle: hands the push to the child under the pointer, the scroll bar,
        // which scrolls (arrows, trough, thumb) and takes the drag and release that follow.
        if (!Fl::event_inside(left, top, width, height)) return Fl_Group::handle(FL_PUSH);
        take_focus();
        if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
        void* item = find_item(Fl::event_y());
        if (item == nullptr) return 1;  // below the last row
        bool doubleClick = Fl::event_clicks() > 0 && !Fl::event_state(FL_SHIFT | FL_CTRL);
        choose(lineno(item), Fl::event_state(FL_SHIFT) != 0, Fl::event_state(FL_CTRL) != 0);
        if (doubleClick) act([](const std::string& name) { simhost::forms::double_click(name); });
        return 1;
    }

    // The list's keys (display/list_keys.h) as clicks would do them; other keys go on to
    // the window (Enter for its default button, Tab, access keys).
    int key_pressed()
    {
        auto move = display::list_key_move(focusRow_, size(), rows_shown(), [this](int row) { return std::string_view(text(row)); });
        if (!move) return 0;
        switch (move->kind) {
        case display::ListKeyMove::Kind::Choose: choose(move->row, move->extend, move->toggle); break;
        case display::ListKeyMove::Kind::Focus:
            focusRow_ = move->row;
            show_focus_row();
            break;
        case display::ListKeyMove::Kind::Nothing: return 1;
        }
        make_visible(focusRow_);
        return 1;
    }

    // What a click on the row chooses, told to the model: the row alone; with toggle the
    // row added or dropped; with extend the run from the anchor (added to the others with
    // toggle too).
    void choose(int line, bool extend, bool toggle)
    {
        std::vector<bool> chosen(static_cast<std::size_t>(list_.Count()) + 1, false);
        if (toggle) {
            for (int position = 1; position <= list_.Count(); ++position) chosen[position] = list_.Item(position).Selected;
        }
        if (extend && anchor_ >= 1 && anchor_ <= list_.Count()) {
            for (int position = std::min(anchor_, line); position <= std::max(anchor_, line); ++position) chosen[position] = true;
        } else {
            chosen[line] = !(toggle && chosen[line]);
            anchor_ = line;
        }
        focusRow_ = line;
        std::vector<std::string> keys;
        for (int position = 1; position <= list_.Count(); ++position) {
            if (chosen[position]) keys.push_back(list_.Item(position).Key);
        }
        act([&](const std::string& name) { simhost::forms::select(name, keys); });
        show_focus_row();
    }

    // Fl_Browser_::select on a multiple-choice browser makes the row the focused one, which
    // the toolkit draws with a dotted outline while the list has the focus.
    void show_focus_row()
    {
        if (focusRow_ >= 1 && focusRow_ <= size()) select(focusRow_, selected(focusRow_));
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
        // Rows are remade only when the items changed, so that the list keeps its scroll
        // position while only the selection changes.
        if (!rows_match_items()) {
            // The list stays where it was scrolled, and the focused row keeps its place:
            // a name added or taken away moves only the rows after it.
            int scrolled = position();
            clear();
            for (int position = 1; position <= list_.Count(); ++position) {
                add(list_.Item(position).Text.c_str());
                if (Fl_Image* icon = small_icon(list_.Item(position).SmallIcon)) this->icon(position, icon);
            }
            position(size() > 0 ? scrolled : 0);
        }
        for (int line = 1; line <= size(); ++line) select(line, list_.Item(line).Selected ? 1 : 0);
        // A list with rows always has a focused row, the first one until a person moves it.
        focusRow_ = std::clamp(focusRow_, std::min(1, size()), size());
        anchor_ = std::min(anchor_, size());
        show_focus_row();
    }

    const ListView& list_;
    int focusRow_ = 0;  // the row that the keys move from, outlined while the list has the focus
    int anchor_ = 0;    // the row that Shift extends from
};

}  // namespace

ControlView* make_list_view(const ListView& list)
{
    return new ListViewView(list);
}

}  // namespace simhost::forms::view
