// Where the drawn dialogs put what a person clicks, in pixels from the window's top left
// corner: tests click there as a person aims at what is shown.
#pragma once

#include "display/dialog_button.h"
#include "screenshots.h"

namespace simhost::testing {

struct Place {
    int x = 0;
    int y = 0;
};

// The middle of a button (from 0) of a message box's row of `count`, centred at its foot.
inline Place message_box_button(WindowSize box, int index, int count)
{
    using namespace simhost::display;
    const int row = count * kButtonWidth + (count - 1) * kButtonGap;
    return {(box.width - row) / 2 + index * (kButtonWidth + kButtonGap) + kButtonWidth / 2,
            box.height - kMargin - kButtonHeight / 2};
}

// A list's lines are as high as the dialog font's (11 pixels: display/dialog_font.h) and 2
// pixels above and below it (display/ready_list.h), below a frame of 2.
inline constexpr int kListLineHeight = 11 + 2 * 2;
inline Place list_line(int listTop, int line)
{
    constexpr int kLineHeight = kListLineHeight;
    return {60, listTop + 2 + kLineHeight * line - kLineHeight / 2 - 1};
}

// A line (from 1) of the file-open dialog's list: "[..]", the folders, then the files the
// filter lets through. The list is below the drive and the folder, each a row of 24.
inline Place file_open_line(int line)
{
    return list_line(simhost::display::kMargin + 24 + 6 + 24, line);
}

// A line (from 1) of the mail dialog's names, below the subject, the attachments and the
// "To" line (22 pixels each, half a margin after the attachments).
inline Place mail_name_line(int line)
{
    return list_line(simhost::display::kMargin + 3 * 22 + simhost::display::kMargin / 2, line);
}

// The mail dialog's Send, left of Cancel in the bottom right corner of its 400 by 360.
inline Place mail_send_button()
{
    using namespace simhost::display;
    return {400 - kMargin - kButtonWidth - kButtonGap - kButtonWidth / 2, 360 - kMargin - kButtonHeight / 2};
}

}  // namespace simhost::testing
