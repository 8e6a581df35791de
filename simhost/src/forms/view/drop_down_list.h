// The opened list of a drop-down: a borderless window just under the control (above it
// where the screen ends) that shows a few rows at a time with the toolkit's scroll bar,
// rather than every item over the page. While it is open it has the mouse and the keys:
// a click on a row or Enter chooses the row, Up and Down move in the list, a letter goes
// to the next item that starts with it, Escape or a click elsewhere closes it.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>

#include <functional>
#include <string>
#include <vector>

#include "display/ready_list.h"

namespace simhost::forms::view {

class DropDownList final : public Fl_Double_Window {
public:
    static constexpr int kRowsShown = 8;

    // `chosen` is told the item (from 0) that the person chooses; the list is closed then.
    explicit DropDownList(std::function<void(int item)> chosen);
    ~DropDownList() override;
    DropDownList(const DropDownList&) = delete;
    DropDownList& operator=(const DropDownList&) = delete;

    // Opens under the control's widget with the items, `current` (from 0, or -1) chosen.
    void open(const Fl_Widget& control, const std::vector<std::string>& items, int current);
    void close();
    bool opened() { return shown() != 0; }

    int handle(int event) override;

private:
    class Rows final : public display::ReadyList<Fl_Hold_Browser> {
    public:
        Rows();
        int item_height(void*) const override;
        int item_quick_height(void*) const override;
    };

    int pushed();
    int key_pressed();
    void choose_shown_row();

    Rows rows_;
    std::vector<std::string> items_;
    std::function<void(int)> chosen_;
    Fl_Widget* pushedWidget_ = nullptr;  // where the button went down: the rows or their scroll bar
    bool pressedElsewhere_ = false;      // the button went down outside the list
};

}  // namespace simhost::forms::view
