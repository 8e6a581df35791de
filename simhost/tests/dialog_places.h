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

// The area of a dialog's list that shows rows, inside its frame of 2, and the middle of its
// scroll bar (the toolkit's, 16 pixels wide with an arrow button of 16 at each end).
struct ListRows {
    int top = 0;
    int height = 0;
    int scrollBarX = 0;
    int rows_shown() const { return height / kListLineHeight; }
    int trough_foot() const { return top + height - 16 - 8; }
};
inline ListRows list_rows(int listTop, int listHeight, int dialogWidth)
{
    return {listTop + 2, listHeight - 4, dialogWidth - simhost::display::kMargin - 2 - 8};
}

// A line (from 1) of the file-open dialog's list: "[..]", the folders, then the files the
// filter lets through. The list is below the drive and the folder, each a row of 24, and
// above the two rows of 24 for the name and the type, each a margin below the one before.
inline constexpr int kFileOpenListTop = simhost::display::kMargin + 24 + 6 + 24;
inline Place file_open_line(int line)
{
    return list_line(kFileOpenListTop, line);
}
inline ListRows file_open_list_rows()
{
    return list_rows(kFileOpenListTop, 340 - kFileOpenListTop - 2 * 24 - 3 * simhost::display::kMargin, 440);
}

// A line (from 1) of the mail dialog's names, below the subject, the attachments and the
// "To" line (22 pixels each, half a margin after the attachments), and above the buttons.
inline constexpr int kMailListTop = simhost::display::kMargin + 3 * 22 + simhost::display::kMargin / 2;
inline Place mail_name_line(int line)
{
    return list_line(kMailListTop, line);
}
inline ListRows mail_list_rows()
{
    using namespace simhost::display;
    return list_rows(kMailListTop, 360 - kMailListTop - kButtonHeight - 2 * kMargin, 400);
}

// The mail dialog's Send, left of Cancel in the bottom right corner of its 400 by 360.
inline Place mail_send_button()
{
    using namespace simhost::display;
    return {400 - kMargin - kButtonWidth - kButtonGap - kButtonWidth / 2, 360 - kMargin - kButtonHeight / 2};
}

}  // namespace simhost::testing
