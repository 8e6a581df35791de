// The dialogs' toolkit lists: rows that answer a click from the moment the list is shown,
// with room around their text.
#pragma once

#include <FL/Fl.H>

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
class ReadyList : public Browser {
public:
    using Browser::Browser;
    int handle(int event) override
    {
        if (event == FL_PUSH) this->find_item(Fl::event_y());
        return Browser::handle(event);
    }

protected:
    static constexpr int kRoomAroundText = 2;
    int item_height(void* item) const override { return Browser::item_height(item) + 2 * kRoomAroundText; }
};

}  // namespace simhost::display
