// The dialogs' toolkit lists: rows that answer a click from the moment the list is shown,
// with room around their text, shown whole however the list is scrolled (whole_rows.h).
#pragma once

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "display/whole_rows.h"

namespace simhost::display {

// The toolkit learns which row is at the top of a list only as it draws the list, and
// drops a press that comes before that: a click at once as a dialog shows, or just after
// the list is filled again, would choose nothing. Finding the row under the press first
// sets the top row, so the press chooses as it would after a drawing.
//
// A row as high as its font leaves no room for the letters' tops under the list's edge, nor
// for the dotted outline of the focused row, which would run through the text: each row has
// two pixels more above and below its text, which the toolkit centres in the row.
template <class Browser>
class ReadyList : public WholeRows<Browser> {
public:
    using WholeRows<Browser>::WholeRows;
    int handle(int event) override
    {
        if (event == FL_PUSH) {
            this->keep_top_row_whole();
            this->find_item(Fl::event_y());
        }
        return WholeRows<Browser>::handle(event);
    }

protected:
    static constexpr int kRoomAroundText = 2;
    // Asked for every row the toolkit passes over (all rows before the one to show): the
    // font's height is measured again only when the list's font changed.
    int row_pixels() const override
    {
        if (measuredFont_ != this->textfont() || measuredSize_ != this->textsize()) {
            measuredFont_ = this->textfont();
            measuredSize_ = this->textsize();
            rowPixels_ = fl_height(measuredFont_, measuredSize_) + 2 * kRoomAroundText;
        }
        return rowPixels_;
    }

private:
    mutable Fl_Font measuredFont_ = -1;
    mutable Fl_Fontsize measuredSize_ = -1;
    mutable int rowPixels_ = 0;
};

}  // namespace simhost::display
