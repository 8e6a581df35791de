// A toolkit list whose rows answer a click from the moment the list is shown.
#pragma once

#include <FL/Fl.H>

namespace simhost::display {

// The toolkit learns which row is at the top of a list only as it draws the list, and
// drops a press that comes before that: a click at once as a dialog shows, or just after
// the list is filled again, would choose nothing. Finding the row under the press first
// sets the top row, so the press chooses as it would after a drawing.
template <class Browser>
class ReadyList : public Browser {
public:
    using Browser::Browser;
    int handle(int event) override
    {
        if (event == FL_PUSH) this->find_item(Fl::event_y());
        return Browser::handle(event);
    }
};

}  // namespace simhost::display
