/*
 * Turns the toolkit's current key event into a move in a list. list_key_move reads the key and its
 * modifiers, sends navigation keys to a target row that is clamped into the list, and hands
 * letters and digits to next_item_starting_with, which searches round the end. Rows here count
 * from 1 but the search counts items from 0, so the letter case shifts by one each way.
 */
#include "display/list_keys.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cctype>

namespace simhost::display {

int next_item_starting_with(int count, const std::function<std::string_view(int item)>& text, char letter, int after)
{
    auto folded = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    for (int step = 1; step <= count; ++step) {
        // The double modulo keeps the index in 0..count-1 even when after is -1: with count 5 and
        // after 4, step 1 gives item 0. With count 0 the loop never runs, so there is no modulo by
        // zero.
        int item = ((after + step) % count + count) % count;
        std::string_view itemText = text(item);
        if (!itemText.empty() && folded(itemText.front()) == folded(letter)) return item;
    }
    return -1;
}

std::optional<ListKeyMove> list_key_move(int focusRow, int rows, int rowsShown,
                                         const std::function<std::string_view(int row)>& text)
{
    if (Fl::event_state(FL_ALT | FL_META)) return std::nullopt;
    const bool extend = Fl::event_state(FL_SHIFT) != 0, toggle = Fl::event_state(FL_CTRL) != 0;
    const int page = std::max(1, rowsShown - 1);
    int target = focusRow;
    switch (Fl::event_key()) {
    case FL_Up: target = focusRow - 1; break;
    case FL_Down: target = focusRow + 1; break;
    case FL_Page_Up: target = focusRow - page; break;
    case FL_Page_Down: target = focusRow + page; break;
    case FL_Home: target = 1; break;
    case FL_End: target = rows; break;
    case FL_Left:
    case FL_Right: return ListKeyMove{};
    case ' ':
        if (rows == 0) return ListKeyMove{};
        return ListKeyMove{ListKeyMove::Kind::Choose, focusRow, false, toggle};
    default: {
        // Ctrl with a letter is a command of the window, not a row.
        const char* typed = Fl::event_text();
        if (toggle || Fl::event_length() != 1 || !std::isalnum(static_cast<unsigned char>(typed[0]))) return std::nullopt;
        // Passing focusRow - 1 as after starts the search at the row below the focused one, and
        // the lambda turns each 0-based item back into a 1-based row.
        int item = next_item_starting_with(rows, [&](int item) { return text(item + 1); }, typed[0], focusRow - 1);
        if (item < 0) return ListKeyMove{};
        return ListKeyMove{ListKeyMove::Kind::Choose, item + 1, false, false};
    }
    }
    if (rows == 0) return ListKeyMove{};
    // Up on row 1 gives 0, which clamps to 1; Page Down near the end stops at the last row.
    target = std::clamp(target, 1, rows);
    if (toggle && !extend) return ListKeyMove{ListKeyMove::Kind::Focus, target, false, true};
    return ListKeyMove{ListKeyMove::Kind::Choose, target, extend, toggle};
}

}  // namespace simhost::display
