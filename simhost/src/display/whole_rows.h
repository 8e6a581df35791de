// A toolkit list whose rows are all of one height and always shown whole: however it is
// scrolled (keys, the scroll bar's arrows, trough and thumb, the wheel), its top row is a
// whole row and the rows line up under it, and scrolled to its end it shows its last row
// at the bottom. A notch of the wheel scrolls three rows, as the platform's lists do.
#pragma once

#include <FL/Fl.H>

#include <algorithm>

namespace simhost::display {

template <class Browser>
class WholeRows : public Browser {
public:
    using Browser::Browser;

    int handle(int event) override
    {
        // A scroll that the events before made may not be drawn yet: a click finds its row,
        // and the scroll bar scrolls, from where the list is then.
        keep_top_row_whole();
        if (event == FL_MOUSEWHEEL) return wheel_turned();
        return Browser::handle(event);
    }

protected:
    static constexpr int kWheelRows = 3;

    // The height of every row, in pixels.
    virtual int row_pixels() const = 0;

    int item_height(void*) const override { return row_pixels(); }
    int item_quick_height(void*) const override { return row_pixels(); }
    // The rows' height, with the part of a row left below the last whole row shown: so the
    // list, scrolled to its end, shows its last row at the bottom and a whole row at the top.
    int full_height() const override { return this->size() * row_pixels() + rows_height() % row_pixels(); }

    void draw() override
    {
        keep_top_row_whole();
        Browser::draw();
    }

    // However the list was scrolled, its top row is a whole row; and the scroll bar, which
    // the toolkit sets only as it draws the list, scrolls on from there, a row per arrow.
    void keep_top_row_whole()
    {
        const int row = row_pixels(), shown = rows_height(), end = std::max(0, full_height() - shown);
        this->position(std::min(end, (this->position() + row - 1) / row * row));
        this->scrollbar.value(this->position(), shown, 0, full_height());
        this->scrollbar.linesize(row);
    }

    int rows_height() const
    {
        int left, top, width, height;
        this->bbox(left, top, width, height);  // the rows' area, without border and scroll bars
        return height;
    }
    int rows_shown() const { return rows_height() / row_pixels(); }

private:
    // The scroll bar, which the toolkit hands the wheel, moves by its line size.
    int wheel_turned()
    {
        this->scrollbar.linesize(kWheelRows * row_pixels());
        int taken = Browser::handle(FL_MOUSEWHEEL);
        this->scrollbar.linesize(row_pixels());
        return taken;
    }
};

}  // namespace simhost::display
