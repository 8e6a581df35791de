#include "forms/view/drop_down_list.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cctype>
#include <utility>

#include "display/list_keys.h"

namespace simhost::forms::view {
namespace {

constexpr int kRowPixels = 16;
constexpr int kBorderPixels = 1;

}  // namespace

DropDownList::Rows::Rows() : ReadyList(0, 0, 1, 1)
{
    box(FL_BORDER_BOX);
    format_char('\0');  // item texts are shown as they are, never as formatting codes
    has_scrollbar(VERTICAL);
}

int DropDownList::Rows::item_height(void*) const
{
    return kRowPixels;
}

int DropDownList::Rows::item_quick_height(void*) const
{
    return kRowPixels;
}

DropDownList::DropDownList(std::function<void(int item)> chosen) : Fl_Double_Window(1, 1), chosen_(std::move(chosen))
{
    end();
    // Fl_Window::set_override: no border and no window manager between the list and the
    // person; set_menu_window: the toolkit treats it as a pop-up of the window under it.
    set_override();
    set_menu_window();
}

DropDownList::~DropDownList()
{
    close();
}

void DropDownList::open(const Fl_Widget& control, const std::vector<std::string>& items, int current)
{
    items_ = items;
    rows_.clear();
    for (const auto& item : items_) rows_.add(item.c_str());
    int shownRows = std::clamp(static_cast<int>(items_.size()), 1, kRowsShown);
    int width = control.w(), height = shownRows * kRowPixels + 2 * kBorderPixels;
    const Fl_Window* page = control.window();
    int left = page->x_root() + control.x(), below = page->y_root() + control.y() + control.h();
    // Fl::h: the screen's height; a list that would run past it opens above the control.
    int top = below + height <= Fl::h() ? below : below - control.h() - height;
    resize(left, top, width, height);
    rows_.resize(0, 0, width, height);
    if (current >= 0 && current < static_cast<int>(items_.size())) {
        rows_.value(current + 1);
        rows_.topline(current + 1);
    }
    pushedWidget_ = nullptr;
    pressedElsewhere_ = false;
    show();
    // Fl::grab: every event of the display comes to this window until it is released,
    // so that a click anywhere else closes the list instead of acting there.
    Fl::grab(this);
}

void DropDownList::close()
{
    if (Fl::grab() == this) Fl::grab(nullptr);
    pushedWidget_ = nullptr;
    pressedElsewhere_ = false;
    hide();
}

int DropDownList::handle(int event)
{
    switch (event) {
    case FL_PUSH: return pushed();
    // While the list has the mouse, the toolkit sends the drag and release to the list's
    // window; they go on to the widget that the button went down on.
    case FL_DRAG:
        if (pushedWidget_ != nullptr) pushedWidget_->handle(FL_DRAG);
        return 1;
    case FL_RELEASE:
        // A click elsewhere closes the list when it ends, so that no part of it reaches
        // what is under the pointer.
        if (std::exchange(pressedElsewhere_, false)) close();
        if (pushedWidget_ != nullptr) {
            Fl_Widget* released = std::exchange(pushedWidget_, nullptr);
            released->handle(FL_RELEASE);
            if (released == &rows_) choose_shown_row();
        }
        return 1;
    case FL_KEYBOARD: return key_pressed();
    default: return Fl_Double_Window::handle(event);
    }
}

int DropDownList::pushed()
{
    if (!Fl::event_inside(0, 0, w(), h())) {
        pressedElsewhere_ = true;
        return 1;
    }
    // Fl_Group::handle: the push goes to the rows, which hand it on to their scroll bar
    // when it is there; the toolkit then names the widget that took it as pushed.
    Fl::pushed(this);
    Fl_Double_Window::handle(FL_PUSH);
    pushedWidget_ = Fl::pushed() != this ? Fl::pushed() : nullptr;
    return 1;
}

int DropDownList::key_pressed()
{
    switch (Fl::event_key()) {
    case FL_Escape:
    case FL_F + 4: close(); return 1;
    case FL_Enter:
    case FL_KP_Enter: choose_shown_row(); return 1;
    // Fl_Hold_Browser: Up and Down move the highlighted row.
    case FL_Up:
    case FL_Down: return rows_.handle(FL_KEYBOARD);
    default: break;
    }
    const char* text = Fl::event_text();
    if (Fl::event_length() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        if (int item = display::next_item_starting_with(items_, text[0], rows_.value() - 1); item >= 0) {
            rows_.value(item + 1);
            rows_.make_visible(item + 1);
        }
    }
    return 1;  // the page behind the list gets no keys while it is open
}

void DropDownList::choose_shown_row()
{
    int item = rows_.value() - 1;
    close();
    if (item >= 0) chosen_(item);
}

}  // namespace simhost::forms::view
